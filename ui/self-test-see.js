// Self-tests of the seeing tools: Point at and Show the Boxes, the page-code linking, the look-up topics.

export const SEE_TESTS = 49;

export async function seeTests(h) {}

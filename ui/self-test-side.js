// Self-tests of the My page side: hiding, showing and its button.

export const SIDE_TESTS = 12;

export async function sideTests(h) {}

// Self-tests of the languages of other text files.

export const LANG_TESTS = 7;

export async function langTests(h) {}

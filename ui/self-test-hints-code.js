// Self-tests of code hints.

export const CODE_HINT_TESTS = 8;

export async function codeHintTests(h) {}

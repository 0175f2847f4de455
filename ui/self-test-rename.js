// Self-tests of Change Name.

export const RENAME_TESTS = 18;

export async function renameTests(h) {}

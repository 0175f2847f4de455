// Self-tests of the new file dialog.

export const NEWFILE_TESTS = 6;

export async function newFileTests(h) {}

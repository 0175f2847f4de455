// Self-tests of files: the session, Save a Copy and the names on disk.

export const FILE_TESTS = 10;

export async function fileTests(h) {}

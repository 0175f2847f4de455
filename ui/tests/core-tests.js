// The self-test's own 92 tests, in run order: the editor, tabs and the live
// page, files, then samples, templates, Help and the teaching tools.

export async function coreTests(h) {
  // The Help tests read their topic list from one answer, fetched whatever
  // the filter.
  h.runState.helpIndex = await h.invoke("help_index");
}

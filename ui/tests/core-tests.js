// The self-test's own 92 tests, in run order: the editor, tabs and the live
// page, files, then samples, templates, Help and the teaching tools.
import { editingTests } from "./core-editing.js";
import { filesTests } from "./core-files.js";
import { galleryTests } from "./core-gallery.js";
import { helpTests } from "./core-help.js";

export async function coreTests(h) {
  await editingTests(h);
  await filesTests(h);
  await galleryTests(h);
  await helpTests(h);
}

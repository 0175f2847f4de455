// Change Name's rules that need no page: names in its texts, the toast, the
// key of a plan, the splice of spans, relative names, the tip and the
// failure message.
import { test } from "node:test";
import assert from "node:assert/strict";
import {
  GUIDE_HTML, countPlaces, failureMessage, namesText, placesKey, placesOf, relName, splice, tipOf, toastText, undoText,
} from "../../ui/rename-rules.js";

test("namesText names up to three and counts the rest", () => {
  const cases = [
    [["a"], "a"],
    [["a", "b"], "a and b"],
    [["a", "b", "c"], "a, b and c"],
    [["a", "b", "c", "d"], "a, b, c and 1 more"],
    [["a", "b", "c", "d", "e"], "a, b, c and 2 more"],
  ];
  for (const [names, want] of cases) assert.equal(namesText(names), want, names.join(","));
});

test("toastText says what changed and what still says the old name", () => {
  const base = { oldName: "story.html", newName: "tale.html", failed: [] };
  const cases = [
    ["unticked, no place", { ticked: false, total: 0 }, "Name changed."],
    ["unticked, one place", { ticked: false, total: 1 }, "Name changed. 1 place still says story.html."],
    ["unticked, four places", { ticked: false, total: 4 }, "Name changed. 4 places still say story.html."],
    ["ticked, failed files", { ticked: true, total: 6, places: 2, files: 1, failed: ["a", "b", "c", "d"] },
      "Name changed. These files still say story.html: a, b, c and 1 more."],
    ["ticked, nothing changed", { ticked: true, total: 0, places: 0, files: 0 }, "Name changed."],
    ["ticked, one place", { ticked: true, total: 1, places: 1, files: 1 }, "Name changed. 1 place now says tale.html."],
    ["ticked, places in one file", { ticked: true, total: 2, places: 2, files: 1 }, "Name changed. 2 places now say tale.html, in 1 file."],
    ["ticked, places in files", { ticked: true, total: 4, places: 4, files: 3 }, "Name changed. 4 places now say tale.html, in 3 files."],
  ];
  for (const [name, outcome, want] of cases) assert.equal(toastText({ ...base, ...outcome }), want, name);
});

const span = (from, to, oldText, extra = {}) => ({ line: 1, from, to, oldText, newText: "b.css", lineText: "", lineFrom: 0, lineTo: 0, ...extra });
const planOf = (docFiles, savedFiles = []) => ({ root: "/w/site", docPlan: { files: docFiles, capped: false }, savedPlan: { files: savedFiles, capped: false } });

test("placesKey is equal for the same edits and differs for another offset, old text or half", () => {
  const file = (spans, path = "/w/site/index.html") => ({ path, open: true, size: 10, hash: "h", spans });
  const one = planOf([file([span(3, 8, "a.css")])]);
  // Line texts, sizes and new texts do not make the edits differ.
  const same = planOf([{ ...file([span(3, 8, "a.css", { lineText: "other", newText: "x" })]), size: 99 }]);
  assert.equal(placesKey(one), placesKey(same));
  const differ = [
    planOf([file([span(4, 9, "a.css")])]),
    planOf([file([span(3, 8, "A.css")])]),
    planOf([file([span(3, 8, "a.css")], "/w/site/about.html")]),
    planOf([file([span(3, 8, "a.css")])], [file([span(3, 8, "a.css")])]),
    planOf([]),
  ];
  for (const plan of differ) assert.notEqual(placesKey(plan), placesKey(one));
});

test("placesOf lists each span with its file inside the root, and countPlaces counts them", () => {
  const plan = planOf([
    { path: "/w/site/index.html", spans: [span(0, 5, "a.css", { line: 3, lineText: "<link a.css>", lineFrom: 6, lineTo: 11 }), span(9, 14, "a.css", { line: 7 })] },
    { path: "/w/site/sub/p.html", spans: [span(1, 6, "a.css", { line: 2 })] },
  ]);
  assert.deepEqual(placesOf(plan)[0], { file: "index.html", line: 3, lineText: "<link a.css>", lineFrom: 6, lineTo: 11 });
  assert.deepEqual(placesOf(plan).map((place) => `${place.file}:${place.line}`), ["index.html:3", "index.html:7", "sub/p.html:2"]);
  assert.equal(countPlaces(plan), 3);
  assert.equal(countPlaces(planOf([])), 0);
});

test("splice applies spans in order of their start and refuses overlaps and stale text", () => {
  const edit = (from, to, oldText, newText) => ({ from, to, oldText, newText });
  const cases = [
    ["sorted by start", "a.css + a.css", [edit(8, 13, "a.css", "b.css"), edit(0, 5, "a.css", "c.css")], "c.css + b.css"],
    ["no spans keep the text", "same", [], "same"],
    ["a span at the end", "x a", [edit(2, 3, "a", "bb")], "x bb"],
    ["touching spans", "ab", [edit(0, 1, "a", "1"), edit(1, 2, "b", "2")], "12"],
    ["overlapping spans", "abcdef", [edit(0, 3, "abc", "x"), edit(2, 4, "cd", "y")], null],
    ["a missing old text", "abc", [edit(0, 1, "z", "y")], null],
    ["a range past the end", "abc", [edit(2, 9, "c", "y")], null],
    // The emoji is two UTF-16 units, so a.css starts at 3, not 2.
    ["offsets after an emoji", "😀 a.css", [edit(3, 8, "a.css", "b.css")], "😀 b.css"],
    ["an offset that counts the emoji as one", "😀 a.css", [edit(2, 7, "a.css", "b.css")], null],
  ];
  for (const [name, text, spans, want] of cases) assert.equal(splice(text, spans), want, name);
});

test("relName takes the path inside the root only when the root matches exactly", () => {
  const cases = [
    ["/w/site", "/w/site/a.html", "a.html"],
    ["/w/site", "/w/site/sub/a.html", "sub/a.html"],
    ["/w/Site", "/w/site/a.html", "/w/site/a.html"],
    ["/w/site", "/w/sites/a.html", "/w/sites/a.html"],
    ["__new/p1", "__new/p1/a.css", "a.css"],
    ["", "__new/p1/a.css", "__new/p1/a.css"],
  ];
  for (const [root, path, want] of cases) assert.equal(relName(root, path), want, `${root} ${path}`);
});

test("the tip follows the newest check: problem and taken are bad, a cleaned name is told", () => {
  const problemText = (problem, name) => ["A name cannot have ", { code: problem.char }, ` in ${name}.`];
  const cases = [
    ["no result yet", null, GUIDE_HTML, false],
    ["a clean new name", { name: "tale.html", taken: false, cleaned: false }, GUIDE_HTML, false],
    ["the same name", { name: "story.html", same: true, cleaned: false }, GUIDE_HTML, false],
    ["a problem", { problem: { code: "bad_char", char: "<" }, name: "a<b" }, "A name cannot have <code>&lt;</code> in a&lt;b.", true],
    ["taken", { name: "b.html", taken: true, cleaned: false }, "You already have a file called <code>b.html</code>.", true],
    ["cleaned", { name: "my-page.html", taken: false, cleaned: true }, "You will get <code>my-page.html</code>.", false],
  ];
  for (const [name, found, html, bad] of cases) assert.deepEqual(tipOf(found, problemText), { html, bad }, name);
});

test("failure messages name the file, and a rollback that left things behind says so", () => {
  const base = { name: "tale.html", old: "story.html" };
  assert.deepEqual(failureMessage({ ...base, fail: "file_exists" }), {
    title: ["You already have a file called ", { code: "tale.html" }, "."],
    text: "The name did not change.",
  });
  assert.deepEqual(failureMessage({ ...base, fail: "not_found" }), {
    title: ["Quillbay cannot find ", { code: "story.html" }, " any more, so the name did not change."],
    text: "",
  });
  assert.deepEqual(failureMessage({ ...base, fail: "cannot_write" }), {
    title: "Quillbay could not change the name.",
    text: [{ code: "story.html" }, " keeps its old name."],
  });
  assert.deepEqual(failureMessage({ ...base, fail: "cannot_write", stillNew: ["a.html", "b.css"] }).text, [
    { code: "story.html" }, " keeps its old name.", " These files still say tale.html: a.html and b.css.",
  ]);
  assert.deepEqual(failureMessage({ ...base, fail: "cannot_write", nameStuck: true }), {
    title: "Quillbay could not change the name back.",
    text: ["The file is called ", { code: "tale.html" }, " now."],
  });
});

test("Undo's toast says whether the old name came back and what still says the new one", () => {
  assert.equal(undoText(false, "tale.html"), "A file changed after the new name, so the old name cannot come back by itself.");
  assert.equal(undoText([], "tale.html"), "The old name is back.");
  assert.equal(undoText(["a.html", "b.css"], "tale.html"), "The old name is back. These files still say tale.html: a.html and b.css.");
});

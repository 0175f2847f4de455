// The words and rules of the question, Change Name, new-file and gallery
// dialogs that need no page.
import { test } from "node:test";
import assert from "node:assert/strict";
import {
  galleryChips, galleryItems, newFileChips, newFileHint, placeFile, placeView, previewCache, renameBodyHtml, renameWords,
  resolveNewFile,
  saveAskWords, saveErrorText, templatePreviewUrl,
} from "../../ui/dialogs.js";

test("the save question names one file, counts several and never says 1 files", () => {
  const cases = [
    [{ fileName: "index.html" }, "Save index.html before closing?", "You changed this file. If you do not save it, your new changes will be gone."],
    [{ fileName: "a.css", wholeFile: true }, "Save a.css before closing?", "You changed this file. If you do not save it, the whole file will be gone from your project."],
    [{ count: 3 }, "Save your work before closing?", "You changed 3 files. If you do not save them, your new changes will be gone."],
    [{ count: 1 }, "Save your work before closing?", "You changed this file. If you do not save it, your new changes will be gone."],
  ];
  for (const [options, title, line] of cases) assert.deepEqual(saveAskWords(options), { title, line }, JSON.stringify(options));
});

test("Change Name words follow the number of places and a capped search", () => {
  const old = { code: "a.css" };
  const base = { oldName: "a.css", newName: "b.css", saved: false };
  const none = renameWords({ ...base, count: 0, capped: false });
  assert.deepEqual(none.line, ["No other file in this project uses the name ", old, ", so nothing else needs to change."]);
  assert.equal(none.note, null);
  const noneCapped = renameWords({ ...base, count: 0, capped: true });
  assert.deepEqual(noneCapped.line, ["Quillbay did not find ", old, " in the first 2,000 files. Other files may still use it."]);
  assert.equal(noneCapped.note, null, "the line itself says it when nothing was found");
  const one = renameWords({ ...base, count: 1, capped: false, saved: true });
  assert.deepEqual(one.line, ["1 place in this project uses the old name ", old, ". If it keeps the old name, that link stops working."]);
  assert.equal(one.tick, "Change this place too");
  assert.equal(one.small, "Quillbay writes b.css in each of them and saves those files.");
  assert.equal(one.warn, "That place will still say a.css, so that link will not work any more. You will have to change it yourself.");
  const three = renameWords({ ...base, count: 3, capped: true });
  assert.deepEqual(three.line, ["3 places in this project use the old name ", old, ". If they keep the old name, those links stop working."]);
  assert.equal(three.note, "Quillbay looked at the first 2,000 files only. Other files may still use the old name.");
  assert.equal(three.tick, "Change these 3 places too");
  assert.equal(three.small, "Quillbay writes b.css in each of them.");
  assert.equal(three.warn, "The 3 places will still say a.css, so those links will not work any more. You will have to change them yourself.");
});

test("a place's marked part stays inside its line, and no place means no tick and no list", () => {
  const place = (lineText, lineFrom, lineTo) => ({ file: "index.html", line: 4, lineText, lineFrom, lineTo });
  const html = renameBodyHtml({ oldName: "a", newName: "b", places: [place("<a href=a>", 8, 99), place("x", -5, 0), place("", 2, 3)], capped: false, saved: false });
  assert.match(html, /<span class="rn-code">&lt;a href=<mark class="rn-old">a&gt;<\/mark><\/span>/);
  assert.match(html, /<span class="rn-code"><mark class="rn-old"><\/mark>x<\/span>/);
  assert.match(html, /<span class="rn-line">line 4<\/span><span class="rn-code"><mark class="rn-old"><\/mark><\/span>/);
  assert.match(html, /data-tick checked/);
  const bare = renameBodyHtml({ oldName: "a", newName: "b", places: [], capped: false, saved: false, extra: ["It stops being a page."] });
  assert.doesNotMatch(bare, /data-tick|rn-places/);
  assert.match(bare, /<p class="dlg-note rn-note">It stops being a page.<\/p>/);
});

test("save failures become sentences; an unknown error shows as given", () => {
  assert.equal(saveErrorText("folder_exists", "my-site"), "You already have a folder called my-site here. Pick another name.");
  assert.equal(saveErrorText("cannot_write", "x"), "Quillbay cannot save here. Choose another place.");
  assert.equal(saveErrorText("That disk is full.", "x"), "That disk is full.");
});

const PAGE = { id: "html", isPage: true, previewMode: "morph", primaryExt: "html", defaultStem: "planets", extensions: ["html", "htm"] };
const STYLE = { id: "css", isPage: false, previewMode: "swap", primaryExt: "css", defaultStem: "more-style", extensions: ["css"] };
const KINDS = [PAGE, STYLE];

// Stand-ins for the host's name services, with its rules for the cases used.
const services = {
  cleanName: async (text) => String(text).toLowerCase().replace(/[^a-z0-9-]+/g, "-").replace(/^-+|-+$/g, ""),
  checkName: async (name) => {
    if (name.includes("/")) return { name: "", problem: { code: "bad_char", char: "/" } };
    if (name.endsWith(".")) return { name: "", problem: { code: "dots" } };
    if (name.trim() === "") return { name: "", problem: { code: "empty" } };
    return { name, problem: null };
  },
};

test("the new-file dialog turns a typed text into a name for its chip", async () => {
  const chips = Object.fromEntries(newFileChips(KINDS).map((chip) => [chip.id, chip]));
  assert.deepEqual(Object.keys(chips), ["page", "style", "script", "text", "other"]);
  assert.deepEqual(newFileChips([]).map((chip) => chip.id), ["script", "text", "other"], "no page kind, no web chips");
  const cases = [
    ["GAME.JS", "script", { name: "GAME.js", kind: null, stem: null }],
    ["game", "script", { name: "game.js", kind: null, stem: null }],
    ["notes.md", "other", { name: "notes.md", kind: null, stem: null }],
    ["README", "other", { name: "README", kind: null, stem: null }],
    ["about.HTML", "other", { name: "about.HTML", kind: PAGE, stem: "about" }],
    [".html", "other", { name: ".html", kind: null, stem: null }],
    ["notes.", "other", { problem: { code: "dots" }, name: "notes." }],
    ["a/b", "other", { problem: { code: "bad_char", char: "/" }, name: "a/b" }],
    ["   ", "other", { empty: true }],
    [".txt", "text", { empty: true }],
    ["My Page!", "page", { name: "my-page.html", kind: PAGE, stem: "my-page" }],
    ["!!!", "style", { empty: true }],
  ];
  for (const [text, chip, want] of cases) assert.deepEqual(await resolveNewFile(text, chips[chip], services, KINDS), want, `${text} ${chip}`);
});

test("the new-file hint says what the field makes", () => {
  const other = { id: "other" };
  const text = { id: "text" };
  assert.equal(newFileHint(null, text), null);
  assert.deepEqual(newFileHint({ empty: true }, other), { text: "Type the whole name with its ending, like notes.md.", warn: false });
  assert.deepEqual(newFileHint({ empty: true }, text), { text: "Your file needs a name.", warn: true });
  assert.deepEqual(newFileHint({ problem: { code: "dots" }, name: "a." }, other), { text: "A name cannot end with a dot.", warn: true });
  assert.deepEqual(newFileHint({ name: "a.txt", taken: true }, text), { text: ["You already have a file called ", { code: "a.txt" }, "."], warn: true });
  assert.deepEqual(newFileHint({ name: "a.txt" }, text), { text: ["You will get ", { code: "a.txt" }, "."], warn: false });
});

const tpl = (id, category) => ({ id: `template-${id}`, title: id, category });

test("the gallery's chips keep the table's order and headings mark each change of category", () => {
  const templates = [tpl("a", "science"), tpl("b", "fun"), tpl("c", "fun"), tpl("d", "science"), tpl("e", "space")];
  assert.deepEqual(galleryChips(templates), [
    { id: "all", label: "All", count: 5 },
    { id: "fun", label: "Fun", count: 2 },
    { id: "science", label: "Science", count: 2 },
  ]);
  const items = galleryItems(templates).map((item) => (item.template ? item.template.id.slice(9) : `#${item.label}`));
  assert.deepEqual(items, ["#Science", "a", "#Fun", "b", "c", "#Science", "d", "#space", "e"]);
  assert.match(templatePreviewUrl({ id: "template-rocket-shop" }), /\/\/localhost\/previews\/rocket-shop\.webp$/);
  assert.match(templatePreviewUrl({ id: "template-rocket-shop" }, "thumbs"), /\/thumbs\/rocket-shop\.webp$/);
});

test("the preview cache keeps the 8 last asked for and reuses a decoding", async () => {
  const decoded = [];
  const cache = previewCache(async (key) => {
    decoded.push(key);
    if (key === 3) throw new Error("bad picture");
  });
  for (let i = 0; i < 8; i++) cache.ready(i);
  const again = cache.ready(0);
  assert.strictEqual(cache.ready(0), again, "one decoding per preview");
  cache.ready(8);
  assert.deepEqual(cache.keys(), [2, 3, 4, 5, 6, 7, 0, 8], "the oldest asked for went");
  await cache.ready(3);
  assert.deepEqual(decoded.sort((a, b) => a - b), [0, 1, 2, 3, 4, 5, 6, 7, 8], "a failed decode still counts as finished");
  cache.ready(1);
  await new Promise((resolve) => setTimeout(resolve, 0));
  assert.equal(decoded.filter((key) => key === 1).length, 2, "a dropped preview decodes again");
});

test("a place row keeps the old name in view and cuts a long line's start", () => {
  const link = '<link rel="stylesheet" type="text/css" href="bbv-manual.css">';
  const at = link.indexOf("bbv-manual.css");
  const place = (lineText, lineFrom, lineTo) => ({ lineText, lineFrom, lineTo });
  const cases = [
    // a short line, and a long one whose name is within reach, show whole
    [place('<a href="a.html">', 9, 15), 34, { before: '<a href="', old: "a.html", after: '">' }],
    [place(`href="x.css" ${"y".repeat(60)}`, 6, 11), 34, { before: 'href="', old: "x.css", after: `" ${"y".repeat(60)}` }],
    // the name past the room: the start goes, the name stands in the middle
    [place(link, at, at + 14), 34, { before: '…s" href="', old: "bbv-manual.css", after: '">' }],
    // a name longer than the room keeps all of itself after the cut
    [place(`${"a".repeat(40)}${"n".repeat(40)}`, 40, 80), 34, { before: "…", old: "n".repeat(40), after: "" }],
    // bounds outside the line are held inside it
    [place("abc", -4, 99), 34, { before: "", old: "abc", after: "" }],
  ];
  for (const [given, room, want] of cases) assert.deepEqual(placeView(given, room), want, given.lineText);
  const cut = placeView(place(link, at, at + 14), 34);
  assert.ok(cut.before.length + cut.old.length <= 34, "the name ends inside the room");

  const split = placeView(place(`${"a".repeat(20)}😀bname`, 23, 27), 10);
  assert.equal(split.before, "…b", "no half character at the cut");
  const pair = placeView(place(`${"a".repeat(20)}😀name`, 22, 26), 10);
  assert.equal(pair.before, "…😀", "a whole pair after the cut");
});

test("a place's file name keeps to one line and keeps its end", () => {
  const cases = [
    ["index.html", "index.html"],
    ["bbv-manual.html", "bbv-manual.html"],
    ["chapters/one/intro-page.html", "…intro-page.html"],
    ["chapters/a-long-name.html", "…-long-name.html"],
    ["", ""],
  ];
  for (const [file, want] of cases) assert.equal(placeFile(file, 16), want, file);
  const html = renameBodyHtml({
    oldName: "bbv-manual.css",
    newName: "b.css",
    places: [{ file: "chapters/one/intro-page.html", line: 3, lineText: '<link rel="stylesheet" type="text/css" href="bbv-manual.css">', lineFrom: 45, lineTo: 59 }],
    capped: false,
    saved: true,
  });
  assert.match(html, /<span class="rn-file" title="chapters\/one\/intro-page.html">…intro-page.html<\/span>/);
  assert.match(html, /<span class="rn-code">…[^<]*<mark class="rn-old">bbv-manual.css<\/mark>/);
});

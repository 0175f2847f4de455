// The project flows' rules that need no page: names in messages, read
// failure messages, where a Help block goes, the write queue, the texts the
// flows send, template support and the menu's "ask first" state.
import { test } from "node:test";
import assert from "node:assert/strict";
import { S } from "../../ui/state.js";
import { buildMenuState } from "../../ui/tabs.js";
import { messageForRead, namesList, queued, allWritesDone, wellFormedArgs } from "../../ui/flows-model.js";
import { placeForBlock, shownHere } from "../../ui/flows.js";

const code = (name) => ({ code: name });

test("namesList names up to three and counts the rest", () => {
  const cases = [
    [["a"], [code("a")]],
    [["a", "b"], [code("a"), " and ", code("b")]],
    [["a", "b", "c"], [code("a"), ", ", code("b"), " and ", code("c")]],
    [["a", "b", "c", "d", "e"], [code("a"), ", ", code("b"), ", ", code("c"), " and 2 more"]],
  ];
  for (const [names, want] of cases) assert.deepEqual(namesList(names), want, names.join(","));
});

test("messageForRead words each failure for one file and for several", () => {
  const one = [code("a.png")];
  const two = [code("a"), " and ", code("b")];
  const cases = [
    ["too_big", ["a.png"], "This file is too big for Quillbay.", [...one, " is bigger than 5 MB."]],
    ["too_big", ["a", "b"], "This file is too big for Quillbay.", [...two, " are bigger than 5 MB."]],
    ["not_text", ["a.png"], "Quillbay cannot open this file.", [...one, " is a picture or another file that is not text."]],
    ["not_text", ["a", "b"], "Quillbay cannot open these files.", [...two, " are pictures or other files that are not text."]],
    ["other_encoding", ["a.png"], "Quillbay cannot read this file.", ["Quillbay can only open text saved as UTF-8 or UTF-16, so it does not open ", ...one, "."]],
    ["other_encoding", ["a", "b"], "Quillbay cannot read these files.", ["Quillbay can only open text saved as UTF-8 or UTF-16, so it does not open ", ...two, "."]],
    ["cannot_read", ["a.png"], "Quillbay cannot open this file.", ["The computer would not let it read ", ...one, "."]],
    ["cannot_read", ["a", "b"], "Quillbay cannot open this file.", ["The computer would not let it read ", ...two, "."]],
  ];
  for (const [error, names, title, text] of cases) {
    assert.deepEqual(messageForRead(error, names), { title, text }, `${error} ${names.length}`);
  }
});

const CARET = { from: 0, to: 0 };
const PAGE = "<!doctype html>\n<html>\n  <head>\n    <title>T</title>\n  </head>\n  <body>\n    <h1>Hi</h1>\n  </body>\n</html>\n";

test("placeForBlock puts a block where it belongs, or leaves it to the caret", () => {
  const cases = [
    ["CSS ending in no line feed", "a {}", CARET, "p {}", "css", { at: 4, insert: "\n\np {}\n" }],
    ["CSS ending in one line feed", "a {}\n", CARET, "p {}", "css", { at: 5, insert: "\np {}\n" }],
    ["CSS ending in two line feeds", "a {}\n\n", CARET, "p {}\n", "css", { at: 6, insert: "p {}\n" }],
    ["a head block goes before </head>", PAGE, CARET, '<meta charset="utf-8">', "html", { at: PAGE.indexOf("  </head>"), insert: '    <meta charset="utf-8">\n' }],
    ["a body block before the last </body>", PAGE, CARET, "<p>a</p>\n\n<p>b</p>", "html", { at: PAGE.indexOf("  </body>"), insert: "    <p>a</p>\n\n    <p>b</p>\n" }],
    ["the last </body> of two", "<html>\n<body>\n</body>\n<body>\n</body>", CARET, "<p>x</p>", "html", { at: 29, insert: "  <p>x</p>\n" }],
    ["a head block after <html> without a head", "<html lang=\"en\">\n<p>x</p>", CARET, "<title>T</title>", "html", { at: 17, insert: "  <title>T</title>\n" }],
    ["<html> on the last line", "  <html>", CARET, "<title>T</title>", "html", { at: 8, insert: "\n    <title>T</title>\n" }],
    ["no doctype nor <html>", "<p>x</p>", CARET, "<p>y</p>", "html", null],
    ["the caret not at 0", PAGE, { from: 3, to: 3 }, "<p>y</p>", "html", null],
    ["a selection from 0", PAGE, { from: 0, to: 4 }, "<p>y</p>", "html", null],
    ["a blank text", "  \n", CARET, "p {}", "css", null],
  ];
  for (const [name, text, selection, block, lang, want] of cases) {
    assert.deepEqual(placeForBlock(text, selection, block, lang), want, name);
  }
});

function project() {
  return { id: `q${Math.random()}`, writing: Promise.resolve() };
}

test("the write queue runs one job after the other and a failing job never stops it", async () => {
  const p = project();
  const log = [];
  let release;
  const first = queued(p, () => new Promise((resolve) => { release = resolve; }).then(() => log.push("first")));
  const second = queued(p, async () => { log.push("second"); throw new Error("disk full"); });
  const third = queued(p, async () => { log.push("third"); return 3; });
  await new Promise((resolve) => setTimeout(resolve, 5));
  assert.deepEqual(log, [], "the second job started before the first ended");
  assert.ok(S.writesQueued >= 3, "queued jobs are counted");
  release();
  await first;
  await assert.rejects(second, /disk full/);
  assert.equal(await third, 3);
  assert.deepEqual(log, ["first", "second", "third"]);
  await p.writing;
  await allWritesDone();
  assert.equal(S.writesQueued, 0);
});

test("allWritesDone waits for jobs queued while it waits", async () => {
  const p = project();
  const log = [];
  queued(p, async () => {
    await new Promise((resolve) => setTimeout(resolve, 5));
    queued(p, async () => log.push("late"));
    log.push("early");
  });
  await allWritesDone();
  assert.deepEqual(log, ["early", "late"]);
});

test("texts sent to the host are well formed: a lone surrogate becomes U+FFFD", () => {
  const sent = wellFormedArgs({ files: [{ path: "/a", text: "a\ud800b\udc00c\ud83d\ude00", bom: false, n: 3 }], keep: null });
  assert.equal(sent.files[0].text, "a\ufffdb\ufffdc\ud83d\ude00");
  assert.equal(JSON.parse(JSON.stringify(sent)).files[0].text, "a\ufffdb\ufffdc\u{1F600}");
  assert.deepEqual({ ...sent.files[0], text: "" }, { path: "/a", text: "", bom: false, n: 3 });
  assert.equal(sent.keep, null);
});

test("shownHere keeps a template whose needs the engine supports", () => {
  const before = globalThis.CSS;
  globalThis.CSS = {
    supports(condition) {
      if (condition === "boom") throw new Error("bad condition");
      return condition === "display: grid";
    },
  };
  try {
    assert.equal(shownHere({ id: "a" }), true, "no needs");
    assert.equal(shownHere({ needs: [] }), true, "an empty list");
    assert.equal(shownHere({ needs: ["display: grid"] }), true, "supported");
    assert.equal(shownHere({ needs: ["display: grid", "color: wow"] }), false, "one not supported");
    assert.equal(shownHere({ needs: ["boom"] }), false, "a throwing condition fails");
  } finally {
    globalThis.CSS = before;
  }
});

test("the menu tells the host to ask first while a write is queued or a saved file is open", async () => {
  const doc = { eq: () => true };
  S.projects = new Map([["pn", { id: "pn", kind: "new", folder: null }], ["pd", { id: "pd", kind: "saved", folder: "/w" }]]);
  S.prefs = {};
  S.tabs = [{ path: "__new/pn/a.html", projectId: "pn", savedDoc: doc, state: { doc } }];
  assert.equal(buildMenuState().anyChanged, false, "an untouched unsaved tab");
  const p = project();
  let release;
  const job = queued(p, () => new Promise((resolve) => { release = resolve; }));
  assert.equal(buildMenuState().anyChanged, true, "a queued write");
  await new Promise((resolve) => setTimeout(resolve, 0));
  release();
  await job;
  await allWritesDone();
  assert.equal(buildMenuState().anyChanged, false);
  S.tabs.push({ path: "/w/b.html", projectId: "pd", savedDoc: doc, state: { doc } });
  assert.equal(buildMenuState().anyChanged, true, "a tab of a saved project");
  S.tabs = [];
  S.projects = new Map();
});

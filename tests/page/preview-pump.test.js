// The panel's update pump against a stand-in frame: one update in flight,
// style before page text, one page update queued however many keys come,
// a stale ready sets the address again once, a failed update reloads.
import { test } from "node:test";
import assert from "node:assert/strict";

const posted = [];
const frameWindow = { postMessage: (message) => posted.push(message) };
const frame = { hidden: false, src: "", contentWindow: frameWindow, style: {}, addEventListener() {} };
const elements = { preview: frame, "page-empty": { hidden: true } };
globalThis.window = new EventTarget();
globalThis.requestAnimationFrame = (fn) => setTimeout(fn, 0);

const { S } = await import("../../ui/state.js");
const preview = await import("../../ui/preview.js");

const HTML = { id: "html", isPage: true, previewMode: "morph", extensions: ["html"] };
const CSS = { id: "css", isPage: false, previewMode: "swap", extensions: ["css"] };
const CODE = { id: "code", isPage: false, previewMode: "none" };
S.config = { kinds: [HTML, CSS], codeKind: CODE, languages: [] };
S.kinds = { html: HTML, css: CSS, code: CODE };
S.E = { unfinishedTagAt: () => false };

function doc(text) {
  return { text, toString: () => text, eq: (other) => other?.text === text };
}

function tab(path, kind, text) {
  const d = doc(text);
  return { path, name: path.slice(path.lastIndexOf("/") + 1), projectId: "p1", kind, state: { doc: d, selection: { main: { head: 0 } } }, savedDoc: d, pageY: 0 };
}

function edit(one, text) {
  one.state = { ...one.state, doc: doc(text) };
  preview.onKey(one);
}

function fromPage(data) {
  window.dispatchEvent(Object.assign(new Event("message"), { data, source: frameWindow }));
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 5));

// One project whose page is the first of TABS, that page active, the panel
// started on the stand-in frame.
function startPanel(tabs) {
  S.tabs = tabs;
  S.projects = new Map([["p1", { id: "p1", folder: null, pageTab: tabs[0].path, stamp: 0 }]]);
  S.activePath = tabs[0].path;
  globalThis.document = { getElementById: (id) => elements[id] ?? null };
  preview.initPreview({});
  return preview.state;
}

test("updates go one at a time, style first, and loads happen only when asked", async () => {
  const page = tab("/w/index.html", "html", "<p>a</p>");
  const style = tab("/w/style.css", "css", "p{}");
  const P = startPanel([page, style]);

  preview.onTabSwitch(null, page);
  await settle();
  assert.equal(P.phase, "loading");
  assert.equal(frame.src, `preview://localhost/w/index.html?v=${P.loadId}`);
  const load = P.loadId;

  fromPage({ t: "ready", v: load, pv: 1, links: ["style.css"], hasStyle: false, hasScript: false });
  assert.equal(P.phase, "live");
  assert.equal(P.pv, 1);
  // A style file of a project without a folder is sent in place of its link.
  assert.deepEqual(posted.map((m) => m.t), ["scroll", "css"], "after ready");
  fromPage({ t: "done", id: posted[1].id, ms: 1, pv: 1, links: ["style.css"] });

  posted.length = 0;
  for (const text of ["<p>ab</p>", "<p>abc</p>", "<p>abcd</p>"]) edit(page, text);
  assert.deepEqual(posted.map((m) => m.t), ["html"], "one update in flight");
  assert.equal(posted[0].html, "<p>ab</p>");
  edit(style, "p{color:red}");
  fromPage({ t: "done", id: posted[0].id + 100, ms: 1, pv: 2, links: ["style.css"] });
  assert.equal(posted.length, 1, "a done for another id moved the pump");
  fromPage({ t: "done", id: posted[0].id, ms: 1, pv: 2, links: ["style.css"] });
  assert.deepEqual(posted.map((m) => m.t), ["html", "css"], "the style goes before the queued page text");
  assert.equal(posted[1].file, "style.css");
  fromPage({ t: "done", id: posted[1].id, ms: 1, pv: 2, links: ["style.css"] });
  assert.deepEqual(posted.map((m) => m.t), ["html", "css", "html"]);
  assert.equal(posted[2].html, "<p>abcd</p>", "the queued update carries the latest text");
  fromPage({ t: "done", id: posted[2].id, ms: 1, pv: 3, links: ["style.css"] });
  assert.equal(P.out, null);
  assert.equal(P.loadId, load, "typing loaded the page");
  assert.equal(preview.inSync(), true);

  await preview.load();
  const next = P.loadId;
  fromPage({ t: "ready", v: next - 1 });
  assert.equal(frame.src, `preview://localhost/w/index.html?v=${next}&again=1`, "a stale ready sets the address again");
  frame.src = "moved on";
  fromPage({ t: "ready", v: next - 1 });
  assert.equal(frame.src, "moved on", "only once");
  fromPage({ t: "ready", v: next, pv: 1, links: [] });
  assert.equal(P.phase, "live");

  posted.length = 0;
  edit(page, "x");
  fromPage({ t: "fail", id: posted[0].id });
  assert.equal(P.phase, "loading", "a failed update loads the page afresh");
  assert.equal(P.loadId, next + 1);
  await settle();
  fromPage({ t: "ready", v: P.loadId, pv: 1, links: [] });

  fromPage(null);
  fromPage({});
  window.dispatchEvent(Object.assign(new Event("message"), { data: { t: "fail", id: P.out }, source: {} }));
  assert.equal(P.phase, "live", "a message from another window was taken");
  preview.reset();
  assert.equal(P.phase, "none");
  assert.equal(frame.hidden, true);
});

test("a slow page's update waits while an auto-save is due before it would end", async () => {
  const page = tab("/w/index.html", "html", "<p>a</p>");
  const P = startPanel([page]);
  preview.onTabSwitch(null, page);
  await settle();
  fromPage({ t: "ready", v: P.loadId, pv: 1, links: [], hasStyle: false, hasScript: false });
  posted.length = 0;
  edit(page, "<p>ab</p>");
  fromPage({ t: "done", id: posted[0].id, ms: 5000, pv: 2, links: [] });

  posted.length = 0;
  const due = performance.now() + 400;
  S.autosaveDueAt = due;
  edit(page, "<p>abc</p>");
  while (performance.now() < due - 20) {
    assert.deepEqual(posted, [], "the update went out before the save was due");
    await settle();
  }
  // The save went out: the auto-save clears its due time.
  S.autosaveDueAt = null;
  while (posted.length === 0) await settle();
  assert.ok(performance.now() >= due, "the update went out before the save");
  assert.equal(posted[0].html, "<p>abc</p>");
  fromPage({ t: "done", id: posted[0].id, ms: 5000, pv: 3, links: [] });

  posted.length = 0;
  edit(page, "<p>abcd</p>");
  while (posted.length === 0) await settle();
  assert.equal(posted[0].html, "<p>abcd</p>", "with no save due the update waits for nothing more");
  fromPage({ t: "done", id: posted[0].id, ms: 1, pv: 4, links: [] });
  preview.reset();
});

test("a page is judged heavy only when its last three updates were all slow", async () => {
  const page = tab("/w/index.html", "html", "<p>a</p>");
  S.tabs = [page];
  S.projects = new Map([["p1", { id: "p1", folder: null, pageTab: page.path, stamp: 0 }]]);
  S.activePath = page.path;
  const P = preview.state;
  const until = async (fn) => {
    while (!fn()) await settle();
  };
  // The times of the updates since the page loaded, then whether the next
  // key waits for a pause in typing.
  const cases = [
    [[], false],
    [[2, 30], false],
    [[2, 30, 30], false],
    [[30, 30, 2], false],
    [[30], true],
    [[30, 12, 40], true],
    [[2, 30, 30, 30], true],
  ];
  let letters = "";
  preview.onTabSwitch(null, page);
  for (const [times, waits] of cases) {
    await until(() => !P.bigWait);
    await preview.load();
    fromPage({ t: "ready", v: P.loadId, pv: 1, links: [] });
    for (const ms of times) {
      posted.length = 0;
      edit(page, `<p>${(letters += "a")}</p>`);
      await until(() => posted.some((m) => m.t === "html"));
      fromPage({ t: "done", id: P.out, ms, pv: 2, links: [] });
    }
    posted.length = 0;
    edit(page, `<p>${(letters += "b")}</p>`);
    assert.equal(P.bigWait, waits, `after updates of ${times.join(", ")} ms`);
    if (!waits) await until(() => posted.some((m) => m.t === "html"));
    else assert.deepEqual(posted, [], "a heavy page sent at once");
    await until(() => !P.bigWait && P.out != null);
    fromPage({ t: "done", id: P.out, ms: 1, pv: 3, links: [] });
  }
  preview.reset();
});

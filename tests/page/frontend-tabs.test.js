// The tab strip's rules: labels, tooltips, dots, status rows, menu state and
// the next tab.
import { test } from "node:test";
import assert from "node:assert/strict";
import { S } from "../../ui/state.js";
import { buildMenuState, dotOn, nextTabPath, statusRow, stripRows, tabLabel, tabTooltip } from "../../ui/tabs.js";

const HTML = { id: "html", extensions: ["html"], language: "html", isPage: true, previewMode: "morph", teaching: true, icon: "html-file", colorToken: "html" };
const CODE = { id: "code", extensions: [], language: "text", isPage: false, previewMode: "none", teaching: false, icon: "files", colorToken: "ink2" };
S.config = { kinds: [HTML], codeKind: CODE, languages: [{ id: "python", label: "Python", extensions: ["py"], names: [], tidy: "off-meaning", letters: "PY" }, { id: "text", label: "Text", extensions: [], names: [], tidy: "off-no-rules", letters: "TXT" }] };
S.kinds = { html: HTML, code: CODE };

const doc = (text) => ({ text, eq: (other) => other.text === text });

function tab(path, projectId, extra = {}) {
  const saved = doc("");
  const name = path.slice(path.lastIndexOf("/") + 1);
  return { path, name, projectId, kind: "html", language: "html", savedDoc: saved, state: { doc: saved }, ...extra };
}

function setProjects(...projects) {
  S.projects = new Map(projects.map((p) => [p.id, p]));
}

test("tabs with clashing names carry their project's name until the clash ends", () => {
  setProjects({ id: "p1", name: "site", kind: "saved", folder: "/w/site" }, { id: "p2", name: "blog", kind: "saved", folder: "/w/blog" });
  const a = tab("/w/site/index.html", "p1");
  const b = tab("/w/blog/index.html", "p2");
  const c = tab("/w/blog/about.html", "p2");
  S.tabs = [a, b, c];
  assert.deepEqual(S.tabs.map(tabLabel), ["index.html (site)", "index.html (blog)", "about.html"]);
  S.tabs = [b, c];
  assert.deepEqual(S.tabs.map(tabLabel), ["index.html", "about.html"]);
  // Names compare exactly: Linux keeps Index.html and index.html apart.
  S.tabs = [b, tab("/w/blog/Index.html", "p2")];
  assert.deepEqual(S.tabs.map(tabLabel), ["index.html", "Index.html"]);
});

test("a lone practice tab reads Practice, and a pending new name wins", () => {
  setProjects({ id: "p3", name: "practice", kind: "practice", folder: null });
  const one = tab("__new/p3/index.html", "p3");
  S.tabs = [one];
  assert.equal(tabLabel(one), "Practice");
  const two = tab("__new/p3/style.css", "p3");
  S.tabs = [one, two];
  assert.deepEqual(S.tabs.map(tabLabel), ["index.html", "style.css"]);
  S.renaming = { path: one.path, pending: "info.html" };
  assert.equal(tabLabel(one), "info.html");
  assert.equal(tabLabel(two), "style.css");
  S.renaming = { path: one.path, pending: null };
  assert.equal(tabLabel(one), "index.html");
  S.renaming = null;
});

test("tooltips, dots and status rows follow the project", () => {
  setProjects(
    { id: "pn", name: "new", kind: "new", folder: null },
    { id: "ps", name: "sample", kind: "sample", folder: null },
    { id: "pp", name: "practice", kind: "practice", folder: null },
    { id: "pd", name: "site", kind: "saved", folder: "/w/site" },
  );
  const cases = [
    ["untouched new", tab("__new/pn/notes.txt", "pn"), "notes.txt, not saved yet", true, "fresh"],
    ["sample", tab("__new/ps/index.html", "ps"), "index.html, not saved yet", false, "sample"],
    ["edited sample", tab("__new/ps/a.html", "ps", { state: { doc: doc("x") } }), "a.html, not saved yet", true, "sample"],
    ["practice", tab("__new/pp/index.html", "pp"), "index.html, not saved yet", false, "practice"],
    ["saved", tab("/w/site/index.html", "pd"), "/w/site/index.html", false, "saved"],
    ["edited saved", tab("/w/site/b.html", "pd", { state: { doc: doc("x") } }), "/w/site/b.html", true, "fresh"],
  ];
  for (const [name, t, tooltip, dot, status] of cases) {
    assert.equal(tabTooltip(t), tooltip, `${name}: tooltip`);
    assert.equal(dotOn(t), dot, `${name}: dot`);
    assert.equal(statusRow(t), status, `${name}: status`);
  }
});

test("strip rows leave the active path out and carry letters only for code files", () => {
  setProjects({ id: "pd", name: "site", kind: "saved", folder: "/w/site" });
  S.tabs = [tab("/w/site/index.html", "pd"), tab("/w/site/game.py", "pd", { kind: "code", language: "python" })];
  S.activePath = S.tabs[0].path;
  const first = JSON.stringify(stripRows());
  S.activePath = S.tabs[1].path;
  assert.equal(JSON.stringify(stripRows()), first, "a switch alone changes no row");
  const [page, code] = stripRows();
  assert.deepEqual(Object.keys(page), ["path", "name", "label", "kind", "kindIcon", "kindColor", "letters", "dirty", "tooltip"]);
  assert.equal(page.letters, "");
  assert.equal(code.letters, "PY");
  assert.equal(code.kindColor, "ink2");
  S.activePath = null;
});

test("the menu state: a fresh new tab shows the dot but is not changed", () => {
  setProjects({ id: "pn", name: "new", kind: "new", folder: null }, { id: "pp", name: "practice", kind: "practice", folder: null });
  S.tabs = [tab("__new/pn/index.html", "pn"), tab("__new/pp/index.html", "pp")];
  S.prefs = { typingHelpers: true, autosave: false };
  S.activePath = S.tabs[0].path;
  const state = buildMenuState();
  assert.deepEqual(Object.keys(state), ["hasTabs", "hasFolder", "dialogOpen", "anyChanged", "typingHelpers", "autosave", "boxes", "pointable", "sideShown", "renamable", "undoRename"]);
  assert.equal(state.anyChanged, false);
  assert.equal(state.renamable, true);
  S.activePath = S.tabs[1].path;
  assert.equal(buildMenuState().renamable, false, "a practice project cannot change names");
  S.tabs = [];
  S.activePath = null;
  assert.equal(buildMenuState().hasTabs, false);
});

test("nextTabPath wraps around and needs an active tab and two tabs", () => {
  setProjects({ id: "pd", name: "site", kind: "saved", folder: "/w" });
  const [a, b, c] = ["/w/a.html", "/w/b.html", "/w/c.html"].map((p) => tab(p, "pd"));
  const cases = [
    [[a], a.path, 1, null],
    [[a, b, c], null, 1, null],
    [[a, b, c], "/w/gone.html", 1, null],
    [[a, b, c], c.path, 1, a.path],
    [[a, b, c], c.path, -1, b.path],
    [[a, b, c], a.path, -1, c.path],
    [[a, b], a.path, 1, b.path],
  ];
  for (const [tabs, active, step, want] of cases) {
    S.tabs = tabs;
    S.activePath = active;
    assert.equal(nextTabPath(step), want, `${tabs.length} tabs, active ${active}, step ${step}`);
  }
  S.tabs = [];
  S.activePath = null;
});

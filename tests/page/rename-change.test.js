// A change of name and its Undo against a host made of a few maps: the
// faults the real window cannot make on purpose (a rejected rewrite, a
// folder gone half way, a restore or a rename back that fails), a plan that
// changed before the confirmation, a change in memory, and a dialog taken
// down while its change ran.
import { test, beforeEach } from "node:test";
import assert from "node:assert/strict";
import { Transaction } from "@codemirror/state";
import { undoDepth } from "@codemirror/commands";

// ---- the host --------------------------------------------------------------------

const disk = new Map();
const kept = new Map();
const calls = [];
let faults = {};

const fingerprint = (text) => `${text.length}:${text}`;
const baseOf = (path) => path.slice(path.lastIndexOf("/") + 1);

function spansIn(text, oldName, newName) {
  const spans = [];
  for (let at = text.indexOf(oldName); at >= 0; at = text.indexOf(oldName, at + oldName.length)) {
    const start = text.lastIndexOf("\n", at - 1) + 1;
    const end = text.indexOf("\n", at);
    const lineText = text.slice(start, end < 0 ? text.length : end);
    const line = text.slice(0, at).split("\n").length;
    spans.push({ line, from: at, to: at + oldName.length, oldText: oldName, newText: newName, lineText, lineFrom: at - start, lineTo: at - start + oldName.length });
  }
  return spans;
}

function applyEdits(text, spans) {
  let out = text;
  for (const span of [...spans].sort((a, b) => b.from - a.from)) out = out.slice(0, span.from) + span.newText + out.slice(span.to);
  return out;
}

const host = {
  find_references({ root, target, newName, open, walk }) {
    const oldName = baseOf(target);
    const texts = new Map(open.map(({ path, text }) => [path, { text, open: true }]));
    if (walk) for (const [path, text] of disk) if (path.startsWith(`${root}/`) && !texts.has(path)) texts.set(path, { text, open: false });
    const files = [];
    for (const [path, { text, open: isOpen }] of texts) {
      const spans = spansIn(text, oldName, newName);
      if (spans.length > 0) files.push({ path, open: isOpen, size: text.length, hash: fingerprint(text), spans });
    }
    return { files, capped: false };
  },
  rename_file({ from, to }) {
    if (!disk.has(from)) throw "not_found";
    if (disk.has(to) && from !== to) throw "file_exists";
    const text = disk.get(from);
    disk.delete(from);
    disk.set(to, text);
    return to;
  },
  rewrite_references({ plan }) {
    return plan.map((entry) => {
      const now = disk.get(entry.path);
      const base = entry.open ? entry.text : now;
      if (now == null) return { path: entry.path, ok: false, error: "cannot_write", size: null, hash: null, text: null };
      if (fingerprint(base) !== entry.hash) return { path: entry.path, ok: false, error: "changed_on_disk", size: null, hash: null, text: null };
      const next = applyEdits(base, entry.spans);
      kept.set(entry.path, now);
      disk.set(entry.path, next);
      return { path: entry.path, ok: true, error: null, size: next.length, hash: fingerprint(next), text: entry.open ? next : null };
    });
  },
  restore_references({ files, check }) {
    return files.map((file) => {
      const at = file.at ?? file.path;
      if (!kept.has(file.path)) return { path: file.path, ok: false, error: "cannot_write" };
      if (fingerprint(disk.get(at) ?? "") !== file.hash) return { path: file.path, ok: false, error: "changed_on_disk" };
      if (!check) disk.set(at, kept.get(file.path));
      return { path: file.path, ok: true, error: null };
    });
  },
  forget_rewrites() {
    kept.clear();
    return null;
  },
  file_name_free({ tabs, folder, file, except }) {
    if (file === except) return true;
    if (tabs.includes(file) && file !== except) return false;
    return !(folder && disk.has(`${folder}/${file}`));
  },
  folder_stamp: () => 1,
};

globalThis.__quillbayBridge = {
  invoke: async (name, args) => {
    calls.push([name, args]);
    const real = host[name];
    if (faults[name]) return faults[name](args, real);
    return real ? real(args) : null;
  },
  listen: async () => {},
};

// The drawing steps only need elements to write into.
function element() {
  return {
    textContent: "", title: "", hidden: false, disabled: false, innerHTML: "", dataset: {}, style: {}, children: [],
    classList: { add() {}, remove() {}, toggle() {}, contains: () => false },
    setAttribute() {}, removeAttribute() {}, querySelector: () => null, querySelectorAll: () => [], contains: () => false,
  };
}
globalThis.document = { getElementById: () => element(), querySelector: () => null, activeElement: null, documentElement: element() };

const { S } = await import("../../ui/state.js");
const { addProject, addTab } = await import("../../ui/flows-model.js");
const { createEditor } = await import("../../ui/editor/src/controller.js");
const { renameEdit } = await import("../../ui/editor/src/edit.js");
const { confirmAndRename, doRename, setRenameUi } = await import("../../ui/rename-change.js");
const { planFor } = await import("../../ui/rename-plan.js");
const { undoSteps } = await import("../../ui/rename-undo.js");
const { failureMessage } = await import("../../ui/rename-rules.js");

const HTML = { id: "html", label: "HTML page", extensions: ["html"], language: "html", isPage: true, previewMode: "morph", teaching: true, icon: "html-file", colorToken: "html" };
const CSS = { id: "css", label: "CSS file", extensions: ["css"], language: "css", isPage: false, previewMode: "swap", teaching: true, icon: "css-file", colorToken: "css" };
const CODE = { id: "code", label: "File", extensions: [], language: "text", isPage: false, previewMode: "none", teaching: false, icon: "files", colorToken: "ink2" };
S.config = { kinds: [HTML, CSS], codeKind: CODE, languages: [{ id: "text", label: "Text", extensions: ["txt"], names: [], tidy: "off-no-rules", letters: "TXT" }] };
S.kinds = { html: HTML, css: CSS, code: CODE };
S.prefs = { autosave: false };
S.ed = createEditor(null, {});
S.E = { renameEdit, Transaction };

const PAGE = '<link rel="stylesheet" href="style.css">\n<p>style.css</p>\n';
const called = (name) => calls.filter(([each]) => each === name);

beforeEach(() => {
  S.tabs = [];
  S.projects.clear();
  S.activePath = null;
  disk.clear();
  kept.clear();
  calls.length = 0;
  faults = {};
});

// A saved folder: an open page and a closed page that use style.css, and the
// open style sheet itself.
function savedSite() {
  disk.set("/w/site/index.html", PAGE);
  disk.set("/w/site/about.html", '<link href="style.css">\n');
  disk.set("/w/site/style.css", "h1 {}\n");
  const project = addProject({ name: "site", kind: "saved", folder: "/w/site" });
  const page = addTab(project, { path: "/w/site/index.html", text: PAGE });
  const css = addTab(project, { path: "/w/site/style.css", text: "h1 {}\n" });
  S.activePath = css.path;
  return { project, page, css };
}

async function rename(tab, name, ticked = true) {
  const plan = await planFor(tab, name);
  return doRename(tab, name, plan, ticked);
}

test("a change on disk renames the file, rewrites the closed file, edits the open editor out of its history", async () => {
  const { page, css } = savedSite();
  const outcome = await rename(css, "main.css");
  assert.equal(outcome.fail, undefined);
  assert.deepEqual([outcome.places, outcome.files, outcome.total, outcome.failed], [3, 2, 3, []]);
  assert.equal(css.path, "/w/site/main.css");
  assert.equal(disk.get("/w/site/about.html"), '<link href="main.css">\n');
  assert.equal(disk.get("/w/site/index.html"), PAGE.replaceAll("style.css", "main.css"));
  assert.equal(page.state.doc.toString(), PAGE.replaceAll("style.css", "main.css"));
  assert.equal(page.savedDoc, page.state.doc, "the open page stays clean");
  assert.equal(undoDepth(page.state), 0, "Ctrl+Z cannot bring the old name back");
  assert.equal(S.activePath, "/w/site/main.css");
});

test("a rejected rewrite gives the file its old name back and changes no editor", async () => {
  const { page, css } = savedSite();
  faults.rewrite_references = () => Promise.reject("no host");
  const outcome = await rename(css, "main.css");
  assert.equal(outcome.fail, "cannot_write");
  assert.deepEqual(outcome.stillNew, []);
  assert.equal(css.path, "/w/site/style.css");
  assert.ok(disk.has("/w/site/style.css") && !disk.has("/w/site/main.css"));
  assert.equal(page.state.doc.toString(), PAGE);
  assert.deepEqual(called("rename_file").map(([, args]) => args.to), ["/w/site/main.css", "/w/site/style.css"]);
  assert.equal(called("forget_rewrites").length, 1);
});

test("a folder gone half way puts the written files back; one that cannot go back is named", async () => {
  for (const restoreFails of [false, true]) {
    S.tabs = [];
    S.projects.clear();
    calls.length = 0;
    const { page, css } = savedSite();
    faults.rewrite_references = (args, real) =>
      real(args).map((rec) => (rec.path.endsWith("index.html") ? { ...rec, ok: false, error: "folder_gone", size: null, hash: null } : rec));
    if (restoreFails) faults.restore_references = ({ files }) => files.map((file) => ({ path: file.path, ok: false, error: "changed_on_disk" }));
    const outcome = await rename(css, "main.css");
    assert.equal(outcome.fail, "cannot_write");
    const restored = called("restore_references");
    assert.equal(restored.length, 1);
    assert.deepEqual(restored[0][1].files.map((file) => file.path), ["/w/site/about.html"]);
    assert.equal(restored[0][1].check, false);
    assert.equal(page.state.doc.toString(), PAGE, "no editor is touched");
    assert.equal(css.name, "style.css");
    if (restoreFails) {
      assert.deepEqual(outcome.stillNew, ["about.html"]);
      assert.match(JSON.stringify(failureMessage(outcome).text), /These files still say main\.css: about\.html\./);
    } else {
      assert.deepEqual(outcome.stillNew, []);
      assert.equal(disk.get("/w/site/about.html"), '<link href="style.css">\n');
    }
  }
});

test("a rename back that fails leaves the tab with the name the file has on disk", async () => {
  const { css } = savedSite();
  faults.rewrite_references = () => Promise.reject("no host");
  faults.rename_file = (args, real) => {
    if (args.to.endsWith("style.css")) return Promise.reject("cannot_write");
    return real(args);
  };
  const outcome = await rename(css, "main.css");
  assert.equal(outcome.fail, "cannot_write");
  assert.equal(outcome.nameStuck, true);
  assert.equal(css.path, "/w/site/main.css");
  assert.equal(css.name, "main.css");
  assert.deepEqual(failureMessage(outcome), {
    title: "Quillbay could not change the name back.",
    text: ["The file is called ", { code: "main.css" }, " now."],
  });
});

test("a plan that changed since the dialog opened is handed back and nothing is written", async () => {
  const { css } = savedSite();
  const plan = await planFor(css, "main.css");
  disk.set("/w/site/about.html", '<link href="style.css">\n<a href="style.css">\n');
  calls.length = 0;
  const outcome = await doRename(css, "main.css", plan, true);
  assert.ok(outcome.replan, "a re-plan");
  assert.equal(outcome.replan.docPlan.files.find((file) => file.path.endsWith("about.html")).spans.length, 2);
  assert.equal(called("rename_file").length + called("rewrite_references").length, 0);
  assert.equal(css.path, "/w/site/style.css");
});

test("a change without a folder stays in memory, and its Undo too", async () => {
  const project = addProject({ name: "new", kind: "new", hiddenFiles: [{ name: "notes.md", code: "see style.css\n" }] });
  const page = addTab(project, { path: `__new/${project.id}/index.html`, text: PAGE });
  const css = addTab(project, { path: `__new/${project.id}/style.css`, text: "h1 {}\n" });
  S.activePath = css.path;
  const outcome = await rename(css, "main.css");
  assert.equal(outcome.fail, undefined);
  assert.equal(called("rename_file").length + called("rewrite_references").length, 0, "no host write");
  assert.equal(called("file_name_free").length, 1);
  assert.equal(css.path, `__new/${project.id}/main.css`);
  assert.equal(page.state.doc.toString(), PAGE.replaceAll("style.css", "main.css"));
  assert.equal(page.savedDoc.toString(), PAGE.replaceAll("style.css", "main.css"), "the saved text in memory follows");
  assert.equal(project.hiddenFiles[0].code, "see main.css\n");
  assert.deepEqual([outcome.places, outcome.files], [3, 2]);
  const buffers = called("set_buffers").at(-1)[1].files.map((file) => file.path);
  assert.ok(buffers.includes(css.path) && buffers.includes(`__new/${project.id}/notes.md`));

  calls.length = 0;
  const back = await undoSteps(outcome.record);
  assert.deepEqual(back, []);
  assert.equal(called("rename_file").length + called("restore_references").length, 0, "no host write");
  assert.equal(css.path, `__new/${project.id}/style.css`);
  assert.equal(page.state.doc.toString(), PAGE);
  assert.equal(page.savedDoc.toString(), PAGE);
  assert.equal(project.hiddenFiles[0].code, "see style.css\n");
});

test("Undo on disk puts bytes and name back, or changes nothing when a written file changed", async () => {
  for (const outside of [false, true]) {
    S.tabs = [];
    S.projects.clear();
    disk.clear();
    const { page, css } = savedSite();
    const outcome = await rename(css, "main.css");
    if (outside) disk.set("/w/site/about.html", "changed outside\n");
    calls.length = 0;
    const back = await undoSteps(outcome.record);
    if (outside) {
      assert.equal(back, false);
      assert.equal(called("rename_file").length, 0);
      assert.equal(css.path, "/w/site/main.css");
      assert.equal(page.state.doc.toString(), PAGE.replaceAll("style.css", "main.css"));
    } else {
      assert.deepEqual(back, []);
      assert.equal(css.path, "/w/site/style.css");
      assert.equal(disk.get("/w/site/about.html"), '<link href="style.css">\n');
      assert.equal(disk.get("/w/site/index.html"), PAGE);
      assert.equal(page.state.doc.toString(), PAGE);
      assert.ok(!page.savedDoc || page.savedDoc.eq(page.state.doc), "the page is clean again");
      assert.equal(undoDepth(page.state), 0);
    }
  }
});

test("a dialog taken down while its change ran still gets the toast and the Undo offer", async () => {
  const { css } = savedSite();
  const toasts = [];
  // The dialog answers the submit's value once the change ends, whatever
  // happened to the dialog meanwhile.
  setRenameUi({
    showDialog: async ({ submit }) => (await submit(true)).value,
    showToast: (text, record) => toasts.push([text, record]),
    showMessage: () => assert.fail("no message after a change that happened"),
  });
  const answer = await confirmAndRename(css, "main.css");
  assert.equal(answer.newName, "main.css");
  assert.equal(toasts.length, 1);
  assert.equal(toasts[0][0], "Name changed. 3 places now say main.css, in 2 files.");
  assert.equal(toasts[0][1], answer.record);
});

test("a plan that cannot be made before the dialog says so and changes nothing", async () => {
  const { css } = savedSite();
  const messages = [];
  setRenameUi({
    showDialog: () => assert.fail("no dialog without a plan"),
    showMessage: (message) => messages.push(message),
  });
  faults.find_references = () => Promise.reject("no host");
  await confirmAndRename(css, "main.css");
  assert.deepEqual(messages, [{ title: "Quillbay could not change the name.", text: [{ code: "style.css" }, " keeps its old name."] }]);
  assert.equal(called("rename_file").length, 0);
});

test("a changed tab's file is rewritten from its saved text while its editor keeps the learner's edit", async () => {
  const { page, css } = savedSite();
  page.state = page.state.update({ changes: { from: page.state.doc.length, insert: "<p>mine</p>\n" } }).state;
  const outcome = await rename(css, "main.css");
  assert.deepEqual(outcome.failed, []);
  assert.equal(disk.get("/w/site/index.html"), PAGE.replaceAll("style.css", "main.css"), "the disk holds the saved text, renamed");
  assert.equal(page.savedDoc.toString(), PAGE.replaceAll("style.css", "main.css"));
  assert.equal(page.state.doc.toString(), `${PAGE.replaceAll("style.css", "main.css")}<p>mine</p>\n`);
  assert.notEqual(page.savedDoc.toString(), page.state.doc.toString(), "the edit stays unsaved");
});

test("the auto-save waits while Undo of a change of name is offered", async () => {
  const { autosaveNow } = await import("../../ui/flows-save.js");
  const { page } = savedSite();
  page.state = page.state.update({ changes: { from: 0, insert: "<!-- mine -->\n" } }).state;
  faults.write_files = ({ files }) => files.map((file) => ({ path: file.path, ok: true, error: null }));
  S.prefs.autosave = true;
  try {
    S.renameUndo = true;
    await autosaveNow();
    assert.equal(called("write_files").length, 0, "a save ran while Undo was offered");
    S.renameUndo = false;
    await autosaveNow();
    assert.equal(called("write_files").length, 1);
  } finally {
    S.prefs.autosave = false;
    S.renameUndo = false;
  }
});

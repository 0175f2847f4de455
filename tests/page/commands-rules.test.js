// The page's command rules: the text size and when it is stored, the dialog
// rule, the tab ids and the next and previous tab.
import { test, beforeEach } from "node:test";
import assert from "node:assert/strict";

// The bridge is read once when api.js loads, so the fake goes in first.
const calls = [];
globalThis.__quillbayBridge = {
  invoke: (name, args) => {
    calls.push({ name, args });
    return Promise.resolve(null);
  },
  listen: () => Promise.resolve(() => {}),
};

function element() {
  return { disabled: false, hidden: false, setAttribute() {}, addEventListener() {} };
}
const elements = { "size-minus": element(), "size-plus": element() };
const rootStyle = new Map();
globalThis.document = {
  documentElement: { style: { setProperty: (name, value) => rootStyle.set(name, value) }, setAttribute() {} },
  getElementById: (id) => elements[id] ?? null,
};

const { S } = await import("../../ui/state.js");
const C = await import("../../ui/commands.js");

const switched = [];
const edits = [];
const flows = { saved: 0, saveFlow: () => flows.saved++ };
const rename = { cancels: 0, cancelRename: () => rename.cancels++ };
C.initCommands({
  mods: { flows, rename },
  switchTo: (path) => switched.push(path),
  whenEditor: () => Promise.resolve(),
});

const tab = (path) => ({ path, name: path.slice(path.lastIndexOf("/") + 1), projectId: "p1", kind: "html" });

beforeEach(() => {
  calls.length = 0;
  switched.length = 0;
  edits.length = 0;
  flows.saved = 0;
  rename.cancels = 0;
  S.dialogOpen = false;
  S.prefs = { textSize: 16, typingHelpers: true, autosave: false };
  S.tabs = [tab("/w/a.html"), tab("/w/b.html"), tab("/w/c.html")];
  S.activePath = "/w/a.html";
  S.E = { runEdit: (view, what) => edits.push(what) };
  S.ed = { view: {}, remeasure() {} };
});

test("the line height is the size times 1.75 with halves going up", () => {
  const table = { 13: 23, 14: 25, 15: 26, 16: 28, 17: 30, 18: 32, 19: 33, 20: 35, 21: 37, 22: 39, 23: 40, 24: 42 };
  for (const [size, height] of Object.entries(table)) assert.equal(C.lineHeight(Number(size)), height, `size ${size}`);
  C.applyTextSize(14);
  assert.equal(rootStyle.get("--code-size"), "14px");
  assert.equal(rootStyle.get("--code-lh"), "25px");
});

test("sizes are clamped to 13..24 and a bad value is the normal size", () => {
  const cases = [[12, 13], [13, 13], [24, 24], [25, 24], [16.4, 16], [16.5, 17], [Number.NaN, 16], ["x", 16]];
  for (const [given, wanted] of cases) assert.equal(C.clampSize(given), wanted, `clampSize(${given})`);
});

test("the text size is sent to the host only when it changes", () => {
  const sent = () => calls.filter((c) => c.name === "set_prefs").map((c) => c.args.patch);
  S.prefs.textSize = 23;
  C.runCommand("bigger");
  assert.deepEqual(sent(), [{ textSize: 24 }]);
  assert.equal(elements["size-plus"].disabled, true, "size-plus at 24");
  C.runCommand("bigger");
  assert.equal(C.handleCommandKey("="), true, "= is taken at 24 too");
  assert.deepEqual(sent(), [{ textSize: 24 }], "nothing more is sent at 24");
  C.runCommand("normal-size");
  C.runCommand("normal-size");
  assert.deepEqual(sent(), [{ textSize: 24 }, { textSize: 16 }]);
  assert.equal(elements["size-plus"].disabled, false);
  S.prefs.textSize = 13;
  C.runCommand("smaller");
  assert.equal(sent().length, 2, "smaller at 13 sends nothing");
  C.handleCommandKey("+");
  assert.deepEqual(sent().at(-1), { textSize: 14 });
});

test("with a dialog open only undo, redo and select-all run", () => {
  S.dialogOpen = true;
  for (const id of ["save", "bigger", "tab-2", "next-tab", "normal-size"]) {
    assert.equal(C.runCommand(id), false, id);
  }
  assert.equal(flows.saved, 0);
  assert.deepEqual(switched, []);
  assert.equal(S.prefs.textSize, 16);
  assert.equal(C.handleCommandKey("="), false, "the = key in a dialog");
  for (const id of ["undo", "redo", "select-all"]) assert.equal(C.runCommand(id), true, id);
  assert.deepEqual(edits, ["undo", "redo", "select-all"]);
  assert.equal(rename.cancels, 0, "the three edits leave a Change Name field open");
  assert.deepEqual(calls, []);
});

test("other ids close a Change Name field first; unknown ids are ignored", () => {
  assert.equal(C.runCommand("save"), true);
  assert.equal(flows.saved, 1);
  assert.equal(rename.cancels, 1);
  assert.equal(C.runCommand("no-such-id"), false);
  assert.equal(C.runCommand("quit"), false, "quit never reaches the page's table");
  assert.equal(C.runCommand("toString"), false, "an inherited name is no command");
});

test("tab ids pick the tab at that position, and only an open one", () => {
  const cases = [["tab-2", ["/w/b.html"]], ["tab-3", ["/w/c.html"]], ["tab-4", []], ["tab-0", []], ["tab-9", []]];
  for (const [id, wanted] of cases) {
    switched.length = 0;
    assert.equal(C.runCommand(id), true, id);
    assert.deepEqual(switched, wanted, id);
  }
  assert.equal(C.runCommand("tab-10"), false, "two digits are no tab id");
  S.tabs = S.tabs.slice(0, 2);
  assert.equal(C.runCommand("tab-3"), true);
  assert.deepEqual(switched, [], "tab-3 with two tabs open");
});

test("next and previous tab wrap around and need two tabs", () => {
  S.activePath = "/w/c.html";
  C.runCommand("next-tab");
  S.activePath = "/w/a.html";
  C.runCommand("prev-tab");
  C.runCommand("next-tab");
  assert.deepEqual(switched, ["/w/a.html", "/w/c.html", "/w/b.html"]);
  switched.length = 0;
  S.tabs = [tab("/w/a.html")];
  C.runCommand("next-tab");
  C.runCommand("prev-tab");
  assert.deepEqual(switched, [], "one tab");
});

test("every menu id the host sends has an entry or is a tab id", async () => {
  const { readFile } = await import("node:fs/promises");
  const table = await readFile(new URL("../../app/src/main/menu_table.cpp", import.meta.url), "utf8");
  const ids = [...table.matchAll(/\{\s*(?:\d+,\s*)?"([a-z0-9-]+)",\s*"[^"]*",\s*"[^"]*"\}/g)].map((m) => m[1]);
  assert.equal(ids.length, 54, "50 table rows and 4 check items");
  const missing = ids.filter((id) => !Object.hasOwn(C.COMMANDS, id) && C.tabNumber(id) === null);
  assert.deepEqual(missing, []);
});

// Everything the learner can ask of the page: the native menu's ids, the
// buttons, the tab strip, the application keys, the host's events, and the
// code text size. Most actions are one call into another module; the
// feature modules stand above this one and are reached through the hooks
// the boot hands over.
import { invoke, listen } from "./api.js";
import { S, activeTab, kindOf, tidyAllowed } from "./state.js";
import { browserName, browserOnlyKey, commandKey } from "./platform.js";
import { nextTabPath, switchTo, syncMenu } from "./tabs.js";
import { openHelpView, showRight, showSide, sideButtonClick, toggleSide, wireDivider } from "./panels.js";

export const SIZE_MIN = 13;
export const SIZE_MAX = 24;
export const SIZE_NORMAL = 16;

// The ids that still run while a dialog is open; they act on its fields.
export const ALWAYS = new Set(["undo", "redo", "select-all"]);

let hooks = {
  whenEditor: () => Promise.reject(new Error("the editor is not wired")),
  mods: {},
  switchTo,
};

// `mods` holds the feature modules by name (flows, preview, link, rename,
// help); a test that wires none gets null for each.
export function initCommands(given) {
  hooks = { ...hooks, ...given };
}

function mod(name) {
  return hooks.mods?.[name] ?? null;
}

const $ = (id) => document.getElementById(id);

// ---- text size ---------------------------------------------------------------

export function clampSize(size) {
  const n = Math.round(Number(size));
  if (!Number.isFinite(n)) return SIZE_NORMAL;
  return Math.min(SIZE_MAX, Math.max(SIZE_MIN, n));
}

// The size times 1.75, to the nearest whole pixel with halves going up.
export function lineHeight(size) {
  return Math.floor(size * 1.75 + 0.5);
}

export function applyTextSize(size) {
  const n = clampSize(size);
  const root = document.documentElement;
  root.style.setProperty("--code-size", `${n}px`);
  root.style.setProperty("--code-lh", `${lineHeight(n)}px`);
  const minus = $("size-minus");
  const plus = $("size-plus");
  if (minus) minus.disabled = n <= SIZE_MIN;
  if (plus) plus.disabled = n >= SIZE_MAX;
  if (S.ed) S.ed.remeasure(S.tabs);
}

// Stored only when it changes; the host is told without waiting, so quick
// repeats are applied in order here.
export function setTextSize(size) {
  if (!S.prefs) return;
  const n = clampSize(size);
  if (n === S.prefs.textSize) return;
  S.prefs.textSize = n;
  applyTextSize(n);
  invoke("set_prefs", { patch: { textSize: n } });
}

function stepTextSize(step) {
  setTextSize((S.prefs?.textSize ?? SIZE_NORMAL) + step);
}

// ---- the actions ---------------------------------------------------------------

function flow(name, ...args) {
  return () => mod("flows")?.[name]?.(...args);
}

// Undo, redo and select all act on a focused text field first, so they only
// run once the editor module is there to tell them apart.
function runEdit(what) {
  if (!S.E) return;
  S.E.runEdit(S.ed?.view ?? null, what);
}

function editorCommand(run) {
  return () => {
    if (!activeTab()) return;
    // A failed editor load stays an unhandled rejection, which is reported.
    hooks.whenEditor().then(() => run(S.E, S.ed.view));
  };
}

function tidyNow() {
  const tab = activeTab();
  if (!tab || !tidyAllowed(tab)) return;
  hooks.whenEditor().then(() => {
    if (activeTab() === tab) S.E.tidy(S.ed.view);
  });
}

function toggleTyping() {
  if (!S.prefs) return;
  const on = !S.prefs.typingHelpers;
  S.prefs.typingHelpers = on;
  invoke("set_prefs", { patch: { typingHelpers: on } });
  if (S.ed) S.ed.setTypingHelpers(on, S.tabs);
  syncMenu();
}

function toggleAutosave() {
  if (!S.prefs) return;
  const on = !S.prefs.autosave;
  S.prefs.autosave = on;
  invoke("set_prefs", { patch: { autosave: on } });
  syncMenu();
  if (on) mod("flows")?.noteChangeForAutosave();
}

// Point and Show the Boxes from the menu: a hidden side has no page to act on.
function seeOnPage(name) {
  return () => {
    if (!activeTab() || !S.sideShown) return;
    if (S.rightView === "help") showRight("page");
    mod("link")?.[name]?.();
  };
}

function sideThen(view) {
  return () => {
    showSide();
    showRight(view);
  };
}

function helpWith(show) {
  return () => openHelpView(() => show(mod("help")));
}

function helpGroup(group) {
  return helpWith((help) => help?.showGroup(group));
}

function helpOnThisWord() {
  const tab = activeTab();
  if (!tab || !kindOf(tab)?.teaching || !S.E || !S.ed?.view?.hasFocus) return;
  const word = S.E.wordAtCursor(S.ed.view.state);
  if (word) openHelpView(() => mod("help")?.showWord(word));
  else sideThen("help")();
}

function stepTab(step) {
  return () => {
    const path = nextTabPath(step);
    if (path) hooks.switchTo(path);
  };
}

function setWidth(width) {
  return () => mod("preview")?.setWidth(width);
}

export const COMMANDS = {
  new: flow("newFlow"),
  open: flow("openFlow"),
  "add-file": flow("addFileFlow"),
  save: flow("saveFlow"),
  "save-copy": flow("saveCopyFlow"),
  autosave: toggleAutosave,
  "close-tab": flow("closeTabFlow"),
  "show-folder": flow("showProjectFolder"),
  rename: () => mod("rename")?.renameFlow(),
  "undo-rename": () => mod("rename")?.undoRename(),
  undo: () => runEdit("undo"),
  redo: () => runEdit("redo"),
  "select-all": () => runEdit("select-all"),
  find: editorCommand((E, view) => E.runFind(view, "find")),
  "find-next": editorCommand((E, view) => E.runFind(view, "find-next")),
  "find-prev": editorCommand((E, view) => E.runFind(view, "find-prev")),
  replace: editorCommand((E, view) => E.runFind(view, "replace")),
  comment: editorCommand((E, view) => E.commentLine(view)),
  tidy: tidyNow,
  fold: editorCommand((E, view) => E.foldHere(view)),
  unfold: editorCommand((E, view) => E.unfoldHere(view)),
  "unfold-all": editorCommand((E, view) => E.unfoldEverything(view)),
  point: seeOnPage("togglePoint"),
  boxes: seeOnPage("toggleBoxes"),
  "my-page": sideThen("page"),
  help: sideThen("help"),
  "toggle-side": () => toggleSide(),
  bigger: () => stepTextSize(1),
  smaller: () => stepTextSize(-1),
  "normal-size": () => setTextSize(SIZE_NORMAL),
  "typing-helpers": toggleTyping,
  "width-phone": setWidth("phone"),
  "width-tablet": setWidth("tablet"),
  "width-full": setWidth("full"),
  safari: flow("openInSafari"),
  "next-tab": stepTab(1),
  "prev-tab": stepTab(-1),
  "help-home": helpWith((help) => help?.showHome()),
  "help-word": helpOnThisWord,
  "help-start": helpGroup("start"),
  "help-recipes": helpGroup("recipes"),
  "help-html": helpGroup("html"),
  "help-ways": helpGroup("ways"),
  "help-css": helpGroup("css"),
  "help-lookup": helpGroup("lookup"),
};

// The position N of an id "tab-N" (one digit), else null.
export function tabNumber(id) {
  const match = /^tab-(\d)$/.exec(id);
  return match ? Number(match[1]) : null;
}

// Runs one menu id; answers whether it was taken (not dropped, not unknown).
export function runCommand(id) {
  const name = String(id);
  const always = ALWAYS.has(name);
  if (S.dialogOpen && !always) return false;
  // The three edits act on an open Change Name field itself.
  if (!always) mod("rename")?.cancelRename();
  const n = tabNumber(name);
  if (n !== null) {
    const tab = n >= 1 ? S.tabs[n - 1] : undefined;
    if (tab) hooks.switchTo(tab.path);
    return true;
  }
  if (!Object.hasOwn(COMMANDS, name)) return false;
  COMMANDS[name]();
  return true;
}

// The command-key rule, also for keys the previewed page forwards.
export function handleCommandKey(key) {
  if (S.dialogOpen) return false;
  if (key !== "+" && key !== "=" && key !== "?") return false;
  mod("rename")?.cancelRename();
  if (key === "?") sideThen("help")();
  else stepTextSize(1);
  return true;
}

// ---- wiring ----------------------------------------------------------------------

function onKeyDown(event) {
  const link = mod("link");
  if (event.key === "Escape" && !S.dialogOpen && link?.pointOn()) link.togglePoint();
  if (browserOnlyKey(event)) event.preventDefault();
  else if (commandKey(event) && handleCommandKey(event.key)) event.preventDefault();
}

function on(id, fn) {
  $(id)?.addEventListener("click", fn);
}

function wireButtons() {
  const flows = () => mod("flows");
  for (const id of ["btn-new", "w-new"]) on(id, () => flows()?.newFlow());
  on("w-sample", () => flows()?.newFlow({ focusSamples: true }));
  for (const id of ["btn-open", "w-open"]) on(id, () => flows()?.openFlow());
  on("btn-save", () => flows()?.saveFlow());
  for (const id of ["btn-side", "btn-hide-side"]) on(id, () => sideButtonClick());
  on("seg-page", () => showRight("page"));
  on("seg-help", () => showRight("help"));
  for (const id of ["w-open-help", "btn-back-help"]) on(id, () => showRight("help"));
  on("tab-add", () => flows()?.addFileFlow());
  on("btn-tidy", tidyNow);
  on("size-minus", () => stepTextSize(-1));
  on("size-plus", () => stepTextSize(1));
  on("btn-point", () => mod("link")?.togglePoint());
  on("btn-boxes", () => mod("link")?.toggleBoxes());
  on("w-phone", setWidth("phone"));
  on("w-tablet", setWidth("tablet"));
  on("w-full", setWidth("full"));
  const safari = $("btn-safari");
  if (safari) {
    const words = `Open this page in ${browserName}`;
    safari.setAttribute("aria-label", words);
    safari.title = words;
  }
  on("btn-safari", () => flows()?.openInSafari());
  on("page-hint", (event) => {
    if (event.target instanceof Element && event.target.closest("#hint-browser")) flows()?.openInSafari();
  });
  on("page-empty-link", helpGroup("start"));
  on("page-none-help", helpWith((help) => help?.showHome()));
}

// The tab whose name a pointer-down may open for renaming.
let downOk = null;

function tabOf(target) {
  return target instanceof Element ? target.closest(".tab") : null;
}

function wireTabStrip() {
  const list = $("tab-list");
  if (!list) return;
  list.addEventListener("pointerdown", (event) => {
    const path = tabOf(event.target)?.dataset.path ?? null;
    const rename = mod("rename");
    downOk = path !== null && rename && !rename.closedByPointer(event) && rename.clickOpens(path) ? path : null;
  });
  list.addEventListener("click", (event) => {
    const tab = tabOf(event.target);
    if (!tab || event.target.closest(".tab-rename")) return;
    const path = tab.dataset.path;
    const opens = downOk === path && event.detail <= 1 && Boolean(event.target.closest(".tab-name"));
    downOk = null;
    if (event.target.closest(".tab-close")) {
      mod("flows")?.closeTabFlow(path);
      return;
    }
    if (opens && mod("rename")?.renameFlow(path)) return;
    hooks.switchTo(path);
  });
  list.addEventListener("keydown", (event) => {
    if (event.key !== "Enter" || event.isComposing || event.keyCode === 229) return;
    const main = event.target instanceof Element ? event.target.closest(".tab-main") : null;
    const path = main ? tabOf(main)?.dataset.path : null;
    if (path == null || path !== S.activePath) return;
    event.preventDefault();
    mod("rename")?.renameFlow(path);
  });
}

// Only the code, text inputs and text areas keep a context menu.
function onContextMenu(event) {
  const target = event.target;
  if (target instanceof Element && target.closest(".cm-content, input, textarea")) return;
  event.preventDefault();
}

export function wireScreens(given) {
  if (given) initCommands(given);
  wireButtons();
  wireTabStrip();
  wireDivider();
  document.addEventListener("contextmenu", onContextMenu);
  document.addEventListener("keydown", onKeyDown);
  // The web view must never open a dropped file itself; the host reports
  // drags and drops as events.
  for (const type of ["dragover", "drop"]) document.addEventListener(type, (event) => event.preventDefault());
}

function onDragState(state) {
  const overlay = $("drop-overlay");
  if (overlay) overlay.hidden = !(state === "enter" && !S.dialogOpen && !S.panelOpen);
}

export function wireNative() {
  const flows = () => mod("flows");
  listen("menu", (id) => runCommand(id));
  listen("close-requested", () => flows()?.onCloseRequested());
  listen("window-focused", () => mod("preview")?.onWindowFocused());
  listen("window-blurred", () => flows()?.onWindowBlurred());
  listen("drag-state", onDragState);
  listen("files-dropped", (paths) => flows()?.droppedFiles(paths));
  listen("open-requested", () => flows()?.externalOpens());
}

// The page's entry module: the error collector, the boot, the editor load
// and the hooks that wire the other modules together.
import { invoke } from "./api.js";
// Also marks the root element with the platform, which the style sheet keys on.
import "./platform.js";
import { installErrorCollector } from "./errors.js";
import { startFailureFile, startFailureReport, throwTestFault } from "./test-start.js";
import { S, activeTab, activeProject, baseName, isPage, kindOrCode, pageTabOf, projectOf } from "./state.js";
import { installSprite } from "./icons.js";
import { noteDocChange, renderStrip, setPageHooks, setSideHooks, switchTo, syncMenu } from "./tabs.js";
import { setDialogListener } from "./dialogs.js";
import * as commands from "./commands.js";
import * as preview from "./preview.js";
import * as link from "./link.js";
import * as flows from "./flows.js";
import * as rename from "./rename.js";
import * as help from "./help.js";
import * as inside from "./inside.js";
import {
  divider, drawSide, initPanels, layout, openHelpFirstTopic, openHelpView, showRight, sideWanted,
} from "./panels.js";

export { layout, showRight };

const reportError = installErrorCollector(window, (text) => invoke("log_error", { text }));

const FONT_WAIT_MS = 200;
// The longest the editor's load waits for the window's first frame: the
// engine runs no frame in a window that is not shown yet.
const FIRST_FRAME_WAIT_MS = 1000;
const LOOKUP_TOPICS = [
  ["tags", "html-tags"],
  ["words", "css-words"],
  ["colors", "color-names"],
];

// The feature modules by name, for the command wiring.
const mods = { commands, preview, link, flows, rename, help, inside };

// ---- the editor -------------------------------------------------------

let editorPromise = null;

export function whenEditor() {
  if (!editorPromise) editorPromise = loadEditor();
  return editorPromise;
}

async function loadEditor() {
  const E = await import("./editor.bundle.js");
  S.E = E;
  S.ed = E.createEditor(document.getElementById("editor-host"), {
    onUpdate: onEditorUpdate,
    onHintChange: () => preview.updateHeader(),
    onLearn: () => openHelpFirstTopic(),
    lookup: lookupRows,
    onHelpWord: (word) => openHelpView(() => help.showWord(word)),
    pictureFor,
  });
  if (S.prefs && S.prefs.typingHelpers === false) S.ed.setTypingHelpers(false, []);
  inside.initInside({ S });
}

function onEditorUpdate(update) {
  const tab = update.view?.quillbayTab;
  if (!tab) return;
  tab.state = update.state;
  const changers = update.transactions.filter((tr) => tr.docChanged);
  const byRename = update.docChanged && changers.every((tr) => tr.annotation(S.E.renameEdit));
  if (update.docChanged && !byRename) rename.noteUserEdit(tab);
  if (tab !== activeTab()) {
    if (update.docChanged && !byRename) noteLateKeys(tab);
    return;
  }
  if (update.docChanged) {
    if (!byRename) tab.typed = true;
    noteDocChange(tab);
    // The auto-save's due time first: a slow page's update waits for it.
    if (!byRename) flows.noteChangeForAutosave();
    preview.onKey(tab);
    link.onDocChange(tab);
  } else if (update.selectionSet) {
    preview.onCursor(tab);
    link.onCursorMove(tab);
  }
  inside.updateInside();
}

// Keys typed into a tab just before a switch can reach it after the switch
// (the editor sends them to the tab they were typed in): it is changed, and
// a style sheet's page shows the change.
function noteLateKeys(tab) {
  tab.typed = true;
  noteDocChange(tab);
  if (!isPage(tab)) preview.onKey(tab);
  flows.noteChangeForAutosave();
}

function rowKey(code) {
  return String(code ?? "").replace(/[<>/]/g, "").trim().toLowerCase();
}

async function lookupRows() {
  const maps = {};
  for (const [part, id] of LOOKUP_TOPICS) {
    const topic = await invoke("help_topic", { id });
    const map = new Map();
    for (const row of Array.isArray(topic?.rows) ? topic.rows : []) {
      const key = rowKey(row.code);
      if (key && !map.has(key)) map.set(key, row);
    }
    maps[part] = map;
  }
  return maps;
}

function pictureFor(view, source) {
  const tab = view?.quillbayTab;
  const src = String(source ?? "").trim();
  if (!tab || !src) return null;
  if (/^(https?:|\/\/)/i.test(src)) return { internet: true };
  if (/^data:image\//i.test(src)) return { url: src };
  if (/^[a-z][a-z0-9+.-]*:/i.test(src)) return null;
  let url;
  try {
    url = new URL(src, preview.urlFor(tab.path, 0));
  } catch {
    return null;
  }
  url.search = "";
  url.hash = "";
  return projectOf(tab)?.folder ? { url: url.href } : { unsaved: true, url: url.href };
}

// ---- the boot ----------------------------------------------------------

function isTestRun(flags) {
  return (typeof flags.selfTest === "string" && flags.selfTest !== "") || Boolean(flags.smokeTest) || Boolean(flags.speedCheck);
}

// Whether the blank panels stand for a hidden My page side while a saved
// session comes back.
function restoresHidden(session, flags) {
  if (!isTestRun(flags)) {
    if (session.side === "hidden") return true;
    if (session.side === "shown") return false;
  }
  const path = session.active ?? session.tabs[0];
  const kind = kindOrCode(baseName(String(path)));
  return !(kind?.isPage || kind?.previewMode === "swap");
}

function fontsReady(capMs) {
  const ready = document.fonts?.ready ?? Promise.resolve();
  return Promise.race([ready, new Promise((resolve) => setTimeout(resolve, capMs))]);
}

// Settles once the first frame of the shown window has been handed to the
// screen: a second frame has begun, and its own work is done.
function firstFrameShown(capMs) {
  return new Promise((resolve) => {
    const timer = setTimeout(resolve, capMs);
    requestAnimationFrame(() => requestAnimationFrame(() => {
      clearTimeout(timer);
      setTimeout(resolve, 0);
    }));
  });
}

function setPressed(id, on) {
  document.getElementById(id)?.setAttribute("aria-pressed", on ? "true" : "false");
}

function projectById(id) {
  return id == null ? null : (S.projects.get(id) ?? null);
}

function wireModules() {
  initPanels({
    onHelpShown: link.onHelpShown,
    onHelpHidden: preview.onHelpHidden,
    onSideShown: preview.onSideShown,
    onSideHidden: preview.onSideHidden,
    showHome: help.showHome,
    showTopic: help.showTopic,
    writeSession: flows.writeSession,
  });
  setPageHooks({
    onTabSwitch: preview.onTabSwitch,
    showingPageTab: preview.showingPageTab,
    boxesOn: link.boxesOn,
    updateInside: inside.updateInside,
    refreshCanAdd: help.refreshCanAdd,
  });
  preview.initPreview({
    switchTo,
    openPageTab: (projectId, path) => flows.openPageTab(projectId, path) ?? null,
    onPreviewKey: (key) => commands.handleCommandKey(key),
  });
  link.initLink({
    S,
    post: (message) => preview.postToPage(message) ?? false,
    inSync: () => preview.inSync() ?? false,
    pv: () => preview.pageVersion() ?? -1,
    pageTab: () => pageTabOf(projectById(preview.state?.projectId)),
    showingPage: () => preview.showingPageTab() ?? false,
    linkedCss: (tab) => S.sideShown && (preview.linkedCss(tab) ?? false),
    switchTo,
    updateHeader: () => preview.updateHeader(),
    syncMenu,
    setPressed,
  });
  flows.initFlows({
    whenEditor,
    layout,
    showRight,
    onTriedChanged: () => help.refreshTried(),
    updateInside: inside.updateInside,
    noteWrite: preview.noteWrite,
    reloadAfterMove: preview.reloadAfterMove,
    onLinkAdded: preview.onLinkAdded,
    cssTabClosed: preview.cssTabClosed,
    pageTabMoved: preview.pageTabMoved,
    onTabSwitch: preview.onTabSwitch,
    reset: preview.reset,
  });
  rename.initRename();
  help.initHelp(document.getElementById("help-panel"), {
    helpIndex: () => invoke("help_index"),
    helpTopic: (id) => invoke("help_topic", { id }),
    highlight: async (code, lang) => {
      await whenEditor();
      return S.E.highlightRuns(code, lang);
    },
    onTryIt: (id) => flows.tryIt(id),
    onAddToCode: (block) => flows.addToCode(block),
    canAdd: (lang) => flows.canAdd(lang) ?? { ok: false, reason: "" },
    isTried: (id) => Boolean(S.prefs?.tried?.includes(id)),
    openExternal: (url) => invoke("open_external", { url }),
    copyText: (text) => invoke("copy_text", { text }),
  });
}

function onDialogChange(open) {
  S.dialogOpen = open;
  syncMenu();
  if (open) return;
  if (S.ed && activeTab()) S.ed.view.focus();
  flows.onDialogClosed();
}

// A page that could not get its configuration cannot work; it says so
// instead of showing a start screen whose buttons do nothing.
function showStartFailure() {
  const title = document.querySelector(".start-title");
  const line = document.querySelector(".start-line");
  if (title) title.textContent = "Quillbay could not get ready.";
  if (line) line.textContent = "Please close Quillbay and open it again.";
  for (const id of ["toolbar", "main"]) {
    const element = document.getElementById(id);
    if (element) element.inert = true;
  }
  document.querySelector("#welcome-start .start-inner")?.setAttribute("role", "alert");
  invoke("show_window").catch(() => {});
}

// The test run the launch switches ask for: the speed check first, then the
// self-test (an empty filter starts none), then the smoke test.
function testRunOf(flags) {
  const setTextSize = (size) => commands.setTextSize(size);
  if (flags.speedCheck) {
    return {
      kind: "speed",
      path: "./speed-check.js",
      ctx: { whenEditor, showRight, setTextSize, flows, preview, divider },
    };
  }
  if (typeof flags.selfTest === "string" && flags.selfTest !== "") {
    return {
      kind: "selftest",
      path: "./self-test.js",
      ctx: {
        whenEditor,
        showRight,
        setTextSize,
        flows,
        preview,
        runCommand: (id) => commands.runCommand(id),
        divider,
        selfTest: flags.selfTest,
        helpers: { renderStrip, pageTabOf, activeProject },
      },
    };
  }
  if (flags.smokeTest) return { kind: "smoke", path: "./smoke-test.js", ctx: { preview } };
  return null;
}

async function boot() {
  const marks = { boot: performance.now() };
  window.__bootMarks = marks;
  installSprite();

  let config, prefs, flags;
  try {
    [config, prefs, flags] = await Promise.all([invoke("get_app_config"), invoke("get_prefs"), invoke("get_launch_flags")]);
  } catch (reason) {
    showStartFailure();
    throw reason;
  }
  marks.invokes = performance.now();

  S.config = config;
  for (const kind of config.kinds) S.kinds[kind.id] = kind;
  S.kinds[config.codeKind.id] = config.codeKind;
  S.prefs = prefs;
  S.flags = flags;
  throwTestFault(flags, "boot");

  commands.applyTextSize(prefs.textSize);

  const session = prefs.session;
  const restoring = Boolean(session && Array.isArray(session.tabs) && session.tabs.length > 0);
  if (restoring) {
    document.getElementById("main").hidden = true;
    const blank = document.getElementById("blank-panels");
    blank.classList.toggle("one", restoresHidden(session, flags));
    blank.hidden = false;
  }

  setSideHooks({ wanted: sideWanted, hiding: () => link.onHelpShown(), draw: drawSide });
  // The command wiring brings the divider with it.
  commands.wireScreens({ whenEditor, mods });
  commands.wireNative();
  wireModules();
  setDialogListener(onDialogChange);
  syncMenu();
  marks.wired = performance.now();
  // The first style and layout, while the window is still hidden: the
  // engine runs no frame before the show, so without this the whole page
  // would be styled and laid out after the show, before its first paint.
  // It also asks for the fonts the page uses, which the font wait covers.
  void document.body.offsetWidth;

  await fontsReady(FONT_WAIT_MS);
  marks.fonts = performance.now();
  // A refusal here is an unhandled rejection, which the collector reports;
  // the host shows the window by itself soon after anyway.
  invoke("show_window");
  window.__quillbayFirstPaint = performance.now();

  // Loading and building the editor holds the page's thread for longer than
  // the whole first paint; it waits until the learner sees the page.
  await firstFrameShown(FIRST_FRAME_WAIT_MS);
  // A test run whose editor cannot load still ends with a report.
  let editorFailure = null;
  try {
    await whenEditor();
  } catch (error) {
    if (!testRunOf(flags)) throw error;
    reportError("promise", error);
    editorFailure = error;
  }

  if (restoring && !editorFailure) {
    const restored = await flows.restoreSession(session).catch((error) => {
      reportError("promise", error);
      return false;
    });
    if (!restored) layout();
  }

  flows.externalOpens();

  const testRun = testRunOf(flags);
  if (testRun) {
    let module;
    try {
      if (editorFailure) throw editorFailure;
      module = await import(testRun.path);
    } catch (error) {
      await reportStartFailure(testRun.kind, error, flags);
      return;
    }
    Promise.resolve()
      .then(() => module.run(testRun.ctx))
      .catch(endFailedTestRun);
  }
}

// A test run whose boot, or whose run, throws before the run's report is
// out still writes one that says why and quits, instead of leaving the
// window up with no report. Outside a test run the failure stays unhandled,
// so the collector reports it as before.
async function endFailedTestRun(error) {
  const testRun = S.flags ? testRunOf(S.flags) : null;
  if (!testRun) throw error;
  reportError("promise", error);
  await reportStartFailure(testRun.kind, error, S.flags);
}

// Whoever waits for the run's report gets one that says why it did not run,
// and the program ends as a finished run would.
async function reportStartFailure(kind, error, flags) {
  const report = startFailureReport(kind, error, {
    ua: navigator.userAgent,
    errors: window.__quillbayErrors ?? [],
    speedStart: flags.speedStart ?? null,
    selfTest: flags.selfTest ?? null,
  });
  await invoke("write_log_file", { name: startFailureFile(kind), text: JSON.stringify(report, null, 2) }).catch(() => {});
  invoke("test_quit").catch(() => {});
}

boot().catch(endFailedTestRun);

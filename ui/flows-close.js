// Closing a tab, answering the window's close request, the session that
// brings the saved files back at the next start, and two small actions on
// the active project.
import { S, activeProject, activeTab, isChanged, isPage, kindOf, tabsOf } from "./state.js";
import { renderStrip, switchTo, syncMenu, tabLabel, updateFooter, updateStatus, withSide } from "./tabs.js";
import { cancelDialog, showSaveAsk, showTakeOutAsk } from "./dialogs.js";
import {
  addTab, allWritesDone, call, findOpen, folderOf, hooks, isStyleKind, loadLanguagesFor, newPath, projectAlive,
  projectForFolder, quietly, refreshLone, restamp, tabAlive,
} from "./flows-model.js";
import { writeSession } from "./flows-session.js";
import { autosaveSilently, holdAutosave, saveProjectNow } from "./flows-save.js";

// ---- bringing the session back -------------------------------------------------

function isTestRun() {
  const flags = S.flags ?? {};
  return (typeof flags.selfTest === "string" && flags.selfTest !== "") || Boolean(flags.smokeTest) || Boolean(flags.speedCheck);
}

export async function restoreSession(session) {
  S.sessionRead = session ?? null;
  await hooks.whenEditor();
  const paths = Array.isArray(session?.tabs) ? session.tabs.filter((path) => typeof path === "string") : [];
  if (paths.length === 0) return false;
  const read = await call("read_files", { paths }).catch(() => null);
  const good = (Array.isArray(read) ? read : []).filter((file) => typeof file.text === "string");
  if (good.length === 0) return false;
  await loadLanguagesFor(good.map((file) => file.name));
  const touched = new Set();
  let active = null;
  let first = null;
  good.forEach((file, i) => {
    let tab = findOpen(file.path);
    if (!tab) {
      const { project } = projectForFolder(folderOf(file.path));
      touched.add(project);
      tab = addTab(project, { path: file.path, name: file.name, text: file.text, style: file.style, saved: true });
    }
    if (!first) first = tab;
    if (session.active != null && (paths[i] === session.active || file.path === session.active)) active = tab;
  });
  for (const project of touched) await restamp(project);
  const target = active ?? first;
  const project = S.projects.get(target.projectId);
  if (project && isPage(target)) project.pageTab = target.path;
  S.sideManual = !isTestRun() && (session.side === "shown" || session.side === "hidden") ? session.side : null;
  hooks.layout();
  switchTo(target.path);
  writeSession();
  return true;
}

// ---- closing one tab ---------------------------------------------------------

// The tab's file must still be on disk for "unchanged" to mean "saved": a
// file deleted meanwhile is unsaved work and counts as never written.
async function markIfGone(tab) {
  const project = S.projects.get(tab.projectId);
  if (!project?.folder || tab.savedDoc == null || isChanged(tab)) return;
  const stamp = await call("folder_stamp", { folder: project.folder, files: [tab.path] }).catch(() => 1);
  if (Number(stamp) === 0 && tabAlive(tab)) tab.savedDoc = null;
}

function afterTabsChanged() {
  renderStrip();
  updateStatus();
  syncMenu();
}

export function removeTab(tab) {
  const index = S.tabs.indexOf(tab);
  if (index < 0) return;
  const project = S.projects.get(tab.projectId);
  const wasActive = S.activePath === tab.path;
  quietly("drop_buffers", { paths: [tab.path] });
  S.tabs.splice(index, 1);
  S.ed?.drop(tab);

  if (project) {
    refreshLone(project);
    const left = tabsOf(project);
    if (left.length === 0) {
      if (project.folder) quietly("remove_root", { folder: project.folder });
      if (project.hiddenFiles.length > 0) quietly("drop_buffers", { paths: project.hiddenFiles.map((file) => newPath(project, file.name)) });
    }
    if (isStyleKind(kindOf(tab))) hooks.cssTabClosed(tab);
    if (project.pageTab === tab.path) {
      const next = left.find((other) => isPage(other)) ?? null;
      project.pageTab = next ? next.path : null;
      hooks.pageTabMoved(project, next);
    }
    if (left.length === 0) S.projects.delete(project.id);
  }
  if (S.tabs.length === 0) S.sideManual = null;

  if (wasActive) {
    const next = S.tabs[index] ?? S.tabs[index - 1] ?? null;
    if (next) {
      S.activePath = next.path;
      S.ed?.show(next);
      if (!S.dialogOpen) S.ed?.view?.focus();
      updateFooter();
      withSide(() => hooks.onTabSwitch(tab, next));
    } else {
      S.activePath = null;
      S.ed?.showBlank();
      hooks.reset();
    }
    hooks.updateInside();
  }
  afterTabsChanged();
  hooks.layout();
  writeSession();
}

async function closeTabSteps(tab) {
  const project = S.projects.get(tab.projectId);
  if (!project) {
    removeTab(tab);
    return;
  }
  if (isChanged(tab) && project.folder) {
    await autosaveSilently(project);
    if (!tabAlive(tab)) return;
  }
  await markIfGone(tab);
  if (!tabAlive(tab)) return;
  const others = tabsOf(project).length > 1;
  if (isChanged(tab)) {
    afterTabsChanged();
    const answer = await showSaveAsk({ fileName: tabLabel(tab), wholeFile: !project.folder && others });
    if (answer === "cancel" || !tabAlive(tab)) return;
    if (answer === "save") {
      const saved = await saveProjectNow(project);
      if (!saved || !tabAlive(tab)) return;
    }
  } else if (!project.folder && others) {
    const answer = await showTakeOutAsk({ fileName: tab.name });
    if (answer !== "remove" || !tabAlive(tab)) return;
  }
  removeTab(tab);
}

export async function closeTabFlow(path) {
  const tab = path != null ? S.tabs.find((one) => one.path === path) ?? null : activeTab();
  if (!tab || tab.closing) return;
  tab.closing = true;
  try {
    await closeTabSteps(tab);
  } finally {
    tab.closing = false;
  }
}

export function __closeAllNow() {
  for (const tab of [...S.tabs]) removeTab(tab);
}

export function __closeProjectNow(project) {
  for (const tab of tabsOf(project)) removeTab(tab);
}

// ---- quitting ----------------------------------------------------------------

let quitting = false;
let sendQuit = () => call("quit_now").catch(() => {});

// For the self-tests: something that stands in for quitting the program.
export function __quitWith(fn) {
  const before = sendQuit;
  sendQuit = fn ?? (() => call("quit_now").catch(() => {}));
  return before;
}

// Projects in the order their changed tabs appear in the strip.
function changedProjects() {
  const out = [];
  for (const tab of S.tabs) {
    if (!isChanged(tab)) continue;
    const project = S.projects.get(tab.projectId);
    if (project && !out.includes(project)) out.push(project);
  }
  return out;
}

export async function onCloseRequested() {
  call("close_ack").catch(() => {});
  if (quitting) return;
  quitting = true;
  holdAutosave(true);
  try {
    cancelDialog();
    await new Promise((resolve) => setTimeout(resolve, 0));
    if (S.prefs?.autosave) {
      for (const project of [...S.projects.values()]) if (projectAlive(project)) await autosaveSilently(project);
    }
    // A write in flight when the program ends is cut short.
    await allWritesDone();
    for (const tab of [...S.tabs]) await markIfGone(tab);
    const changed = S.tabs.filter((tab) => isChanged(tab));
    if (changed.length > 0) {
      afterTabsChanged();
      // The question names the file as its tab does ("Practice" for a copy).
      const ask = changed.length === 1 ? { fileName: tabLabel(changed[0]) } : { count: changed.length };
      const answer = await showSaveAsk(ask);
      if (answer === "cancel") return;
      if (answer === "save") {
        for (const project of changedProjects()) {
          if (!(await saveProjectNow(project))) return;
        }
      }
    }
    await allWritesDone();
    sendQuit();
  } finally {
    quitting = false;
    holdAutosave(false);
  }
}

// ---- the active project's folder and page -------------------------------------

export function showProjectFolder() {
  const project = activeProject();
  if (project?.folder) quietly("show_folder", { path: project.folder });
}

export async function openInSafari() {
  const project = activeProject();
  if (!project) return;
  if (!project.folder || tabsOf(project).some((tab) => isChanged(tab))) {
    if (!(await saveProjectNow(project))) return;
  }
  if (projectAlive(project) && project.pageTab) quietly("open_in_safari", { path: project.pageTab });
}

// The tab strip, the status line and its footer, and the menu state the page
// reports to the host. Each drawing step compares a key with what it drew or
// sent last and touches the page only on a difference.
import { invoke } from "./api.js";
import {
  S, activeProject, activeTab, isChanged, kindOf, languageRow, projectOf, tabByPath, tidyAllowed, tidyOffText,
} from "./state.js";
import { tabHtml } from "./views.js";

export const STATUS_TEXT = {
  fresh: { words: "Not saved yet", mark: "amber" },
  sample: { words: "Sample copy. Press Save to keep it.", mark: "bulb" },
  practice: { words: "Practice copy. Press Save to keep it.", mark: "bulb" },
  saved: { words: "Saved", mark: "check" },
};

export const TIDY_TITLE = "Fix the indents in this file";

let lastStrip = "";
let lastActive = null;
let activeSince = 0;
let lastStatus = null;
let lastFooter = "";
let lastMenu = "";
let menuNow = null;

const nothing = () => {};
let stripHooks = { before: nothing, after: nothing };
let sideHooks = { wanted: () => S.sideShown, hiding: nothing, draw: nothing };
// The modules this one tells about a switch; they load after it, so the boot
// hands them over instead of this module importing them.
let pageHooks = {
  onTabSwitch: nothing,
  showingPageTab: () => false,
  boxesOn: () => false,
  updateInside: nothing,
  refreshCanAdd: nothing,
};

export function setStripHooks(hooks) {
  stripHooks = { before: hooks?.before ?? nothing, after: hooks?.after ?? nothing };
}

export function setSideHooks(hooks) {
  sideHooks = {
    wanted: hooks?.wanted ?? (() => S.sideShown),
    hiding: hooks?.hiding ?? nothing,
    draw: hooks?.draw ?? nothing,
  };
}

export function setPageHooks(hooks) {
  pageHooks = { ...pageHooks, ...hooks };
}

const $ = (id) => document.getElementById(id);

// ---- pure rules ----------------------------------------------------------

export function dotOn(tab) {
  return projectOf(tab)?.kind === "new" || isChanged(tab);
}

export function tabLabel(tab) {
  const renaming = S.renaming;
  if (renaming && renaming.pending && renaming.path === tab.path) return renaming.pending;
  const project = projectOf(tab);
  if (project?.kind === "practice" && S.tabs.filter((other) => other.projectId === tab.projectId).length === 1) {
    return "Practice";
  }
  if (S.tabs.some((other) => other !== tab && other.name === tab.name)) return `${tab.name} (${project?.name ?? ""})`;
  return tab.name;
}

export function tabTooltip(tab) {
  return projectOf(tab)?.folder ? tab.path : `${tab.name}, not saved yet`;
}

// The rows leave the active path out, so a switch of tabs alone never
// rebuilds the strip.
export function stripRows() {
  return S.tabs.map((tab) => {
    const kind = kindOf(tab);
    const dirty = dotOn(tab);
    tab.dotShown = dirty;
    return {
      path: tab.path,
      name: tab.name,
      label: tabLabel(tab),
      kind: kind?.id ?? "",
      kindIcon: kind?.icon ?? "files",
      kindColor: kind?.colorToken ?? "ink2",
      letters: kind?.teaching ? "" : languageRow(tab)?.letters ?? "",
      dirty,
      tooltip: tabTooltip(tab),
    };
  });
}

export function statusRow(tab) {
  const kind = projectOf(tab)?.kind;
  if (kind === "new") return "fresh";
  if (kind === "sample") return "sample";
  if (kind === "practice") return "practice";
  return isChanged(tab) ? "fresh" : "saved";
}

// The host asks the page before quitting whenever the page may have work to
// keep: a changed tab, a write still under way, or a saved file whose disk
// copy might have gone meanwhile.
function anyUnsettled() {
  if ((S.writesQueued ?? 0) > 0) return true;
  return S.tabs.some((tab) => isChanged(tab) || Boolean(projectOf(tab)?.folder));
}

export function buildMenuState() {
  const project = activeProject();
  return {
    hasTabs: S.tabs.length > 0,
    hasFolder: Boolean(project?.folder),
    dialogOpen: Boolean(S.dialogOpen),
    anyChanged: anyUnsettled(),
    typingHelpers: Boolean(S.prefs?.typingHelpers),
    autosave: Boolean(S.prefs?.autosave),
    boxes: Boolean(pageHooks.boxesOn()),
    pointable: Boolean(pageHooks.showingPageTab()),
    sideShown: Boolean(S.sideShown),
    renamable: Boolean(project) && project.kind !== "practice",
    undoRename: Boolean(S.renameUndo),
  };
}

export function nextTabPath(step) {
  const n = S.tabs.length;
  if (n < 2 || S.activePath == null) return null;
  const i = S.tabs.findIndex((tab) => tab.path === S.activePath);
  if (i < 0) return null;
  return S.tabs[(((i + step) % n) + n) % n].path;
}

export function firstPageOf(project) {
  return S.tabs.find((tab) => tab.projectId === project.id && kindOf(tab)?.isPage) ?? null;
}

export function activeFor() {
  if (lastActive !== S.activePath) return 0;
  return performance.now() - activeSince;
}

export function forgetActive() {
  S.activePath = null;
}

export function menuState() {
  return menuNow;
}

// ---- drawing ---------------------------------------------------------------

function scrollActiveIntoView(list) {
  if (!list.querySelector(".tab.active")) return;
  requestAnimationFrame(() => {
    const tab = list.querySelector(".tab.active");
    if (!tab || !tab.isConnected) return;
    const box = list.getBoundingClientRect();
    const rect = tab.getBoundingClientRect();
    if (rect.left < box.left) list.scrollLeft -= box.left - rect.left;
    else if (rect.right > box.right) list.scrollLeft += rect.right - box.right;
  });
}

export function renderStrip() {
  if (S.activePath !== lastActive) {
    lastActive = S.activePath;
    activeSince = performance.now();
  }
  const rows = stripRows();
  const text = JSON.stringify(rows);
  const list = $("tab-list");
  if (!list) return;
  if (text !== lastStrip || list.children.length !== rows.length) {
    lastStrip = text;
    stripHooks.before();
    list.innerHTML = rows.map((row) => tabHtml({ ...row, active: row.path === S.activePath })).join("");
    stripHooks.after();
  } else {
    for (const child of list.children) child.classList.toggle("active", child.dataset.path === S.activePath);
  }
  scrollActiveIntoView(list);
}

export function updateStatus() {
  const tab = activeTab();
  if (!tab) return;
  const row = statusRow(tab);
  if (row === lastStatus) return;
  lastStatus = row;
  const { words, mark } = STATUS_TEXT[row];
  const text = $("status-text");
  text.textContent = words;
  text.title = words;
  $("status-mark").dataset.state = mark;
}

export function updateFooter() {
  const tab = activeTab();
  if (!tab) return;
  const label = kindOf(tab)?.teaching ? "" : languageRow(tab)?.label ?? "";
  const off = tidyAllowed(tab) ? "" : tidyOffText(tab);
  const key = `${label}|${off}`;
  if (key === lastFooter) return;
  lastFooter = key;
  const langLabel = $("lang-label");
  langLabel.textContent = label;
  langLabel.hidden = label === "";
  $("tidy-off").textContent = off;
  const tidy = $("btn-tidy");
  tidy.title = off || TIDY_TITLE;
  // Never `disabled`: an off Tidy stays focusable so it can say why.
  if (off) {
    tidy.setAttribute("aria-disabled", "true");
    tidy.setAttribute("aria-describedby", "tidy-off");
  } else {
    tidy.removeAttribute("aria-disabled");
    tidy.removeAttribute("aria-describedby");
  }
}

export function syncMenu() {
  menuNow = buildMenuState();
  const text = JSON.stringify(menuNow);
  if (text === lastMenu) return;
  lastMenu = text;
  invoke("set_menu_state", { menuState: menuNow });
  const save = $("btn-save");
  if (save) save.disabled = !menuNow.hasTabs;
}

export function noteDocChange(tab) {
  if (dotOn(tab) !== tab.dotShown) renderStrip();
  updateStatus();
  syncMenu();
}

export function withSide(fn) {
  const before = S.sideShown;
  const wanted = Boolean(sideHooks.wanted());
  if (before && !wanted) sideHooks.hiding();
  S.sideShown = wanted;
  fn();
  sideHooks.draw(before);
}

function focusEditor() {
  if (!S.dialogOpen) S.ed?.view?.focus();
}

export function switchTo(path) {
  const tab = tabByPath(path);
  if (!tab) return;
  if (tab.path === S.activePath) {
    focusEditor();
    return;
  }
  const timing = Array.isArray(S.steps);
  const marks = [];
  const mark = () => {
    if (timing) marks.push(performance.now());
  };
  const previous = activeTab();
  mark();
  S.activePath = tab.path;
  S.ed.show(tab);
  pageHooks.updateInside();
  mark();
  lastStatus = null;
  renderStrip();
  updateStatus();
  updateFooter();
  mark();
  withSide(() => pageHooks.onTabSwitch(previous, tab));
  mark();
  if (S.rightView === "help") pageHooks.refreshCanAdd();
  syncMenu();
  mark();
  // Focus needs the page's style and layout: taken last, the window lays
  // itself out once for the new tab instead of once here and again after
  // the strip, status and side have changed.
  focusEditor();
  mark();
  if (timing) S.steps.push(marks.slice(1).map((at, i) => at - marks[i]));
}

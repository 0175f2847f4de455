// Change Name in the page: the name field inside the active tab with its
// live tip, the commit that hands a good name on to the dialog and the
// change (rename-change.js), and the toast that offers Undo for a while.
import { S, activeTab, projectOf, tabByPath } from "./state.js";
import { activeFor, renderStrip, setStripHooks, syncMenu, updateStatus } from "./tabs.js";
import { isDialogOpen, nameProblemText } from "./dialogs.js";
import { call, projectAlive, queued } from "./flows-model.js";
import { clearAutosave } from "./flows-save.js";
import { confirmAndRename, forget, nameFree, restartAutosave, setRenameUi } from "./rename-change.js";
import { openedOutside, undoSteps } from "./rename-undo.js";
import { tipOf, undoText } from "./rename-rules.js";

export const ACTIVE_MS = 500;
export const UNDO_MS = 15000;
export const NOTE_MS = 6000;
const CHECK_TRIES = 5;

const $ = (id) => document.getElementById(id);

function dialogUp() {
  return Boolean(S.dialogOpen) || isDialogOpen();
}

function focusEditor() {
  if (activeTab() && !dialogUp()) S.ed?.view?.focus();
}

// ---- the field ---------------------------------------------------------------

let closingEvent = null;
let lastTipHtml = null;

export function fieldOpen() {
  return Boolean(S.renaming && !S.renaming.pending);
}

export function closedByPointer(event) {
  return event != null && event === closingEvent;
}

export function clickOpens(path) {
  return path != null && path === S.activePath && activeFor() >= ACTIVE_MS;
}

function tabElement(path) {
  const list = $("tab-list");
  if (!list) return null;
  for (const child of list.children) if (child.dataset.path === path) return child;
  return null;
}

function attach(record) {
  const element = tabElement(record.path);
  const main = element?.querySelector(".tab-main");
  if (!main) return false;
  element.classList.add("renaming");
  main.after(record.input);
  return true;
}

function paintTip(record) {
  const tip = $("rename-tip");
  const { html, bad } = tipOf(record.found, nameProblemText);
  if (html !== lastTipHtml) {
    tip.innerHTML = html;
    lastTipHtml = html;
  }
  tip.classList.toggle("bad", bad);
  record.input.setAttribute("aria-invalid", bad ? "true" : "false");
}

function placeTip(record) {
  const panel = $("code-panel");
  const element = record.input.closest(".tab");
  if (!panel || !element) return;
  const box = panel.getBoundingClientRect();
  const rect = element.getBoundingClientRect();
  const tip = $("rename-tip");
  tip.style.left = `${Math.round(Math.max(8, rect.left - box.left))}px`;
  tip.style.top = `${Math.round(rect.bottom - box.top + 6)}px`;
}

function closeField(record) {
  document.removeEventListener("pointerdown", record.outside, true);
  record.input.closest(".tab")?.classList.remove("renaming");
  record.input.remove();
  const tip = $("rename-tip");
  tip.hidden = true;
  tip.innerHTML = "";
  tip.classList.remove("bad");
  lastTipHtml = null;
}

// Only the newest check may paint: one overtaken by typing, or by a closed
// field, answers null.
async function check(record) {
  const seq = ++record.seq;
  const raw = record.input.value;
  const live = () => S.renaming === record && record.seq === seq;
  const answer = await call("check_name", { old: record.old, new: raw }).catch(() => null);
  if (!live()) return null;
  const cleaned = typeof answer?.name === "string" && answer.name !== "" ? answer.name : null;
  let found;
  if (cleaned === null) {
    found = { problem: answer?.problem ?? { code: "empty" }, name: raw, raw };
  } else if (cleaned === record.old) {
    found = { name: cleaned, same: true, cleaned: cleaned !== raw, raw };
  } else {
    const project = projectOf(tabByPath(record.path));
    // The file's own name never counts as taken, so a change of letter case passes.
    const free = project ? await nameFree(project, cleaned, record.old).catch(() => false) : false;
    if (!live()) return null;
    found = { name: cleaned, taken: !free, cleaned: cleaned !== raw, raw };
  }
  record.found = found;
  paintTip(record);
  return found;
}

async function commit(record) {
  if (record.committing) return;
  record.committing = true;
  try {
    let found = null;
    for (let i = 0; i < CHECK_TRIES && !found && S.renaming === record && !record.pending; i++) found = await check(record);
    if (!found || S.renaming !== record || record.pending || found.raw !== record.input.value) return;
    if (found.same) {
      cancelRename({ focusEditor: true });
      return;
    }
    if (found.problem || found.taken) return;
    const tab = tabByPath(record.path);
    if (!tab) {
      cancelRename();
      return;
    }
    record.pending = found.name;
    closeField(record);
    renderStrip();
    try {
      await confirmAndRename(tab, found.name);
    } finally {
      if (S.renaming === record) S.renaming = null;
      renderStrip();
      updateStatus();
      syncMenu();
      focusEditor();
    }
  } finally {
    record.committing = false;
  }
}

export function renameFlow(path = S.activePath) {
  if (dialogUp() || S.renaming) return false;
  const tab = tabByPath(path);
  if (!tab || tab.path !== S.activePath) return false;
  const project = projectOf(tab);
  if (!project || project.kind === "practice") return false;

  const input = document.createElement("input");
  input.type = "text";
  input.className = "tab-rename";
  input.spellcheck = false;
  for (const name of ["autocomplete", "autocorrect", "autocapitalize"]) input.setAttribute(name, "off");
  input.value = tab.name;
  input.setAttribute("aria-label", `New name for ${tab.name}`);
  input.setAttribute("aria-describedby", "rename-tip");
  input.setAttribute("aria-invalid", "false");

  const record = {
    path: tab.path,
    old: tab.name,
    input,
    seq: 0,
    found: null,
    pending: null,
    focused: true,
    sel: null,
    committing: false,
    outside: null,
  };
  S.renaming = record;

  input.addEventListener("input", () => check(record));
  input.addEventListener("keydown", (event) => {
    if (event.isComposing || event.keyCode === 229) return;
    if (event.key !== "Enter" && event.key !== "Escape") return;
    event.preventDefault();
    event.stopPropagation();
    if (event.key === "Enter") commit(record);
    else cancelRename({ focusEditor: true });
  });
  record.outside = (event) => {
    if (event.target === input || S.renaming !== record || record.pending) return;
    closingEvent = event;
    cancelRename();
  };
  document.addEventListener("pointerdown", record.outside, true);

  if (!attach(record)) {
    cancelRename();
    return false;
  }
  input.focus();
  const dot = tab.name.lastIndexOf(".");
  input.setSelectionRange(0, dot > 0 ? dot : tab.name.length);
  $("rename-tip").hidden = false;
  paintTip(record);
  placeTip(record);
  check(record);
  syncMenu();
  return true;
}

export function cancelRename({ focusEditor: wantEditor = false } = {}) {
  const record = S.renaming;
  if (!record || record.pending) return;
  closeField(record);
  S.renaming = null;
  renderStrip();
  syncMenu();
  if (wantEditor) focusEditor();
}

// The strip replaces its tab elements; the field moves into the new one with
// its text, focus and selection.
function beforeStrip() {
  const record = S.renaming;
  if (!record || record.pending || !record.input.isConnected) return;
  const { input } = record;
  record.focused = document.activeElement === input;
  record.sel = { start: input.selectionStart, end: input.selectionEnd, dir: input.selectionDirection ?? "none" };
}

function afterStrip() {
  if (offered && openedOutside(offered)) endUndo();
  const record = S.renaming;
  if (!record || record.pending) return;
  if (!tabByPath(record.path) || !attach(record)) {
    cancelRename();
    return;
  }
  const { input } = record;
  if (record.focused) input.focus({ preventScroll: true });
  if (record.sel && record.focused) input.setSelectionRange(record.sel.start, record.sel.end, record.sel.dir);
  placeTip(record);
}

// ---- the toast and its Undo ------------------------------------------------------

let offered = null;
let toastTimer = null;

export function undoOffered() {
  return offered !== null;
}

function showToast(text, record = null) {
  clearTimeout(toastTimer);
  offered = record;
  $("rename-toast-text").textContent = text;
  $("rename-undo").hidden = !record;
  $("rename-toast").hidden = false;
  S.renameUndo = Boolean(record);
  syncMenu();
  toastTimer = record ? setTimeout(endUndo, UNDO_MS) : setTimeout(hideToast, NOTE_MS);
}

function hideToast() {
  clearTimeout(toastTimer);
  toastTimer = null;
  const toast = $("rename-toast");
  if (toast.contains(document.activeElement) && activeTab()) S.ed?.view?.focus();
  toast.hidden = true;
}

// The offer ends: the host may forget the old bytes and the auto-save,
// which waited, may run.
function endUndo() {
  if (!offered) return;
  offered = null;
  S.renameUndo = false;
  hideToast();
  forget();
  syncMenu();
  restartAutosave();
}

export function noteUserEdit(tab) {
  if (!offered) return;
  if (tab === offered.tab || offered.tabs.some((entry) => entry.tab === tab)) endUndo();
}

export async function undoRename() {
  if (!offered) return false;
  const record = offered;
  offered = null;
  S.renameUndo = false;
  clearTimeout(toastTimer);
  toastTimer = null;
  $("rename-undo").hidden = true;
  syncMenu();
  clearAutosave();
  let answer = false;
  if (projectAlive(record.project)) answer = await queued(record.project, () => undoSteps(record)).catch(() => false);
  forget();
  restartAutosave();
  showToast(undoText(answer, record.newName), null);
  focusEditor();
  return answer !== false;
}

export function initRename() {
  $("rename-undo")?.addEventListener("click", () => undoRename());
  setStripHooks({ before: beforeStrip, after: afterStrip });
}

// For the self-tests: no field, toast or Undo left behind.
export function __reset() {
  const record = S.renaming;
  if (record) closeField(record);
  S.renaming = null;
  clearTimeout(toastTimer);
  toastTimer = null;
  offered = null;
  S.renameUndo = false;
  const toast = $("rename-toast");
  if (toast) toast.hidden = true;
  const undo = $("rename-undo");
  if (undo) undo.hidden = true;
  forget();
  syncMenu();
}

setRenameUi({ showToast, endUndo });

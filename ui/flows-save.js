// Save, Save a copy and Save Automatically. A saved project writes its
// changed tabs through its own write queue; a project without a folder is
// saved the first time through the save dialog. A failure never drops a
// text: it stays in the editor and the learner is told in plain words.
import { S, activeProject, baseName, dirName, isChanged, tabsOf, writeStyle } from "./state.js";
import { renderStrip, syncMenu, updateStatus } from "./tabs.js";
import { SAVE_COPY_TEXT, isDialogOpen, showMessage, showSaveDialog } from "./dialogs.js";
import { fileManager } from "./platform.js";
import { call, fileRows, hooks, newPath, projectAlive, queued, quietly, refreshLone, restamp, tabAlive } from "./flows-model.js";
import { writeSession } from "./flows-session.js";
import { externalOpens } from "./flows-outside.js";

export const AUTOSAVE_MS = 2000;
const SAVED_LABEL_MS = 1500;

// ---- writing changed tabs ------------------------------------------------------

export function writeFileOf(tab, doc) {
  return { path: tab.path, text: doc.toString(), mustNotExist: tab.savedDoc == null, ...writeStyle(tab.style) };
}

function afterWrite(project) {
  renderStrip();
  updateStatus();
  syncMenu();
  writeSession();
}

// One job of the project's queue. The saved text becomes the document that
// was sent, so typing during the write stays marked as changed; an answer
// counts only for a tab that still has the path it was written to.
export function writeChanged(project, onSend = null) {
  return queued(project, async () => {
    const sent = tabsOf(project)
      .filter((tab) => isChanged(tab))
      .map((tab) => ({ tab, path: tab.path, doc: tab.state.doc }));
    if (sent.length === 0) return { ok: true, failures: [] };
    let answers = null;
    try {
      onSend?.();
      answers = await call("write_files", { files: sent.map(({ tab, doc }) => writeFileOf(tab, doc)) });
    } catch {
      answers = null;
    }
    const failures = [];
    const written = [];
    sent.forEach((item, i) => {
      const answer = Array.isArray(answers) ? answers[i] : null;
      const same = tabAlive(item.tab) && item.tab.path === item.path;
      if (answer?.ok) {
        if (same) item.tab.savedDoc = item.doc;
        written.push(item);
      } else if (same) {
        failures.push({ tab: item.tab, name: item.tab.name, error: answer?.error ?? "cannot_write" });
      }
    });
    if (written.length > 0) {
      const clean = written.filter((item) => !(tabAlive(item.tab) && item.tab.path === item.path && isChanged(item.tab)));
      if (clean.length > 0) quietly("drop_buffers", { paths: clean.map((item) => item.path) });
      hooks.noteWrite(project, written.map((item) => item.path));
      if (projectAlive(project)) await restamp(project);
    }
    afterWrite(project);
    return { ok: failures.length === 0, failures };
  });
}

export async function saveProjectNow(project) {
  if (!project.folder) return firstSave(project);
  const result = await writeChanged(project);
  if (result.ok) {
    project.autosaveOff = false;
    return true;
  }
  const saved = await explainWriteFailure(project, result.failures);
  if (saved) project.autosaveOff = false;
  return saved;
}

let savedTimer = null;

function showSavedLabel() {
  const button = document.getElementById("btn-save");
  const label = button?.querySelector(".label");
  if (!button || !label) return;
  button.classList.add("saved");
  label.textContent = "Saved!";
  clearTimeout(savedTimer);
  savedTimer = setTimeout(() => {
    button.classList.remove("saved");
    label.textContent = "Save";
  }, SAVED_LABEL_MS);
}

export async function saveFlow() {
  const project = activeProject();
  if (!project) return false;
  const hadFolder = Boolean(project.folder);
  const saved = await saveProjectNow(project);
  if (saved && hadFolder) showSavedLabel();
  return saved;
}

// ---- failures ----------------------------------------------------------------

export async function explainWriteFailure(project, failures) {
  if (failures.some((failure) => failure.error === "folder_gone")) {
    const answer = await showMessage({
      title: "Quillbay cannot find your folder.",
      text: `${project.name} was moved or deleted. Your work is still here in Quillbay.`,
      buttons: [
        { id: "keep", label: "Keep working" },
        { id: "new", label: "Save it somewhere new", primary: true },
      ],
    });
    if (answer !== "new" || !projectAlive(project)) return false;
    detachFolder(project);
    return firstSave(project);
  }
  const taken = failures.find((failure) => failure.error === "file_exists");
  if (taken) {
    await showMessage({
      title: "Some of your work was not saved.",
      text: `There is already a file called ${taken.name} in your folder. Your work is still here in Quillbay.`,
      buttons: [{ id: "keep", label: "Keep working", primary: true }],
    });
    return false;
  }
  const answer = await showMessage({
    title: "Some of your work was not saved.",
    text: `${failures.map((failure) => failure.name).join(", ")} could not be saved. Your work is still here in Quillbay.`,
    buttons: [
      { id: "keep", label: "Keep working" },
      { id: "again", label: "Try again", primary: true },
    ],
  });
  if (answer !== "again" || !projectAlive(project)) return false;
  return saveProjectNow(project);
}

// The folder is gone: the tabs become an unsaved project again, every text
// counted as never written, so nothing is taken as saved that is not.
export function detachFolder(project) {
  const moves = [];
  for (const tab of tabsOf(project)) {
    const next = newPath(project, tab.name);
    moves.push([tab.path, next]);
    if (project.pageTab === tab.path) project.pageTab = next;
    if (S.activePath === tab.path) S.activePath = next;
    tab.path = next;
    tab.savedDoc = null;
  }
  const old = project.folder;
  project.folder = null;
  project.kind = "new";
  refreshLone(project);
  quietly("set_buffers", { files: tabsOf(project).map((tab) => ({ path: tab.path, text: tab.state.doc.toString(), picture: false })) });
  if (old) quietly("remove_root", { folder: old });
  afterWrite(project);
  hooks.reloadAfterMove(project, new Map(moves));
}

// ---- first save and copies -------------------------------------------------------

// What a first save or a copy writes, with the documents captured at the
// same moment, so the saved text is exactly what was sent. A copy writes
// only the changed tabs: an unchanged file keeps the copied bytes, its
// mixed line endings and all.
export function collectFiles(project, changedOnly = false) {
  const docs = new Map();
  const files = [];
  for (const tab of tabsOf(project)) {
    const doc = tab.state.doc;
    docs.set(tab, doc);
    if (changedOnly && !isChanged(tab)) continue;
    files.push({ name: tab.name, text: doc.toString(), picture: false, ...writeStyle(tab.style) });
  }
  for (const file of project.hiddenFiles) {
    files.push({ name: file.name, text: file.code ?? "", picture: Boolean(file.picture), ...writeStyle(null) });
  }
  return { files, docs };
}

export function moveToFolder(project, saved, docs) {
  const moves = [];
  for (const tab of tabsOf(project)) {
    const next = `${saved.folder}/${tab.name}`;
    moves.push([tab.path, next]);
    if (project.pageTab === tab.path) project.pageTab = next;
    if (S.activePath === tab.path) S.activePath = next;
    tab.path = next;
    // A tab made while the save ran is not in the folder yet.
    tab.savedDoc = docs.has(tab) ? docs.get(tab) : null;
  }
  const oldFolder = project.folder;
  const hiddenPaths = project.hiddenFiles.map((file) => newPath(project, file.name));
  project.folder = saved.folder;
  project.name = baseName(saved.folder);
  project.kind = "saved";
  project.hiddenFiles = [];
  project.bigFolder = false;
  refreshLone(project);
  const oldPaths = [...moves.map(([from]) => from), ...hiddenPaths];
  if (oldPaths.length > 0) quietly("drop_buffers", { paths: oldPaths });
  quietly("add_root", { folder: saved.folder });
  if (oldFolder) quietly("remove_root", { folder: oldFolder });
  afterWrite(project);
  hooks.reloadAfterMove(project, new Map(moves));
}

function placeName(path) {
  const name = baseName(String(path ?? "").replace(/\/+$/, ""));
  return name || "Documents";
}

let cleanSeq = 0;

async function cleanProjectName(raw) {
  const answer = await call("clean_project_name", { raw: String(raw), seq: ++cleanSeq }).catch(() => null);
  return typeof answer?.name === "string" ? answer.name : "";
}

async function chooseSavePlace(start) {
  let chosen = null;
  S.panelOpen = true;
  try {
    chosen = await call("pick_folder", start ? { start } : {});
  } catch {
    chosen = null;
  } finally {
    S.panelOpen = false;
  }
  return typeof chosen === "string" && chosen !== "" ? { path: chosen, name: placeName(chosen) } : null;
}

function rememberPlace(parent) {
  if (S.prefs) S.prefs.savePlace = parent;
  quietly("set_prefs", { patch: { savePlace: parent } });
}

function saveFailure(code) {
  return { error: code === "folder_exists" ? "folder_exists" : "cannot_write" };
}

// One job of the queue: the save or copy call and the move into the folder,
// so no write of the old paths can land in between.
function saveJob(project, send, parent, changedOnly = false) {
  return queued(project, async () => {
    const { files, docs } = collectFiles(project, changedOnly);
    let saved;
    try {
      saved = await send(files);
    } catch (code) {
      return { code: String(code) };
    }
    if (typeof saved?.folder !== "string") return { code: "cannot_write" };
    if (parent != null) rememberPlace(parent);
    if (projectAlive(project)) {
      moveToFolder(project, saved, docs);
      await restamp(project);
    }
    return { saved };
  });
}

export async function firstSave(project) {
  const place = S.prefs?.savePlace ?? "";
  const answer = await showSaveDialog({
    name: project.name,
    place: placeName(place),
    placePath: place,
    files: fileRows(project),
    cleanName: cleanProjectName,
    choosePlace: chooseSavePlace,
    submit: async ({ name, parent }) => {
      const done = await saveJob(project, (files) => call("save_project", { parent, name, files }), parent);
      return done.saved ? null : saveFailure(done.code);
    },
  });
  return answer != null;
}

export async function saveCopyFlow() {
  const project = activeProject();
  if (!project) return false;
  if (!project.folder) return saveFlow();
  const from = project.folder;
  let tooBig = false;
  const answer = await showSaveDialog({
    ...SAVE_COPY_TEXT,
    name: `${project.name} copy`,
    place: placeName(dirName(from)),
    placePath: dirName(from),
    files: fileRows(project),
    cleanName: cleanProjectName,
    choosePlace: chooseSavePlace,
    submit: async ({ name, parent }) => {
      const done = await saveJob(project, (files) => call("save_copy", { folder: from, parent, name, files }), null, true);
      if (done.saved) return null;
      if (done.code === "too_big") {
        tooBig = true;
        return null;
      }
      return saveFailure(done.code);
    },
  });
  if (tooBig) {
    await showMessage({
      title: "This project is too big to copy here.",
      text: `Copy the folder in ${fileManager} instead.`,
    });
    return false;
  }
  return answer != null;
}

export async function __firstSaveTo(project, parent, name) {
  const done = await saveJob(project, (files) => call("save_project", { parent, name, files }), null);
  if (!done.saved) throw new Error(`the first save failed: ${done.code}`);
  return done.saved.folder;
}

// ---- auto-save -------------------------------------------------------------------

let autosaveTimer = null;
let autosaveWaiting = false;
let autosaveStopped = false;
// On the page's clock: the last change noted, the timer's firing and the
// texts sent by the auto-save that followed (read by the self-test).
const autosaveClock = { changedAt: null, firedAt: null, sentAt: null };

export function __autosaveClock() {
  return { ...autosaveClock };
}

function autosaveOn() {
  return Boolean(S.prefs?.autosave);
}

export function noteChangeForAutosave() {
  if (!autosaveOn() || autosaveStopped) return;
  clearTimeout(autosaveTimer);
  autosaveClock.changedAt = performance.now();
  // Only a project with a folder is saved, so only then need a long page
  // update wait for the save.
  const saving = [...S.projects.values()].some((project) => project.folder && !project.autosaveOff);
  S.autosaveDueAt = saving ? autosaveClock.changedAt + AUTOSAVE_MS : null;
  autosaveTimer = setTimeout(() => {
    autosaveTimer = null;
    autosaveClock.firedAt = performance.now();
    autosaveNow();
  }, AUTOSAVE_MS);
}

export function clearAutosave() {
  clearTimeout(autosaveTimer);
  autosaveTimer = null;
  S.autosaveDueAt = null;
  autosaveWaiting = false;
}

// While quitting no timer may start a write the quit does not wait for.
export function holdAutosave(on) {
  autosaveStopped = on;
  if (on) clearAutosave();
}

export async function autosaveNow() {
  clearAutosave();
  if (!autosaveOn()) return;
  // Undo of a change of name needs every file as the change left it; the
  // end of its offer starts the timer again.
  if (S.renameUndo) return;
  if (isDialogOpen() || S.dialogOpen) {
    autosaveWaiting = true;
    return;
  }
  for (const project of [...S.projects.values()]) {
    if (!projectAlive(project) || !project.folder || project.autosaveOff) continue;
    if (!tabsOf(project).some((tab) => isChanged(tab))) continue;
    const result = await writeChanged(project, () => (autosaveClock.sentAt = performance.now()));
    if (!result.ok) {
      project.autosaveOff = true;
      await explainWriteFailure(project, result.failures);
    }
  }
}

export async function autosaveSilently(project) {
  if (!autosaveOn() || !project.folder) return;
  await writeChanged(project);
}

export function onWindowBlurred() {
  if (autosaveOn() && autosaveTimer !== null) return autosaveNow();
}

export function onDialogClosed() {
  if (autosaveWaiting) {
    autosaveWaiting = false;
    autosaveNow();
  }
  externalOpens();
}

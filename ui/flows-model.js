// The records the project flows keep (projects and their tabs), the hooks
// the boot hands over, the per-project write queue and the small pure rules
// the flows share. Nothing here asks the learner anything.
import { invoke } from "./api.js";
import {
  S, baseName, dirName, kindForName, kindOf, kindOrCode, languageIdFor, newProjectId, plainStyle, sameFile,
  stampArgs, tabsOf,
} from "./state.js";
import { computerName } from "./platform.js";

const nothing = () => {};

// The boot's hooks, and the preview's reactions, which stay no-ops until the
// boot hands them over.
export const hooks = {
  whenEditor: () => Promise.resolve(),
  layout: nothing,
  showRight: nothing,
  onTriedChanged: nothing,
  updateInside: nothing,
  noteWrite: nothing,
  reloadAfterMove: nothing,
  onLinkAdded: nothing,
  cssTabClosed: nothing,
  pageTabMoved: nothing,
  onTabSwitch: nothing,
  reset: nothing,
};

export function setHooks(given) {
  for (const [name, fn] of Object.entries(given ?? {})) {
    if (typeof fn === "function") hooks[name] = fn;
  }
}

// ---- talking to the host -----------------------------------------------------

// A lone surrogate cannot travel as JSON the host reads, so every text the
// flows send is made well formed first (a lone half becomes U+FFFD).
const LONE = /[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/g;

export function wellFormed(text) {
  if (typeof text.isWellFormed === "function") return text.isWellFormed() ? text : text.toWellFormed();
  return text.replace(LONE, "\uFFFD");
}

export function wellFormedArgs(value) {
  if (typeof value === "string") return wellFormed(value);
  if (Array.isArray(value)) return value.map(wellFormedArgs);
  if (value && typeof value === "object") {
    const out = {};
    for (const [key, item] of Object.entries(value)) out[key] = wellFormedArgs(item);
    return out;
  }
  return value;
}

export function call(name, args = {}) {
  return invoke(name, wellFormedArgs(args));
}

// The preview's buffers and roots only serve the My page panel: a refusal
// there changes nothing about the learner's work.
export function quietly(name, args) {
  return call(name, args).catch(() => null);
}

// ---- the write queue ---------------------------------------------------------

// Each project's writes run one after the other. The chain itself never
// rejects; the caller gets the job's own promise. `S.writesQueued` counts the
// jobs not yet ended, so the menu state can tell the host to ask first.
const pending = new Set();

export function queued(project, job) {
  const run = project.writing.then(() => job());
  const tail = run.then(nothing, nothing);
  pending.add(tail);
  S.writesQueued = pending.size;
  tail.then(() => {
    pending.delete(tail);
    S.writesQueued = pending.size;
  });
  project.writing = tail;
  return run;
}

// Every queued write of every project, including those of projects closed
// meanwhile and jobs queued while waiting.
export async function allWritesDone() {
  while (pending.size > 0) await Promise.all([...pending]);
}

// ---- names in messages -------------------------------------------------------

// At most three names as code, then the count of the others.
export function namesList(names) {
  const list = [...names];
  const parts = [];
  const shown = list.length > 3 ? list.slice(0, 3) : list;
  shown.forEach((name, i) => {
    if (i > 0) parts.push(i === shown.length - 1 && list.length <= 3 ? " and " : ", ");
    parts.push({ code: name });
  });
  if (list.length > 3) parts.push(` and ${list.length - 3} more`);
  return parts;
}

export function messageForRead(code, names) {
  const several = names.length > 1;
  const list = namesList(names);
  switch (code) {
    case "too_big":
      return {
        title: "This file is too big for Quillbay.",
        text: [...list, several ? " are bigger than 5 MB." : " is bigger than 5 MB."],
      };
    case "not_text":
      return several
        ? { title: "Quillbay cannot open these files.", text: [...list, " are pictures or other files that are not text."] }
        : { title: "Quillbay cannot open this file.", text: [...list, " is a picture or another file that is not text."] };
    case "other_encoding":
      return {
        title: several ? "Quillbay cannot read these files." : "Quillbay cannot read this file.",
        text: ["Quillbay can only open text saved as UTF-8 or UTF-16, so it does not open ", ...list, "."],
      };
    default:
      return { title: "Quillbay cannot open this file.", text: [`${computerName} would not let it read `, ...list, "."] };
  }
}

// ---- projects and tabs ---------------------------------------------------------

export function addProject({ name, kind, folder = null, hiddenFiles = [] }) {
  const project = {
    id: newProjectId(),
    name,
    kind,
    folder,
    pageTab: null,
    hiddenFiles: hiddenFiles.map((file) => ({ name: file.name, code: file.code ?? "", picture: Boolean(file.picture) })),
    stamp: 0,
    lone: false,
    bigFolder: false,
    fromFolder: false,
    writing: Promise.resolve(),
    autosaveOff: false,
    folderRefused: false,
  };
  S.projects.set(project.id, project);
  return project;
}

export function projectAlive(project) {
  return Boolean(project) && S.projects.get(project.id) === project;
}

export function tabAlive(tab) {
  return Boolean(tab) && S.tabs.includes(tab);
}

export function newPath(project, name) {
  return `__new/${project.id}/${name}`;
}

export function pathInProject(project, name) {
  return project.folder ? `${project.folder}/${name}` : newPath(project, name);
}

export function findOpen(path) {
  return S.tabs.find((tab) => sameFile(tab.path, path)) ?? null;
}

// Synchronous: the language must be loaded already (loadLanguagesFor).
export function addTab(project, { path, name = baseName(path), text = "", style = null, saved = true, topicId = null, bar = null }) {
  const kind = kindOrCode(name);
  const language = languageIdFor(name);
  const own = style ?? plainStyle(kind);
  const state = S.ed.newState(text, language, own.indent ?? null, { teaching: Boolean(kind?.teaching), fileName: name });
  const tab = {
    path,
    name,
    projectId: project.id,
    kind: kind?.id ?? "code",
    language,
    style: own,
    state,
    savedDoc: saved ? state.doc : null,
    scroll: null,
    pageY: 0,
    topicId,
    bar,
    typed: false,
    dotShown: false,
    view: null,
  };
  S.tabs.push(tab);
  if (!project.pageTab && kind?.isPage) project.pageTab = path;
  return tab;
}

export async function loadLanguagesFor(names) {
  if (!S.ed) return;
  const ids = [...new Set(names.map((name) => languageIdFor(name)))];
  await S.ed.loadLanguages(ids);
}

export function isStyleKind(kind) {
  return kind?.previewMode === "swap";
}

export function refreshLone(project) {
  const tabs = tabsOf(project);
  const teaching = tabs.some((tab) => kindOf(tab)?.teaching);
  project.lone = Boolean(project.folder) && (project.bigFolder || (!project.fromFolder && tabs.length > 0 && !teaching));
}

export async function restamp(project) {
  refreshLone(project);
  if (!project.folder) return;
  const stamp = await call("folder_stamp", stampArgs(project)).catch(() => 0);
  if (projectAlive(project)) project.stamp = Number(stamp) || 0;
}

// The open saved project of a folder, else a new one with the folder made an
// allowed root of the preview. `fresh` says which it was.
export function projectForFolder(folder) {
  for (const project of S.projects.values()) {
    if (project.folder != null && sameFile(project.folder, folder)) return { project, fresh: false };
  }
  const project = addProject({ name: baseName(folder), kind: "saved", folder });
  quietly("add_root", { folder });
  return { project, fresh: true };
}

export function folderOf(path) {
  return dirName(path);
}

// The file rows the save dialogs show: every tab, then every hidden file.
export function fileRows(project) {
  const rows = tabsOf(project).map((tab) => {
    const kind = kindOf(tab);
    return { name: tab.name, icon: kind?.icon ?? "files", color: kind?.colorToken };
  });
  for (const file of project.hiddenFiles) {
    rows.push({ name: file.name, icon: file.picture ? "picture" : kindForName(file.name)?.icon ?? "files" });
  }
  return rows;
}

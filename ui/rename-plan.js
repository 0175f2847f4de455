// Planning a change of name: every place in the project that uses the old
// name, found twice over. The document half reads what the learner sees (the
// editors' texts stand in for their files, the rest of the folder is walked);
// the saved half reads the saved texts of changed tabs, which is what their
// files on disk hold.
import { S, isChanged, kindForName, kindOrCode, languageForName, projectOf } from "./state.js";
import { call, newPath } from "./flows-model.js";

export function rootOf(project) {
  return project.folder ?? `__new/${project.id}`;
}

// With a folder, the tabs of every saved project whose files lie in it; the
// path must start with the root and "/" exactly, as Linux names are
// case-sensitive.
export function planTabs(project) {
  if (!project.folder) return S.tabs.filter((tab) => tab.projectId === project.id);
  const prefix = `${project.folder}/`;
  return S.tabs.filter((tab) => Boolean(projectOf(tab)?.folder) && tab.path.startsWith(prefix));
}

export function hiddenTexts(project) {
  if (project.folder) return [];
  return project.hiddenFiles.filter((file) => !file.picture).map((file) => ({ path: newPath(project, file.name), text: file.code ?? "" }));
}

const NO_FILES = { files: [], capped: false };

function reply(answer) {
  return { files: Array.isArray(answer?.files) ? answer.files : [], capped: Boolean(answer?.capped) };
}

// Rejects when the host cannot be asked; the caller then changes nothing.
export async function planFor(tab, newName) {
  const project = projectOf(tab);
  const root = rootOf(project);
  const tabs = planTabs(project);
  const open = [...tabs.map((each) => ({ path: each.path, text: each.state.doc.toString() })), ...hiddenTexts(project)];
  const base = { root, target: tab.path, newName };
  const docPlan = reply(await call("find_references", { ...base, open, walk: Boolean(project.folder) }));
  const changed = tabs.filter((each) => each.savedDoc != null && isChanged(each));
  let savedPlan = NO_FILES;
  if (changed.length > 0) {
    const saved = changed.map((each) => ({ path: each.path, text: each.savedDoc.toString() }));
    savedPlan = reply(await call("find_references", { ...base, open: saved, walk: false }));
  }
  return { root, project, tabs, docPlan, savedPlan, capped: docPlan.capped };
}

export function typeLabel(name) {
  const kind = kindOrCode(name);
  if (kind?.teaching) return kind.label;
  return languageForName(name)?.label ?? "Text";
}

// The dialog's extra lines: a change of file type, and a page that stops
// being one.
export function extraLines(tab, oldName, newName) {
  const lines = [];
  const before = typeLabel(oldName);
  const after = typeLabel(newName);
  if (before !== after) lines.push(`The file type changes from ${before} to ${after}.`);
  const wasPage = Boolean(S.kinds[tab.kind]?.isPage);
  if (wasPage && !kindForName(newName)?.isPage) lines.push(`${newName} will not be a web page any more, so My page will not show it.`);
  return lines;
}

// Taking a change of name back: all or nothing up to the name. Every check
// in the page and the host's check of the written files come before anything
// changes; after the name is back, a file that cannot get its old bytes keeps
// the new ones and its tab shows the old text as a change still to save.
import { S, baseName, dirName } from "./state.js";
import { call, projectAlive, tabAlive } from "./flows-model.js";
import { applyName, editTab, finish, nameFree, restoreWritten } from "./rename-change.js";
import { relName } from "./rename-rules.js";

export function sameText(a, b) {
  if (a == null || b == null) return a == null && b == null;
  return a === b || a.eq(b);
}

// Some open tab the change did not know holds a file it wrote: Undo would put
// old bytes under it while it still shows the new text as saved. Paths match
// exactly, as Linux names are case-sensitive.
export function openedOutside(record) {
  const known = new Set([record.tab, ...record.tabs.map((entry) => entry.tab)]);
  const written = new Set(record.disk.map((file) => file.path));
  return S.tabs.some((tab) => !known.has(tab) && written.has(tab.path));
}

function unchanged(record) {
  const { tab, project } = record;
  if (!projectAlive(project) || !tabAlive(tab) || tab.path !== record.newPath) return false;
  if (openedOutside(record)) return false;
  if (!sameText(tab.state.doc, record.renamedDoc) || !sameText(tab.savedDoc, record.renamedSaved)) return false;
  for (const entry of record.tabs) {
    if (!tabAlive(entry.tab)) return false;
    if (!sameText(entry.tab.state.doc, entry.afterDoc) || !sameText(entry.tab.savedDoc, entry.afterSaved)) return false;
  }
  return record.hidden.every(({ file, after }) => project.hiddenFiles.includes(file) && (file.code ?? "") === after);
}

// Answers false (nothing changed) or the names of the files that still say
// the new name.
export async function undoSteps(record) {
  const { tab, project } = record;
  if (!unchanged(record)) return false;
  if (record.disk.length > 0) {
    const checked = await call("restore_references", { files: record.disk, check: true });
    if (!Array.isArray(checked) || checked.length !== record.disk.length || !checked.every((rec) => rec?.ok)) return false;
  }

  let oldPath = record.oldPath;
  if (record.memory) {
    if (!(await nameFree(project, record.oldName, record.newName))) return false;
  } else {
    try {
      const answer = await call("rename_file", { from: record.newPath, to: record.oldPath });
      oldPath = `${dirName(record.newPath)}/${baseName(String(answer))}`;
    } catch {
      return false;
    }
  }

  // From here on the name is back, so nothing may stop half way.
  const notBack = new Set(await restoreWritten(record.disk, { path: record.newPath, at: oldPath }));
  for (const entry of record.tabs) {
    if (entry.changes) editTab(entry.tab, entry.changes.invert(entry.startDoc));
    if (!notBack.has(entry.tab.path)) entry.tab.savedDoc = entry.beforeSaved;
  }
  for (const { file, before } of record.hidden) file.code = before;

  const moved = applyName(tab, project, record.newPath, oldPath, baseName(oldPath));
  await finish(record, moved, record.newPath, oldPath);
  const root = project.folder ?? "";
  return [...notBack].map((path) => relName(root, path === record.newPath ? oldPath : path));
}

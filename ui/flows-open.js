// How files reach the editor: the Open dialog, drops, paths handed over from
// outside, and pages the My page panel follows a link to. All of them end in
// one routine that reads the files and makes a tab for each.
import { S, baseName, kindForName, sameFile } from "./state.js";
import { renderStrip, switchTo } from "./tabs.js";
import { isDialogOpen, showLinkedCssAsk, showMessage, showOpenAsk } from "./dialogs.js";
import {
  addTab, call, findOpen, folderOf, hooks, loadLanguagesFor, messageForRead, namesList, newPath, projectAlive,
  projectForFolder, refreshLone, restamp,
} from "./flows-model.js";
import { writeSession } from "./flows-session.js";
import { externalOpens, setOutsideOpener } from "./flows-outside.js";

export async function openFlow() {
  let paths = [];
  S.panelOpen = true;
  try {
    paths = await call("pick_files");
  } finally {
    S.panelOpen = false;
  }
  await externalOpens();
  if (Array.isArray(paths) && paths.length > 0) await openPaths(paths);
}

function scanRow(file) {
  const kind = kindForName(file.name);
  return { name: file.name, icon: kind?.icon ?? "files", color: kind?.colorToken, picked: Boolean(file.picked) };
}

export async function openPaths(paths) {
  await hooks.whenEditor();
  let list = [...paths];
  let refused = false;
  let big = false;
  let within = null;
  if (list.length === 1) {
    const open = findOpen(list[0]);
    if (open) {
      hooks.showRight("page");
      switchTo(open.path);
      return;
    }
    const scan = await call("scan_folder", { picked: list[0] });
    refused = Boolean(scan?.refused);
    big = Boolean(scan?.tooBig || scan?.stoppedEarly);
    if (scan?.isProject && scan.files.length > 0) {
      const answer = await showOpenAsk({ pickedName: baseName(list[0]), folderName: scan.folderName, files: scan.files.map(scanRow) });
      if (answer === "all") list = scan.files.map((file) => file.path);
    } else if (Array.isArray(scan?.linkedCss) && scan.linkedCss.length > 0) {
      const answer = await showLinkedCssAsk({ pageName: baseName(list[0]), files: scan.linkedCss.map(scanRow) });
      if (answer === "yes") list = [list[0], ...scan.linkedCss.map((file) => file.path)];
    }
    if (list.length > 1) within = scan.folder;
  }
  await openList(list, refused, { big, within });
}

async function explainReadFailures(failures) {
  const groups = new Map();
  for (const file of failures) {
    const code = file.error ?? "cannot_read";
    if (!groups.has(code)) groups.set(code, []);
    groups.get(code).push(file.name ?? baseName(file.path));
  }
  for (const [code, names] of groups) {
    const { title, text } = messageForRead(code, names);
    await showMessage({ title, text });
  }
}

// `within`: the folder the learner opened when the files came from its scan.
// A file that resolves elsewhere (a link swapped in since) is left out, so no
// folder the learner did not open becomes a project and a root of the preview.
async function openList(paths, refused = false, { big = false, fromFolder = false, within = null } = {}) {
  if (paths.length === 0) return;
  const read = await call("read_files", { paths });
  const files = Array.isArray(read) ? read : [];
  const good = files.filter((file) => typeof file.text === "string" && (within == null || sameFile(folderOf(file.path), within)));
  await explainReadFailures(files.filter((file) => typeof file.text !== "string"));
  await hooks.whenEditor();
  await loadLanguagesFor(good.map((file) => file.name));

  let target = null;
  const touched = new Map();
  good.forEach((file, i) => {
    const wanted = i === 0;
    const open = findOpen(file.path);
    if (open) {
      if (!target) target = open;
      return;
    }
    const { project, fresh } = projectForFolder(folderOf(file.path));
    if (!touched.has(project)) touched.set(project, { fresh, loneBefore: project.lone });
    if (refused) project.folderRefused = true;
    if (big) project.bigFolder = true;
    if (fromFolder) project.fromFolder = true;
    if (findOpen(file.path)) return;
    const tab = addTab(project, { path: file.path, name: file.name, text: file.text, style: file.style, saved: true });
    if (wanted) target = tab;
  });

  // The stamps are asked before the switch fires its calls nobody waits for
  // (roots, buffers, prefs, menu), so the one call awaited here does not
  // queue behind them.
  const stamps = [];
  for (const [project, { fresh, loneBefore }] of touched) {
    refreshLone(project);
    if (projectAlive(project) && (fresh || loneBefore || project.lone)) stamps.push(restamp(project));
  }
  if (target) {
    // Showing the side lays the window out; a second layout here would
    // measure every editor view once more for nothing.
    hooks.showRight("page");
    switchTo(target.path);
    renderStrip();
    writeSession();
  }
  await Promise.all(stamps);
}

export const __openList = (paths) => openList(paths);

export function droppedFiles(paths) {
  if (isDialogOpen() || S.dialogOpen || S.panelOpen) return;
  if (!Array.isArray(paths) || paths.length === 0) return;
  return call("plan_open", { paths }).then(openPlanned);
}

async function openPlanned(plan) {
  if (!plan) return;
  for (const folder of plan.folders ?? []) await openList(folder.files ?? [], false, { fromFolder: true });
  if ((plan.files ?? []).length > 0) await openPaths(plan.files);
  const empty = plan.emptyFolders ?? [];
  if (empty.length > 0) {
    const names = empty.map((path) => baseName(path) || path);
    await showMessage({
      title: [...namesList(names), names.length > 1 ? " have no files Quillbay can open." : " has no files Quillbay can open."],
      text: "Quillbay opens web pages and other text files.",
    });
  }
  const others = plan.others ?? [];
  if (others.length > 0) {
    const { title, text } = messageForRead("not_text", others.map((path) => baseName(path)));
    await showMessage({ title, text });
  }
}

setOutsideOpener(openPlanned);

export function openPageTab(projectId, path) {
  const project = S.projects.get(projectId);
  if (!project) return null;
  const open = findOpen(path);
  if (open) return open;
  const hidden = project.hiddenFiles.find((file) => !file.picture && newPath(project, file.name) === path);
  if (hidden) {
    return (async () => {
      await loadLanguagesFor([hidden.name]);
      if (!projectAlive(project)) return findOpen(path);
      const again = findOpen(path);
      if (again) return again;
      project.hiddenFiles = project.hiddenFiles.filter((file) => file !== hidden);
      const tab = addTab(project, { path, name: hidden.name, text: hidden.code, saved: true });
      renderStrip();
      writeSession();
      return tab;
    })();
  }
  if (project.folder && sameFile(folderOf(path), project.folder)) {
    return (async () => {
      const read = await call("read_files", { paths: [path] }).catch(() => null);
      const file = Array.isArray(read) ? read[0] : null;
      if (!file || typeof file.text !== "string" || !projectAlive(project)) return null;
      await loadLanguagesFor([file.name]);
      if (!projectAlive(project)) return null;
      const again = findOpen(file.path) ?? findOpen(path);
      if (again) return again;
      const tab = addTab(project, { path: file.path, name: file.name, text: file.text, style: file.style, saved: true });
      renderStrip();
      writeSession();
      return tab;
    })();
  }
  return null;
}

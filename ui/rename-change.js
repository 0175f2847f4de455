// Making a change of name, from the learner's confirmation to the toast.
// The change runs as one job of the project's write queue: plan again, give
// the file its new name, rewrite the places on disk, then edit the open
// editors outside their Undo history, then move the tab itself. Nothing is
// written unless the plan the dialog showed is still the plan now.
import { S, baseName, dirName, isChanged, isOnDisk, kindOf, kindOrCode, languageIdFor, pageTabOf, projectOf, tabsOf, writeStyle } from "./state.js";
import { renderStrip, syncMenu, updateFooter, updateStatus, withSide } from "./tabs.js";
import { showMessage, showRenameDialog } from "./dialogs.js";
import { call, hooks, loadLanguagesFor, newPath, projectAlive, queued, quietly, refreshLone, restamp, tabAlive } from "./flows-model.js";
import { clearAutosave, noteChangeForAutosave } from "./flows-save.js";
import { writeSession } from "./flows-session.js";
import { extraLines, planFor } from "./rename-plan.js";
import { failureMessage, placesKey, placesOf, relName, splice, toastText } from "./rename-rules.js";

const nothing = () => {};

// What the change shows the learner; the Undo offer lives in rename.js and
// hands its own steps over, and the self-tests may stand in for the dialogs.
export const ui = {
  showDialog: showRenameDialog,
  showMessage,
  showToast: nothing,
  endUndo: nothing,
};

export function setRenameUi(given) {
  for (const [name, fn] of Object.entries(given ?? {})) {
    if (typeof fn === "function") ui[name] = fn;
  }
}

// ---- the kept bytes ------------------------------------------------------------

// The host keeps the rewritten files' old bytes until it is told to forget
// them; the next change waits for that, so it never loses bytes it keeps.
let forgetting = Promise.resolve();

export function forget() {
  forgetting = call("forget_rewrites").then(nothing, nothing);
  return forgetting;
}

export function whenForgotten() {
  return forgetting;
}

export function restartAutosave() {
  if (S.tabs.some((tab) => isChanged(tab))) noteChangeForAutosave();
}

// ---- small helpers ---------------------------------------------------------------

export function namesIn(project) {
  return [...tabsOf(project).map((tab) => tab.name), ...project.hiddenFiles.map((file) => file.name)];
}

export function nameFree(project, file, except) {
  const args = { tabs: namesIn(project), file, except };
  if (project.folder) args.folder = project.folder;
  return call("file_name_free", args).then((answer) => answer === true);
}

// The editor document itself when the text is the same, so a clean tab stays clean.
export function textFor(tab, text) {
  const doc = tab.state.doc;
  if (doc.length === text.length && doc.toString() === text) return doc;
  return S.ed.setText(tab.state, text).doc;
}

const RENAME_ANNOTATIONS = () => [S.E.renameEdit.of(true), S.E.Transaction.addToHistory.of(false)];

// One transaction that Change Name makes: never typing, never in the
// editor's Undo history, through the view when the tab has one.
export function editTab(tab, changes) {
  const edit = { changes, annotations: RENAME_ANNOTATIONS() };
  if (tab.view && tab.view.state === tab.state) {
    tab.view.dispatch(edit);
    tab.state = tab.view.state;
  } else {
    tab.state = tab.state.update(edit).state;
  }
}

function rewriteSpans(spans) {
  return spans.map(({ from, to, oldText, newText }) => ({ from, to, oldText, newText }));
}

function fileAt(reply, path) {
  return reply.files.find((file) => file.path === path) ?? null;
}

function addProject(list, project) {
  if (project && !list.includes(project)) list.push(project);
}

// ---- the whole stage -----------------------------------------------------------------

function showFailure(outcome) {
  const { title, text } = failureMessage(outcome);
  ui.showMessage({ title, text });
}

// The stage after the name field: plan, ask, change, tell. Answers the
// dialog's answer (null when the tab went before the dialog).
export async function confirmAndRename(tab, newName) {
  const oldName = tab.name;
  await loadLanguagesFor([newName]);
  if (!tabAlive(tab)) return null;
  let plan;
  try {
    plan = await planFor(tab, newName);
  } catch {
    // Nothing changed, but the learner pressed Enter and must hear why
    // nothing happens.
    const failure = { fail: "cannot_write", name: newName, old: oldName };
    showFailure(failure);
    return failure;
  }
  if (!tabAlive(tab)) return null;
  let shown = plan;
  const answer = await ui.showDialog({
    oldName,
    newName,
    places: placesOf(plan),
    capped: plan.capped,
    saved: Boolean(plan.project.folder),
    extra: extraLines(tab, oldName, newName),
    submit: async (ticked) => {
      const outcome = await doRename(tab, newName, shown, ticked);
      if (outcome?.replan) {
        shown = outcome.replan;
        return { places: placesOf(shown), capped: shown.capped };
      }
      return { value: outcome };
    },
  });
  // A dialog taken down while its change ran still answers the change's
  // outcome, so a change that happened gets its toast and its Undo.
  if (answer == null || answer === "keep" || answer.fail) {
    restartAutosave();
    if (answer?.fail) showFailure({ name: newName, old: oldName, ...answer });
    return answer ?? null;
  }
  ui.showToast(toastText(answer), answer.record);
  return answer;
}

// ---- the change ------------------------------------------------------------------------

export async function doRename(tab, newName, firstPlan, ticked) {
  ui.endUndo();
  clearAutosave();
  const project = projectOf(tab);
  const failure = (fail, extra = {}) => ({ fail, name: newName, old: tab.name, ...extra });
  if (!project) return failure("not_found");
  return queued(project, async () => {
    await forgetting;
    if (!tabAlive(tab)) return failure("not_found");
    // The plan made here, inside the queue, is the one written: its
    // fingerprints are current, and no save can run until the job ends.
    const plan = await planFor(tab, newName);
    if (placesKey(plan) !== placesKey(firstPlan)) return { replan: plan };

    const oldPath = tab.path;
    const oldName = tab.name;
    const folder = dirName(oldPath);
    const memory = !project.folder || tab.savedDoc == null;
    let newPathNow;
    if (memory) {
      if (!(await nameFree(project, newName, oldName))) return failure("file_exists");
      newPathNow = `${folder}/${newName}`;
    } else {
      let answer;
      try {
        answer = await call("rename_file", { from: oldPath, to: `${folder}/${newName}` });
      } catch (code) {
        return failure(String(code));
      }
      newPathNow = `${folder}/${baseName(String(answer))}`;
    }
    const record = {
      tab,
      project,
      oldPath,
      oldName,
      newPath: newPathNow,
      newName: baseName(newPathNow),
      memory,
      tabs: [],
      disk: [],
      hidden: [],
      projects: [project],
      renamedDoc: null,
      renamedSaved: null,
    };
    let counts = { places: 0, files: 0, failed: [] };
    if (ticked) {
      const done = await changePlaces(plan, record);
      if (done.rollback) return rollBack(record, done.stillNew, failure);
      counts = done;
    }
    const moved = applyName(tab, project, oldPath, record.newPath, record.newName);
    await finish(record, moved, oldPath, record.newPath);
    record.renamedDoc = tab.state.doc;
    record.renamedSaved = tab.savedDoc;
    for (const entry of record.tabs) {
      entry.afterDoc = entry.tab.state.doc;
      entry.afterSaved = entry.tab.savedDoc;
    }
    return {
      oldName,
      newName: record.newName,
      ticked: Boolean(ticked),
      total: plan.docPlan.files.reduce((sum, file) => sum + file.spans.length, 0),
      places: counts.places,
      files: counts.files,
      failed: counts.failed,
      record,
    };
  });
}

// The rewrite could not run: the written files got their old bytes back as
// far as they could, now the file gets its old name back. What could not
// come back is said, and a file that kept its new name on disk takes it in
// its tab too, so no later Save writes a second copy under the old name.
async function rollBack(record, stillNew, failure) {
  const { tab, project } = record;
  if (!record.memory) {
    let back = true;
    try {
      await call("rename_file", { from: record.newPath, to: record.oldPath });
    } catch {
      back = false;
    }
    if (!back) {
      const moved = applyName(tab, project, record.oldPath, record.newPath, record.newName);
      await finish(record, moved, record.oldPath, record.newPath);
      return failure("cannot_write", { name: record.newName, old: record.oldName, stillNew, nameStuck: true });
    }
  }
  return failure("cannot_write", { old: record.oldName, stillNew });
}

// Disk first, then the editors, then the hidden files. Answers the counts
// and the names of the files that still use the old name, or a rollback.
export async function changePlaces(plan, record) {
  const { tab, project } = record;
  const { docPlan, savedPlan, root } = plan;
  const tabPaths = new Set(plan.tabs.map((each) => each.path));
  const hiddenPaths = new Map(project.folder ? [] : project.hiddenFiles.map((file) => [newPath(project, file.name), file]));

  // 1. The write jobs, by the project that owns each file.
  const jobs = [];
  const jobOf = (owner) => {
    let job = jobs.find((each) => each.owner === owner);
    if (!job) {
      job = { owner, entries: [], tabs: [] };
      jobs.push(job);
    }
    return job;
  };
  for (const file of docPlan.files) {
    if (tabPaths.has(file.path) || hiddenPaths.has(file.path)) continue;
    const job = jobOf(project);
    job.entries.push({ path: file.path, open: false, size: file.size, hash: file.hash, spans: rewriteSpans(file.spans) });
    job.tabs.push(null);
  }
  for (const each of plan.tabs) {
    const owner = projectOf(each);
    if (each.savedDoc == null || !owner?.folder) continue;
    const ref = isChanged(each) ? fileAt(savedPlan, each.path) : fileAt(docPlan, each.path);
    if (!ref) continue;
    const job = jobOf(owner);
    job.entries.push({
      path: each === tab ? record.newPath : each.path,
      open: true,
      size: ref.size,
      hash: ref.hash,
      spans: rewriteSpans(ref.spans),
      text: each.savedDoc.toString(),
      ...writeStyle(each.style),
    });
    job.tabs.push(each);
  }

  // 2. Each owner's files in that owner's own queue; this job holds the
  //    tab's own project's queue already.
  let gone = false;
  const results = [];
  for (const job of jobs) {
    addProject(record.projects, job.owner);
    const send = () => call("rewrite_references", { plan: job.entries });
    let answer;
    try {
      answer = await (job.owner === project ? send() : queued(job.owner, send));
    } catch {
      answer = null;
    }
    if (!Array.isArray(answer)) gone = true;
    job.entries.forEach((entry, i) => {
      const rec = Array.isArray(answer) ? answer[i] : null;
      results.push({ entry, tab: job.tabs[i], rec: rec ?? { path: entry.path, ok: false, error: "cannot_write" } });
    });
  }

  // 3. and 4. The written files, given back when the rewrite could not run.
  const written = results.filter((item) => item.rec.ok).map((item) => ({ path: item.entry.path, size: item.rec.size, hash: item.rec.hash }));
  if (gone || results.some((item) => item.rec.error === "folder_gone")) {
    const stillNew = (await restoreWritten(written)).map((path) => relName(root, path));
    forget();
    return { rollback: true, stillNew };
  }

  // 5. The written files become the record's; the failed ones are named.
  record.disk = written;
  const failed = [];
  const newSaved = new Map();
  let places = 0;
  let files = 0;
  for (const { entry, tab: owner, rec } of results) {
    if (!rec.ok) failed.push(relName(root, entry.path));
    else if (entry.open) newSaved.set(owner, String(rec.text ?? ""));
    else {
      places += entry.spans.length;
      files += 1;
    }
  }

  // 6. The editors, each in one transaction out of its Undo history.
  for (const each of plan.tabs) {
    if (!tabAlive(each)) continue;
    const ref = fileAt(docPlan, each.path);
    const startDoc = each.state.doc;
    const beforeSaved = each.savedDoc;
    const wasClean = !isChanged(each);
    let changes = null;
    if (ref && ref.spans.length > 0) {
      if (splice(startDoc.toString(), ref.spans) === null) {
        failed.push(relName(root, each.path));
      } else {
        changes = each.state.changes(ref.spans.map((span) => ({ from: span.from, to: span.to, insert: span.newText })));
        editTab(each, changes);
        places += ref.spans.length;
        files += 1;
      }
    }
    if (newSaved.has(each)) {
      each.savedDoc = textFor(each, newSaved.get(each));
    } else if (beforeSaved != null && !projectOf(each)?.folder) {
      // A saved text that lives only in memory is edited the same way.
      const spans = wasClean ? ref?.spans ?? [] : fileAt(savedPlan, each.path)?.spans ?? [];
      const text = spans.length > 0 ? splice(beforeSaved.toString(), spans) : null;
      if (text !== null) each.savedDoc = textFor(each, text);
    }
    if (changes || each.savedDoc !== beforeSaved) {
      record.tabs.push({ tab: each, changes, startDoc, beforeSaved, afterDoc: null, afterSaved: null });
      addProject(record.projects, projectOf(each));
    }
  }

  // 7. The hidden files of a project without a folder.
  for (const file of docPlan.files) {
    const hidden = hiddenPaths.get(file.path);
    if (!hidden) continue;
    const before = hidden.code ?? "";
    const after = splice(before, file.spans);
    if (after === null) {
      failed.push(hidden.name);
      continue;
    }
    record.hidden.push({ file: hidden, before, after });
    hidden.code = after;
    places += file.spans.length;
    files += 1;
  }
  return { places, files, failed };
}

// Writes the kept bytes back; answers the paths of the files that kept the
// new ones. `moved` names a file that is no longer where it was written.
export async function restoreWritten(written, moved = null) {
  if (written.length === 0) return [];
  const files = written.map((file) => (moved && file.path === moved.path ? { ...file, at: moved.at } : file));
  let answer = null;
  try {
    answer = await call("restore_references", { files, check: false });
  } catch {
    answer = null;
  }
  return written.filter((file, i) => !(Array.isArray(answer) && answer[i]?.ok)).map((file) => file.path);
}

// ---- the tab follows its name -------------------------------------------------------------

// Answers whether the kind changed and whether the project's page tab moved.
export function applyName(tab, project, fromPath, toPath, toName) {
  const before = kindOf(tab);
  const wasTeaching = Boolean(before?.teaching);
  const nameChanged = tab.name !== toName;
  const kind = kindOrCode(toName);
  const language = languageIdFor(toName);
  const teaching = Boolean(kind?.teaching);
  tab.name = toName;
  tab.path = toPath;
  tab.kind = kind?.id ?? "code";
  // A language can depend on the whole name (Makefile, .gitignore).
  if (language !== tab.language || teaching !== wasTeaching || (!teaching && nameChanged)) {
    S.ed.setLanguage(tab, language, { teaching, fileName: toName });
  }
  let moved = false;
  if (project.pageTab === fromPath) {
    if (kind?.isPage) {
      project.pageTab = toPath;
    } else {
      const next = tabsOf(project).find((other) => other !== tab && kindOf(other)?.isPage) ?? null;
      project.pageTab = next ? next.path : null;
      moved = true;
    }
  } else if (!project.pageTab && kind?.isPage) {
    project.pageTab = toPath;
    moved = true;
  }
  if (S.activePath === fromPath) S.activePath = toPath;
  refreshLone(project);
  const kindChanged = (before?.id ?? "code") !== tab.kind || Boolean(before?.isPage) !== Boolean(kind?.isPage);
  return { kindChanged, moved };
}

// The buffers, stamps, session, drawing and preview after a change of name
// (or its Undo).
export async function finish(record, { kindChanged, moved }, fromPath, toPath) {
  const { tab, project } = record;
  const set = [];
  const drop = new Set([fromPath]);
  const tabs = [tab, ...record.tabs.map((entry) => entry.tab)].filter((each, i, all) => tabAlive(each) && all.indexOf(each) === i);
  for (const each of tabs) {
    if (!isOnDisk(each) || isChanged(each)) set.push({ path: each.path, text: each.state.doc.toString(), picture: false });
    else drop.add(each.path);
  }
  for (const { file } of record.hidden) set.push({ path: newPath(project, file.name), text: file.code ?? "", picture: false });
  for (const item of set) drop.delete(item.path);
  await quietly("drop_buffers", { paths: [...drop] });
  if (set.length > 0) await quietly("set_buffers", { files: set });

  for (const each of record.projects) {
    if (!each.folder || !projectAlive(each)) continue;
    hooks.noteWrite(each, record.disk.map((file) => file.path));
    await restamp(each);
  }

  writeSession();
  renderStrip();
  updateStatus();
  updateFooter();
  hooks.updateInside();
  syncMenu();

  const map = new Map([[fromPath, toPath]]);
  for (const each of record.projects) if (projectAlive(each)) hooks.reloadAfterMove(each, map);
  if (kindChanged && tabAlive(tab) && S.activePath === tab.path) withSide(() => hooks.onTabSwitch(tab, tab));
  else if (moved) hooks.pageTabMoved(project, pageTabOf(project));
}

// Everything that makes work not yet on disk: starter projects, samples and
// gallery templates, Help's practice copies, new files, and Help's code
// blocks put into the active file.
import { S, activeProject, activeTab, kindForName, kindOf, tabsOf } from "./state.js";
import { noteDocChange, renderStrip, switchTo, syncMenu, updateStatus } from "./tabs.js";
import { showNewDialog, showNewFileDialog, showTemplateDialog } from "./dialogs.js";
import {
  addProject, addTab, call, hooks, isStyleKind, loadLanguagesFor, newPath, pathInProject, projectAlive, quietly,
} from "./flows-model.js";
import { writeSession } from "./flows-session.js";

// ---- content projects ----------------------------------------------------------

function staysHidden(file) {
  return Boolean(file.hidden) && !kindForName(file.name)?.isPage;
}

async function openContent(content, kind, extra = {}) {
  if (!content || !Array.isArray(content.files)) return null;
  await hooks.whenEditor();
  const shown = content.files.filter((file) => !staysHidden(file));
  const hidden = content.files.filter((file) => staysHidden(file));
  await loadLanguagesFor(shown.map((file) => file.name));
  const project = addProject({ name: content.name ?? "My project", kind, hiddenFiles: hidden });
  const tabs = shown.map((file) =>
    addTab(project, { path: newPath(project, file.name), name: file.name, text: file.code ?? "", saved: true, ...extra }),
  );
  quietly("set_buffers", {
    files: [
      ...tabs.map((tab) => ({ path: tab.path, text: tab.state.doc.toString(), picture: false })),
      ...project.hiddenFiles.map((file) => ({ path: newPath(project, file.name), text: file.code, picture: file.picture })),
    ],
  });
  S.sideManual = null;
  hooks.layout();
  const first = tabs.find((tab) => kindOf(tab)?.isPage) ?? tabs[0];
  if (first) switchTo(first.path);
  renderStrip();
  return project;
}

export const __openContent = openContent;

// A content command that fails ends its flow like null.
function content(name, args) {
  return call(name, args).catch(() => null);
}

export function shownHere(template) {
  const needs = template?.needs;
  if (!Array.isArray(needs)) return true;
  return needs.every((condition) => {
    try {
      return Boolean(globalThis.CSS?.supports(condition));
    } catch {
      return false;
    }
  });
}

export async function newFlow(options = {}) {
  const all = await call("samples").catch(() => []);
  const list = Array.isArray(all) ? all : [];
  const samples = list.filter((item) => item.group !== "template");
  const templates = list.filter((item) => item.group === "template" && shownHere(item));
  let answer = await showNewDialog({ samples, templates, focusSamples: Boolean(options.focusSamples) });
  while (answer?.type === "templates") {
    answer = await showTemplateDialog({ templates });
    if (answer?.type === "back") answer = await showNewDialog({ samples, templates, focusTemplates: true });
  }
  if (!answer) return;
  let project = null;
  if (answer.type === "project") project = await openContent(await content("new_project", { style: answer.style }), "new");
  else if (answer.type === "sample") project = await openContent(await content("open_sample", { id: answer.id }), "sample");
  if (!project) return;
  hooks.showRight("page");
  writeSession();
}

export async function tryIt(topicId) {
  await hooks.whenEditor();
  if (S.prefs) {
    const tried = Array.isArray(S.prefs.tried) ? S.prefs.tried : [];
    if (!tried.includes(topicId)) {
      S.prefs.tried = [...tried, topicId];
      quietly("set_prefs", { patch: { tried: S.prefs.tried } });
      hooks.onTriedChanged();
    }
  }
  S.sideManual = null;
  hooks.showRight("page");
  const open = S.tabs.find((tab) => tab.topicId === topicId);
  if (open) {
    switchTo(open.path);
    return;
  }
  const [practice, topic] = await Promise.all([
    content("open_practice", { topicId }),
    call("help_topic", { id: topicId }).catch(() => null),
  ]);
  if (!practice) return;
  const project = await openContent(practice, "practice", { topicId, bar: topic?.bar ?? null });
  if (project) writeSession();
}

// ---- new files -------------------------------------------------------------------

let fileSeq = 0;

export function newFileServices(project) {
  const tabNames = () => [...tabsOf(project).map((tab) => tab.name), ...project.hiddenFiles.map((file) => file.name)];
  return {
    cleanName: async (raw) => {
      const answer = await call("clean_file_name", { raw: String(raw), seq: ++fileSeq }).catch(() => null);
      return typeof answer?.stem === "string" ? answer.stem : "";
    },
    checkName: async (name) => {
      const answer = await call("check_name", { old: "", new: String(name) }).catch(() => null);
      return answer ?? { name: "", problem: { code: "empty" } };
    },
    nameFree: async (file) => {
      const args = { tabs: tabNames(), file };
      if (project.folder) args.folder = project.folder;
      return (await call("file_name_free", args).catch(() => false)) === true;
    },
  };
}

function webFileOf(project) {
  if (tabsOf(project).some((tab) => kindOf(tab)?.teaching)) return true;
  return project.hiddenFiles.some((file) => kindForName(file.name));
}

export async function addFileFlow() {
  const project = activeProject();
  if (!project) return;
  const styles = tabsOf(project).filter((tab) => isStyleKind(kindOf(tab)));
  const css = styles.find((tab) => tab.name === "style.css") ?? styles[0] ?? null;
  const page = project.pageTab ? S.tabs.find((tab) => tab.path === project.pageTab) ?? null : null;
  const answer = await showNewFileDialog({
    kinds: S.config?.kinds ?? [],
    startChip: webFileOf(project) ? "page" : "text",
    cssName: css?.name ?? null,
    pageName: page?.name ?? null,
    ...newFileServices(project),
  });
  if (!answer || !projectAlive(project)) return;
  const kind = answer.kind ? S.kinds[answer.kind] : null;
  let text = "";
  if (kind?.teaching) {
    const useCss = kind.isPage && answer.tick && css ? css.name : null;
    const made = await content("new_file", { kind: kind.id, stem: answer.stem ?? "", css: useCss });
    if (!made || typeof made.text !== "string") return;
    text = made.text;
  }
  const path = pathInProject(project, answer.file);
  await loadLanguagesFor([answer.file]);
  if (!projectAlive(project)) return;
  const tab = addTab(project, { path, name: answer.file, text, saved: !project.folder });
  quietly("set_buffers", { files: [{ path, text, picture: false }] });
  if (isStyleKind(kind) && answer.tick && page && S.tabs.includes(page)) await linkStyle(page, answer.file);
  switchTo(tab.path);
  renderStrip();
  writeSession();
}

async function linkStyle(page, cssFile) {
  const place = await call("add_link", { html: page.state.doc.toString(), cssFile }).catch(() => null);
  if (!place || !S.tabs.includes(page) || !S.E) return;
  const change = S.E.insertLineChange(page.view ? page.view.state : page.state, place.line, place.text);
  if (page.view) {
    page.view.dispatch({ changes: change });
    page.state = page.view.state;
  } else {
    page.state = page.state.update({ changes: change }).state;
  }
  noteDocChange(page);
  renderStrip();
  updateStatus();
  syncMenu();
  hooks.onLinkAdded(page);
}

// ---- Help's code blocks ---------------------------------------------------------

export function canAdd(lang) {
  const tab = activeTab();
  if (!tab) return { ok: false, reason: "Open a page first." };
  if (kindOf(tab)?.language === lang) return { ok: true, reason: "" };
  const owner = (S.config?.kinds ?? []).find((kind) => kind.language === lang);
  return { ok: false, reason: owner?.openFirst ?? "Open a page first." };
}

const HEAD_BLOCK = /^\s*<(title|meta|link|style|base)(?=[\s/>]|$)/i;

function indented(block, lead) {
  const lines = block.replace(/\n+$/, "").split("\n");
  return `${lines.map((line) => (line.trim() === "" ? line : lead + line)).join("\n")}\n`;
}

function lineStart(text, at) {
  return text.lastIndexOf("\n", at - 1) + 1;
}

function leadOf(text, start) {
  return /^[ \t]*/.exec(text.slice(start))[0];
}

// Where a Help block goes when the caret sits at the very start of a file:
// CSS at the end, a head block before </head>, anything else before the
// last </body>. Null sends the block to the caret.
export function placeForBlock(text, selection, block, lang) {
  if (!selection || selection.from !== 0 || selection.to !== 0) return null;
  if (text.trim() === "") return null;
  if (lang === "css") {
    const gap = text.endsWith("\n\n") ? "" : text.endsWith("\n") ? "\n" : "\n\n";
    return { at: text.length, insert: gap + indented(block, "") };
  }
  if (!/^\s*<(!doctype|html)/i.test(text)) return null;
  const head = HEAD_BLOCK.test(block);
  const lower = text.toLowerCase();
  const anchor = head ? lower.indexOf("</head>") : lower.lastIndexOf("</body>");
  if (anchor >= 0) {
    const start = lineStart(text, anchor);
    return { at: start, insert: indented(block, `${leadOf(text, start)}  `) };
  }
  if (head) {
    const tag = /<html(?=[\s>])[^>]*>/i.exec(text);
    if (tag) {
      const start = lineStart(text, tag.index);
      const end = text.indexOf("\n", tag.index + tag[0].length);
      const insert = indented(block, `${leadOf(text, start)}  `);
      return end < 0 ? { at: text.length, insert: `\n${insert}` } : { at: end + 1, insert };
    }
  }
  return null;
}

export function addToCode({ text, lang }) {
  const tab = activeTab();
  const view = tab?.view;
  if (!tab || !view || !S.E) return;
  const state = view.state;
  const main = state.selection.main;
  const place = placeForBlock(state.doc.toString(), { from: main.from, to: main.to }, String(text), lang);
  if (!place) {
    S.E.insertBlock(view, String(text));
    return;
  }
  const end = place.at + place.insert.length - (place.insert.endsWith("\n") ? 1 : 0);
  view.dispatch({
    changes: { from: place.at, insert: place.insert },
    selection: { anchor: end },
    scrollIntoView: true,
    userEvent: "input.paste",
  });
  view.focus();
}

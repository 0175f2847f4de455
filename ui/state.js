// The one shared state of the page, and the small lookups every module makes
// on it. Nothing here draws, listens or calls the host.

export const S = {
  config: null,
  kinds: {},
  prefs: null,
  flags: {},
  tabs: [],
  projects: new Map(),
  activePath: null,
  rightView: "page",
  sideShown: true,
  sideManual: null,
  ed: null,
  E: null,
  dialogOpen: false,
  panelOpen: false,
  renaming: null,
  renameUndo: false,
  // Project writes queued and not yet ended.
  writesQueued: 0,
  // The saved session as it was read at start, before the restore stored
  // the tabs it could open in its place.
  sessionRead: null,
  // When the waiting auto-save is due, on the page's clock; null when none
  // waits. A long page update waits for it (/preview.js).
  autosaveDueAt: null,
};

let nextProject = 1;

export function newProjectId() {
  return `p${nextProject++}`;
}

export function tabByPath(path) {
  return S.tabs.find((tab) => tab.path === path) ?? null;
}

export function activeTab() {
  if (S.activePath == null) return null;
  return tabByPath(S.activePath);
}

function projectById(id) {
  if (id == null) return null;
  return S.projects.get(id) ?? null;
}

export function projectOf(tab) {
  if (!tab) return null;
  return projectById(tab.projectId);
}

export function activeProject() {
  return projectOf(activeTab());
}

export function tabsOf(project) {
  return S.tabs.filter((tab) => tab.projectId === project.id);
}

export function kindOf(tab) {
  const kinds = S.kinds;
  const kind = tab && Object.hasOwn(kinds, tab.kind) ? kinds[tab.kind] : null;
  return kind ?? S.config?.codeKind ?? null;
}

export function isPage(tab) {
  return Boolean(kindOf(tab)?.isPage);
}

// A file for which the My page side hides by itself: neither a page nor a
// style file the preview can swap in.
export function isOther(tab) {
  const kind = kindOf(tab);
  return !(kind?.isPage || kind?.previewMode === "swap");
}

export function pageTabOf(project) {
  if (!project || !project.pageTab) return null;
  return tabByPath(project.pageTab);
}

export function isChanged(tab) {
  if (tab.savedDoc == null) return true;
  const doc = tab.state?.doc;
  if (doc === tab.savedDoc) return false;
  return !(doc && doc.eq(tab.savedDoc));
}

export function isOnDisk(tab) {
  return Boolean(projectOf(tab)?.folder) && tab.savedDoc != null;
}

export function baseName(path) {
  const text = String(path);
  const at = text.lastIndexOf("/");
  return at < 0 ? text : text.slice(at + 1);
}

export function dirName(path) {
  const text = String(path);
  return text.slice(0, text.lastIndexOf("/"));
}

// The host's rule for the extension of a path's last component: the text
// after its last dot; none (null) when it has no dot or only a leading one
// (.css, .env), when it is "..", or when there is no name at all. Trailing
// slashes and "." components are passed over, as path components are.
export function extensionOf(path) {
  const text = String(path);
  let end = text.length;
  let name;
  for (;;) {
    while (end > 0 && text[end - 1] === "/") end--;
    if (end === 0) return null;
    const start = text.lastIndexOf("/", end - 1) + 1;
    name = text.slice(start, end);
    if (name !== ".") break;
    end = start;
  }
  if (name === "..") return null;
  const dot = name.lastIndexOf(".");
  if (dot <= 0) return null;
  const ext = name.slice(dot + 1);
  // A name the host reads as broken UTF-16 has no extension there either.
  if (typeof ext.isWellFormed === "function" && !ext.isWellFormed()) return null;
  return ext;
}

// The extension with A to Z folded, "" when there is none.
export function extOf(name) {
  return asciiLower(extensionOf(name) ?? "");
}

export function kindForName(name) {
  const ext = extensionOf(name);
  if (ext == null) return null;
  const folded = asciiLower(ext);
  for (const kind of S.config?.kinds ?? []) {
    if ((kind.extensions ?? []).some((entry) => asciiLower(entry) === folded)) return kind;
  }
  return null;
}

export function kindOrCode(name) {
  return kindForName(name) ?? S.config?.codeKind ?? null;
}

// The core's rule for names folds only A to Z, so the page must not use a
// full Unicode lower-casing here or the two would disagree on a language.
function asciiLower(text) {
  return String(text).replace(/[A-Z]/g, (ch) => ch.toLowerCase());
}

function textRow(languages) {
  return languages.find((row) => row.id === "text") ?? languages[languages.length - 1] ?? null;
}

export function languageForName(name) {
  const languages = S.config?.languages ?? [];
  const whole = asciiLower(name);
  for (const row of languages) {
    if ((row.names ?? []).some((entry) => asciiLower(entry) === whole)) return row;
  }
  const at = whole.lastIndexOf(".");
  if (at > 0) {
    const ext = whole.slice(at + 1);
    for (const row of languages) {
      if ((row.extensions ?? []).includes(ext)) return row;
    }
  }
  return textRow(languages);
}

export function languageIdFor(name) {
  const kind = kindOrCode(name);
  if (kind?.teaching) return kind.language;
  return languageForName(name)?.id ?? "text";
}

export function languageRow(tab) {
  const languages = S.config?.languages ?? [];
  return languages.find((row) => row.id === tab.language) ?? textRow(languages);
}

export function tidyAllowed(tab) {
  if (kindOf(tab)?.teaching) return true;
  return languageRow(tab)?.tidy === "on";
}

export function tidyOffText(tab) {
  const row = languageRow(tab);
  const label = row?.label ?? "Text";
  if (row?.tidy === "off-meaning") return `Tidy is off for ${label} files, because spaces change what the code means.`;
  return `Tidy does not know how to tidy ${label} files yet.`;
}

export function plainStyle(kind) {
  return {
    bom: false,
    encoding: "utf8",
    eol: "lf",
    finalNewline: true,
    indent: { tabs: false, width: kind?.teaching ? 2 : 4 },
  };
}

export function writeStyle(style) {
  return {
    bom: style?.bom ?? false,
    encoding: style?.encoding ?? "utf8",
    eol: style?.eol ?? "lf",
  };
}

// A lone project watches only its own written files, so a window focus never
// walks a huge folder it merely sits in.
export function stampArgs(project) {
  if (project.lone) {
    const files = tabsOf(project).filter((tab) => tab.savedDoc != null).map((tab) => tab.path);
    if (files.length > 0) return { folder: project.folder, files };
  }
  return { folder: project.folder };
}

// Paths from the host name the same file only when they are equal: Linux file
// names are case-sensitive, so Index.html and index.html are two files.
export function sameFile(a, b) {
  return a === b;
}

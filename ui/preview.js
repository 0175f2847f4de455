// The My page panel: which page the sandboxed frame shows for the active
// tab, its loads through the preview scheme, the live updates sent to the
// page helper one at a time, links followed inside the app, and the header,
// hints and widths above the frame.
import { invoke } from "./api.js";
import {
  S, activeProject, activeTab, baseName, dirName, extOf, isChanged, isOnDisk, isOther, isPage, kindForName, kindOf,
  pageTabOf, projectOf, sameFile, stampArgs, tabByPath, tabsOf,
} from "./state.js";
import { browserName, computerName, isWindows, previewBase } from "./platform.js";
import { firstPageOf } from "./tabs.js";
import * as link from "./link.js";

export const FIRST_READY_MS = 3000;
export const RETRY_READY_MS = 10000;
const GRACE_MS = 100;
const WATCHDOG_MS = 1000;
export const SLOW_PAGE_MS = 10;
export const LETTER_FIRST_MS = 4;
const BIG_WAIT_MS = 200;
const SAVE_AHEAD_MS = 30;
// A page's weight is the quickest of its last few updates: a busy machine
// slows some updates of a light page, but a heavy page is slow every time.
const WEIGHT_SAMPLES = 3;
const HOLD_MS = 3000;
const PROBE_MS = 2000;
const TRACE_LINES = 30;

// An update that holds the window longer than half that pause (a big style
// sheet swapped over a long page) waits for a pause twice its own time, so
// it never lands between two keys of steady typing.
function heavyWaitMs() {
  return Math.max(BIG_WAIT_MS, 2 * P.lastMs);
}

export const PICTURES = new Set(["png", "jpg", "jpeg", "gif", "svg", "webp", "bmp", "ico", "heic", "tif", "tiff", "avif"]);
export const WIDTHS = { phone: 375, tablet: 768 };
export const BROWSER_WORDS = `Open in ${browserName}`;
export const SCRIPT_HINT = `Scripts do not run here. ${BROWSER_WORDS} to see them work.`;
const NO_PAGE_TAIL = " is not a web page. My page shows web pages made with HTML, and this folder has none.";
const BUTTONS = ["btn-point", "btn-boxes", "w-phone", "w-tablet", "w-full", "btn-safari"];

export const state = {
  phase: "none",
  out: null,
  nextId: 1,
  loadId: 0,
  pendingHtml: false,
  pendingY: null,
  pendingCss: new Set(),
  sentCss: new Set(),
  lastLinks: [],
  lastMs: 0,
  recentMs: [],
  showing: null,
  navSeq: 0,
  place: null,
  projectId: null,
  hasStyle: false,
  hasScript: false,
  hold: false,
  holdSpent: false,
  bigWait: false,
  retried: false,
  lostLoads: 0,
  srcFor: 0,
  againFor: 0,
  lostTraces: [],
  width: "full",
  outKind: null,
  outDoc: null,
  loadDoc: null,
  shownDoc: null,
  pv: -1,
  lastMsg: null,
  loadWanted: false,
  other: null,
  posted: 0,
};
const P = state;

const trace = [];
const nothing = () => {};
let hooks = { switchTo: nothing, openPageTab: () => null, onPreviewKey: nothing, onDone: nothing, onReady: nothing };
let frame = null;
let empty = null;
let readyTimer = null;
let watchdog = null;
let bigTimer = null;
let holdTimer = null;
let paintWaiting = false;
let relatedSeq = 0;
let sizeWatch = null;
const probes = new Map();

const $ = (id) => globalThis.document?.getElementById(id) ?? null;

function note(text) {
  trace.push(`${Date.now()} ${text}`);
  if (trace.length > TRACE_LINES) trace.shift();
}

// ---- addresses -------------------------------------------------------------------

export function urlFor(path, version) {
  const rel = String(path).replace(/^\/+/, "");
  return `${previewBase}${rel.split("/").map(encodeURIComponent).join("/")}?v=${version}`;
}

// Percent-decoding that leaves a stray "%" as written.
export function safeDecode(text) {
  const value = String(text);
  try {
    return decodeURIComponent(value);
  } catch {
    return value.replace(/(?:%[0-9A-Fa-f]{2})+/g, (run) => {
      try {
        return decodeURIComponent(run);
      } catch {
        return run;
      }
    });
  }
}

// The tab path and anchor a clicked link of the page leads to. Paths of
// saved files keep their leading '/'; pages of unsaved projects live under
// "__new/" without one.
export function navTarget(href, windows = isWindows) {
  let url;
  try {
    url = new URL(String(href));
  } catch {
    return null;
  }
  let path = safeDecode(url.pathname);
  if (path.startsWith("/__new/") || (windows && /^\/[A-Za-z]:/.test(path))) path = path.slice(1);
  return { path, hash: url.hash.length > 1 ? url.hash : null };
}

// ---- small lookups --------------------------------------------------------------------

function isStyle(tab) {
  return kindOf(tab)?.previewMode === "swap";
}

function projectById(id) {
  return id == null ? null : (S.projects.get(id) ?? null);
}

function shownProject() {
  return projectById(P.projectId);
}

function shownPageTab() {
  return pageTabOf(shownProject());
}

function tabShown(tab) {
  return Boolean(tab) && P.showing != null && sameFile(tab.path, P.showing);
}

function docOf(tab) {
  return tab?.state?.doc ?? null;
}

function textOf(tab) {
  return docOf(tab)?.toString() ?? "";
}

// ---- the frame ------------------------------------------------------------------------

function frameVisible() {
  return Boolean(frame) && !frame.hidden;
}

function setButtons() {
  const on = frameVisible() && S.sideShown;
  for (const id of BUTTONS) {
    const button = $(id);
    if (button) button.disabled = !on;
  }
}

function showFrame() {
  if (frame) frame.hidden = false;
  if (empty) empty.hidden = true;
  setButtons();
}

function hideFrame() {
  if (frame) frame.hidden = true;
  if (empty) empty.hidden = false;
  setButtons();
}

function setSrc(url) {
  if (frame) frame.src = url;
}

export function postNow(message) {
  P.posted++;
  frame?.contentWindow?.postMessage(message, "*");
}

// ---- timers ---------------------------------------------------------------------------

function clearReadyWait() {
  clearTimeout(readyTimer);
  readyTimer = null;
}

function clearWatchdog() {
  clearTimeout(watchdog);
  watchdog = null;
}

function armReady(id) {
  clearReadyWait();
  const ms = (P.retried ? RETRY_READY_MS : FIRST_READY_MS) + GRACE_MS;
  readyTimer = setTimeout(() => {
    readyTimer = null;
    if (P.loadId !== id || P.phase !== "loading") return;
    if (!P.retried) {
      P.retried = true;
      P.lostLoads++;
      P.lostTraces.push([...trace]);
      load();
    } else {
      P.retried = false;
      goEmpty();
    }
  }, ms);
}

// A page known to take long to update is given that long more before the
// update counts as lost: a reload would only cost it more.
function armWatchdog(id) {
  clearWatchdog();
  watchdog = setTimeout(() => {
    watchdog = null;
    if (P.out === id) load();
  }, WATCHDOG_MS + GRACE_MS + updateCost());
}

// ---- loads ----------------------------------------------------------------------------

async function syncBuffers(project) {
  const files = [];
  const paths = [];
  for (const tab of tabsOf(project)) {
    if (!isOnDisk(tab) || isChanged(tab)) files.push({ path: tab.path, text: textOf(tab) });
    else paths.push(tab.path);
  }
  const calls = [];
  if (files.length > 0) calls.push(invoke("set_buffers", { files }));
  if (paths.length > 0) calls.push(invoke("drop_buffers", { paths }));
  await Promise.all(calls.map((call) => call.catch(nothing)));
}

export async function load() {
  const project = shownProject();
  if (!project || P.showing == null) {
    P.loadWanted = false;
    return;
  }
  if (!S.sideShown) {
    P.loadWanted = true;
    note(`load wanted ${P.showing}`);
    return;
  }
  P.loadWanted = false;
  const id = ++P.loadId;
  P.out = null;
  clearWatchdog();
  clearReadyWait();
  P.phase = "loading";
  P.pendingHtml = false;
  P.pendingY = null;
  P.pendingCss.clear();
  P.sentCss.clear();
  P.shownDoc = null;
  P.loadDoc = null;
  P.pv = -1;
  P.recentMs = [];
  link.onPageGone();
  note(`load ${id} ${P.showing}`);
  if (project.folder) await invoke("add_root", { folder: project.folder }).catch(nothing);
  const pageTab = pageTabOf(project);
  const doc = tabShown(pageTab) ? docOf(pageTab) : null;
  await syncBuffers(project);
  if (P.loadId !== id) {
    note(`load ${id} gave way to ${P.loadId}`);
    return;
  }
  if (!S.sideShown) {
    P.loadWanted = true;
    note(`load ${id} waits for the side`);
    return;
  }
  P.loadDoc = doc;
  if (project.folder) {
    invoke("folder_stamp", stampArgs(project))
      .then((stamp) => {
        if (typeof stamp === "number") project.stamp = stamp;
      })
      .catch(nothing);
  }
  showFrame();
  sentAt = performance.now();
  setSrc(urlFor(P.showing, id));
  P.srcFor = id;
  note(`src ${frame?.src ?? ""}`);
  armReady(id);
  updateHeader();
}

export function goEmpty() {
  P.phase = "none";
  P.loadWanted = false;
  P.loadId++;
  P.out = null;
  P.outKind = null;
  P.outDoc = null;
  P.showing = null;
  clearWatchdog();
  clearReadyWait();
  P.lastLinks = [];
  P.hasStyle = false;
  P.hasScript = false;
  P.shownDoc = null;
  P.loadDoc = null;
  P.pv = -1;
  link.onPageGone();
  hideFrame();
  note("empty");
  updateHeader();
}

export function reset() {
  P.projectId = null;
  P.other = null;
  P.place = null;
  relatedSeq++;
  goEmpty();
  link.onAllClosed();
}

// ---- updates -----------------------------------------------------------------------------

// An update of a page that holds the page's thread for long waits while an
// auto-save is due before it would end, so the save goes out on time. The
// cost is the longer of the page's own count and the round trip seen here
// (of the last update, or of the load before the first).
let saveWaitTimer = null;
let sentAt = 0;
let roundMs = 0;

function updateCost() {
  return Math.max(P.lastMs, roundMs);
}

function waitsForSave() {
  const due = S.autosaveDueAt;
  const cost = updateCost();
  if (due == null || cost <= SLOW_PAGE_MS) return false;
  const now = performance.now();
  if (now >= due || now + cost < due) return false;
  clearTimeout(saveWaitTimer);
  saveWaitTimer = setTimeout(() => {
    saveWaitTimer = null;
    pump();
  }, due - now + SAVE_AHEAD_MS);
  return true;
}

function send(message, kind, doc) {
  sentAt = performance.now();
  P.out = message.id;
  P.outKind = kind;
  P.outDoc = doc;
  armWatchdog(message.id);
  postNow(message);
}

export function pump() {
  if (!S.sideShown || P.phase !== "live" || P.out != null || S.rightView === "help") return;
  if (P.hold || P.bigWait || P.loadWanted || waitsForSave()) return;
  while (P.pendingCss.size > 0) {
    const path = P.pendingCss.values().next().value;
    P.pendingCss.delete(path);
    const tab = tabByPath(path);
    if (!tab) continue;
    P.sentCss.add(path);
    send({ t: "css", id: P.nextId++, file: tab.name, css: textOf(tab) }, "css", null);
    return;
  }
  if (!P.pendingHtml) return;
  P.pendingHtml = false;
  const pageTab = shownPageTab();
  if (!pageTab) return;
  const message = { t: "html", id: P.nextId++, html: textOf(pageTab) };
  if (P.pendingY != null) {
    message.y = P.pendingY;
    P.pendingY = null;
  }
  send(message, "html", tabShown(pageTab) ? docOf(pageTab) : null);
}

// How long the shown page takes to update: the quickest of its last
// updates since it loaded.
export function pageMs() {
  return P.recentMs.length > 0 ? Math.min(...P.recentMs) : 0;
}

// Once a page takes a while to update, the typed letter is painted first.
function pumpAfterKey() {
  if (pageMs() <= LETTER_FIRST_MS) {
    pump();
    return;
  }
  if (paintWaiting) return;
  paintWaiting = true;
  requestAnimationFrame(() =>
    setTimeout(() => {
      paintWaiting = false;
      pump();
    }, 0),
  );
}

function applyInfo(message) {
  P.lastLinks = Array.isArray(message.links) ? message.links.map(String) : [];
  P.hasStyle = Boolean(message.hasStyle);
  P.hasScript = Boolean(message.hasScript);
  const project = shownProject();
  if (!project) return;
  for (const tab of tabsOf(project)) {
    if (!isStyle(tab) || !P.lastLinks.includes(tab.name) || P.sentCss.has(tab.path)) continue;
    if (isChanged(tab) || !isOnDisk(tab)) P.pendingCss.add(tab.path);
  }
}

function goPlace() {
  const place = P.place;
  if (!place || P.phase !== "live" || P.out != null || P.pendingHtml) return;
  if (!sameFile(place.path, P.showing)) return;
  postNow({ t: "place", hash: place.hash });
  P.place = null;
}

// Half-typed tags never reach the page, but one left alone for a while does.
function updateHold(tab, keyPressed) {
  if (keyPressed) P.holdSpent = false;
  const before = P.hold;
  if (tab && isPage(tab) && !P.holdSpent && tab.state && S.E?.unfinishedTagAt) {
    P.hold = Boolean(S.E.unfinishedTagAt(tab.state.doc, tab.state.selection.main.head));
  } else {
    P.hold = false;
  }
  if (P.hold && (keyPressed || !before)) {
    clearTimeout(holdTimer);
    holdTimer = setTimeout(() => {
      holdTimer = null;
      P.hold = false;
      P.holdSpent = true;
      pump();
    }, HOLD_MS);
  } else if (!P.hold) {
    clearTimeout(holdTimer);
    holdTimer = null;
  }
}

export function onKey(tab) {
  if (!tab || !(isPage(tab) || isStyle(tab))) return;
  updateHold(tab, true);
  if (pageMs() > SLOW_PAGE_MS) {
    P.bigWait = true;
    clearTimeout(bigTimer);
    bigTimer = setTimeout(() => {
      bigTimer = null;
      P.bigWait = false;
      pump();
    }, heavyWaitMs());
  }
  const project = projectOf(tab);
  const pageTab = pageTabOf(project);
  if (P.phase === "none" && pageTab) {
    P.projectId = project.id;
    P.showing = pageTab.path;
    load();
    return;
  }
  if (isStyle(tab)) {
    P.pendingCss.add(tab.path);
  } else {
    if (!tabShown(tab)) {
      P.showing = tab.path;
      P.pendingY = tab.pageY ?? 0;
    }
    P.pendingHtml = true;
  }
  pumpAfterKey();
  updateHeader();
}

export function onCursor(tab) {
  const before = P.hold;
  updateHold(tab, false);
  if (before && !P.hold) pump();
}

export function onLinkAdded(pageTab) {
  if (!pageTab || pageTab !== shownPageTab()) return;
  P.pendingHtml = true;
  pump();
}

// ---- messages from the page --------------------------------------------------------------

function setAgain(message) {
  const v = message.v;
  if (P.phase !== "loading" || P.srcFor !== P.loadId || P.againFor === P.loadId) return;
  if (typeof v !== "number" || v >= P.loadId || P.showing == null) return;
  setSrc(`${urlFor(P.showing, P.loadId)}&again=1`);
  P.againFor = P.loadId;
  note(`again ${frame?.src ?? ""}`);
  armReady(P.loadId);
}

function onReady(message) {
  note(`ready v${message.v}, loadId ${P.loadId}`);
  if (message.v !== P.loadId) {
    setAgain(message);
    return;
  }
  clearReadyWait();
  if (!S.sideShown) {
    P.loadWanted = true;
    note(`ready v${message.v} while hidden`);
    return;
  }
  P.retried = false;
  P.phase = "live";
  // Until the first update answers, the load tells what the page costs.
  roundMs = performance.now() - sentAt;
  P.shownDoc = P.loadDoc;
  P.loadDoc = null;
  P.pv = typeof message.pv === "number" ? message.pv : -1;
  const pageTab = shownPageTab();
  if (tabShown(pageTab)) postNow({ t: "scroll", y: pageTab.pageY ?? 0 });
  applyInfo(message);
  pump();
  goPlace();
  link.onPageReady(message);
  updateHeader();
  hooks.onReady?.(message);
}

function onDone(message) {
  if (message.id !== P.out) return;
  const kind = P.outKind;
  P.out = null;
  if (kind === "html") P.shownDoc = P.outDoc;
  P.outKind = null;
  P.outDoc = null;
  if (typeof message.pv === "number") P.pv = message.pv;
  clearWatchdog();
  P.lastMs = Number(message.ms) || 0;
  roundMs = performance.now() - sentAt;
  P.recentMs = [...P.recentMs.slice(1 - WEIGHT_SAMPLES), P.lastMs];
  applyInfo(message);
  pump();
  goPlace();
  link.onPageDone(kind, message);
  updateHeader();
  hooks.onDone?.(message);
}

function onScroll(message) {
  const pageTab = shownPageTab();
  if (tabShown(pageTab) && typeof message.y === "number") pageTab.pageY = message.y;
}

function onFrameMessage(event) {
  if (!frame || event.source !== frame.contentWindow) return;
  const message = event.data;
  if (!message || typeof message !== "object" || typeof message.t !== "string") return;
  P.lastMsg = { t: message.t, at: Date.now() };
  switch (message.t) {
    case "ready":
      onReady(message);
      break;
    case "done":
      onDone(message);
      break;
    case "fail":
      if (message.id === P.out) load();
      break;
    case "nav":
      follow(message.href);
      break;
    case "ext":
      if (typeof message.url === "string") invoke("open_external", { url: message.url }).catch(nothing);
      break;
    case "scroll":
      onScroll(message);
      break;
    case "key":
      hooks.onPreviewKey(message.key);
      break;
    case "probed":
      probes.get(message.id)?.(message);
      break;
    default:
      link.onHelperMessage(message);
  }
}

// ---- links ---------------------------------------------------------------------------------

function showPicture(path) {
  const id = ++P.loadId;
  P.out = null;
  P.outKind = null;
  P.outDoc = null;
  clearWatchdog();
  clearReadyWait();
  P.shownDoc = null;
  P.pv = -1;
  link.onPageGone();
  P.showing = path;
  showFrame();
  setSrc(urlFor(path, id));
  note(`picture ${frame?.src ?? ""}`);
  P.phase = "none";
  updateHeader();
}

function showPageTab(tab) {
  const active = activeTab();
  if (active && active !== tab && isPage(active)) {
    hooks.switchTo(tab.path);
    return;
  }
  const project = projectOf(tab);
  if (project) project.pageTab = tab.path;
  if (!tabShown(tab)) {
    P.showing = tab.path;
    load();
  }
  updateHeader();
}

function follow(href) {
  const project = shownProject();
  if (!project) return;
  const seq = ++P.navSeq;
  const target = navTarget(href);
  if (!target) return;
  P.place = target.hash ? { path: target.path, hash: target.hash } : null;
  const open = tabsOf(project).find((tab) => isPage(tab) && sameFile(tab.path, target.path));
  if (open) {
    showPageTab(open);
    return;
  }
  const name = baseName(target.path);
  if (kindForName(name)?.isPage) {
    Promise.resolve()
      .then(() => hooks.openPageTab(project.id, target.path))
      .catch(() => null)
      .then((tab) => {
        if (seq !== P.navSeq) return;
        if (tab) {
          showPageTab(tab);
        } else {
          P.showing = target.path;
          load();
        }
      });
    return;
  }
  if (PICTURES.has(extOf(name))) showPicture(target.path);
}

export const __nav = follow;

// ---- tab switches and related pages ------------------------------------------------------

const LINK_ATTR = /(?<![\w:-])(?:src|href)\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s"'=<>`]+))/gi;

// A relative address resolved against a folder, with "." and ".." taken out.
export function resolvePath(folder, ref) {
  const bare = ref.replace(/[?#].*$/s, "");
  const parts = bare.startsWith("/") ? [] : String(folder).split("/");
  for (const segment of safeDecode(bare).split("/")) {
    if (segment === "" || segment === ".") continue;
    if (segment === "..") {
      if (parts.length > 1) parts.pop();
    } else {
      parts.push(segment);
    }
  }
  const joined = parts.join("/");
  return bare.startsWith("/") ? `/${joined}` : joined;
}

export function pageUses(text, pagePath, filePath) {
  const folder = dirName(pagePath);
  for (const match of String(text).matchAll(LINK_ATTR)) {
    const value = (match[1] ?? match[2] ?? match[3] ?? "").trim();
    if (value === "" || value.startsWith("//") || /^[A-Za-z][A-Za-z0-9+.-]*:/.test(value)) continue;
    if (sameFile(resolvePath(folder, value), filePath)) return true;
  }
  return false;
}

function pageFromPlan(plan) {
  const files = plan?.folders?.[0]?.files;
  if (!Array.isArray(files)) return null;
  return files.find((path) => typeof path === "string" && kindForName(baseName(path))?.isPage) ?? null;
}

async function relatedPage(tab) {
  const project = projectOf(tab);
  if (!project) return null;
  const own = tabsOf(project).filter(isPage);
  const pageTab = pageTabOf(project);
  const order = [...new Set([pageTab, ...own, ...S.tabs.filter((other) => isPage(other) && other.projectId !== project.id)])];
  for (const page of order) {
    if (page && pageUses(textOf(page), page.path, tab.path)) return { tab: page, path: page.path, how: "uses" };
  }
  if (isOnDisk(tab)) {
    const list = await invoke("pages_using", { path: tab.path }).catch(() => []);
    const path = (Array.isArray(list) ? list : []).find((item) => typeof item === "string" && !tabByPath(item));
    if (path) return { tab: null, project, path, how: "uses" };
  }
  const first = pageTab ?? own[0] ?? null;
  if (first) return { tab: first, path: first.path, how: "folder" };
  if (project.folder && !project.bigFolder) {
    const plan = await invoke("plan_open", { paths: [project.folder] }).catch(() => null);
    const path = pageFromPlan(plan);
    if (path) return { tab: null, project, path, how: "folder" };
  }
  return null;
}

async function showRelated(tab) {
  const seq = ++relatedSeq;
  const found = await relatedPage(tab);
  if (seq !== relatedSeq || !S.sideShown || activeTab() !== tab) return;
  P.other = { file: tab.path, how: found ? found.how : "none" };
  if (!found) {
    goEmpty();
    return;
  }
  const project = found.tab ? projectOf(found.tab) : found.project;
  if (found.tab) project.pageTab = found.tab.path;
  const differs = P.projectId !== project.id || !sameFile(found.path, P.showing ?? "");
  P.projectId = project.id;
  P.showing = found.path;
  if (differs || P.phase === "none" || P.loadWanted) load();
  else pump();
  updateHeader();
}

export function onTabSwitch(previous, next) {
  P.holdSpent = false;
  updateHold(next, false);
  relatedSeq++;
  if (!next) return;
  if (S.sideShown && isOther(next)) {
    link.onTabSwitch(previous, next);
    showRelated(next);
    updateHeader();
    return;
  }
  const project = projectOf(next);
  const stays = project && project.id === P.projectId && previous && previous.projectId === P.projectId && !P.other;
  P.other = null;
  if (stays) {
    if (isPage(next)) {
      project.pageTab = next.path;
      if (!tabShown(next)) {
        P.showing = next.path;
        link.onShowingChanged();
        if (P.phase !== "none") {
          P.pendingHtml = true;
          P.pendingY = next.pageY ?? 0;
        }
      }
      if (P.phase === "none") load();
    }
    pump();
  } else {
    if (project) {
      if (isPage(next)) project.pageTab = next.path;
      P.projectId = project.id;
    }
    const pageTab = pageTabOf(project);
    if (pageTab) {
      P.showing = pageTab.path;
      load();
    } else {
      goEmpty();
    }
  }
  link.onTabSwitch(previous, next);
  updateHeader();
}

// ---- side, Help and outside changes ---------------------------------------------------------

export function onSideHidden() {
  if (P.phase === "loading") {
    P.loadWanted = true;
    clearReadyWait();
  }
  setButtons();
  updateHeader();
}

export function onSideShown() {
  setButtons();
  const tab = activeTab();
  const pageTab = shownPageTab();
  if (tab && isOther(tab)) {
    showRelated(tab);
  } else if (P.loadWanted || (P.phase === "none" && P.showing == null && pageTab)) {
    if (P.showing == null && pageTab) P.showing = pageTab.path;
    load();
  } else {
    pump();
  }
  updateHeader();
  if (P.width !== "full") applyWidth();
}

export function onHelpHidden() {
  pump();
  updateHeader();
}

export function noteWrite(project) {
  if (!project?.folder) return;
  invoke("folder_stamp", stampArgs(project))
    .then((stamp) => {
      if (typeof stamp === "number") project.stamp = stamp;
    })
    .catch(nothing);
}

function moved(map, path) {
  if (path == null) return path;
  const next = map instanceof Map ? map.get(path) : map?.[path];
  return next ?? path;
}

export function reloadAfterMove(project, map) {
  if (!project || project.id !== P.projectId) return;
  P.showing = moved(map, P.showing);
  if (P.other) P.other = { ...P.other, file: moved(map, P.other.file) };
  P.sentCss = new Set([...P.sentCss].map((path) => moved(map, path)));
  P.pendingCss = new Set([...P.pendingCss].map((path) => moved(map, path)));
  if (P.place) P.place = { ...P.place, path: moved(map, P.place.path) };
  link.onPathsMoved(map);
  load();
}

export function pageTabMoved(project) {
  if (!project || project.id !== P.projectId) return;
  const active = activeTab();
  if (P.other && active && isOther(active)) {
    showRelated(active);
    return;
  }
  const pageTab = pageTabOf(project);
  if (!pageTab) {
    goEmpty();
    return;
  }
  if (!tabShown(pageTab)) {
    P.showing = pageTab.path;
    link.onShowingChanged();
  }
  if (P.phase === "none") {
    load();
  } else {
    P.pendingHtml = true;
    P.pendingY = pageTab.pageY ?? 0;
    pump();
  }
  updateHeader();
}

export function cssTabClosed(tab, project) {
  if (!tab || !project || project.id !== P.projectId) return;
  P.pendingCss.delete(tab.path);
  if (P.sentCss.has(tab.path) || (!project.folder && P.lastLinks.includes(tab.name))) load();
}

export async function onWindowFocused() {
  const project = activeProject();
  if (!project?.folder || S.dialogOpen || S.panelOpen) return;
  const stamp = await invoke("folder_stamp", stampArgs(project)).catch(() => null);
  if (typeof stamp !== "number" || stamp === project.stamp || S.dialogOpen || S.panelOpen) return;
  project.stamp = stamp;
  if (project.id === P.projectId) load();
}

// ---- queries ------------------------------------------------------------------------------------

export function inSync() {
  if (!S.sideShown || P.phase !== "live" || S.rightView === "help") return false;
  const pageTab = shownPageTab();
  return tabShown(pageTab) && P.shownDoc != null && P.shownDoc === docOf(pageTab);
}

export function pageVersion() {
  return P.pv;
}

export function showingPageTab() {
  if (!S.sideShown || P.phase !== "live") return false;
  const tab = activeTab();
  if (!tab || !(isPage(tab) || isStyle(tab))) return false;
  return tabShown(shownPageTab());
}

export function linkedCss(tab) {
  return Boolean(tab) && P.lastLinks.includes(tab.name);
}

export function postToPage(message) {
  if (!S.sideShown || P.phase !== "live") return false;
  postNow(message);
  return true;
}

// ---- test probes ---------------------------------------------------------------------------------

function probeWith(message) {
  const id = P.nextId++;
  return new Promise((resolve) => {
    const timer = setTimeout(() => {
      probes.delete(id);
      resolve(null);
    }, PROBE_MS);
    probes.set(id, (reply) => {
      clearTimeout(timer);
      probes.delete(id);
      resolve(reply);
    });
    frame?.contentWindow?.postMessage({ ...message, id }, "*");
  });
}

export function __probe(sel, prop = null, extra = {}) {
  return probeWith({ ...extra, t: "probe", sel, prop });
}

export function __hover(sel, index = 0) {
  return probeWith({ t: "hover", sel, index });
}

export function __pickAt(sel, index = 0) {
  return probeWith({ t: "pickAt", sel, index });
}

export function __click(sel, index = 0) {
  return probeWith({ t: "click", sel, index });
}

// ---- the header --------------------------------------------------------------------------------

// The hint under the page label: the first that applies.
export function pageHint(facts) {
  if (facts.refused) return `${computerName} said no to this folder, so other files may be missing.`;
  if (facts.hasScript) return SCRIPT_HINT;
  if (facts.how === "folder") return "A page from this folder";
  if (facts.practice) return "This is a practice copy";
  if (facts.mistake) return "The mistake changes your page too";
  if (facts.linkHint) return facts.linkHint;
  if (facts.styleTab) {
    return facts.styleTab.linked ? `${facts.styleTab.name} changes how this page looks` : `This page does not use ${facts.styleTab.name} yet`;
  }
  if (facts.newPage) return "A new tab shows a new page";
  if (facts.linkedStyle) return `The style comes from ${facts.linkedStyle}`;
  if (facts.hasStyle) return "The style is inside this page";
  return "Changes as you type";
}

export function pageLabel({ shown, how, tabName, practiceAlone }) {
  if (how === "uses") return `Showing ${shown}, which uses ${tabName}`;
  if (practiceAlone) return "Showing the practice page";
  return `Showing ${shown}`;
}

function mistakeShown(pageTab) {
  if (!pageTab || !S.ed?.hintActive) return false;
  const state = pageTab === activeTab() && S.ed.view ? S.ed.view.state : pageTab.state;
  try {
    return Boolean(state && S.ed.hintActive(state));
  } catch {
    return false;
  }
}

function hintFacts(tab, project) {
  const other = P.other && sameFile(P.other.file, tab.path) ? P.other : null;
  const pageTab = pageTabOf(project);
  const pages = tabsOf(project).filter(isPage);
  const styles = tabsOf(project).filter(isStyle);
  const linked = styles.find((style) => P.lastLinks.includes(style.name)) ?? null;
  return {
    refused: Boolean(project.folderRefused),
    hasScript: P.hasScript,
    how: other?.how ?? null,
    practice: project.kind === "practice",
    mistake: mistakeShown(pageTab),
    linkHint: link.headerHint(tab, project),
    styleTab: isStyle(tab) ? { name: tab.name, linked: linkedCss(tab) } : null,
    newPage: isPage(tab) && firstPageOf(project) !== tab && !tab.typed,
    linkedStyle: pages.length === 1 && linked ? linked.name : null,
    hasStyle: !linked && P.hasStyle,
  };
}

let drawn = { label: null, hint: null, noneFile: null, topic: null };

function setText(element, text) {
  if (!element) return;
  element.textContent = text;
  element.title = text;
}

function drawHint(text) {
  const hint = $("page-hint");
  if (!hint || drawn.hint === text) return;
  drawn.hint = text;
  const withLink = text === SCRIPT_HINT;
  hint.classList.toggle("with-link", withLink);
  hint.parentElement?.classList.toggle("hint-has-link", withLink);
  hint.title = text;
  if (!withLink) {
    hint.textContent = text;
    return;
  }
  const at = SCRIPT_HINT.indexOf(BROWSER_WORDS);
  const lead = document.createElement("span");
  lead.className = "hint-lead";
  lead.textContent = SCRIPT_HINT.slice(0, at);
  const button = document.createElement("button");
  button.type = "button";
  button.id = "hint-browser";
  button.className = "link";
  button.textContent = BROWSER_WORDS;
  const tail = document.createElement("span");
  tail.className = "hint-tail";
  tail.textContent = SCRIPT_HINT.slice(at + BROWSER_WORDS.length);
  hint.replaceChildren(lead, button, tail);
}

function drawNoPage(tab, how) {
  const panel = $("page-panel");
  const none = $("page-none");
  const on = Boolean(tab) && how === "none";
  panel?.classList.toggle("no-page", on);
  if (none) none.hidden = !on;
  if (!on || drawn.noneFile === tab.path) return;
  drawn.noneFile = tab.path;
  const line = $("page-none-line");
  if (!line) return;
  const code = document.createElement("code");
  code.className = "none-code";
  code.textContent = tab.name;
  line.replaceChildren(code, document.createTextNode(NO_PAGE_TAIL));
}

// The bar text split into plain runs and the words between double asterisks.
export function practiceParts(text) {
  const parts = [];
  const source = String(text ?? "");
  const pattern = /\*\*(.+?)\*\*/g;
  let at = 0;
  for (const match of source.matchAll(pattern)) {
    if (match.index > at) parts.push({ text: source.slice(at, match.index) });
    parts.push({ bold: match[1] });
    at = match.index + match[0].length;
  }
  if (at < source.length) parts.push({ text: source.slice(at) });
  return parts;
}

function isColor(word) {
  return Boolean(globalThis.CSS?.supports?.("color", word));
}

function drawPractice(tab) {
  const bar = $("practice-bar");
  const text = $("practice-text");
  const on = Boolean(tab?.topicId) && Boolean(tab?.bar);
  if (bar) bar.hidden = !on;
  const key = on ? `${tab.topicId}\n${tab.bar}` : null;
  if (!on || !text || drawn.topic === key) return;
  drawn.topic = key;
  const lead = document.createElement("b");
  lead.textContent = "Your turn: ";
  const nodes = [lead];
  for (const part of practiceParts(tab.bar)) {
    if (part.text != null) {
      nodes.push(document.createTextNode(part.text));
      continue;
    }
    const word = document.createElement("b");
    word.textContent = part.bold;
    if (isColor(part.bold)) {
      word.classList.add("color-word");
      word.style.color = part.bold;
    }
    nodes.push(word);
  }
  text.replaceChildren(...nodes);
}

function drawPoint(tab, project) {
  const button = $("btn-point");
  if (!button || !frameVisible() || !S.sideShown) return;
  const pageTab = pageTabOf(project);
  button.disabled = !pageTab || !tabShown(pageTab) || !tab || !(isPage(tab) || isStyle(tab));
}

export function updateHeader() {
  if (!globalThis.document) return;
  const tab = activeTab();
  const project = projectOf(tab);
  const other = P.other && tab && sameFile(P.other.file, tab.path) ? P.other : null;
  drawNoPage(tab, other?.how ?? null);
  let label = "Nothing to show yet";
  let hint = "";
  if (tab && project && P.showing != null) {
    const alone = project.kind === "practice" && tabsOf(project).length === 1;
    label = pageLabel({ shown: baseName(P.showing), how: other?.how ?? null, tabName: tab.name, practiceAlone: alone });
    hint = pageHint(hintFacts(tab, project));
  }
  if (drawn.label !== label) {
    drawn.label = label;
    setText($("page-label"), label);
  }
  drawHint(hint);
  drawPractice(tab);
  drawPoint(tab, project);
}

// ---- widths ----------------------------------------------------------------------------------------

// How a phone or tablet width fits a wrapper: centred when it fits, else
// scaled down from the top left with its height grown to match.
export function fitWidth(width, wrapWidth, wrapHeight) {
  if (width <= wrapWidth) return { scale: 1, height: null };
  const scale = wrapWidth / width;
  return { scale, height: wrapHeight / scale };
}

function applyWidth() {
  for (const name of ["phone", "tablet", "full"]) $(`w-${name}`)?.setAttribute("aria-pressed", P.width === name ? "true" : "false");
  const wrap = $("page-frame-wrap");
  if (!wrap || !frame) return;
  const style = frame.style;
  if (P.width === "full") {
    wrap.classList.remove("sized");
    for (const name of ["width", "height", "transform", "transformOrigin", "margin"]) style[name] = "";
    sizeWatch?.disconnect();
    sizeWatch = null;
    return;
  }
  const wrapWidth = wrap.clientWidth;
  if (wrapWidth === 0) return;
  wrap.classList.add("sized");
  const width = WIDTHS[P.width];
  style.width = `${width}px`;
  const fit = fitWidth(width, wrapWidth, wrap.clientHeight);
  if (fit.scale === 1) {
    style.height = "100%";
    style.transform = "";
    style.transformOrigin = "";
    style.margin = "0 auto";
  } else {
    style.transform = `scale(${fit.scale})`;
    style.transformOrigin = "0 0";
    style.margin = "0";
    style.height = `${fit.height}px`;
  }
  if (!sizeWatch && typeof ResizeObserver === "function") {
    sizeWatch = new ResizeObserver(() => {
      if (P.width !== "full") applyWidth();
    });
    sizeWatch.observe(wrap);
  }
}

export function setWidth(name) {
  if (!frameVisible() || !(name === "full" || Object.hasOwn(WIDTHS, name))) return;
  P.width = name;
  applyWidth();
}

// ---- start ---------------------------------------------------------------------------------------------

export function initPreview(given = {}) {
  hooks = { ...hooks, ...given };
  frame = $("preview");
  empty = $("page-empty");
  frame?.addEventListener("load", () => note(`frame load event, loadId ${P.loadId}`));
  window.addEventListener("message", onFrameMessage);
  hideFrame();
}

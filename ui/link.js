// Page-code linking: the page lights the code under the mouse, Point at the
// Page jumps to a picked element's tag, the cursor's element flashes on the
// page, a CSS rule under the cursor counts (and outlines) what it styles,
// and Show the Boxes outlines everything. The module keeps no DOM: the page
// is reached through the panel's hooks and the code through the editor.
import { activeTab, isPage, kindOf, tabByPath } from "./state.js";

export const WAIT_MS = 150;
export const MAX_BOXES = 600;
const MAX_ASKS = 64;
export const KNOWN = new Set(["over", "out", "pick", "names", "ruled", "boxed", "pointOff"]);
export const UNSEEN = new Set(["head", "title", "meta", "link", "style", "script", "base", "template", "noscript"]);

const nothing = () => {};
const defaults = {
  S: { E: null },
  post: () => false,
  inSync: () => false,
  pv: () => -1,
  pageTab: () => null,
  showingPage: () => false,
  linkedCss: () => false,
  switchTo: nothing,
  updateHeader: nothing,
  setPressed: nothing,
  syncMenu: nothing,
};
let H = defaults;

let point = false;
let boxes = false;
let boxCount = 0;
let names = null;
let namesPv = -1;
let askedPv = -1;
let lineup = null;
let waitOver = null;
let waitPick = null;
let litView = null;
let at = null;
let markFor = null;
let markTimer = null;
let rule = null;
let ruleFor = null;
let ruleTimer = null;
let hint = null;
let asks = [];
let dropReplies = 0;
let askedSel = null;
let sent = false;

function E() {
  return H.S?.E ?? null;
}

function isStyleTab(tab) {
  return kindOf(tab)?.previewMode === "swap";
}

export function initLink(hooks = {}) {
  H = { ...defaults, ...hooks };
  point = false;
  boxes = false;
  boxCount = 0;
  clearLit();
  forgetPage();
  at = null;
  markFor = null;
  rule = null;
  ruleFor = null;
  hint = null;
  clearTimeout(markTimer);
  clearTimeout(ruleTimer);
}

function forgetPage() {
  names = null;
  namesPv = -1;
  askedPv = -1;
  lineup = null;
  waitOver = null;
  waitPick = null;
  asks = [];
  dropReplies = 0;
  askedSel = null;
  sent = false;
  boxCount = 0;
}

// ---- names and the line-up -------------------------------------------------------

function namesReady() {
  return names !== null && namesPv === H.pv();
}

function askNames() {
  const pv = H.pv();
  if (pv < 0 || namesReady() || askedPv === pv) return;
  if (H.post({ t: "names" })) askedPv = pv;
}

function lineUp() {
  const pageTab = H.pageTab();
  const editor = E();
  if (!pageTab?.state || !namesReady() || !editor) return null;
  const elements = editor.codeElements(pageTab.state);
  if (!elements) return null;
  if (!lineup || lineup.names !== names || lineup.elements !== elements) {
    lineup = { names, elements, map: editor.alignPage(elements, names) };
  }
  return lineup;
}

function codeForChain(chain) {
  const line = lineUp();
  if (!line || !Array.isArray(chain)) return null;
  for (const position of chain) {
    const code = line.map.pageToCode[position];
    if (code != null && code >= 0) return line.elements[code];
  }
  return null;
}

function pageForCode(index) {
  const line = lineUp();
  if (!line) return null;
  let i = index;
  while (i >= 0 && i < line.elements.length) {
    const position = line.map.codeToPage[i];
    if (position != null && position >= 0) return position;
    const parent = line.elements[i].parent;
    if (!(parent < i)) break;
    i = parent;
  }
  return null;
}

// ---- lit lines -----------------------------------------------------------------------

function clearLit() {
  if (litView) E()?.setLit(litView, null);
  litView = null;
}

function light(view, element) {
  if (litView && litView !== view) E()?.setLit(litView, null);
  E()?.setLit(view, element);
  litView = element ? view : null;
}

function onOver(message) {
  const pageTab = H.pageTab();
  if (!pageTab || pageTab !== activeTab() || message.pv !== H.pv() || !H.inSync()) {
    clearLit();
    return;
  }
  if (!namesReady()) {
    clearLit();
    waitOver = message;
    askNames();
    return;
  }
  const element = codeForChain(message.chain);
  if (pageTab.view && element) light(pageTab.view, element);
  else clearLit();
}

// ---- Point and pick ---------------------------------------------------------------------

function setPoint(on, tell) {
  if (point === on) return;
  point = on;
  if (tell) H.post({ t: "point", on });
  H.setPressed("btn-point", on);
  H.syncMenu();
}

export function togglePoint() {
  if (point) setPoint(false, true);
  else if (H.showingPage()) setPoint(true, true);
}

export function pointOn() {
  return point;
}

function onPick(message) {
  setPoint(false, false);
  waitPick = null;
  const pageTab = H.pageTab();
  if (!pageTab) return;
  if (message.pv === H.pv() && H.inSync()) {
    waitPick = { chain: message.chain, pv: message.pv, doc: pageTab.state?.doc ?? null };
    askNames();
  }
  if (pageTab !== activeTab()) H.switchTo(pageTab.path);
  tryPick();
}

function tryPick() {
  const pick = waitPick;
  if (!pick || !namesReady() || pick.pv !== namesPv) return;
  waitPick = null;
  const pageTab = H.pageTab();
  if (!pageTab || pageTab !== activeTab() || !pageTab.view || pageTab.state?.doc !== pick.doc) return;
  const element = codeForChain(pick.chain);
  if (element) E()?.selectTagName(pageTab.view, element);
}

// ---- marks -------------------------------------------------------------------------------

function elementIndexAt(state) {
  const editor = E();
  if (!editor || !state) return -1;
  const selection = state.selection.main;
  if (selection.empty) return editor.elementAt(state, selection.head);
  const list = editor.codeElements(state);
  let i = editor.elementAt(state, selection.from + 1);
  while (list && i >= 0 && list[i].to < selection.to) i = list[i].parent;
  return i;
}

function noteAt(tab) {
  const index = elementIndexAt(tab.state);
  const same = at !== null && at.path === tab.path && at.doc === tab.state.doc && at.index === index;
  at = { path: tab.path, doc: tab.state.doc, index };
  return { index, same };
}

function markCursor(tab) {
  const { index, same } = noteAt(tab);
  if (!H.showingPage()) markFor = null;
  if (same) return;
  const list = E()?.codeElements(tab.state);
  clearTimeout(markTimer);
  if (index < 0 || !list || UNSEEN.has(list[index].name)) {
    markFor = null;
    return;
  }
  markFor = { path: tab.path, doc: tab.state.doc, index, resting: true };
  markTimer = setTimeout(() => {
    markTimer = null;
    if (!markFor) return;
    markFor.resting = false;
    tryMark();
  }, WAIT_MS);
}

function tryMark() {
  const mark = markFor;
  if (!mark || mark.resting) return;
  const pageTab = H.pageTab();
  if (!pageTab || pageTab !== activeTab() || pageTab.state?.doc !== mark.doc || elementIndexAt(pageTab.state) !== mark.index) {
    markFor = null;
    return;
  }
  if (!H.inSync() || !namesReady()) {
    askNames();
    return;
  }
  markFor = null;
  const position = pageForCode(mark.index);
  if (position !== null) H.post({ t: "mark", i: position, pv: H.pv(), scroll: true });
}

// ---- rules -------------------------------------------------------------------------------------

function readRule(tab) {
  const editor = E();
  if (!tab?.state || !editor || !(isPage(tab) || isStyleTab(tab))) return null;
  const found = editor.cssRuleAt(tab.state, tab.state.selection.main.head);
  if (!found) return null;
  return { path: tab.path, doc: tab.state.doc, from: found.from, to: found.to, sel: found.sel, ok: Boolean(found.ok) };
}

function sameRule(a, b) {
  if (!a || !b) return a === b;
  if (a.path !== b.path || a.sel !== b.sel || a.ok !== b.ok) return false;
  return a.doc !== b.doc || (a.from === b.from && a.to === b.to);
}

function inContext(path) {
  const tab = tabByPath(path);
  if (!tab) return false;
  if (isPage(tab)) return tab === H.pageTab() && H.showingPage();
  return Boolean(H.linkedCss(tab));
}

function setHint(next) {
  hint = next;
  H.updateHeader();
}

function stopRuleWait() {
  ruleFor = null;
  clearTimeout(ruleTimer);
  ruleTimer = null;
}

function askRule(show) {
  const asked = rule;
  if (!asked?.ok) return;
  askedSel = asked.sel;
  sent = true;
  if (!H.post({ t: "rule", sel: asked.sel, show })) return;
  asks.push(asked.sel);
  // The dropped ask's reply still comes, first in line.
  if (asks.length > MAX_ASKS) {
    asks.shift();
    dropReplies++;
  }
}

function clearOutlines() {
  if (!sent) return;
  dropReplies += asks.length;
  asks = [];
  sent = false;
  H.post({ t: "rule", sel: null });
}

function ruleCursor(tab) {
  const found = readRule(tab);
  if (sameRule(found, rule)) return;
  rule = found;
  if (!found) {
    stopRuleWait();
    clearOutlines();
    setHint(null);
    return;
  }
  if (!inContext(found.path)) {
    stopRuleWait();
    setHint(null);
    return;
  }
  stopRuleWait();
  ruleFor = found;
  ruleTimer = setTimeout(() => {
    ruleTimer = null;
    const waited = ruleFor;
    ruleFor = null;
    const now = readRule(activeTab());
    if (!waited || !sameRule(now, waited) || !inContext(waited.path)) return;
    rule = now;
    if (!now.ok) {
      clearOutlines();
      setHint({ path: now.path, kind: "finish" });
    } else {
      askRule(true);
    }
  }, WAIT_MS);
}

// After a page update: count the rule again (count only).
function ruleAgain(always) {
  const current = rule;
  if (!current || current.path !== activeTab()?.path || !inContext(current.path)) return;
  if (!current.ok) {
    if (hint?.kind !== "finish") setHint({ path: current.path, kind: "finish" });
    return;
  }
  if (!always && hint?.kind === "count" && hint.path === current.path && askedSel === current.sel) return;
  askRule(false);
}

function onRuled(message) {
  if (dropReplies > 0) {
    dropReplies--;
    return;
  }
  const sel = asks.shift();
  if (sel === undefined) return;
  const current = rule;
  if (message.pv !== H.pv() || !current?.ok || current.sel !== sel || current.path !== activeTab()?.path) return;
  setHint(message.ok ? { path: current.path, kind: "count", n: Number(message.count) || 0 } : null);
}

// ---- editor events ---------------------------------------------------------------------------

export function onCursorMove(tab) {
  if (!tab) return;
  clearLit();
  if (tab === H.pageTab()) markCursor(tab);
  ruleCursor(tab);
}

export function onDocChange(tab) {
  clearLit();
  markFor = null;
  clearTimeout(markTimer);
  // The element is found on the next cursor move; parsing here would cost
  // every key.
  if (tab && tab === H.pageTab() && tab.state) at = { path: tab.path, doc: tab.state.doc, index: null };
  stopRuleWait();
  clearOutlines();
  const found = readRule(tab);
  const changed = !sameRule(found, rule);
  rule = found;
  if (!found) {
    if (hint) setHint(null);
  } else if (changed && !found.ok) {
    setHint({ path: found.path, kind: "finish" });
  }
}

// ---- boxes -------------------------------------------------------------------------------------

export function toggleBoxes() {
  boxes = !boxes;
  boxCount = 0;
  H.post({ t: "boxes", on: boxes });
  H.setPressed("btn-boxes", boxes);
  H.syncMenu();
  H.updateHeader();
}

export function boxesOn() {
  return boxes;
}

function onBoxed(message) {
  if (!boxes) return;
  const before = boxCount > MAX_BOXES;
  boxCount = Number(message.count) || 0;
  if (boxCount > MAX_BOXES !== before) H.updateHeader();
}

// ---- page and panel events ------------------------------------------------------------------

export function onHelperMessage(message) {
  if (!message || !KNOWN.has(message.t)) return false;
  switch (message.t) {
    case "over":
      onOver(message);
      break;
    case "out":
      waitOver = null;
      break;
    case "pick":
      onPick(message);
      break;
    case "pointOff":
      setPoint(false, false);
      break;
    case "names":
      if (message.pv !== H.pv() || !Array.isArray(message.list)) break;
      names = message.list;
      namesPv = message.pv;
      if (waitOver?.pv === message.pv) {
        const over = waitOver;
        waitOver = null;
        onOver(over);
      }
      tryPick();
      tryMark();
      break;
    case "ruled":
      onRuled(message);
      break;
    case "boxed":
      onBoxed(message);
      break;
  }
  return true;
}

function pageReset() {
  setPoint(false, false);
  clearLit();
  const boxHint = boxes && boxCount > MAX_BOXES;
  forgetPage();
  if (hint) setHint(null);
  else if (boxHint) H.updateHeader();
}

export function onPageReady() {
  pageReset();
  if (boxes) H.post({ t: "boxes", on: true });
  H.syncMenu();
  ruleAgain(true);
  tryMark();
}

export function onPageDone(kind) {
  ruleAgain(kind === "html");
  tryMark();
}

export function onPageGone() {
  pageReset();
  H.syncMenu();
}

export function onShowingChanged() {
  setPoint(false, true);
  clearLit();
  H.syncMenu();
}

export function onHelpShown() {
  setPoint(false, true);
  clearLit();
}

export function onAllClosed() {
  boxes = false;
  boxCount = 0;
  H.setPressed("btn-boxes", false);
  setPoint(false, false);
  H.syncMenu();
}

export function onTabSwitch(previous, next) {
  if (previous && next && previous.projectId !== next.projectId) setPoint(false, true);
  // The page keeps its hovered element across the switch and reports it
  // only when it changes, so no later hover would clear lines lit here.
  clearLit();
  markFor = null;
  clearTimeout(markTimer);
  stopRuleWait();
  clearOutlines();
  const found = readRule(next);
  rule = found;
  if (!found || !inContext(found.path)) setHint(null);
  else if (!found.ok) setHint({ path: found.path, kind: "finish" });
  else {
    setHint(null);
    askRule(false);
  }
}

export function onPathsMoved(map) {
  const moved = (path) => {
    const next = map instanceof Map ? map.get(path) : map?.[path];
    return next ?? path;
  };
  if (at) at = { ...at, path: moved(at.path) };
  if (rule) rule = { ...rule, path: moved(rule.path) };
  if (ruleFor) ruleFor = { ...ruleFor, path: moved(ruleFor.path) };
  if (markFor) markFor = { ...markFor, path: moved(markFor.path) };
  if (hint) hint = { ...hint, path: moved(hint.path) };
}

// ---- the header hint ---------------------------------------------------------------------------

// The words for a hint record, or null.
export function hintWords(record, boxesShown, count) {
  if (boxesShown && count > MAX_BOXES) return `Showing the first ${MAX_BOXES} boxes`;
  if (!record) return null;
  if (record.kind === "finish") return "Finish this rule to see what it styles.";
  if (record.kind !== "count") return null;
  if (record.n === 0) return "This rule does not style anything on this page yet";
  if (record.n === 1) return "This rule styles 1 thing on this page";
  return `This rule styles ${record.n} things on this page`;
}

export function headerHint(tab) {
  const usable = hint && tab && hint.path === tab.path && inContext(hint.path) ? hint : null;
  return hintWords(usable, boxes, boxCount);
}

// The smoke test's hands and eyes in the real window: finding what a person
// would see, pressing it with real pointer and mouse events where the engine
// says it is on top, typing through the editing engine, and waiting for what
// should follow.
import { S } from "./state.js";
import { describe, until, UNTIL_MS, wait, wordsOf } from "./smoke-core.js";

export function frames(count = 2) {
  return new Promise((resolve) => {
    let left = count;
    const next = () => {
      left -= 1;
      if (left <= 0) resolve();
      else requestAnimationFrame(next);
    };
    requestAnimationFrame(next);
  });
}

export const $ = (id) => document.getElementById(id);

// In the document, at least 2 by 2 pixels, not hidden by style; `shown` also
// asks for some of it inside the viewport and an opacity above 0.05.
export function present(el) {
  if (!el || !el.isConnected) return false;
  const box = el.getBoundingClientRect();
  if (box.width < 2 || box.height < 2) return false;
  const style = getComputedStyle(el);
  return style.visibility !== "hidden" && style.display !== "none";
}

export function shown(el) {
  if (!present(el)) return false;
  const box = el.getBoundingClientRect();
  if (box.bottom <= 0 || box.right <= 0 || box.top >= window.innerHeight || box.left >= window.innerWidth) return false;
  return Number(getComputedStyle(el).opacity) > 0.05;
}

export function must(el, label) {
  if (!el) throw new Error(`${label}: not on the page`);
  if (!shown(el)) throw new Error(`${label}: not visible (${describe(el)})`);
  return el;
}

export function byText(words, scope = document) {
  const all = scope.querySelectorAll('button, a, [role="button"]');
  for (const el of all) if (shown(el) && wordsOf(el).includes(words)) return el;
  return null;
}

export function dialog() {
  const root = $("dialog-root");
  if (!root || root.hidden) return null;
  return root.querySelector(".dlg");
}

export function code() {
  return S.ed?.view?.state.doc.toString() ?? "";
}

function visibleEditorBox() {
  const host = $("editor-host");
  if (!host) return null;
  return [...host.children].find((child) => child.classList.contains("editor-box") && !child.hidden) ?? null;
}

export function visibleLines() {
  const box = visibleEditorBox();
  return box ? [...box.querySelectorAll(".cm-line")] : [];
}

export function lineWith(text) {
  return visibleLines().find((line) => line.textContent.includes(text)) ?? null;
}

export function topicTitle() {
  const panel = $("help-panel");
  if (!panel) return "";
  const heading = [...panel.querySelectorAll("h1, h2")].find(shown);
  return heading ? heading.textContent.trim() : "";
}

const FOCUS_TARGET = 'button, input, textarea, select, a[href], [tabindex], [contenteditable]:not([contenteditable="false"])';

async function aimAt(el, label) {
  if (!el) throw new Error(`${label}: not on the page`);
  el.scrollIntoView({ block: "nearest", inline: "nearest" });
  await frames(1);
  must(el, label);
}

function centreOf(el) {
  const box = el.getBoundingClientRect();
  return { x: box.left + box.width / 2, y: box.top + box.height / 2 };
}

function topAt(point) {
  return document.elementFromPoint(point.x, point.y);
}

const onTarget = (top, el) => top === el || (top != null && el.contains(top));

function pointerInit(point, buttons) {
  return {
    bubbles: true,
    cancelable: true,
    composed: true,
    clientX: point.x,
    clientY: point.y,
    button: 0,
    buttons,
    view: window,
    pointerId: 1,
    pointerType: "mouse",
    isPrimary: true,
  };
}

export async function clickOn(el, label, point) {
  await aimAt(el, label);
  const at = point ?? centreOf(el);
  const top = topAt(at);
  if (!onTarget(top, el)) throw new Error(`${label}: a click there lands on ${describe(top)}, not on ${describe(el)}`);
  top.dispatchEvent(new PointerEvent("pointerdown", pointerInit(at, 1)));
  const down = new MouseEvent("mousedown", { ...pointerInit(at, 1), detail: 1 });
  if (top.dispatchEvent(down)) top.closest(FOCUS_TARGET)?.focus();
  top.dispatchEvent(new PointerEvent("pointerup", pointerInit(at, 0)));
  top.dispatchEvent(new MouseEvent("mouseup", { ...pointerInit(at, 0), detail: 1 }));
  top.dispatchEvent(new MouseEvent("click", { ...pointerInit(at, 0), detail: 1 }));
  await frames(2);
}

export async function hoverOn(el, label) {
  await aimAt(el, label);
  const at = centreOf(el);
  const top = topAt(at);
  if (!onTarget(top, el)) throw new Error(`${label}: the mouse there is on ${describe(top)}, not on ${describe(el)}`);
  top.dispatchEvent(new PointerEvent("pointerover", pointerInit(at, 0)));
  top.dispatchEvent(new MouseEvent("mouseover", pointerInit(at, 0)));
  top.dispatchEvent(new MouseEvent("mousemove", pointerInit(at, 0)));
  await frames(1);
}

export function typeText(text) {
  // The engine's own editing command, so the editor sees what a keyboard makes.
  if (!document.execCommand("insertText", false, text)) {
    throw new Error(`typing "${text}" was refused by ${describe(document.activeElement)}`);
  }
}

const KEY_CODES = { Enter: 13, Escape: 27, Tab: 9, Backspace: 8 };

export function key(name, extra = {}) {
  const target = document.activeElement ?? document.body;
  const keyCode = KEY_CODES[name] ?? 0;
  for (const type of ["keydown", "keyup"]) {
    const event = new KeyboardEvent(type, { key: name, code: name, keyCode, which: keyCode, bubbles: true, cancelable: true, ...extra });
    // Older init dictionaries drop the legacy codes; some key handlers still read them.
    if (event.keyCode !== keyCode) Object.defineProperty(event, "keyCode", { value: keyCode });
    if (event.which !== keyCode) Object.defineProperty(event, "which", { value: keyCode });
    target.dispatchEvent(event);
  }
}

// The point half a pixel left of the right edge of the text's last
// character, in its first occurrence in the line.
function pointAfter(line, text) {
  const nodes = [];
  const walker = document.createTreeWalker(line, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) nodes.push(node);
  const whole = nodes.map((node) => node.data).join("");
  const index = whole.indexOf(text);
  if (index < 0) return null;
  let last = index + text.length - 1;
  for (const node of nodes) {
    if (last < node.data.length) {
      const range = document.createRange();
      range.setStart(node, last);
      range.setEnd(node, last + 1);
      const rects = [...range.getClientRects()];
      const box = rects[rects.length - 1] ?? range.getBoundingClientRect();
      return { x: box.right - 0.5, y: box.top + box.height / 2, index };
    }
    last -= node.data.length;
  }
  return null;
}

export async function clickAfter(text, label) {
  const line = must(lineWith(text), `${label}: line with "${text}"`);
  line.scrollIntoView({ block: "nearest", inline: "nearest" });
  await frames(1);
  const point = pointAfter(line, text);
  if (!point) throw new Error(`${label}: "${text}" not found in the line`);
  await clickOn(line, label, { x: point.x, y: point.y });
  const view = S.ed?.view;
  await until(() => S.ed?.view?.hasFocus, `${label}: the editor to take the focus`, 2000);
  const wanted = view.posAtDOM(line, 0) + point.index + text.length;
  const caret = view.state.selection.main.head;
  if (Math.abs(caret - wanted) > 1) throw new Error(`${label}: the caret went to ${caret}, not ${wanted}`);
  if (caret !== wanted) view.dispatch({ selection: { anchor: wanted } });
}

// Steps that need a module this build does not have yet fail at once and
// name it, instead of waiting out every check.
export function need(module, what) {
  if (!module) throw new Error(`${what} is not in this build`);
  return module;
}

function pendingCount(pending) {
  if (!pending) return 0;
  if (typeof pending.size === "number") return pending.size;
  if (typeof pending.length === "number") return pending.length;
  return 0;
}

export function makePanelWaits(preview) {
  async function settled() {
    const P = need(preview, "the My page panel").state;
    const phase = P.phase;
    await until(
      () => P.phase === "live" && P.out == null && !P.pendingHtml && pendingCount(P.pendingCss) === 0,
      `the page to settle (it was ${phase})`,
      UNTIL_MS,
    );
  }

  async function probe(selector, property) {
    await settled();
    const answer = await preview.__probe(selector, property);
    if (!answer) throw new Error(`the page panel did not answer about ${selector}`);
    return answer;
  }

  return { settled, probe };
}

export async function nextTopic(label) {
  const panel = must($("help-panel"), "the Help panel");
  const before = topicTitle();
  const next = [...panel.querySelectorAll("button.next")].find(present);
  await clickOn(next, `${label}: the next button`);
  await until(() => topicTitle() !== "" && topicTitle() !== before, `${label}: a new topic after "${before}"`);
  await frames(2);
}

export async function newFrom(words, label) {
  await clickOn($("btn-new"), `${label}: the New button`);
  await until(dialog, `${label}: the New dialog`);
  await clickOn(byText(words, dialog()), `${label}: "${words}"`);
  await until(() => !dialog(), `${label}: the dialog to close`);
}

export { wait };

// The page's dialogs: the one-at-a-time dialog frame with its keyboard rules,
// the message box, and the words for a name that cannot be used.
import { escapeHtml, icon } from "./views.js";

const FOCUSABLE = 'button, input, [tabindex="0"]';

let open = null;
let listener = null;

export function setDialogListener(fn) {
  listener = fn;
}

// For the self-tests, which chain a listener of their own and put the boot's back.
export function __dialogListener() {
  return listener;
}

export function isDialogOpen() {
  return open !== null;
}

export function cancelDialog() {
  if (open) open.cancel();
}

// ---- markup helpers shared by the dialogs ----------------------------------

function button(label, value, primary, extra) {
  const klass = `btn ${primary ? "btn-primary" : "btn-secondary"}${extra ? ` ${extra}` : ""}`;
  const mark = primary ? " data-primary" : "";
  return `<button type="button" class="${klass}"${mark} data-answer="${escapeHtml(JSON.stringify(value))}">${escapeHtml(label)}</button>`;
}

// A title or a line: one text, or a list of texts and code parts ({ code }),
// so a file name inside a sentence shows as code.
function rich(value) {
  const parts = Array.isArray(value) ? value : [value];
  return parts
    .map((part) => {
      if (part && typeof part === "object") return `<code class="dlg-code">${escapeHtml(part.code ?? "")}</code>`;
      return escapeHtml(part ?? "");
    })
    .join("");
}

function hasLine(line) {
  if (Array.isArray(line)) return line.length > 0;
  return line != null && line !== "";
}

function askHead({ title, line, tileIcon, amber }) {
  const lineHtml = hasLine(line) ? `<p class="dlg-line">${rich(line)}</p>` : "";
  return (
    '<div class="dlg-head">' +
    `<span class="dlg-tile${amber ? " amber" : ""}" aria-hidden="true">${icon(tileIcon, "s34")}</span>` +
    `<div class="dlg-head-text"><h2 id="dlg-title" class="dlg-title">${rich(title)}</h2>${lineHtml}</div>` +
    "</div>"
  );
}

function rowIcon(file, size, fallback) {
  const id = file?.icon || fallback;
  return icon(id, `${size} ic-${id}`, file?.color);
}

export const __markup = { button, rich, askHead, rowIcon };

// ---- the frame ---------------------------------------------------------------

function rendered(element) {
  return element.getClientRects().length > 0;
}

function isStop(element) {
  if (element.disabled) return false;
  if (element.closest("[hidden]")) return false;
  if (element.getAttribute("tabindex") === "-1") return false;
  if (element.tagName === "INPUT" && element.type === "radio" && !element.checked) return false;
  return rendered(element);
}

function focusStops(box) {
  return [...box.querySelectorAll(FOCUSABLE)].filter(isStop);
}

function focusAndSelect(element) {
  element.focus();
  if (element.tagName === "INPUT" && typeof element.select === "function" && /^(text|search|)$/.test(element.type)) {
    element.select();
  }
}

function setInert(on) {
  for (const id of ["toolbar", "main"]) {
    const element = document.getElementById(id);
    if (!element) continue;
    if ("inert" in element) element.inert = on;
    else if (on) element.setAttribute("aria-hidden", "true");
    if (!on) element.removeAttribute("aria-hidden");
  }
}

function giveFocusBack(before) {
  const code = document.querySelector("#editor-host .editor-box:not([hidden]) .cm-content");
  if (code && rendered(code)) {
    code.focus({ preventScroll: true });
    return;
  }
  if (before && before !== document.body && before.isConnected) before.focus({ preventScroll: true });
}

function composing(event) {
  return event.isComposing || event.keyCode === 229;
}

function take(event) {
  event.preventDefault();
  event.stopPropagation();
}

// Opens a dialog; a promise of its answer. A dialog already open is closed
// first with its own cancel value.
function openDialog(options) {
  if (open) open.cancel();
  const before = document.activeElement;

  const box = document.createElement("div");
  box.className = options.cls ? `dlg ${options.cls}` : "dlg";
  box.tabIndex = -1;
  box.setAttribute("role", "dialog");
  box.setAttribute("aria-modal", "true");
  box.setAttribute("aria-labelledby", "dlg-title");
  box.innerHTML = options.html;

  const enterPresses = options.enterPresses ?? true;
  let settle;
  const answer = new Promise((resolve) => {
    settle = resolve;
  });

  let busy = false;
  let shown = true;
  let settled = false;
  let cancelWaiting = false;

  const rec = {
    box,
    cancelValue: options.cancelValue,
    closed: false,
    finish,
    cancel,
  };
  // While busy, a dialog's own slow step (a save, a change of name) is
  // writing. Taking it off the screen then must not tell its caller "cancel"
  // while the write may still succeed: the caller waits for the step's real
  // outcome, and gets the cancel value only if the step ends without one.
  Object.defineProperty(rec, "busy", {
    get: () => busy,
    set: (value) => {
      busy = Boolean(value);
      if (!busy && cancelWaiting) queueMicrotask(() => settleWith(rec.cancelValue));
    },
  });

  function settleWith(value) {
    if (settled) return;
    settled = true;
    rec.closed = true;
    settle(value);
  }

  function takeDown() {
    if (!shown) return;
    shown = false;
    if (open === rec) open = null;
    document.removeEventListener("keydown", onKey, true);
    const root = document.getElementById("dialog-root");
    root.hidden = true;
    root.replaceChildren();
    setInert(false);
    giveFocusBack(before);
    listener?.(false);
  }

  function finish(value) {
    if (settled || (open !== rec && !cancelWaiting)) return;
    takeDown();
    settleWith(value);
  }

  function cancel() {
    if (!busy) {
      finish(rec.cancelValue);
      return;
    }
    cancelWaiting = true;
    takeDown();
  }

  function primary() {
    return box.querySelector("[data-primary]");
  }

  function onKey(event) {
    if (event.key === "Tab") {
      take(event);
      const stops = focusStops(box);
      if (stops.length === 0) return;
      const at = stops.indexOf(document.activeElement);
      let next;
      if (at < 0) next = event.shiftKey ? stops[stops.length - 1] : stops[0];
      else next = stops[(at + (event.shiftKey ? -1 : 1) + stops.length) % stops.length];
      focusAndSelect(next);
      return;
    }
    if (event.key === "Escape") {
      take(event);
      if (!busy) finish(rec.cancelValue);
      return;
    }
    if (event.key !== "Enter" || composing(event)) return;
    if (options.onEnter) {
      take(event);
      if (!busy) options.onEnter(rec, event);
      return;
    }
    if (!enterPresses) return;
    take(event);
    const main = primary();
    if (main && !main.disabled) main.click();
  }

  box.addEventListener("click", (event) => {
    const target = event.target instanceof Element ? event.target.closest("[data-answer]") : null;
    if (!target || !box.contains(target) || target.disabled || busy) return;
    let value;
    try {
      value = JSON.parse(target.getAttribute("data-answer"));
    } catch {
      return;
    }
    finish(value);
  });

  open = rec;
  setInert(true);
  const root = document.getElementById("dialog-root");
  root.replaceChildren(box);
  root.hidden = false;
  document.addEventListener("keydown", onKey, true);
  listener?.(true);
  options.setup?.(rec);

  if (open === rec) {
    const first = (options.firstFocus ? box.querySelector(options.firstFocus) : primary()) ?? box;
    if (first.tagName === "INPUT") focusAndSelect(first);
    else first.focus();
  }
  return answer;
}

export const __openDialog = openDialog;

// ---- the message box ---------------------------------------------------------

export function showMessage({ title, text = "", buttons } = {}) {
  const list = Array.isArray(buttons) && buttons.length > 0 ? buttons : [{ id: "ok", label: "OK", primary: true }];
  const main = list.find((b) => b.primary) ?? list[list.length - 1];
  const cancelValue = (list.find((b) => b !== main) ?? main).id;
  const html =
    askHead({ title, line: text, tileIcon: "oops-hint", amber: true }) +
    `<div class="dlg-btns">${list.map((b) => button(b.label, b.id, b === main)).join("")}</div>`;
  return openDialog({ cls: "dlg-540", html, cancelValue, enterPresses: true });
}

// The words for a problem check_name found in a name.
export function nameProblemText(problem, name) {
  switch (problem?.code) {
    case "bad_char":
      return ["A name cannot have ", { code: problem.char ?? "" }, " in it."];
    case "space_edge":
      return "A name cannot start or end with a space.";
    case "dots":
      return "A name cannot end with a dot.";
    case "reserved":
      return [{ code: name ?? "" }, " is a name the computer keeps for itself. Pick another name."];
    case "too_long":
      return "This name is too long. Make it shorter.";
    default:
      return "Type a name first.";
  }
}

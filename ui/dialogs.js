// The page's dialogs: the one-at-a-time dialog frame with its keyboard rules,
// the message box, and the words for a name that cannot be used.
import { escapeHtml, icon } from "./views.js";
import { schemeBase } from "./platform.js";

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

// ---- the four questions -------------------------------------------------------

function fileRow(file, fallback) {
  const record = typeof file === "string" ? { name: file } : file;
  const tag = record.picked ? '<span class="file-tag">You picked this</span>' : "";
  return (
    `<div class="file-row${record.picked ? " picked" : ""}">${rowIcon(record, "s24", fallback)}` +
    `<span class="file-name">${escapeHtml(record.name ?? "")}</span>${tag}</div>`
  );
}

function fileList(files, fallback) {
  return `<div class="file-list">${files.map((file) => fileRow(file, fallback)).join("")}</div>`;
}

export function showOpenAsk({ pickedName, folderName, files = [] }) {
  const html =
    askHead({
      title: "Open all the files in this folder?",
      line: `You picked ${pickedName}. Its folder, ${folderName}, looks like a project: its HTML and CSS files go together.`,
      tileIcon: "open",
    }) +
    fileList(files, "html-file") +
    `<div class="dlg-btns m22">${button("Just this file", "one", false)}${button(`Open all ${files.length} files`, "all", true)}</div>`;
  return openDialog({ cls: "dlg-560", html, cancelValue: "one" });
}

export function showLinkedCssAsk({ pageName, files = [] }) {
  const records = files.map((file) => (typeof file === "string" ? { name: file } : file));
  const one = records.length === 1;
  const name = one ? records[0].name : "";
  const html =
    askHead({
      title: one ? `Open ${name} too?` : "Open its style files too?",
      line: one ? `${pageName} uses ${name}. Open it so you can change it.` : `${pageName} uses these files. Open them so you can change them.`,
      tileIcon: "open",
    }) +
    (one ? "" : fileList(records, "css-file")) +
    `<div class="dlg-btns m22">${button("Just this page", "no", false)}` +
    `${button(one ? `Open ${name} too` : `Open ${records.length} files too`, "yes", true)}</div>`;
  return openDialog({ cls: "dlg-560", html, cancelValue: "no" });
}

// One changed file is always asked about by its name, never as "1 files".
export function saveAskWords({ fileName, count = 0, wholeFile = false } = {}) {
  if ((fileName == null || fileName === "") && count > 1) {
    return {
      title: "Save your work before closing?",
      line: `You changed ${count} files. If you do not save them, your new changes will be gone.`,
    };
  }
  const line = wholeFile
    ? "You changed this file. If you do not save it, the whole file will be gone from your project."
    : "You changed this file. If you do not save it, your new changes will be gone.";
  if (fileName == null || fileName === "") return { title: "Save your work before closing?", line };
  return { title: `Save ${fileName} before closing?`, line };
}

export function showSaveAsk(options = {}) {
  const { title, line } = saveAskWords(options);
  const html =
    askHead({ title, line, tileIcon: "save" }) +
    `<div class="dlg-btns">${button("Don't save", "discard", false)}${button("Keep working", "cancel", false)}` +
    `${button("Save my work", "save", true)}</div>`;
  return openDialog({ cls: "dlg-540", html, cancelValue: "cancel" });
}

export function showTakeOutAsk({ fileName }) {
  const html =
    askHead({
      title: `Take ${fileName} out of your project?`,
      line: "Pages that use it will not find it any more.",
      tileIcon: "oops-hint",
      amber: true,
    }) +
    `<div class="dlg-btns">${button("Keep it", "keep", true)}${button("Take it out", "remove", false)}</div>`;
  return openDialog({ cls: "dlg-540", html, cancelValue: "keep" });
}

// ---- the Change Name dialog -----------------------------------------------------

export function renameWords({ oldName, newName, count, capped, saved }) {
  const old = { code: oldName };
  let line;
  if (count > 1) line = [`${count} places in this project use the old name `, old, ". If they keep the old name, those links stop working."];
  else if (count === 1) line = ["1 place in this project uses the old name ", old, ". If it keeps the old name, that link stops working."];
  else if (capped) line = ["Quillbay did not find ", old, " in the first 2,000 files. Other files may still use it."];
  else line = ["No other file in this project uses the name ", old, ", so nothing else needs to change."];
  const note = count > 0 && capped ? "Quillbay looked at the first 2,000 files only. Other files may still use the old name." : null;
  const tick = count > 1 ? `Change these ${count} places too` : "Change this place too";
  const small = saved ? `Quillbay writes ${newName} in each of them and saves those files.` : `Quillbay writes ${newName} in each of them.`;
  const warn =
    count > 1
      ? `The ${count} places will still say ${oldName}, so those links will not work any more. You will have to change them yourself.`
      : `That place will still say ${oldName}, so that link will not work any more. You will have to change it yourself.`;
  return { line, note, tick, small, warn };
}

// What a place row has room for: characters of code in its code column
// (14 px code font in the 640 px dialog, a scroll bar beside it) and of a
// file name in its file column.
export const PLACE_CODE_ROOM = 34;
export const PLACE_FILE_ROOM = 16;

const CUT = "\u2026";
const lowSurrogate = (text, at) => /[\uDC00-\uDFFF]/.test(text[at] ?? "");

// The part of a place's line its row shows, with the old name always in
// view: a line whose name ends past the room loses its start to "…", and
// the name then stands in the middle of what is left. The end of a long
// line is cut by the row itself.
export function placeView(place, room = PLACE_CODE_ROOM) {
  const text = String(place.lineText ?? "");
  const from = Math.min(Math.max(Number(place.lineFrom) || 0, 0), text.length);
  const to = Math.min(Math.max(Number(place.lineTo) || 0, from), text.length);
  const old = text.slice(from, to);
  const after = text.slice(to);
  if (to <= room) return { before: text.slice(0, from), old, after };
  let start = from - Math.floor(Math.max(0, room - 1 - old.length) / 2);
  if (lowSurrogate(text, start)) start++;
  return { before: CUT + text.slice(start, from), old, after };
}

// A file name on one line: one longer than the room keeps its end.
export function placeFile(file, room = PLACE_FILE_ROOM) {
  const name = String(file ?? "");
  if (name.length <= room) return name;
  let start = name.length - (room - 1);
  if (lowSurrogate(name, start)) start++;
  return CUT + name.slice(start);
}

function placeRow(place) {
  const { before, old, after } = placeView(place);
  const file = String(place.file ?? "");
  return (
    `<div class="rn-place"><span class="rn-file" title="${escapeHtml(file)}">${escapeHtml(placeFile(file))}</span>` +
    `<span class="rn-line">line ${escapeHtml(place.line ?? "")}</span>` +
    `<span class="rn-code">${escapeHtml(before)}<mark class="rn-old">${escapeHtml(old)}</mark>` +
    `${escapeHtml(after)}</span></div>`
  );
}

export function renameBodyHtml({ oldName, newName, places, capped, saved, extra = [] }) {
  const words = renameWords({ oldName, newName, count: places.length, capped, saved });
  const notes = [words.note, ...extra].filter((note) => note != null && note !== "");
  const list = places.length > 0 ? `<div class="file-list rn-places">${places.map(placeRow).join("")}</div>` : "";
  const tick =
    places.length > 0
      ? '<label class="rn-tick"><input type="checkbox" data-tick checked>' +
        `<span class="rn-tick-words"><span class="rn-tick-text">${escapeHtml(words.tick)}</span>` +
        `<span class="rn-tick-small">${escapeHtml(words.small)}</span></span></label>`
      : "";
  return (
    '<div class="dlg-head">' +
    `<span class="dlg-tile amber" aria-hidden="true">${icon("pencil-simple", "s34")}</span>` +
    `<div class="dlg-head-text"><h2 id="dlg-title" class="dlg-title">${escapeHtml(`Change the name to ${newName}?`)}</h2>` +
    `<p class="dlg-line">${rich(words.line)}</p></div></div>` +
    list +
    notes.map((note) => `<p class="dlg-note rn-note">${rich(note)}</p>`).join("") +
    tick +
    '<div class="rn-warn" data-warn role="alert" hidden></div>' +
    '<div class="dlg-btns m22">' +
    button("Keep the old name", "keep", false) +
    '<button type="button" class="btn btn-primary" data-primary data-go>Change the name</button>' +
    '<button type="button" class="btn btn-amber" data-only hidden>Change only the file name</button>' +
    "</div>"
  );
}

export function showRenameDialog({ oldName, newName, places = [], capped = false, saved = false, extra = [], submit }) {
  let shownPlaces = places;
  let rec = null;

  function q(selector) {
    return rec.box.querySelector(selector);
  }

  function paintTick() {
    const tick = q("[data-tick]");
    const on = !tick || tick.checked;
    const warn = q("[data-warn]");
    if (on) {
      warn.innerHTML = "";
      warn.hidden = true;
    } else {
      const words = renameWords({ oldName, newName, count: shownPlaces.length, capped, saved });
      warn.innerHTML = `${icon("oops-hint-bold", "s22")}<b>Are you sure?</b> ${escapeHtml(words.warn)}`;
      warn.hidden = false;
    }
    q("[data-go]").hidden = !on;
    q("[data-only]").hidden = on;
  }

  function setBusy(on) {
    rec.busy = on;
    rec.box.classList.toggle("busy", on);
    for (const control of rec.box.querySelectorAll("button, input")) control.disabled = on;
  }

  async function go() {
    if (rec.busy) return;
    const tick = q("[data-tick]");
    const wanted = tick ? tick.checked : false;
    setBusy(true);
    let answer;
    try {
      answer = await submit(wanted);
    } catch {
      answer = { value: { fail: "cannot_write" } };
    }
    const shown = rec.box.isConnected;
    if (answer && Array.isArray(answer.places)) {
      if (shown) {
        shownPlaces = answer.places;
        capped = Boolean(answer.capped);
        rec.box.innerHTML = renameBodyHtml({ oldName, newName, places: shownPlaces, capped, saved, extra });
        rec.box.classList.remove("busy");
        rec.busy = false;
        paintTick();
        q("[data-go]").focus();
        return;
      }
      // Taken off the screen meanwhile: a new list has no one to ask.
      rec.busy = false;
      return;
    }
    rec.finish(answer && "value" in answer ? answer.value : "keep");
    rec.busy = false;
  }

  return openDialog({
    cls: "dlg-640 dlg-rename",
    html: renameBodyHtml({ oldName, newName, places, capped, saved, extra }),
    cancelValue: "keep",
    firstFocus: "[data-go]",
    onEnter: (r) => {
      const focused = document.activeElement;
      if (focused instanceof HTMLButtonElement && r.box.contains(focused)) {
        if (!focused.disabled) focused.click();
        return;
      }
      const tick = r.box.querySelector("[data-tick]");
      const target = !tick || tick.checked ? r.box.querySelector("[data-go]") : r.box.querySelector(`[data-answer='"keep"']`);
      if (target && !target.disabled) target.click();
    },
    setup: (r) => {
      rec = r;
      r.box.addEventListener("click", (event) => {
        const target = event.target instanceof Element ? event.target.closest("[data-go], [data-only]") : null;
        if (target && !target.disabled) go();
      });
      r.box.addEventListener("change", (event) => {
        if (event.target instanceof Element && event.target.matches("[data-tick]")) {
          paintTick();
          event.target.focus();
        }
      });
      paintTick();
    },
  });
}

// ---- the save dialog -------------------------------------------------------------

export const SAVE_COPY_TEXT = {
  heading: "Save a copy of your project",
  line: "Your changes go into the copy. Your old folder stays as it was when you last saved.",
  button: "Save the copy",
  extraLine: "and everything else in your folder",
};

export function saveErrorText(error, name) {
  if (error === "folder_exists") return `You already have a folder called ${name} here. Pick another name.`;
  if (error === "cannot_write") return "Quillbay cannot save here. Choose another place.";
  return String(error);
}

export function showSaveDialog({
  heading = "Save your project",
  line = "Quillbay makes a folder and puts all your files in it.",
  button: words = "Save my project",
  name = "",
  place = "Documents",
  placePath = "",
  files = [],
  extraLine = "",
  cleanName,
  choosePlace,
  submit,
} = {}) {
  let clean = String(name).trim().replace(/[/:]/g, "-");
  let placeNow = { path: placePath, name: place };
  let error = "";
  let cleanings = 0;
  let rec = null;

  const html =
    `<h2 id="dlg-title" class="dlg-title-big">${escapeHtml(heading)}</h2>` +
    `<p class="dlg-line-big">${escapeHtml(line)}</p>` +
    '<label class="dlg-label" for="dlg-name">Project name</label>' +
    `<div class="field"><input type="text" id="dlg-name" value="${escapeHtml(name)}" spellcheck="false" autocomplete="off" autocorrect="off" autocapitalize="off"></div>` +
    '<p class="dlg-note warn" data-msg role="status" hidden></p>' +
    '<div class="dlg-label place-label">Save it in</div>' +
    `<div class="place-row">${icon("project-folder", "s24 tk-brand")}<span class="place-name" data-place>${escapeHtml(place)}</span>` +
    '<button type="button" class="place-btn" data-choose>Choose a place</button></div>' +
    '<div class="get-box"><div class="get-title">You will get</div>' +
    `<div class="get-folder">${icon("project-folder", "s22 tk-brand")}<span class="get-folder-name" data-folder></span></div>` +
    `<div class="get-files">${files.map((file) => `<div class="get-file">${rowIcon(file, "s20", "html-file")}${escapeHtml(file.name ?? "")}</div>`).join("")}</div>` +
    (extraLine ? `<div class="get-extra">${escapeHtml(extraLine)}</div>` : "") +
    "</div>" +
    '<div class="dlg-btns m20">' +
    `<button type="button" class="btn btn-secondary" data-answer="null">Cancel</button>` +
    `<button type="button" class="btn btn-primary" data-primary data-ok>${escapeHtml(words)}</button></div>`;

  const q = (selector) => rec.box.querySelector(selector);
  const field = () => q("#dlg-name");
  const shown = () => rec.box.isConnected;

  function paint() {
    q("[data-folder]").textContent = `${placeNow.name} / ${clean || "..."}`;
    q("[data-place]").textContent = placeNow.name;
    const msg = q("[data-msg]");
    const say = error || (clean === "" ? "Your project needs a name." : "");
    msg.textContent = say;
    msg.hidden = say === "";
    q("[data-ok]").disabled = clean === "" || rec.busy;
  }

  // Only the newest cleaning counts; an older answer is dropped.
  async function cleanNow() {
    const mine = ++cleanings;
    let answer;
    try {
      answer = await cleanName(field().value);
    } catch {
      answer = "";
    }
    const counts = mine === cleanings && shown();
    return { counts, answer: String(answer ?? "") };
  }

  async function onInput() {
    const { counts, answer } = await cleanNow();
    if (!counts) return;
    clean = answer;
    error = "";
    paint();
  }

  async function choose() {
    if (rec.busy) return;
    const chosen = await Promise.resolve(choosePlace(placeNow.path)).catch(() => null);
    if (!chosen || !shown()) return;
    placeNow = { path: chosen.path, name: chosen.name };
    error = "";
    paint();
  }

  async function ok() {
    if (rec.busy || clean === "") return;
    rec.busy = true;
    paint();
    const { counts, answer } = await cleanNow();
    if (!counts || answer === "") {
      if (!shown()) {
        rec.busy = false;
        return;
      }
      rec.busy = false;
      if (counts) clean = "";
      paint();
      return;
    }
    clean = answer;
    const parent = placeNow.path;
    let result;
    try {
      result = await submit({ name: clean, parent });
    } catch {
      result = { error: "cannot_write" };
    }
    if (result == null) {
      // Taken off the screen while saving: the caller still learns it saved.
      rec.finish({ name: clean, parent });
      rec.busy = false;
      return;
    }
    if (!shown()) {
      rec.busy = false;
      return;
    }
    rec.busy = false;
    error = saveErrorText(result.error ?? "cannot_write", clean);
    paint();
    field().focus();
    field().select();
  }

  return openDialog({
    cls: "dlg-560",
    html,
    cancelValue: null,
    firstFocus: "#dlg-name",
    setup: (r) => {
      rec = r;
      field().addEventListener("input", onInput);
      q("[data-choose]").addEventListener("click", choose);
      q("[data-ok]").addEventListener("click", ok);
      paint();
      onInput();
    },
  });
}

// ---- the new-file dialog -----------------------------------------------------------

function asciiLower(text) {
  return String(text).replace(/[A-Z]/g, (ch) => ch.toLowerCase());
}

export function newFileChips(kinds = []) {
  const page = kinds.find((kind) => kind.isPage) ?? null;
  const style = kinds.find((kind) => kind.previewMode === "swap") ?? null;
  const chips = [];
  if (page && style) {
    chips.push({ id: "page", label: "Web page", ending: `.${page.primaryExt}`, name: page.defaultStem ?? "", kind: page });
    chips.push({ id: "style", label: "Style", ending: `.${style.primaryExt}`, name: style.defaultStem ?? "", kind: style });
  }
  chips.push({ id: "script", label: "Script", ending: ".js", name: "script", kind: null });
  chips.push({ id: "text", label: "Text", ending: ".txt", name: "notes", kind: null });
  chips.push({ id: "other", label: "Other", ending: "", name: "", kind: null });
  return chips;
}

function kindOfName(name, kinds) {
  const at = name.lastIndexOf(".");
  if (at <= 0) return null;
  const ext = asciiLower(name.slice(at + 1));
  return kinds.find((kind) => (kind.extensions ?? []).includes(ext)) ?? null;
}

// What a field text makes with a chip: { empty }, { problem, name } or
// { name, kind, stem }.
export async function resolveNewFile(text, chip, { cleanName, checkName }, kinds = []) {
  if (chip.kind) {
    const stem = String((await cleanName(text)) ?? "");
    if (stem === "") return { empty: true };
    return { name: stem + chip.ending, kind: chip.kind, stem };
  }
  let rest = String(text);
  if (chip.ending && asciiLower(rest).endsWith(asciiLower(chip.ending))) rest = rest.slice(0, rest.length - chip.ending.length);
  if (rest.trim() === "") return { empty: true };
  const wanted = rest + chip.ending;
  const check = await checkName(wanted);
  if (!check || !check.name) {
    if (!check?.problem || check.problem.code === "empty") return { empty: true };
    return { problem: check.problem, name: wanted };
  }
  const kind = kindOfName(check.name, kinds);
  return { name: check.name, kind, stem: kind ? check.name.slice(0, check.name.lastIndexOf(".")) : null };
}

export function newFileHint(found, chip) {
  if (!found) return null;
  if (found.empty) {
    if (chip.id === "other") return { text: "Type the whole name with its ending, like notes.md.", warn: false };
    return { text: "Your file needs a name.", warn: true };
  }
  if (found.problem) return { text: nameProblemText(found.problem, found.name), warn: true };
  if (found.taken) return { text: ["You already have a file called ", { code: found.name }, "."], warn: true };
  return { text: ["You will get ", { code: found.name }, "."], warn: false };
}

export function showNewFileDialog({ kinds = [], startChip, cssName = null, pageName = null, cleanName, checkName, nameFree } = {}) {
  const chips = newFileChips(kinds);
  let chip = chips.find((one) => one.id === startChip) ?? chips[0];
  let found = null;
  let checks = 0;
  let typed = false;
  let rec = null;

  const chipHtml = (one) =>
    `<label class="nf-chip" data-chip="${one.id}"><input type="radio" name="dlg-kind" value="${one.id}"${one === chip ? " checked" : ""}>` +
    `<span class="nf-face">${escapeHtml(one.label)}${one.ending ? ` <code class="nf-end">${escapeHtml(one.ending)}</code>` : ""}</span></label>`;
  const html =
    '<div class="dlg-head nf-head">' +
    `<span class="dlg-tile" aria-hidden="true">${icon("file-plus", "s34")}</span>` +
    '<h2 id="dlg-title" class="dlg-title">Make a new file</h2></div>' +
    '<label class="dlg-label nf-label" for="dlg-file">Name</label>' +
    '<div class="field mono"><input type="text" id="dlg-file" value="" spellcheck="false" autocomplete="off" autocorrect="off" autocapitalize="off">' +
    '<span class="field-ext" data-ext></span></div>' +
    `<div class="nf-chips" role="radiogroup" aria-label="Kind of file">${chips.map(chipHtml).join("")}</div>` +
    '<p class="dlg-note nf-hint" data-hint role="status"></p>' +
    '<label class="tick-row" data-tick-row><input type="checkbox" data-tick checked><span class="tick-text" data-tick-text></span></label>' +
    '<div class="dlg-btns m22">' +
    '<button type="button" class="btn btn-secondary" data-answer="null">Cancel</button>' +
    '<button type="button" class="btn btn-primary" data-primary data-ok>Make the file</button></div>';

  const q = (selector) => rec.box.querySelector(selector);
  const field = () => q("#dlg-file");
  const shown = () => rec.box.isConnected;

  function tickWords() {
    if (chip.id === "page" && cssName) return `Use ${cssName} on this page`;
    if (chip.id === "style" && pageName) return `Link it to ${pageName}, so the page uses it`;
    return "";
  }

  function paint() {
    const ext = q("[data-ext]");
    ext.textContent = chip.ending;
    ext.hidden = chip.ending === "";
    const hint = q("[data-hint]");
    const said = newFileHint(found, chip);
    hint.innerHTML = said ? rich(said.text) : "";
    hint.classList.toggle("warn", Boolean(said?.warn));
    q("[data-ok]").disabled = !found || found.empty || Boolean(found.problem) || Boolean(found.taken);
    const words = tickWords();
    q("[data-tick-text]").textContent = words;
    q("[data-tick-row]").hidden = words === "";
  }

  async function check() {
    const mine = ++checks;
    const forChip = chip;
    const services = { cleanName, checkName };
    let result;
    try {
      result = await resolveNewFile(field().value, forChip, services, kinds);
    } catch {
      result = { empty: true };
    }
    if (mine !== checks || !shown()) return null;
    if (result.name && !result.problem) {
      let free = false;
      try {
        free = await nameFree(result.name);
      } catch {
        free = false;
      }
      if (mine !== checks || !shown()) return null;
      if (!free) result.taken = true;
    }
    found = result;
    paint();
    const ready = !result.empty && !result.problem && !result.taken;
    return ready ? { result, chip: forChip } : null;
  }

  async function applyDefault() {
    const forChip = chip;
    field().value = forChip.name;
    if (document.activeElement === field()) field().select();
    await check();
    if (shown() && !typed && chip === forChip && found?.taken) {
      field().value = "";
      await check();
    }
  }

  async function make() {
    const ready = await check();
    if (!ready || !shown()) return;
    const { result } = ready;
    rec.finish({
      chip: ready.chip.id,
      kind: result.kind?.id ?? null,
      stem: result.stem ?? null,
      file: result.name,
      tick: !q("[data-tick-row]").hidden && q("[data-tick]").checked,
    });
  }

  return openDialog({
    cls: "dlg-600",
    html,
    cancelValue: null,
    firstFocus: "#dlg-file",
    onEnter: () => {
      const button = q("[data-ok]");
      if (!button.disabled) make();
    },
    setup: (r) => {
      rec = r;
      field().addEventListener("input", () => {
        typed = true;
        check();
      });
      for (const radio of r.box.querySelectorAll('input[name="dlg-kind"]')) {
        radio.addEventListener("change", () => {
          if (!radio.checked) return;
          chip = chips.find((one) => one.id === radio.value) ?? chip;
          paint();
          if (typed) check();
          else applyDefault();
        });
      }
      q("[data-ok]").addEventListener("click", make);
      paint();
      applyDefault();
    },
  });
}

// ---- the New dialog and the template gallery ---------------------------------------

export const CATEGORIES = [
  { id: "fun", label: "Fun" },
  { id: "professional", label: "Professional" },
  { id: "industrial", label: "Industrial" },
  { id: "creative", label: "Creative" },
  { id: "science", label: "Science" },
  { id: "effects", label: "Effects" },
];

export const KEEP_PREVIEWS = 8;
const WARM_MS = 120;
const WARM_ROWS = 6;
const DEFAULT_ACCENT = "#0b6e69";

let galleryFilter = "all";

export function templatePreviewUrl(template, size = "previews") {
  const id = String(template?.id ?? "").replace(/^template-/, "");
  return `${schemeBase("gallery")}${size}/${id}.webp`;
}

function cardHtml(value, first, pic, title, line) {
  return (
    `<button type="button" class="card"${first ? " data-first" : ""} data-answer="${escapeHtml(JSON.stringify(value))}">` +
    `<span class="card-pic" aria-hidden="true">${pic}</span>` +
    `<span class="card-title">${escapeHtml(title)}</span><span class="card-line">${escapeHtml(line)}</span></button>`
  );
}

function sampleRowHtml(sample) {
  const file = sample.style === "file";
  const lead = file ? icon("sample-project", "s26", "css") : icon("html-file", "s26", "html");
  return (
    `<button type="button" class="row" data-answer="${escapeHtml(JSON.stringify({ type: "sample", id: sample.id }))}">${lead}` +
    `<span class="row-text"><span class="row-title">${escapeHtml(sample.title ?? "")}</span>` +
    `<span class="row-line">${escapeHtml(sample.blurb ?? "")}</span></span>${icon("caret-right-bold", "s14 tk-ink2")}</button>`
  );
}

export function newDialogHtml({ samples = [], templates = [] } = {}) {
  const inline =
    `<span class="card-file">${icon("html-file", "s34", "html")}<span><span class="c-tag">&lt;h1</span>` +
    '<span class="c-attr"> style=</span><span class="c-str">"color: teal;"</span><span class="c-tag">&gt;</span></span></span>';
  const twoFiles =
    `<span class="card-file">${icon("html-file", "s34", "html")}<span>my-page.html</span></span>` +
    icon("linked-files-bold", "s22 tk-ink2") +
    `<span class="card-file">${icon("css-file", "s34", "css")}<span>style.css</span></span>`;
  const gallery =
    templates.length > 0
      ? `<button type="button" class="row row-templates" data-answer="${escapeHtml(JSON.stringify({ type: "templates" }))}">` +
        `${icon("templates", "s26 ic-templates")}<span class="row-text"><span class="row-title">Template gallery</span>` +
        `<span class="row-line">${templates.length} finished websites to explore and change.</span></span>` +
        `${icon("caret-right-bold", "s14 tk-ink2")}</button>`
      : "";
  return (
    '<h2 id="dlg-title" class="new-title">What do you want to make?</h2>' +
    '<div class="new-body"><h3 class="new-group">Start a new project</h3><div class="cards">' +
    cardHtml({ type: "project", style: "inline" }, true, inline, "Style inside the page", "One file. Colors and fonts go right in your tags.") +
    cardHtml({ type: "project", style: "file" }, false, twoFiles, "Style in a separate file", "Two files. One for your page, one for how it looks.") +
    '</div><h3 class="new-group second">Or open a sample project</h3>' +
    `<div class="sample-box">${samples.map(sampleRowHtml).join("")}${gallery}</div></div>` +
    '<div class="new-foot"><span class="new-foot-line">Samples open as a copy, so you can change anything you like.</span>' +
    '<button type="button" class="btn btn-secondary btn-44" data-answer="null">Cancel</button></div>'
  );
}

export function showNewDialog({ samples = [], templates = [], focusSamples = false, focusTemplates = false } = {}) {
  let first = ".card[data-first]";
  if (focusTemplates && templates.length > 0) first = ".row-templates";
  else if (focusSamples && samples.length > 0) first = ".sample-box .row";
  return openDialog({ cls: "dlg-820", html: newDialogHtml({ samples, templates }), cancelValue: null, enterPresses: false, firstFocus: first });
}

function categoryLabel(id) {
  return CATEGORIES.find((category) => category.id === id)?.label ?? String(id);
}

// The chips: All, then each category of the table that has a template.
export function galleryChips(templates) {
  const chips = [{ id: "all", label: "All", count: templates.length }];
  for (const category of CATEGORIES) {
    const count = templates.filter((template) => template.category === category.id).length;
    if (count > 0) chips.push({ id: category.id, label: category.label, count });
  }
  return chips;
}

// The list in the given order, with a heading wherever the category changes.
export function galleryItems(templates) {
  const items = [];
  templates.forEach((template, index) => {
    if (index === 0 || templates[index - 1].category !== template.category) {
      items.push({ heading: template.category, label: categoryLabel(template.category) });
    }
    items.push({ template, index });
  });
  return items;
}

// Decoded previews, newest last; a preview asked for again moves to the
// newest place and keeps its decoding, and the oldest goes past `keep`.
export function previewCache(decode, keep = KEEP_PREVIEWS) {
  const entries = new Map();
  return {
    ready(key) {
      let entry = entries.get(key);
      if (entry) entries.delete(key);
      else entry = Promise.resolve().then(() => decode(key)).catch(() => {});
      entries.set(key, entry);
      while (entries.size > keep) entries.delete(entries.keys().next().value);
      return entry;
    },
    keys: () => [...entries.keys()],
  };
}

function decodePreview(url) {
  if (typeof Image !== "function") return Promise.resolve();
  const image = new Image();
  image.src = url;
  if (typeof image.decode !== "function") return Promise.resolve();
  return image.decode().catch(() => {});
}

function showsHtml(template) {
  return (template.shows ?? []).map((line) => `<li>${icon("check", "s16")}${escapeHtml(line)}</li>`).join("");
}

export function showTemplateDialog({ templates }) {
  const chips = galleryChips(templates);
  if (!chips.some((chip) => chip.id === galleryFilter)) galleryFilter = "all";
  const passes = (template) => galleryFilter === "all" || template.category === galleryFilter;
  const firstIndex = Math.max(0, templates.findIndex(passes));
  const firstTemplate = templates[firstIndex];

  const chipHtml = (chip) =>
    `<button type="button" class="tpl-chip" data-filter="${escapeHtml(chip.id)}" aria-pressed="${chip.id === galleryFilter ? "true" : "false"}">` +
    `${escapeHtml(chip.label)}<span class="tpl-count">${chip.count}</span></button>`;
  const rowHtml = ({ template, index }) =>
    `<button type="button" class="tpl-row" data-index="${index}" data-cat="${escapeHtml(template.category ?? "")}"` +
    `${index === firstIndex ? " data-first" : ""} style="--tpl-accent: ${escapeHtml(template.accent || DEFAULT_ACCENT)}"` +
    ` data-answer="${escapeHtml(JSON.stringify({ type: "sample", id: template.id }))}">` +
    `<img class="tpl-thumb" src="${escapeHtml(templatePreviewUrl(template, "thumbs"))}" alt="" width="80" height="50" loading="lazy">` +
    `<span class="row-text"><span class="row-title">${escapeHtml(template.title ?? "")}</span>` +
    `<span class="row-line">${escapeHtml(template.blurb ?? "")}</span></span></button>`;
  const itemHtml = (item) =>
    item.template
      ? rowHtml(item)
      : `<h3 class="tpl-cat" data-cat="${escapeHtml(item.heading ?? "")}">${escapeHtml(item.label)}</h3>`;
  const html =
    '<h2 id="dlg-title" class="new-title">Template gallery</h2>' +
    `<div class="tpl-filters" role="group" aria-label="Show templates">${chips.map(chipHtml).join("")}</div>` +
    `<div class="tpl-body"><div class="tpl-list">${galleryItems(templates).map(itemHtml).join("")}</div>` +
    '<div class="tpl-side"><div class="tpl-frame">' +
    `<img class="tpl-big" alt="${escapeHtml(`The ${firstTemplate?.title ?? ""} template`)}"></div>` +
    `<h3 class="tpl-name" id="tpl-name">${escapeHtml(firstTemplate?.title ?? "")}</h3>` +
    `<p class="tpl-layout" id="tpl-layout">${escapeHtml(firstTemplate?.layout ?? "")}</p>` +
    '<p class="tpl-what">What it shows:</p>' +
    `<ul class="tpl-shows" id="tpl-shows">${firstTemplate ? showsHtml(firstTemplate) : ""}</ul></div></div>` +
    '<div class="new-foot">' +
    `<button type="button" class="btn btn-secondary btn-44 tpl-back" data-answer="${escapeHtml(JSON.stringify({ type: "back" }))}">` +
    `${icon("caret-left", "s16")}<span>Back</span></button>` +
    '<span class="new-foot-line">Each one opens as your own copy, with all its pages and pictures.</span>' +
    '<button type="button" class="btn btn-secondary btn-44" data-answer="null">Cancel</button></div>';

  return openDialog({
    cls: "dlg-820 dlg-templates",
    html,
    cancelValue: null,
    enterPresses: false,
    firstFocus: ".tpl-row[data-first]",
    setup: (rec) => setupGallery(rec, templates),
  });
}

function setupGallery(rec, templates) {
  const box = rec.box;
  const chipsEl = [...box.querySelectorAll(".tpl-chip")];
  const rows = [...box.querySelectorAll(".tpl-row")];
  const list = box.querySelector(".tpl-list");
  const big = box.querySelector(".tpl-big");
  const cache = previewCache((index) => decodePreview(templatePreviewUrl(templates[index])));
  let wanted = null;
  const shown = () => box.isConnected && !rec.closed;
  const visible = () => rows.filter((row) => !row.hidden);

  function oneStop(items, stop) {
    for (const item of items) item.tabIndex = item === stop ? 0 : -1;
  }

  function neighbours(index) {
    const seen = visible();
    const at = seen.findIndex((row) => Number(row.dataset.index) === index);
    const out = [];
    if (at >= 0 && at + 1 < seen.length) out.push(Number(seen[at + 1].dataset.index));
    if (at > 0) out.push(Number(seen[at - 1].dataset.index));
    return out;
  }

  function show(index) {
    if (wanted === index) return;
    wanted = index;
    const template = templates[index];
    box.querySelector("#tpl-name").textContent = template.title ?? "";
    box.querySelector("#tpl-layout").textContent = template.layout ?? "";
    box.querySelector("#tpl-shows").innerHTML = showsHtml(template);
    cache.ready(index).then(() => {
      if (wanted !== index || !shown()) return;
      big.src = templatePreviewUrl(template);
      big.alt = `The ${template.title ?? ""} template`;
      big.dataset.index = String(index);
    });
    for (const next of neighbours(index)) cache.ready(next);
  }

  function applyFilter(id) {
    galleryFilter = id;
    for (const chip of chipsEl) chip.setAttribute("aria-pressed", chip.dataset.filter === id ? "true" : "false");
    oneStop(chipsEl, chipsEl.find((chip) => chip.dataset.filter === id) ?? chipsEl[0]);
    for (const row of rows) row.hidden = !(id === "all" || row.dataset.cat === id);
    for (const heading of box.querySelectorAll(".tpl-cat")) heading.hidden = id !== "all";
    list.scrollTop = 0;
    const first = visible()[0];
    if (first) {
      oneStop(rows, first);
      show(Number(first.dataset.index));
    }
  }

  box.querySelector(".tpl-filters").addEventListener("click", (event) => {
    const chip = event.target instanceof Element ? event.target.closest(".tpl-chip") : null;
    if (chip) applyFilter(chip.dataset.filter);
  });
  box.querySelector(".tpl-filters").addEventListener("keydown", (event) => {
    if (event.key !== "ArrowRight" && event.key !== "ArrowLeft") return;
    const at = chipsEl.indexOf(document.activeElement);
    if (at < 0) return;
    event.preventDefault();
    const next = chipsEl[(at + (event.key === "ArrowRight" ? 1 : -1) + chipsEl.length) % chipsEl.length];
    oneStop(chipsEl, next);
    next.focus();
  });
  list.addEventListener("pointerover", (event) => {
    const row = event.target instanceof Element ? event.target.closest(".tpl-row") : null;
    if (row && document.activeElement !== row) row.focus({ preventScroll: true });
  });
  list.addEventListener("focusin", (event) => {
    const row = event.target instanceof Element ? event.target.closest(".tpl-row") : null;
    if (!row) return;
    oneStop(rows, row);
    show(Number(row.dataset.index));
  });
  list.addEventListener("keydown", (event) => {
    if (event.key !== "ArrowDown" && event.key !== "ArrowUp") return;
    const seen = visible();
    const at = seen.indexOf(document.activeElement);
    if (at < 0) return;
    event.preventDefault();
    seen[(at + (event.key === "ArrowDown" ? 1 : -1) + seen.length) % seen.length].focus();
  });

  applyFilter(galleryFilter);
  setTimeout(() => {
    if (!shown()) return;
    for (const row of visible().slice(0, WARM_ROWS)) cache.ready(Number(row.dataset.index));
  }, WARM_MS);
}

export function __galleryFilter(value) {
  if (value !== undefined) galleryFilter = value;
  return galleryFilter;
}

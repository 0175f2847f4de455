// Which panel shows on each side, whether the My page side shows at all, and
// the divider between the two sides.
import { invoke } from "./api.js";
import { S, activeTab, isOther } from "./state.js";
import { syncMenu, withSide } from "./tabs.js";

export const SIDE_HIDE = "Hide the My page side";
export const SIDE_SHOW = "Show the My page side";
export const SIDE_MIN = 320;

const nothing = () => {};
// The modules these rules tell about a change load after this one; the boot
// hands them over.
let hooks = {
  onHelpShown: nothing,
  onHelpHidden: nothing,
  onSideShown: nothing,
  onSideHidden: nothing,
  showHome: nothing,
  showTopic: nothing,
  writeSession: nothing,
  helpIndex: () => invoke("help_index"),
};

export function initPanels(given) {
  hooks = { ...hooks, ...given };
}

let helpOpened = false;
let sideByButton = false;

const $ = (id) => document.getElementById(id);

function remeasure() {
  if (S.ed && S.tabs.length > 0) S.ed.remeasure(S.tabs);
}

// ---- the side rule -----------------------------------------------------------

function autoSide() {
  const tab = activeTab();
  return !(tab && isOther(tab));
}

export function sideWanted() {
  if (S.tabs.length === 0) return true;
  if (S.sideManual === null || S.sideManual === undefined) return autoSide();
  return S.sideManual === "shown";
}

function setAttr(element, name, value) {
  if (element.getAttribute(name) === value) return false;
  element.setAttribute(name, value);
  return true;
}

// The web view reads the title under a resting pointer again only when the
// pointer moves or something under it scrolls, so a tooltip on show would
// keep the old words; a scroll by a pixel and back paints nothing and makes
// it read the new ones at once.
function rereadTitle(element) {
  element.scrollTop = 1;
  element.scrollTop = 0;
}

function sideHasFocus() {
  const focused = document.activeElement;
  if (!focused) return false;
  return Boolean($("right")?.contains(focused) || document.querySelector(".segs")?.contains(focused));
}

export function drawSide(before) {
  const shown = S.sideShown;
  const button = $("btn-side");
  if (button) {
    const words = shown ? SIDE_HIDE : SIDE_SHOW;
    if (setAttr(button, "title", words)) rereadTitle(button);
    setAttr(button, "aria-label", words);
    setAttr(button, "aria-pressed", shown ? "true" : "false");
    const off = S.tabs.length === 0;
    if (button.disabled !== off) button.disabled = off;
  }
  if (before === shown) return;
  if (!shown && sideHasFocus()) {
    if (sideByButton) button?.focus();
    else if (S.ed && S.tabs.length > 0) S.ed.view?.focus();
  }
  $("main")?.classList.toggle("side-hidden", !shown);
  $("toolbar")?.classList.toggle("side-hidden", !shown);
  if (shown) hooks.onSideShown();
  else hooks.onSideHidden();
  syncMenu();
  remeasure();
}

// ---- the panels ----------------------------------------------------------------

export function layout() {
  $("blank-panels").hidden = true;
  $("main").hidden = false;
  const some = S.tabs.length > 0;
  const help = S.rightView === "help";
  $("welcome-start").hidden = some;
  $("code-panel").hidden = !some;
  $("welcome-how").hidden = some || help;
  const page = $("page-panel");
  page.hidden = !some;
  page.classList.toggle("behind", some && help);
  $("help-panel").hidden = !help;
  $("seg-page").setAttribute("aria-pressed", help ? "false" : "true");
  $("seg-help").setAttribute("aria-pressed", help ? "true" : "false");
  remeasure();
  withSide(nothing);
}

export function showRight(view) {
  const was = S.rightView;
  S.rightView = view;
  if (view === "help" && was !== "help") hooks.onHelpShown();
  layout();
  if (view === "help" && !helpOpened) {
    helpOpened = true;
    hooks.showHome();
  }
  if (was === "help" && view === "page") hooks.onHelpHidden();
}

export function toggleSide() {
  if (S.tabs.length === 0) return;
  const next = !S.sideShown;
  S.sideManual = next === autoSide() ? null : next ? "shown" : "hidden";
  withSide(nothing);
  hooks.writeSession();
}

export function sideButtonClick() {
  sideByButton = true;
  try {
    toggleSide();
  } finally {
    sideByButton = false;
  }
}

export function showSide() {
  if (S.tabs.length > 0 && !S.sideShown) toggleSide();
}

export function openHelpView(show) {
  showSide();
  helpOpened = true;
  if (S.rightView !== "help") {
    S.rightView = "help";
    hooks.onHelpShown();
  }
  layout();
  show?.();
}

export async function openHelpFirstTopic() {
  const index = await hooks.helpIndex();
  const first = (index?.topics ?? []).find((topic) => topic.group === "start");
  openHelpView(() => (first ? hooks.showTopic(first.id) : hooks.showHome()));
}

// ---- the divider -----------------------------------------------------------------

// The new width of the left side for a pointer at x: each side keeps at least
// SIDE_MIN, and the right side's limit wins when the two cross.
export function dividerWidth(drag, x) {
  const wanted = x - drag.box.left - drag.padding - drag.half;
  return Math.min(Math.max(wanted, SIDE_MIN), drag.room - SIDE_MIN);
}

// The dragged width as a flex basis that the layout clamps again whenever the
// window shrinks, so neither side ever drops below SIDE_MIN.
export function dividerBasis(width, dividerPx) {
  return `clamp(${SIDE_MIN}px, ${Math.round(width)}px, calc(100% - ${SIDE_MIN + dividerPx}px))`;
}

export let divider = null;

export function wireDivider() {
  const main = $("main");
  const left = $("left");
  const bar = $("divider");
  let ghost = $("divider-ghost");
  if (!ghost) {
    ghost = document.createElement("div");
    ghost.id = "divider-ghost";
    ghost.hidden = true;
    main.appendChild(ghost);
  }
  let drag = null;

  function start() {
    drag = null;
    if (!S.sideShown) return;
    const box = main.getBoundingClientRect();
    const leftBox = left.getBoundingClientRect();
    const barBox = bar.getBoundingClientRect();
    const padding = leftBox.left - box.left;
    drag = {
      box,
      padding,
      half: barBox.width / 2,
      room: box.width - 2 * padding - barBox.width,
      width: leftBox.width,
      next: null,
      barWidth: barBox.width,
    };
    ghost.style.left = `${barBox.left - box.left + drag.half}px`;
    ghost.style.transform = "translateX(0px)";
    ghost.hidden = false;
    const frame = $("preview");
    if (frame) frame.style.pointerEvents = "none";
  }

  function move(x) {
    if (!drag) return;
    drag.next = dividerWidth(drag, x);
    ghost.style.transform = `translateX(${drag.next - drag.width}px)`;
  }

  function end() {
    if (!drag) return;
    if (drag.next !== null) left.style.flex = `0 0 ${dividerBasis(drag.next, drag.barWidth)}`;
    drag = null;
    ghost.hidden = true;
    const frame = $("preview");
    if (frame) frame.style.pointerEvents = "";
    remeasure();
  }

  bar.addEventListener("pointerdown", (event) => {
    if (event.button !== 0) return;
    bar.setPointerCapture?.(event.pointerId);
    start();
    event.preventDefault();
  });
  bar.addEventListener("pointermove", (event) => move(event.clientX));
  bar.addEventListener("pointerup", end);
  bar.addEventListener("pointercancel", end);
  bar.addEventListener("dblclick", () => {
    left.style.removeProperty("flex");
    remeasure();
  });

  divider = { start, move, end };
  return divider;
}

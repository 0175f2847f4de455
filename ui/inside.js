// The "You are inside" row under the code: the tags, rules or code blocks
// that hold the cursor, each a button that selects its whole part. Labels
// come from the learner's code, so they are always set as text.
import { kindOf } from "./state.js";

const TEXTS = {
  lead: "You are inside:",
  noTag: "You are not inside a tag here.",
  noRule: "You are not inside a rule here.",
  more: "…",
  sep: "›",
};

let S = null;
let row = null;
let pending = false;
let drawnKey = null;
let drawnItems = [];
let drawnWidth = -1;

export function initInside(hooks) {
  S = hooks.S;
  row = document.getElementById("inside-line");
  if (!row) return;
  row.addEventListener("mousedown", (event) => {
    if (event.target.closest(".inside-crumb")) event.preventDefault();
  });
  row.addEventListener("click", onClick);
  if (typeof ResizeObserver === "function") {
    new ResizeObserver(() => {
      const width = Math.round(row.getBoundingClientRect().width);
      if (width === drawnWidth) return;
      drawnWidth = width;
      if (drawnItems.length) {
        drawnKey = null;
        render();
      }
    }).observe(row);
  }
}

export function updateInside() {
  if (pending || !row) return;
  pending = true;
  requestAnimationFrame(() => {
    pending = false;
    render();
  });
}

// widths: the "…", its separator, then name, separator, name, … name.
export function crumbsToDrop(widths, room) {
  const sum = (list) => list.reduce((a, b) => a + b, 0);
  let total = sum(widths.slice(2));
  if (total <= room + 0.5) return 0;
  total += widths[0] + widths[1];
  const names = Math.ceil((widths.length - 2) / 2);
  let dropped = 0;
  let k = 2;
  while (total > room + 0.5 && names - dropped > 1) {
    total -= widths[k] + (widths[k + 1] || 0);
    k += 2;
    dropped += 1;
  }
  return dropped;
}

function shownTab() {
  const view = S && S.ed ? S.ed.view : null;
  const tab = view ? view.quillbayTab : null;
  return tab && S.E ? { view, tab } : null;
}

function pathFor(view, tab) {
  const state = view.state;
  return kindOf(tab)?.teaching ? S.E.insidePath(state) : S.E.codePath(state, tab.language);
}

function span(className, text) {
  const node = document.createElement("span");
  node.className = className;
  node.textContent = text;
  return node;
}

function separator() {
  const sep = span("inside-sep", TEXTS.sep);
  sep.setAttribute("aria-hidden", "true");
  return sep;
}

function clear() {
  row.replaceChildren();
  drawnKey = null;
  drawnItems = [];
}

function render() {
  if (!row) return;
  const shown = shownTab();
  if (!shown) {
    clear();
    row.hidden = false;
    return;
  }
  const path = pathFor(shown.view, shown.tab);
  if (!path) {
    clear();
    row.hidden = true;
    return;
  }
  row.hidden = false;
  if (path.key === drawnKey) return;
  drawnKey = path.key;
  drawnItems = path.items;
  if (!path.items.length) {
    const text = path.kind === "no-rule" ? TEXTS.noRule : path.kind === "no-code" ? "" : TEXTS.noTag;
    row.replaceChildren(...(text ? [span("inside-none", text)] : []));
    return;
  }
  const crumbs = span("inside-crumbs", "");
  crumbs.append(span("inside-more", TEXTS.more), separator());
  path.items.forEach((item, i) => {
    if (i > 0) crumbs.appendChild(separator());
    const button = document.createElement("button");
    button.type = "button";
    button.className = "inside-crumb";
    button.dataset.i = String(i);
    button.textContent = item.label;
    crumbs.appendChild(button);
  });
  row.replaceChildren(span("inside-lead", TEXTS.lead), crumbs);
  fit(crumbs);
}

// One layout read for all widths, then the removals.
function fit(crumbs) {
  const children = [...crumbs.children];
  const widths = children.map((c) => c.getBoundingClientRect().width);
  const style = getComputedStyle(crumbs);
  const room = crumbs.clientWidth - parseFloat(style.paddingLeft || "0") - parseFloat(style.paddingRight || "0");
  const drop = crumbsToDrop(widths, room);
  if (drop === 0) {
    children[0].remove();
    children[1].remove();
    return;
  }
  for (let k = 0; k < drop; k++) {
    children[2 + 2 * k].remove();
    if (children[3 + 2 * k]) children[3 + 2 * k].remove();
  }
}

function onClick(event) {
  const button = event.target.closest(".inside-crumb");
  if (!button) return;
  const shown = shownTab();
  if (!shown) return;
  const path = pathFor(shown.view, shown.tab);
  const item = path && path.items[Number(button.dataset.i)];
  if (!item || item.label !== button.textContent) return;
  if (path.key !== drawnKey) updateInside();
  S.E.selectRange(shown.view, item.from, item.to);
}

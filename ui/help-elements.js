// The Help panel's elements: nodes made from text alone (no text of the
// content ever becomes markup), the icons, and a view's root with the scroll
// it comes back to.
import { richParts } from "./help-rules.js";

const SVG_NS = "http://www.w3.org/2000/svg";

export function el(tag, cls, content) {
  const node = document.createElement(tag);
  if (cls) node.className = cls;
  if (content !== undefined) node.textContent = content;
  return node;
}

export function icon(id, size, color) {
  const svg = document.createElementNS(SVG_NS, "svg");
  svg.setAttribute("class", `icon ${size}${color ? ` ${color}` : ""}`);
  svg.setAttribute("aria-hidden", "true");
  const use = document.createElementNS(SVG_NS, "use");
  use.setAttribute("href", `#i-${id}`);
  svg.append(use);
  return svg;
}

export function setIcon(svg, id) {
  svg.firstChild.setAttribute("href", `#i-${id}`);
}

export function button(cls, ...children) {
  const node = el("button", cls);
  node.type = "button";
  node.append(...children);
  return node;
}

export function richText(value) {
  const fragment = document.createDocumentFragment();
  for (const part of richParts(value)) {
    fragment.append(part.code ? el("code", "say-code", part.text) : document.createTextNode(part.text));
  }
  return fragment;
}

// A view: its root, and the scroller whose place it keeps between showings.
export function makeView(root, scroller) {
  const view = { el: root, scroller, scroll: 0 };
  scroller.addEventListener("scroll", () => (view.scroll = scroller.scrollTop), { passive: true });
  return view;
}

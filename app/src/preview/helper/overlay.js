// The page overlay: outlines drawn over the learner's page in a closed
// shadow root, so the page's styles never reach them and they never show in
// what the helper reports.
import { widenSelector } from "./select.js";
import { BandGrid, LABEL_HEIGHT, ABOVE_ROOM, RIGHT_EDGE_ROOM, placeLabel } from "./place.js";

const HOVER_COLOR = "#0B6E69";
const RULE_COLOR = "#1D56C9";
const BOX_COLORS = ["#C2410C", "#1D56C9", "#15803D", "#7E22CE"];
const MAX_RULE_OUTLINES = 200;
const RULE_LABELS = 20;
const MAX_BOXES = 600;
const BOX_LABEL_MIN_WIDTH = 40;
const BOX_LABEL_MIN_HEIGHT = 16;
const MAX_TEXT_NODES = 3000;
const EAT_MOVE = 3;
const LAYERS = ["box", "rule", "mark", "hov", "cat"];
const DRAWN = ["box", "rule", "mark", "hov"];
const SKIPPED = new Set(["script", "style", "template"]);

const SHEET =
  ":host{all:initial!important;display:block!important;position:absolute!important;left:0!important;top:0!important;" +
  "width:0!important;height:0!important;overflow:visible!important;z-index:2147483647!important;pointer-events:none!important}" +
  "div{position:absolute;pointer-events:none}" +
  ".o{outline:2px solid var(--c)}.m{background:rgba(11,110,105,.08)}.r{outline-style:dashed}" +
  ".h{box-shadow:0 0 0 1px var(--c),0 0 0 3px white}.p{box-shadow:0 0 0 2px var(--c),0 0 0 4px white}" +
  "b{position:absolute;left:-2px;top:-18px;padding:0 4px;border-radius:3px;font:600 11px/16px -apple-system,system-ui,sans-serif;" +
  "color:white;background:var(--c);white-space:nowrap}" +
  ".box{z-index:1}.rule{z-index:2}.mark{z-index:3}.hov{z-index:4}.cat{z-index:5}" +
  ".mark,.rule{animation:qb-gone 1ms linear 2s forwards}@keyframes qb-gone{to{visibility:hidden}}" +
  ".cat{position:fixed;inset:0;pointer-events:auto;cursor:crosshair}.eat{cursor:auto}";

export function escapeLabel(name) {
  return String(name).replace(/&/g, "&amp;").replace(/</g, "&lt;");
}

export function createOverlay(post) {
  let host = null;
  let root = null;
  const layers = {};
  const written = {};
  let index = null;
  let positions = new WeakMap();
  let pv = 0;
  let pointing = false;
  let hovered = null;
  let hoverPv = -1;
  let marked = null;
  let ruleSel = null;
  let ruleCount = null;
  let boxes = false;
  let boxCount = 0;
  let boxLabels = 0;
  let labelsOverText = 0;
  const mouse = { inside: false, x: 0, y: 0, target: null };
  let lastPick = null;
  let hoverFrame = 0;
  let redrawFrame = 0;

  function ownNode(node) {
    if (!node) return false;
    if (node === host) return true;
    return node.nodeName === "STYLE" && typeof node.hasAttribute === "function" && node.hasAttribute("data-qb-fonts");
  }

  // ---- the element index ----------------------------------------------------

  function elements() {
    if (!index) {
      index = [];
      positions = new WeakMap();
      for (const el of document.getElementsByTagName("*")) {
        if (ownNode(el)) continue;
        positions.set(el, index.length);
        index.push(el);
      }
    }
    return index;
  }

  function positionOf(el) {
    elements();
    const at = positions.get(el);
    return at === undefined ? -1 : at;
  }

  function chainOf(el) {
    const chain = [];
    for (let node = el; node; node = node.parentElement) {
      const at = positionOf(node);
      if (at >= 0) chain.push(at);
    }
    return chain;
  }

  function topAt(x, y) {
    for (const el of document.elementsFromPoint(x, y)) if (!ownNode(el)) return el;
    return null;
  }

  function matches(selector) {
    try {
      return Array.from(document.querySelectorAll(selector)).filter((el) => !ownNode(el));
    } catch {
      return null;
    }
  }

  // ---- host and layers ---------------------------------------------------------

  function attachHost() {
    if (!host) {
      host = document.createElement("qb-layer");
      root = host.attachShadow({ mode: "closed" });
      const style = document.createElement("style");
      style.textContent = SHEET;
      root.appendChild(style);
    }
    const top = document.documentElement;
    if (host.parentNode !== top) top.appendChild(host);
  }

  function layer(name) {
    if (!layers[name]) {
      attachHost();
      const div = document.createElement("div");
      div.className = name;
      if (name === "mark" || name === "rule") {
        div.addEventListener("animationend", () => {
          if (layers[name] === div) removeLayer(name);
        });
      }
      root.appendChild(div);
      layers[name] = div;
    }
    return layers[name];
  }

  function removeLayer(name) {
    const div = layers[name];
    if (!div) return;
    div.remove();
    delete layers[name];
    delete written[name];
    if (name === "mark") marked = null;
    if (LAYERS.every((other) => !layers[other]) && host) host.remove();
  }

  function writeLayer(name, text) {
    if (!text) {
      removeLayer(name);
      return;
    }
    const div = layer(name);
    attachHost();
    if (written[name] !== text) {
      div.innerHTML = text;
      written[name] = text;
    }
  }

  // ---- drawing -------------------------------------------------------------------

  function docSize() {
    const top = document.documentElement;
    return { width: top.scrollWidth, height: top.scrollHeight };
  }

  function boxOf(el, size) {
    const r = el.getBoundingClientRect();
    const left = Math.max(0, r.left + window.scrollX);
    const top = Math.max(0, r.top + window.scrollY);
    const right = Math.min(size.width, r.right + window.scrollX);
    const bottom = Math.min(size.height, r.bottom + window.scrollY);
    if (right - left <= 0 || bottom - top <= 0) return null;
    return { left, top, right, bottom, width: right - left, height: bottom - top };
  }

  function divText(box, classes, color, label) {
    return (
      `<div class="${classes}" style="left:${box.left}px;top:${box.top}px;width:${box.width}px;height:${box.height}px;--c:${color}">` +
      (label ?? "") +
      "</div>"
    );
  }

  function labelText(el, top, right) {
    return `<b style="top:${top}px${right ? ";left:auto;right:0" : ""}">${escapeLabel(el.tagName.toLowerCase())}</b>`;
  }

  // A hover, mark or rule label: above the box while that still starts in
  // the visible page, else at the visible top edge inside the box.
  function floatingLabel(el, box, size) {
    const sy = window.scrollY;
    const top = box.top - ABOVE_ROOM >= sy ? -ABOVE_ROOM : Math.max(0, Math.min(sy - box.top, box.height - LABEL_HEIGHT));
    return labelText(el, top, box.left + RIGHT_EDGE_ROOM > size.width);
  }

  function outline(el, classes, color, withLabel, size) {
    const box = boxOf(el, size);
    if (!box) return "";
    return divText(box, classes, color, withLabel ? floatingLabel(el, box, size) : "");
  }

  function hoverText(size) {
    if (!hovered || !hovered.isConnected) return "";
    return outline(hovered, pointing ? "h p" : "h", HOVER_COLOR, pointing, size);
  }

  function markText(size) {
    if (!layers.mark || !marked || !marked.isConnected) return "";
    return outline(marked, "o m", HOVER_COLOR, true, size);
  }

  function ruleText(size) {
    if (!layers.rule || ruleSel == null) return "";
    const list = matches(ruleSel) ?? [];
    let drawn = 0;
    let text = "";
    for (const el of list) {
      if (drawn >= MAX_RULE_OUTLINES) break;
      const part = outline(el, "o r", RULE_COLOR, drawn < RULE_LABELS, size);
      if (!part) continue;
      text += part;
      drawn++;
    }
    return text;
  }

  function textGrid() {
    const grid = new BandGrid();
    const body = document.body;
    if (!body) return grid;
    const walker = document.createTreeWalker(body, NodeFilter.SHOW_TEXT);
    const range = document.createRange();
    let counted = 0;
    for (let node = walker.nextNode(); node && counted < MAX_TEXT_NODES; node = walker.nextNode()) {
      const parent = node.parentElement;
      if (!/\S/.test(node.nodeValue) || (parent && SKIPPED.has(parent.localName))) continue;
      counted++;
      range.selectNodeContents(node);
      for (const r of range.getClientRects()) {
        if (r.width <= 0 || r.height <= 0) continue;
        const left = r.left + window.scrollX;
        const top = r.top + window.scrollY;
        grid.add({ left, top, right: left + r.width, bottom: top + r.height });
      }
    }
    return grid;
  }

  function boxText(size) {
    const body = document.body;
    const drawing = { count: 0, labels: 0, over: 0, text: "" };
    if (body) {
      const textRects = textGrid();
      const labelRects = new BandGrid();
      const walk = (parent, depth) => {
        for (let el = parent.firstElementChild; el; el = el.nextElementSibling) {
          if (drawing.count > MAX_BOXES) return;
          if (SKIPPED.has(el.localName) || ownNode(el)) continue;
          const box = boxOf(el, size);
          if (box) {
            drawing.count++;
            if (drawing.count > MAX_BOXES) return;
            let label = "";
            if (box.width >= BOX_LABEL_MIN_WIDTH && box.height >= BOX_LABEL_MIN_HEIGHT) {
              const name = el.tagName.toLowerCase();
              const placed = placeLabel(box, name, size.width, textRects, labelRects);
              drawing.labels++;
              if (placed.overText) drawing.over++;
              label = labelText(el, placed.rect.top - box.top, placed.rect.side === "right");
            }
            drawing.text += divText(box, "o", BOX_COLORS[(depth - 1) % BOX_COLORS.length], label);
          }
          walk(el, depth + 1);
        }
      };
      walk(body, 1);
    }
    boxCount = drawing.count;
    boxLabels = drawing.labels;
    labelsOverText = drawing.over;
    return drawing.text;
  }

  function drawBoxes(size) {
    writeLayer("box", boxText(size));
    post({ t: "boxed", count: boxCount, pv });
  }

  function drawLayer(name, size = docSize()) {
    if (name === "box") {
      if (boxes) drawBoxes(size);
      else writeLayer("box", "");
    } else if (name === "rule") writeLayer("rule", ruleText(size));
    else if (name === "mark") writeLayer("mark", markText(size));
    else if (name === "hov") writeLayer("hov", hoverText(size));
  }

  function redraw() {
    redrawFrame = 0;
    if (!(boxes || layers.mark || layers.rule || layers.hov)) return;
    const size = docSize();
    for (const name of DRAWN) {
      if (layers[name]) {
        layers[name].innerHTML = "";
        delete written[name];
      }
    }
    for (const name of DRAWN) drawLayer(name, size);
  }

  function requestRedraw() {
    if (!redrawFrame) redrawFrame = requestAnimationFrame(redraw);
  }

  // ---- hover, Point and pick -------------------------------------------------------

  function setHovered(el) {
    if (el !== hovered || hoverPv !== pv) {
      hovered = el;
      hoverPv = pv;
      post({ t: "over", chain: chainOf(el), pv });
    }
  }

  function hoverStep() {
    hoverFrame = 0;
    if (mouse.inside) {
      const target = mouse.target;
      const usable = target instanceof Element && !ownNode(target);
      const el = pointing || !usable ? topAt(mouse.x, mouse.y) : target;
      if (el && el.isConnected) setHovered(el);
    }
    drawLayer("hov");
  }

  function requestHover() {
    if (!hoverFrame) hoverFrame = requestAnimationFrame(hoverStep);
  }

  function removeEater() {
    removeLayer("cat");
  }

  function pick(el) {
    post({ t: "pick", chain: el ? chainOf(el) : [], pv });
  }

  function onEaterClick(event) {
    event.preventDefault();
    event.stopPropagation();
    if (!pointing) {
      removeEater();
      return;
    }
    lastPick = { x: event.clientX, y: event.clientY };
    pick(topAt(event.clientX, event.clientY));
    setPoint(false, true);
  }

  function setPoint(on, eat) {
    pointing = Boolean(on);
    if (pointing) {
      const fresh = !layers.cat;
      const div = layer("cat");
      if (fresh) div.addEventListener("click", onEaterClick);
      div.className = "cat";
    } else if (eat && layers.cat) {
      layers.cat.className = "cat eat";
    } else {
      removeEater();
    }
    if (mouse.inside) hoverStep();
    else drawLayer("hov");
  }

  document.addEventListener(
    "mousemove",
    (event) => {
      mouse.inside = true;
      mouse.x = event.clientX;
      mouse.y = event.clientY;
      mouse.target = event.target;
      if (!pointing && layers.cat && lastPick) {
        if (Math.abs(event.clientX - lastPick.x) > EAT_MOVE || Math.abs(event.clientY - lastPick.y) > EAT_MOVE) removeEater();
      }
      requestHover();
    },
    true,
  );

  document.addEventListener(
    "mouseout",
    (event) => {
      if (event.relatedTarget) return;
      mouse.inside = false;
      hovered = null;
      if (!pointing) removeEater();
      removeLayer("hov");
      post({ t: "out" });
    },
    true,
  );

  window.addEventListener("resize", requestRedraw);

  function onResource(event) {
    if (event.target !== document && event.target !== window) requestRedraw();
  }

  function setBoxes(on) {
    const next = Boolean(on);
    if (next !== boxes) {
      for (const type of ["load", "error"]) {
        if (next) document.addEventListener(type, onResource, true);
        else document.removeEventListener(type, onResource, true);
      }
    }
    boxes = next;
    if (!boxes) {
      removeLayer("box");
      boxCount = 0;
      boxLabels = 0;
      labelsOverText = 0;
    } else {
      drawBoxes(docSize());
    }
  }

  // ---- mark and rule ---------------------------------------------------------------

  function onMark(message) {
    if (message.pv !== pv) return;
    removeLayer("mark");
    const list = elements();
    const i = message.i;
    const el = Number.isInteger(i) && i >= 0 && i < list.length ? list[i] : null;
    if (!el) return;
    if (message.scroll === true) {
      const r = el.getBoundingClientRect();
      const sized = r.width > 0 || r.height > 0;
      const off = r.bottom <= 0 || r.top >= window.innerHeight || r.right <= 0 || r.left >= window.innerWidth;
      if (sized && off) el.scrollIntoView({ block: "center" });
    }
    layer("mark");
    marked = el;
    drawLayer("mark");
  }

  function onRule(message) {
    if (message.sel == null) {
      removeLayer("rule");
      ruleSel = null;
      ruleCount = null;
      return;
    }
    const wide = widenSelector(String(message.sel));
    const list = matches(wide);
    const count = list ? list.length : 0;
    ruleCount = count;
    if (message.show) {
      removeLayer("rule");
      ruleSel = wide;
      layer("rule");
      drawLayer("rule");
    } else if (wide !== ruleSel) {
      removeLayer("rule");
    }
    post({ t: "ruled", count, ok: list !== null, pv });
  }

  // ---- test messages -------------------------------------------------------------------

  function nth(message) {
    const list = matches(String(message.sel ?? ""));
    return list?.[Number.isInteger(message.index) ? message.index : 0] ?? null;
  }

  function onTestHover(message) {
    const el = nth(message);
    if (el) {
      setHovered(el);
      drawLayer("hov");
    }
    post({ t: "probed", id: message.id, found: Boolean(el), picked: false });
  }

  function onPickAt(message) {
    const el = nth(message);
    let picked = false;
    if (el && pointing) {
      pick(el);
      setPoint(false, false);
      picked = true;
    }
    post({ t: "probed", id: message.id, found: Boolean(el), picked });
  }

  function shown(name) {
    const div = layers[name];
    return Boolean(div) && getComputedStyle(div).visibility !== "hidden";
  }

  function attached() {
    return Boolean(host) && host.isConnected;
  }

  function namesList() {
    return elements().map((el) => el.tagName.toLowerCase());
  }

  function probeInfo(message) {
    const info = {
      inspect: {
        pv,
        point: pointing,
        boxes,
        boxCount: boxes ? boxCount : 0,
        boxLabels: boxes ? boxLabels : 0,
        labelsOverText: boxes ? labelsOverText : 0,
        hover: attached() && hovered ? positionOf(hovered) : null,
        mark: attached() && marked ? positionOf(marked) : null,
        markShown: shown("mark"),
        ruleShown: shown("rule"),
        ruleCount,
        layer: attached(),
      },
    };
    if (message?.names) {
      info.names = namesList();
      info.ids = elements().map((el) => el.getAttribute("id") ?? "");
      info.pv = pv;
    }
    return info;
  }

  function onMessage(message) {
    switch (message.t) {
      case "point":
        setPoint(message.on, false);
        return true;
      case "boxes":
        setBoxes(message.on);
        return true;
      case "mark":
        onMark(message);
        return true;
      case "rule":
        onRule(message);
        return true;
      case "names":
        post({ t: "names", list: namesList(), pv });
        return true;
      case "hover":
        onTestHover(message);
        return true;
      case "pickAt":
        onPickAt(message);
        return true;
      default:
        return false;
    }
  }

  function afterUpdate(kind) {
    if (kind === "ready" || kind === "html") {
      pv++;
      index = null;
    }
    if (host && host.isConnected) {
      const top = document.documentElement;
      if (host.parentNode !== top || top.lastElementChild !== host) top.appendChild(host);
    }
    if (kind === "html" || kind === "css") {
      hovered = null;
      removeLayer("hov");
    }
    requestRedraw();
  }

  function onKeydown(event) {
    if (event.key !== "Escape" || !pointing) return false;
    setPoint(false, false);
    post({ t: "pointOff" });
    return true;
  }

  function stripLayer(html) {
    const text = String(html);
    if (!attached()) return text;
    const at = text.lastIndexOf("<qb-layer></qb-layer>");
    return at < 0 ? text : text.slice(0, at) + text.slice(at + "<qb-layer></qb-layer>".length);
  }

  return {
    onMessage,
    afterUpdate,
    get pv() {
      return pv;
    },
    get pointing() {
      return pointing;
    },
    keepNode: ownNode,
    ownNode,
    stripLayer,
    probeInfo,
    onKeydown,
  };
}

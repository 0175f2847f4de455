// The page helper: the one script that runs inside the previewed page. It
// says when the page is ready, morphs the learner's edits into the live
// document, swaps edited style files in place, keeps links and browser keys
// inside the app, and hosts the overlay. It talks to the parent window only.
import morphdom from "morphdom";
import { createOverlay } from "./overlay.js";
import { isStylesheetRel, loadVersion, safeDecode, styleName } from "./names.js";

(() => {
  document.currentScript?.remove();

  const parentWindow = window.parent;
  const post = (message) => parentWindow.postMessage(message, "*");
  const version = loadVersion(location.href);
  const stored = new Map();
  const overlay = createOverlay(post);
  const own = overlay.ownNode;
  const isMac = navigator.userAgent.includes("Macintosh");

  // ---- page info -----------------------------------------------------------------

  function styleNameOf(link, doc) {
    return styleName(link.getAttribute("rel"), link.getAttribute("href"), doc.baseURI, location.href);
  }

  function pageInfo() {
    const links = [];
    for (const link of document.querySelectorAll("link[href]")) {
      const name = styleNameOf(link, document);
      if (name !== null && !links.includes(name)) links.push(name);
    }
    for (const style of document.querySelectorAll("style[data-qb-file]")) {
      const name = style.getAttribute("data-qb-file");
      if (!links.includes(name)) links.push(name);
    }
    let hasStyle = document.querySelector("style:not([data-qb-file]):not([data-qb-fonts])") !== null;
    if (!hasStyle) {
      for (const el of document.querySelectorAll("[style]")) {
        if (!own(el)) {
          hasStyle = true;
          break;
        }
      }
    }
    return { links, hasStyle, hasScript: document.querySelector("script") !== null };
  }

  // ---- updates ---------------------------------------------------------------------

  // The first edit of a style file turns its link into an inline copy; later
  // edits rewrite that copy.
  function swapFile(doc, name, css) {
    for (const style of doc.querySelectorAll("style[data-qb-file]")) {
      if (style.getAttribute("data-qb-file") === name && style.textContent !== css) style.textContent = css;
    }
    for (const link of doc.querySelectorAll("link[href]")) {
      if (styleNameOf(link, doc) !== name) continue;
      const style = doc.createElement("style");
      style.setAttribute("data-qb-file", name);
      style.textContent = css;
      link.replaceWith(style);
    }
  }

  // The host serves a page with the keyword of every refresh tag turned into
  // one the browser passes over, since the frame loads only when the app asks;
  // an edited page gets the same, so the morph leaves those tags as served.
  function disarmRefresh(doc) {
    for (const meta of doc.querySelectorAll("meta[http-equiv]")) {
      const equiv = meta.getAttribute("http-equiv");
      if (equiv.toLowerCase() === "refresh") meta.setAttribute("http-equiv", `x-qb-${equiv}`);
    }
  }

  const MORPH = {
    getNodeKey(node) {
      if (node.nodeType !== 1) return undefined;
      if (own(node)) return `\0qb-${node.nodeName}`;
      return node.getAttribute("id") || undefined;
    },
    onBeforeElUpdated: (from, to) => !from.isEqualNode(to),
    onBeforeNodeDiscarded: (node) => !own(node),
  };

  function done(id, start) {
    post({ t: "done", id, ms: performance.now() - start, pv: overlay.pv, ...pageInfo() });
  }

  function onHtml(message) {
    const start = performance.now();
    try {
      const doc = new DOMParser().parseFromString(String(message.html ?? ""), "text/html");
      if (doc.compatMode !== document.compatMode) {
        post({ t: "fail", id: message.id });
        return;
      }
      disarmRefresh(doc);
      for (const [name, css] of stored) swapFile(doc, name, css);
      morphdom(document.documentElement, doc.documentElement, MORPH);
      if (typeof message.y === "number") window.scrollTo(0, message.y);
      overlay.afterUpdate("html");
      done(message.id, start);
    } catch {
      post({ t: "fail", id: message.id });
    }
  }

  function onCss(message) {
    const start = performance.now();
    try {
      const name = String(message.file);
      const css = String(message.css ?? "");
      stored.set(name, css);
      swapFile(document, name, css);
      overlay.afterUpdate("css");
      done(message.id, start);
    } catch {
      post({ t: "fail", id: message.id });
    }
  }

  // ---- places and links ----------------------------------------------------------

  function byName(name) {
    return document.getElementById(name) ?? document.getElementsByName(name)[0] ?? null;
  }

  function onPlace(message) {
    const hash = String(message.hash ?? "");
    const name = safeDecode(hash.slice(1));
    if (name !== "" && byName(name)) location.hash = hash;
    else window.scrollTo(0, 0);
  }

  function jumpTo(fragment) {
    const name = safeDecode(fragment);
    const target = byName(name);
    if (target) target.scrollIntoView();
    else if (name === "top") window.scrollTo(0, 0);
  }

  function onClick(event) {
    const start = event.target instanceof Element ? event.target : event.target?.parentElement;
    const link = start?.closest("a[href], area[href]");
    if (!link) return;
    if (overlay.pointing) {
      event.preventDefault();
      return;
    }
    const raw = link.getAttribute("href");
    if (raw.startsWith("#")) return;
    event.preventDefault();
    let url;
    try {
      url = new URL(raw, document.baseURI);
    } catch {
      return;
    }
    if (url.protocol === location.protocol && url.host === location.host) {
      if (url.pathname === location.pathname && url.hash.length > 1) jumpTo(url.hash.slice(1));
      else post({ t: "nav", href: url.href });
    } else if (url.protocol === "http:" || url.protocol === "https:") {
      post({ t: "ext", url: url.href });
    }
  }

  // ---- keys ---------------------------------------------------------------------------

  function browserOnly(event) {
    if (isMac) return false;
    const key = event.key;
    if (key === "F3" || key === "F5" || key === "F7") return true;
    return event.ctrlKey && ["r", "p", "u"].includes(String(key).toLowerCase());
  }

  function onKeydown(event) {
    if (overlay.onKeydown(event)) {
      event.preventDefault();
      return;
    }
    if (browserOnly(event)) {
      event.preventDefault();
      event.stopPropagation();
      return;
    }
    const command = isMac ? event.metaKey : event.ctrlKey;
    if (command && (event.key === "+" || event.key === "=" || event.key === "?")) {
      event.preventDefault();
      post({ t: "key", key: event.key });
    }
  }

  // ---- test probes ----------------------------------------------------------------------

  // A selector the engine refuses throws here, and the probe gets no reply.
  function nonOwn(selector) {
    return Array.from(document.querySelectorAll(selector)).filter((el) => !own(el));
  }

  function onProbe(message) {
    const el = message.sel ? (nonOwn(String(message.sel))[0] ?? null) : null;
    const prop = message.prop ? String(message.prop) : null;
    post({
      t: "probed",
      ...overlay.probeInfo(message),
      id: message.id,
      html: overlay.stripLayer(document.documentElement.outerHTML),
      url: location.href,
      y: window.scrollY,
      w: window.innerWidth,
      found: el !== null,
      text: el ? el.textContent : null,
      value: el && prop ? getComputedStyle(el).getPropertyValue(prop) : null,
      natural: el && typeof el.naturalWidth === "number" ? el.naturalWidth : null,
    });
  }

  function onTestClick(message) {
    const list = nonOwn(String(message.sel ?? ""));
    const el = list[Number.isInteger(message.index) ? message.index : 0] ?? null;
    el?.click();
    post({ t: "probed", id: message.id, found: el !== null, url: location.href });
  }

  // ---- listeners -------------------------------------------------------------------------

  const HANDLERS = {
    html: onHtml,
    css: onCss,
    scroll: (message) => {
      if (typeof message.y === "number") window.scrollTo(0, message.y);
    },
    probe: onProbe,
    click: onTestClick,
    place: onPlace,
  };

  window.addEventListener("message", (event) => {
    if (event.source !== parentWindow) return;
    const message = event.data;
    if (!message || typeof message !== "object") return;
    if (overlay.onMessage(message)) return;
    const handler = Object.hasOwn(HANDLERS, message.t) ? HANDLERS[message.t] : null;
    if (!handler) return;
    try {
      handler(message);
    } catch {
      // A refused probe selector: no reply, the panel's own wait gives up.
    }
  });

  let scrollFrame = 0;
  window.addEventListener("scroll", () => {
    if (scrollFrame) return;
    scrollFrame = requestAnimationFrame(() => {
      scrollFrame = 0;
      post({ t: "scroll", y: window.scrollY });
    });
  });

  document.addEventListener("click", onClick, true);
  document.addEventListener("keydown", onKeydown, true);
  document.addEventListener("contextmenu", (event) => event.preventDefault(), true);

  // ---- ready ---------------------------------------------------------------------------------

  const SHEET_WAIT_MS = 500;

  function whenSheets(then) {
    const waiting = Array.from(document.querySelectorAll("link")).filter((link) => isStylesheetRel(link.getAttribute("rel")) && !link.sheet);
    if (waiting.length === 0) {
      then();
      return;
    }
    let left = waiting.length;
    let gone = false;
    const go = () => {
      if (gone) return;
      gone = true;
      then();
    };
    for (const link of waiting) {
      const one = () => {
        link.removeEventListener("load", one);
        link.removeEventListener("error", one);
        if (--left === 0) go();
      };
      link.addEventListener("load", one);
      link.addEventListener("error", one);
    }
    setTimeout(go, SHEET_WAIT_MS);
  }

  function ready() {
    let info = { links: [], hasStyle: false, hasScript: false };
    try {
      info = pageInfo();
    } catch {
      // Nothing here may keep `ready` from going out.
    }
    try {
      overlay.afterUpdate("ready");
    } catch {
      // As above.
    }
    post({ t: "ready", v: version, pv: overlay.pv, ...info });
  }

  const start = () => {
    try {
      whenSheets(ready);
    } catch {
      ready();
    }
  };
  if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", start, { once: true });
  else start();
})();

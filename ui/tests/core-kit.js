// Small pieces the self-test's own tests share: test pages, colours, keys
// handed to the editor, and waits on the live page.
import { previewBase } from "../platform.js";

export const RED = "rgb(255, 0, 0)";
export const BLUE = "rgb(0, 0, 255)";
export const LIME = "rgb(0, 255, 0)";
export const SCRIPT_HINT = "Scripts do not run here. Open in your browser to see them work.";
export { previewBase };

export function page(title, body = `  <h1>${title}</h1>\n`, head = "") {
  return `<!doctype html>\n<html>\n<head>\n  <meta charset="utf-8">\n  <title>${title}</title>\n${head}</head>\n<body>\n${body}</body>\n</html>\n`;
}

// The smallest PNG: one transparent pixel.
export const PNG = [
  137, 80, 78, 71, 13, 10, 26, 10, 0, 0, 0, 13, 73, 72, 68, 82, 0, 0, 0, 1, 0, 0, 0, 1, 8, 6, 0, 0, 0, 31, 21, 196, 137, 0, 0,
  0, 13, 73, 68, 65, 84, 120, 156, 99, 248, 15, 0, 1, 1, 1, 0, 24, 221, 141, 176, 0, 0, 0, 0, 73, 69, 78, 68, 174, 66, 96, 130,
];

export const cssLink = (name = "style.css") => `  <link rel="stylesheet" href="${name}">\n`;

export function longPage(title = "Long") {
  let body = "";
  for (let i = 0; i < 300; i++) {
    body += `  <p>Line ${i} of a long page about planets, stars and many other things that wrap around the panel when it is narrow.</p>\n`;
  }
  return page(title, body);
}

// A key handed to the editor's own key handlers; true when they took it.
export function editorKey(h, key, mods = {}) {
  const event = new KeyboardEvent("keydown", h.keyInit(key, mods));
  return h.E.runScopeHandlers(h.S.ed.view, event, "editor");
}

export async function textOf(h, sel) {
  return (await h.probe(sel)).text;
}

// Waits until the page's element `sel` reads `text`.
export async function pageShows(h, sel, text, ms = 4000) {
  let last = null;
  await h.until(
    async () => {
      last = (await h.probe(sel)).text;
      return typeof text === "function" ? text(last) : last === text;
    },
    () => `${sel} to read ${typeof text === "function" ? "as wanted" : JSON.stringify(text)} (it read ${JSON.stringify(last)})`,
    ms,
  );
}

export async function styleOf(h, sel, prop) {
  return (await h.probe(sel, prop)).value;
}

export async function pageStyled(h, sel, prop, value, ms = 4000) {
  let last = null;
  await h.until(
    async () => (last = await styleOf(h, sel, prop)) === value,
    () => `${sel} ${prop} to be ${value} (it was ${last})`,
    ms,
  );
}

export const labelText = (h) => h.$("page-label")?.textContent ?? "";
export const hintText = (h) => h.$("page-hint")?.textContent ?? "";
export const loads = (h) => h.P?.loadId;

// The address of a project's file as the preview serves it.
export function addressOf(project, name) {
  return project.folder
    ? `${previewBase}${project.folder.replace(/^\/+/, "").split("/").map(encodeURIComponent).join("/")}/${encodeURIComponent(name)}`
    : `${previewBase}__new/${project.id}/${encodeURIComponent(name)}`;
}

export async function bytesOf(h, path) {
  return h.invoke("test_read_bytes", { path });
}

export const utf8 = (text) => [...new TextEncoder().encode(text)];

export function frames(n = 2) {
  return new Promise((resolve) => {
    const step = (k) => (k === 0 ? resolve() : requestAnimationFrame(() => step(k - 1)));
    step(n);
  });
}

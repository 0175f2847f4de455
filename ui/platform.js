// What the page knows about the machine it runs on, fixed once from the
// user-agent text.
const UA = globalThis.navigator?.userAgent ?? "";

export const isMac = UA.includes("Macintosh");
export const isWindows = UA.includes("Windows");
export const platform = isMac ? "mac" : isWindows ? "windows" : "linux";

// The web view reaches a custom scheme through an http origin on Windows and
// under the scheme's own name elsewhere.
export function schemeBase(name) {
  return isWindows ? `http://${name}.localhost/` : `${name}://localhost/`;
}

export const previewBase = schemeBase("preview");
export const browserName = isMac ? "Safari" : "your browser";
export const computerName = isMac ? "The Mac" : "The computer";
export const fileManager = isMac ? "Finder" : isWindows ? "File Explorer" : "your file manager";

export function commandKey(event) {
  return isMac ? event.metaKey && !event.ctrlKey : event.ctrlKey && !event.metaKey;
}

// Keys a web browser would act on (reload, print, view source, caret
// browsing); the page swallows them so the window never behaves like one.
export function browserOnlyKey(event) {
  if (isMac) return false;
  const key = event.key;
  if (key === "F3" || key === "F5" || key === "F7") return true;
  return event.ctrlKey && ["r", "p", "u"].includes(String(key).toLowerCase());
}

globalThis.document?.documentElement.setAttribute("data-platform", platform);

// Reading the page's own address and its style links. Nothing here may
// throw: the helper's ready step runs through it, and a throw there would
// leave the panel waiting for a page that never says it is ready.

// Percent-decoding that leaves a stray or broken escape as written.
export function safeDecode(text) {
  const value = String(text);
  try {
    return decodeURIComponent(value);
  } catch {
    return value.replace(/(?:%[0-9A-Fa-f]{2})+/g, (run) => {
      try {
        return decodeURIComponent(run);
      } catch {
        return run;
      }
    });
  }
}

function parse(href, base) {
  try {
    return base === undefined ? new URL(href) : new URL(href, base);
  } catch {
    return null;
  }
}

// The number in the page address's "v", 0 when absent or not a number.
export function loadVersion(href) {
  const raw = parse(href)?.searchParams.get("v");
  if (raw == null || raw.trim() === "") return 0;
  const n = Number(raw);
  return Number.isFinite(n) ? n : 0;
}

// The path of an address up to and including its last "/", decoded.
export function folderOf(url) {
  const path = url.pathname;
  return safeDecode(path.slice(0, path.lastIndexOf("/") + 1));
}

export function isStylesheetRel(rel) {
  return String(rel ?? "").toLowerCase().split(/[ \t\n\f\r]+/).includes("stylesheet");
}

// The style name of a link: the decoded file name of a stylesheet in the
// page's own folder on the page's own origin, else null.
export function styleName(rel, href, base, pageHref) {
  if (href == null || !isStylesheetRel(rel)) return null;
  const url = parse(String(href), base);
  const page = parse(pageHref);
  if (!url || !page) return null;
  if (url.protocol !== page.protocol || url.host !== page.host) return null;
  if (folderOf(url) !== folderOf(page)) return null;
  const name = safeDecode(url.pathname.slice(url.pathname.lastIndexOf("/") + 1));
  return name === "" ? null : name;
}

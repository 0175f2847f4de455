// Markup builders that return HTML text. Every text that comes from data
// (file names, paths, the learner's code) goes through escapeHtml.

const ENTITIES = { "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;", "'": "&#39;" };

export function escapeHtml(value) {
  return String(value).replace(/[&<>"']/g, (ch) => ENTITIES[ch]);
}

// Names are the page's own fixed symbol and token names, never data.
export function icon(id, cls, color) {
  const klass = cls ? `icon ${cls}` : "icon";
  const style = color ? ` style="color:var(--${color})"` : "";
  return `<svg class="${klass}"${style} aria-hidden="true"><use href="#i-${id}"/></svg>`;
}

function lettersSize(letters) {
  const n = [...String(letters)].length;
  if (n <= 2) return 7;
  if (n === 3) return 6;
  return 5;
}

// The icon of a file that is not a page or a style file: a page outline with
// the language's letters in it.
export function lettersIcon(letters, color) {
  const style = color ? ` style="color:var(--${color})"` : "";
  return (
    `<svg class="icon s24 tab-letters"${style} viewBox="0 0 24 24" aria-hidden="true">` +
    '<path d="M5 2.8h9.4l4.8 4.8v13.6H5z" fill="none" stroke="currentColor" stroke-width="1.6" stroke-linejoin="round"/>' +
    `<text x="12.1" y="18.4" font-size="${lettersSize(letters)}" font-weight="700" text-anchor="middle" fill="currentColor">` +
    `${escapeHtml(letters)}</text></svg>`
  );
}

// One tab of the tab strip, from a row the strip builds.
export function tabHtml(row) {
  const shown = row.label || row.name;
  let klass = "tab";
  if (row.active) klass += " active";
  if (row.dirty) klass += " dirty";
  const kindAttr = row.kind ? ` data-kind="${escapeHtml(row.kind)}"` : "";
  const tooltip = row.tooltip || row.path;
  const fileIcon = row.letters ? lettersIcon(row.letters, row.kindColor) : icon(row.kindIcon, "s24", row.kindColor);
  const dot = row.dirty ? '<span class="tab-dot" role="img" aria-label="Not saved yet"></span>' : "";
  return (
    `<div class="${klass}" data-path="${escapeHtml(row.path)}"${kindAttr} title="${escapeHtml(tooltip)}">` +
    `<button class="tab-main" type="button">${fileIcon}<span class="tab-name">${escapeHtml(shown)}</span></button>` +
    dot +
    `<button class="tab-close" type="button" aria-label="Close ${escapeHtml(shown)}">${icon("x-bold", "s14")}</button>` +
    "</div>"
  );
}

// Reads the HTML and CSS that the content teaches, without a browser, and
// reports what the preview's engine check or a beginner's page could not
// take: scripts, outside loads, unknown tags, CSS nesting, fonts the preview
// does not carry, and pages that are not well built.
import { AT_RULE_BLOCKS, FONT_FAMILIES, GENERIC_FAMILIES, OBSOLETE_TAGS, SVG_TAGS } from "./plan.mjs";

const FAMILIES = new Set([...FONT_FAMILIES, ...GENERIC_FAMILIES].map((f) => f.toLowerCase()));
const SVG = new Set(["svg", ...SVG_TAGS]);
const OBSOLETE = new Set(OBSOLETE_TAGS);
const VOID = new Set(["area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "source", "track", "wbr"]);
const RAW = new Set(["style", "script", "textarea", "title"]);

// Splits CSS into top-level pieces: statements, blocks and stray text.
export function cssPieces(css) {
  const text = css.replace(/\/\*[\s\S]*?(\*\/|$)/g, " ");
  const pieces = [];
  let i = 0;
  while (i < text.length) {
    const brace = text.indexOf("{", i);
    const semi = text.indexOf(";", i);
    if (semi >= 0 && (brace < 0 || semi < brace) && text.slice(i, semi).trim().startsWith("@")) {
      pieces.push({ type: "statement", text: text.slice(i, semi).trim() });
      i = semi + 1;
      continue;
    }
    if (brace < 0) {
      if (text.slice(i).trim()) pieces.push({ type: "stray", text: text.slice(i).trim() });
      break;
    }
    const prelude = text.slice(i, brace).trim();
    let depth = 1;
    let j = brace + 1;
    for (; j < text.length && depth > 0; j++) {
      const c = text[j];
      if (c === '"' || c === "'") {
        const end = text.indexOf(c, j + 1);
        j = end < 0 ? text.length : end;
      } else if (c === "{") depth++;
      else if (c === "}") depth--;
    }
    const body = text.slice(brace + 1, depth > 0 ? j : j - 1);
    pieces.push({ type: "block", prelude, body, open: depth > 0 });
    i = j;
  }
  return pieces;
}

// The declarations of one body, split at ';' outside brackets and quotes.
export function declarations(body) {
  const parts = [];
  let depth = 0;
  let quote = null;
  let start = 0;
  for (let i = 0; i < body.length; i++) {
    const c = body[i];
    if (quote) { if (c === quote) quote = null; continue; }
    if (c === '"' || c === "'") quote = c;
    else if (c === "(" || c === "[") depth++;
    else if (c === ")" || c === "]") depth--;
    else if (c === ";" && depth === 0) { parts.push(body.slice(start, i)); start = i + 1; }
  }
  parts.push(body.slice(start));
  return parts.map((p) => p.trim()).filter(Boolean).map((p) => {
    const colon = p.indexOf(":");
    if (colon < 0) return { bad: p };
    return { property: p.slice(0, colon).trim().toLowerCase(), value: p.slice(colon + 1).replace(/!\s*important\s*$/i, "").trim() };
  });
}

// The family names of a font-family value, or of the end of a font shorthand.
function families(property, value) {
  let list = value;
  if (property === "font") {
    const m = /(?:^|\s)[\d.]+(?:px|em|rem|%|pt|vw|vh|ch|ex)?(?:\s*\/\s*[\d.]+[a-z%]*)?\s+(.+)$/i.exec(value);
    if (!m) return [];
    list = m[1];
  }
  return list.split(",").map((f) => f.trim().replace(/^["']|["']$/g, "").trim()).filter(Boolean);
}

function checkBody(body, place, label, problems) {
  if (body.includes("{")) {
    problems.push(`${place}: a rule inside a rule (CSS nesting) in ${label}`);
    return;
  }
  for (const d of declarations(body)) {
    if (d.bad !== undefined) {
      problems.push(`${place}: "${d.bad}" in ${label} is not a property and value`);
      continue;
    }
    if (d.property === "font-family" || d.property === "font") {
      for (const f of families(d.property, d.value)) {
        if (!FAMILIES.has(f.toLowerCase()) && !f.startsWith("var(")) {
          problems.push(`${place}: the font "${f}" in ${label} is not one the preview carries`);
        }
      }
    }
  }
}

// Checks a style text (a style file, a style element, a CSS block).
export function checkCss(css, place, problems) {
  walkLevel(cssPieces(css), place, problems);
}

function walkLevel(pieces, place, problems) {
  for (const p of pieces) {
    if (p.type === "stray") {
      problems.push(`${place}: text outside any rule: "${p.text.slice(0, 40)}"`);
    } else if (p.type === "statement") {
      if (!/^@(charset|import|layer)\b/i.test(p.text)) problems.push(`${place}: the statement ${p.text} is not allowed`);
      if (/^@import\b/i.test(p.text)) problems.push(`${place}: @import loads another file`);
    } else if (p.prelude.startsWith("@")) {
      const name = /^@[a-z-]+/i.exec(p.prelude)?.[0].toLowerCase() ?? p.prelude;
      if (!AT_RULE_BLOCKS.includes(name)) {
        problems.push(`${place}: the at-rule ${name} is not one of ${AT_RULE_BLOCKS.join(", ")}`);
      } else if (name === "@keyframes") {
        for (const k of cssPieces(p.body)) {
          if (k.type === "block") checkBody(k.body, place, `@keyframes ${k.prelude}`, problems);
          else problems.push(`${place}: text outside any keyframe: "${k.text.slice(0, 40)}"`);
        }
      } else {
        walkLevel(cssPieces(p.body), place, problems);
      }
    } else if (!p.prelude) {
      problems.push(`${place}: a rule without a selector`);
    } else {
      checkBody(p.body, place, p.prelude, problems);
    }
  }
}

// Checks the declarations of a style attribute.
export function checkStyleAttribute(text, place, problems) {
  const found = [];
  checkBody(text, place, "x", found);
  for (const line of found) problems.push(line.replace(" (in x)", " (in a style attribute)").replace(/ in x( is|$)/, " in a style attribute$1"));
}

function attributes(text) {
  const out = [];
  for (const m of text.matchAll(/([^\s"'>\/=]+)(?:\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s"'=<>`]+)))?/g)) {
    out.push({ name: m[1].toLowerCase(), value: m[2] ?? m[3] ?? m[4] ?? null });
  }
  return out;
}

// Walks the tags of an HTML text. Answers the elements that stay open and
// reports what no page of the content may hold.
export function checkHtml(html, place, problems, { page = false } = {}) {
  const text = html.replace(/<!--[\s\S]*?(-->|$)/g, (c) => " ".repeat(c.length));
  const stack = [];
  const seen = new Set();
  const tagRe = /<(\/?)([a-zA-Z][a-zA-Z0-9-]*)((?:[^>"']|"[^"]*"|'[^']*')*)>|<!doctype[^>]*>/gi;
  let m;
  while ((m = tagRe.exec(text))) {
    if (!m[2]) continue;
    const closing = m[1] === "/";
    const tag = m[2].toLowerCase();
    const inSvg = stack.includes("svg");
    if (tag.includes("-")) problems.push(`${place}: <${tag}> is a custom element`);
    else if (OBSOLETE.has(tag) && !inSvg) problems.push(`${place}: <${tag}> is an obsolete tag`);
    if (inSvg && !SVG.has(tag)) problems.push(`${place}: <${tag}> is not one of the SVG tags the engine check knows`);
    if (tag === "script") problems.push(`${place}: a script`);
    if (closing) {
      const at = stack.lastIndexOf(tag);
      if (at < 0) problems.push(`${place}: </${tag}> closes nothing`);
      else {
        for (const open of stack.slice(at + 1)) problems.push(`${place}: <${open}> is not closed before </${tag}>`);
        stack.length = at;
      }
      continue;
    }
    seen.add(tag);
    const selfClosed = /\/\s*$/.test(m[3]);
    for (const a of attributes(m[3].replace(/\/\s*$/, ""))) {
      if (/^on[a-z]/.test(a.name)) problems.push(`${place}: an ${a.name}= attribute runs script`);
      if (a.name === "popover" || a.name === "popovertarget") problems.push(`${place}: the ${a.name} attribute`);
      if (a.name === "style" && a.value !== null) checkStyleAttribute(a.value, place, problems);
    }
    if (RAW.has(tag)) {
      const end = text.toLowerCase().indexOf(`</${tag}`, tagRe.lastIndex);
      const inner = text.slice(tagRe.lastIndex, end < 0 ? text.length : end);
      if (tag === "style") checkCss(inner, `${place} <style>`, problems);
      if (end < 0) { problems.push(`${place}: <${tag}> is not closed`); break; }
      tagRe.lastIndex = end;
      stack.push(tag);
      continue;
    }
    if (!VOID.has(tag) && !(selfClosed && stack.includes("svg"))) stack.push(tag);
  }
  for (const open of stack) problems.push(`${place}: <${open}> is not closed`);
  if (page) {
    if (!/^\s*<!doctype html>/i.test(text)) problems.push(`${place}: a page begins with <!doctype html>`);
    if (!text.includes('<meta charset="utf-8">')) problems.push(`${place}: a page holds <meta charset="utf-8">`);
    for (const t of ["html", "head", "body"]) if (!seen.has(t)) problems.push(`${place}: a page has a <${t}>`);
    const order = [...text.matchAll(/<\/?(html|head|body)\b/gi)].map((x) => x[0].toLowerCase());
    if (order.join(" ") !== "<html </html" && order.join(" ") !== "<html <head </head <body </body </html") {
      problems.push(`${place}: html, head and body are not nested as a page needs`);
    }
  }
  return seen;
}

// Checks one Help snippet the way the engine check reads it.
export function checkSnippet(lang, text, place, problems) {
  if (lang === "css") {
    if (text.includes("{")) checkCss(text, place, problems);
    else checkStyleAttribute(text, place, problems);
  } else if (lang === "html") {
    const attr = /^\s*style="([^"]*)"\s*$/.exec(text);
    if (attr) checkStyleAttribute(attr[1], place, problems);
    else checkHtml(text, place, problems);
  } else {
    problems.push(`${place}: a code block needs lang "html" or "css"`);
  }
}

// Rules on any text of the content, code or words.
export function checkText(text, place, problems) {
  if (/javascript:/i.test(text)) problems.push(`${place}: javascript: runs script`);
  const outside = text.replaceAll('<a href="https://example.com">', "");
  if (/https?:/i.test(outside) || /(src|href)\s*=\s*["']?\/\//i.test(outside) || /url\(\s*["']?\/\//i.test(outside)) {
    problems.push(`${place}: loads from the internet (only <a href="https://example.com"> may name a web address)`);
  }
  if (/xyz/i.test(text)) problems.push(`${place}: "xyz"`);
  for (const word of ["Command", "Option", "Finder"]) {
    if (new RegExp(`\\b${word}\\b`).test(text)) problems.push(`${place}: the Mac word "${word}" would show unchanged`);
  }
  if (/⌘|macOS|Mac OS|OS X/.test(text)) problems.push(`${place}: a Mac word that would show unchanged`);
  if (/ Mac(?!s)[A-Za-z]/.test(text)) problems.push(`${place}: " Mac" followed by a letter`);
  if (/(^|[^ A-Za-z])Mac\b/.test(text)) {
    problems.push(`${place}: "Mac" without a space before it is not rewritten`);
  }
}

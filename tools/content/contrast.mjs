// Finds the text colours a page or a piece of code shows on the background
// behind them, where both can be read from the code, and reports every pair
// that reads worse than WCAG's 4.5:1 (3:1 for large text). What cannot be
// read (a picture, a gradient, a variable, a see-through colour) is left out.
import { cssPieces, declarations } from "./scan.mjs";
import { backgroundColor, contrastRatio, parseColor } from "./colors.mjs";

const WHITE = [255, 255, 255];
const BLACK = [0, 0, 0];
const LARGE_TAGS = /(^|[\s>+~])h[12]$/;

// Text from 24px, or bold from 18.66px, is large; a rule without a size
// takes the page's.
function isLarge(tag, decls, pageSize) {
  const size = decls.findLast((d) => d.property === "font-size")?.value ?? pageSize ?? "";
  const m = /^([\d.]+)(px|em|rem)$/.exec(size);
  const px = m ? Number(m[1]) * (m[2] === "px" ? 1 : 16) : null;
  const bold = decls.some((d) => d.property === "font-weight" && /^(bold|[6-9]00)$/.test(d.value));
  if (px !== null) return px >= 24 || (bold && px >= 18.66);
  return LARGE_TAGS.test(tag);
}

// Every rule of a style text, with the rules inside @media and @supports.
function rules(css) {
  const out = [];
  const walk = (pieces) => {
    for (const p of pieces) {
      if (p.type !== "block") continue;
      if (/^@(media|supports|layer|container)\b/i.test(p.prelude)) walk(cssPieces(p.body));
      else if (!p.prelude.startsWith("@")) out.push({ selector: p.prelude, decls: declarations(p.body).filter((d) => d.bad === undefined) });
    }
  };
  walk(cssPieces(css));
  return out;
}

// The style texts and style attributes of HTML, and its other text.
function htmlParts(html) {
  const text = html.replace(/<!--[\s\S]*?(-->|$)/g, " ");
  const styles = [...text.matchAll(/<style[^>]*>([\s\S]*?)(<\/style>|$)/gi)].map((m) => m[1]);
  const attributes = [...text.replace(/<style[^>]*>[\s\S]*?(<\/style>|$)/gi, " ").matchAll(/<([a-z][a-z0-9]*)\b[^>]*?\sstyle\s*=\s*("([^"]*)"|'([^']*)')/gi)]
    .map((m) => ({ selector: m[1].toLowerCase(), decls: declarations(m[3] ?? m[4]).filter((d) => d.bad === undefined) }));
  return { styles, attributes };
}

const last = (decls, pick) => {
  let found;
  for (const d of decls) {
    const v = pick(d);
    if (v !== undefined) found = v;
  }
  return found;
};
// undefined: the rule sets nothing here; null: it sets what cannot be read.
const colorOf = (decls) => last(decls, (d) => (d.property === "color" ? parseColor(d.value) : undefined));
const backOf = (decls) => last(decls, (d) => (["background", "background-color", "background-image"].includes(d.property)
  ? (d.property === "background-image" ? (/^none$/i.test(d.value) ? undefined : null) : backgroundColor(d.property, d.value))
  : undefined));

const name = (c) => `rgb(${c.join(", ")})`;

// Checks the rules of one page or one piece of code: its style texts, the
// style files it may use, and its style attributes.
export function checkContrast({ html = "", css = [] }, place, problems) {
  const parts = htmlParts(html);
  // What one selector sets, from every rule that names it, in order; a style
  // attribute is one element, which takes its tag's rules first.
  const merged = new Map();
  for (const r of [...css, ...parts.styles].flatMap(rules)) {
    const key = r.selector.trim().replace(/\s+/g, " ");
    merged.set(key, [...(merged.get(key) ?? []), ...r.decls]);
  }
  const page = [...(merged.get("html") ?? []), ...(merged.get("body") ?? [])];
  const shown = [...merged].filter(([selector]) => selector !== "html" && selector !== "body");
  for (const a of parts.attributes) {
    if (a.selector === "html" || a.selector === "body") page.push(...a.decls);
    else shown.push([a.selector, [...(merged.get(a.selector) ?? []), ...a.decls]]);
  }
  shown.unshift(["body", page]);
  const pageBack = backOf(page) === undefined ? WHITE : backOf(page);
  const pageText = colorOf(page) === undefined ? BLACK : colorOf(page);
  const pageSize = page.findLast((d) => d.property === "font-size")?.value;
  for (const [selector, decls] of shown) {
    const isPage = decls === page;
    const own = backOf(decls);
    let text = colorOf(decls);
    if (text === undefined && own === undefined) continue;
    if (text === undefined) text = isPage ? pageText : null;
    const back = own === undefined ? pageBack : own;
    if (!text || !back) continue;
    const ratio = contrastRatio(text, back);
    const large = isLarge(selector, decls, pageSize);
    const least = large ? 3 : 4.5;
    if (ratio < least) {
      problems.push(`${place}: ${selector} shows ${name(text)} on ${name(back)} at ${ratio.toFixed(2)}:1, under ${least}:1 for ${large ? "large" : "body"} text`);
    }
  }
}

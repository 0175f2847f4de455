// The rule that a recipe's "What you see" is what its code gives: the
// result's files hold the code of every way, each CSS rule whole and each
// piece of HTML as written (only the spaces and line breaks between may
// differ), so no way teaches something the frame never shows.
import { cssPieces } from "./scan.mjs";

const flat = (text) => text.replace(/\s+/g, " ").trim();
const STYLE = /<style[^>]*>([\s\S]*?)<\/style>/gi;

// The top-level rules of a style text, each as one flat line.
function flatRules(css) {
  return cssPieces(css).filter((p) => p.type === "block").map((p) => flat(`${p.prelude} {${p.body}}`));
}

// What a recipe's result shows: its pages (without their style elements)
// and every rule of their style elements and of the topic's style files.
function shown(topic) {
  const files = topic.files ?? [];
  const pages = files.filter((f) => topic.result.files.includes(f.name) && f.name.endsWith(".html"));
  const css = [...pages.flatMap((f) => [...f.code.matchAll(STYLE)].map((m) => m[1])), ...files.filter((f) => f.name.endsWith(".css")).map((f) => f.code)];
  return { html: flat(pages.map((f) => f.code.replace(STYLE, " ")).join(" ")), css: flat(css.join(" ")) };
}

export function checkResultHoldsWays(topic, where, problems) {
  if (!topic.result?.files || !Array.isArray(topic.ways)) return;
  const seen = shown(topic);
  topic.ways.forEach((way, w) => (way.steps ?? []).forEach((step, s) => {
    if (typeof step.text !== "string") return;
    const missing = [];
    const css = step.lang === "css" ? step.text : [...step.text.matchAll(STYLE)].map((m) => m[1]).join("\n");
    const html = step.lang === "css" ? "" : flat(step.text.replace(STYLE, " "));
    if (css.includes("{")) for (const rule of flatRules(css)) if (!seen.css.includes(rule)) missing.push(rule);
    if (step.lang === "css" && !css.includes("{") && !seen.html.includes(flat(css)) && !seen.css.includes(flat(css))) missing.push(flat(css));
    if (html && !seen.html.includes(html)) missing.push(html);
    for (const m of missing) problems.push(`${where}: the result does not show way ${w + 1}, step ${s + 1}: ${m}`);
  }));
}

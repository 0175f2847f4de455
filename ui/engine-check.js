// Asks the running web engine whether the CSS and HTML Quillbay teaches and
// ships would work in it. Every answer is a list of problem lines, each
// beginning with the place it concerns; nothing here throws on content it
// cannot understand, so one odd snippet never hides the others.

export const counted = { sheets: 0, pages: 0, snippets: 0, unread: [] };

export function resetCounted() {
  counted.sheets = 0;
  counted.pages = 0;
  counted.snippets = 0;
  counted.unread = [];
}

// Tags the tag test leaves alone: SVG's own (created in the HTML namespace
// they would all look unknown), plus svg and math themselves.
export const SVG_TAGS = [
  'circle', 'ellipse', 'line', 'path', 'polygon', 'polyline', 'rect', 'g', 'defs', 'use', 'symbol',
  'text', 'tspan', 'lineargradient', 'radialgradient', 'stop', 'clippath', 'mask', 'pattern', 'title',
  'desc', 'marker', 'filter', 'fegaussianblur', 'feoffset', 'feblend', 'fecolormatrix', 'femerge',
  'femergenode', 'feflood', 'fecomposite', 'feturbulence', 'fedisplacementmap', 'animate',
  'animatetransform', 'image', 'foreignobject', 'textpath',
];
const SKIPPED_TAGS = new Set(['svg', 'math', ...SVG_TAGS]);

// The engine behind the checks. The page's own document answers by default;
// node tests hand in a stand-in with the same five questions.
const pageEngine = {
  keptRules(cssText) {
    const style = document.createElement('style');
    style.media = 'not all';
    style.textContent = cssText;
    document.head.appendChild(style);
    try {
      return Array.from(style.sheet?.cssRules ?? []).map((rule) => ({
        mediaText: rule.media ? rule.media.mediaText : rule.conditionText ?? null,
        customN: rule.style ? rule.style.getPropertyValue('--n').trim() : '',
      }));
    } finally {
      style.remove();
    }
  },
  supports: (property, value) => CSS.supports(property, value),
  styledElements(html) {
    const doc = new DOMParser().parseFromString(html, 'text/html');
    return Array.from(doc.querySelectorAll('[style]'), (el) => el.getAttribute('style'));
  },
  isUnknownTag: (tag) => document.createElement(tag) instanceof HTMLUnknownElement,
  inputTypeKept(type) {
    const input = document.createElement('input');
    input.type = type;
    return input.type === type.toLowerCase();
  },
  // No engine names a property `popovertarget`; the attribute's property is
  // `popoverTargetElement` on buttons.
  attributeWorks(attribute) {
    if (attribute === 'popovertarget') return 'popoverTargetElement' in HTMLButtonElement.prototype;
    return attribute in HTMLElement.prototype;
  },
};

let engine = pageEngine;

// Swaps the engine; answers the one it replaced.
export function useEngine(next) {
  const before = engine;
  engine = next ?? pageEngine;
  return before;
}

// --- Reading CSS without the engine ---------------------------------------

const blankComments = (css) => css.replace(/\/\*[\s\S]*?(\*\/|$)/g, (m) => ' '.repeat(m.length));

// Index just past the quoted string opening at `at` (or the end of the text).
function skipQuote(text, at) {
  const end = text.indexOf(text[at], at + 1);
  return end < 0 ? text.length : end + 1;
}

// Index of the `}` closing the block whose body starts at `from`, or the end.
function blockEnd(text, from) {
  let depth = 1;
  for (let i = from; i < text.length; i++) {
    const c = text[i];
    if (c === '"' || c === "'") {
      i = skipQuote(text, i) - 1;
    } else if (c === '{') {
      depth++;
    } else if (c === '}' && --depth === 0) {
      return i;
    }
  }
  return text.length;
}

// The top-level items of a style text: statements, blocks and stray text.
export function readBlocks(css) {
  const items = [];
  let at = 0;
  while (at < css.length) {
    const brace = css.indexOf('{', at);
    const semi = css.indexOf(';', at);
    if (semi >= 0 && (brace < 0 || semi < brace)) {
      const statement = css.slice(at, semi).trim();
      if (statement.startsWith('@')) {
        items.push({ statement });
        at = semi + 1;
        continue;
      }
    }
    if (brace < 0) {
      const rest = css.slice(at).trim();
      if (rest) items.push({ stray: rest });
      break;
    }
    const end = blockEnd(css, brace + 1);
    items.push({ prelude: css.slice(at, brace).trim(), body: css.slice(brace + 1, end) });
    at = end + 1;
  }
  return items;
}

// A body's declarations, split at `;` outside brackets and quotes.
export function readDeclarations(body) {
  const parts = [];
  let depth = 0;
  let start = 0;
  for (let i = 0; i < body.length; i++) {
    const c = body[i];
    if (c === '"' || c === "'") i = skipQuote(body, i) - 1;
    else if (c === '(' || c === '[') depth++;
    else if ((c === ')' || c === ']') && depth > 0) depth--;
    else if (c === ';' && depth === 0) {
      parts.push(body.slice(start, i));
      start = i + 1;
    }
  }
  parts.push(body.slice(start));
  return parts
    .map((part) => part.trim())
    .filter(Boolean)
    .map((text) => {
      const colon = text.indexOf(':');
      if (colon < 0) return { bad: text };
      const value = text.slice(colon + 1).replace(/!\s*important\s*$/i, '').trim();
      return { property: text.slice(0, colon).trim().toLowerCase(), value };
    });
}

const VAR_REF = /var\(\s*(--[A-Za-z0-9_-]+)\s*(?:,\s*((?:[^()]|\([^()]*\))*?))?\s*\)/g;

// The value with every `var()` it can resolve replaced, or null when some
// reference stays unresolved.
export function resolveVars(value, vars) {
  let out = value;
  for (let pass = 0; pass < 6 && out.includes('var('); pass++) {
    out = out.replace(VAR_REF, (whole, name, fallback) => {
      if (vars.has(name)) return vars.get(name);
      if (fallback !== undefined) return fallback.trim();
      return whole;
    });
  }
  return out.includes('var(') ? null : out;
}

const unprefixed = (property) => property.replace(/^-(webkit|moz|ms|o)-/, '');

function collectCustomProperties(css, vars) {
  for (const m of css.matchAll(/(--[A-Za-z0-9_-]+)\s*:\s*([^;{}]*)/g)) {
    if (!vars.has(m[1])) vars.set(m[1], m[2].replace(/!\s*important\s*$/i, '').trim());
  }
}

function declarationWorks({ property, value }, vars) {
  if (property.startsWith('--')) return true;
  const resolved = resolveVars(value, vars);
  if (resolved === null) return engine.supports(property, 'inherit');
  return engine.supports(property, resolved);
}

function checkBody(body, label, place, vars) {
  if (body.includes('{')) return [`${place}: a rule inside a rule (CSS nesting) in ${label}`];
  const lines = [];
  const declarations = readDeclarations(body);
  const works = declarations.map((d) => !d.bad && declarationWorks(d, vars));
  declarations.forEach((d, i) => {
    if (d.bad) {
      lines.push(`${place}: "${d.bad}" in ${label} is not a property and value`);
      return;
    }
    if (works[i]) return;
    const name = unprefixed(d.property);
    const partnerWorks = declarations.some((o, j) => j !== i && works[j] && unprefixed(o.property) === name);
    if (!partnerWorks) lines.push(`${place}: ${d.property}: ${d.value} (in ${label})`);
  });
  return lines;
}

function checkSelectors(selectors, place) {
  if (!selectors.length) return [];
  const text = selectors.map((s, i) => `${s}{--n:${i}}`).join('\n');
  const kept = new Set(engine.keptRules(text).map((r) => r.customN));
  return selectors
    .filter((_, i) => !kept.has(String(i)))
    .map((s) => `${place}: the selector ${s} is not understood here`);
}

function checkLevel(items, place, vars) {
  const lines = [];
  const selectors = [];
  for (const item of items) {
    if (item.stray !== undefined) {
      lines.push(`${place}: text outside any rule: "${item.stray.slice(0, 40)}"`);
    } else if (item.statement !== undefined) {
      if (!/^@(charset|import|layer)/i.test(item.statement)) lines.push(`${place}: ${item.statement}`);
    } else if (item.prelude.startsWith('@')) {
      lines.push(...checkAtRule(item, place, vars));
    } else {
      selectors.push(item.prelude);
      lines.push(...checkBody(item.body, item.prelude, place, vars));
    }
  }
  return [...lines, ...checkSelectors(selectors, place)];
}

function checkAtRule({ prelude, body }, place, vars) {
  const kept = engine.keptRules(`${prelude} {}`);
  if (!kept.length) return [`${place}: ${prelude} is not understood here`];
  const lines = [];
  if (kept.some((r) => r.mediaText === 'not all') && !prelude.includes('not all')) {
    lines.push(`${place}: ${prelude} never matches here`);
  }
  const name = prelude.slice(1).split(/[\s({]/, 1)[0].toLowerCase();
  if (name === 'keyframes' || name === '-webkit-keyframes') {
    for (const frame of readBlocks(body)) {
      if (frame.body !== undefined) lines.push(...checkBody(frame.body, `@keyframes ${frame.prelude}`, place, vars));
    }
  } else if (name !== 'font-face') {
    lines.push(...checkLevel(readBlocks(body), place, vars));
  }
  return lines;
}

export function checkCss(css, place, vars = new Map()) {
  const text = blankComments(css);
  collectCustomProperties(text, vars);
  return checkLevel(readBlocks(text), place, vars);
}

function checkStyleAttribute(declarations, place, vars) {
  const text = blankComments(declarations);
  collectCustomProperties(text, vars);
  return checkBody(text, 'x', place, vars).map((line) => line.replace(' (in x)', ' (in a style attribute)'));
}

// --- HTML ------------------------------------------------------------------

export function checkHtml(html, place, vars = new Map()) {
  const text = html.replace(/<!--[\s\S]*?(-->|$)/g, (m) => ' '.repeat(m.length));
  const lines = [];
  for (const m of text.matchAll(/<style\b[^>]*>([\s\S]*?)(<\/style\s*>|$)/gi)) {
    lines.push(...checkCss(m[1], `${place} <style>`, vars));
  }
  for (const style of engine.styledElements(text)) lines.push(...checkStyleAttribute(style, place, vars));

  const tags = new Set(Array.from(text.matchAll(/<([A-Za-z][A-Za-z0-9]*)/g), (m) => m[1].toLowerCase()));
  for (const tag of tags) {
    if (!SKIPPED_TAGS.has(tag) && engine.isUnknownTag(tag)) lines.push(`${place}: <${tag}> is not a tag here`);
  }
  for (const m of text.matchAll(/<input\b[^>]*?\stype="([^"]*)"/gi)) {
    if (!engine.inputTypeKept(m[1])) lines.push(`${place}: <input type="${m[1]}"> is a plain text box here`);
  }
  for (const attribute of ['popover', 'popovertarget']) {
    const carried = new RegExp(`<[A-Za-z][^>]*\\s${attribute}(?=[\\s=>])`, 'i').test(text);
    if (carried && !engine.attributeWorks(attribute)) lines.push(`${place}: the ${attribute} attribute does nothing here`);
  }
  return lines;
}

// --- Files and Help topics --------------------------------------------------

export function checkFiles(files, owner) {
  const sheets = files.filter((f) => f.name.endsWith('.css'));
  const pages = files.filter((f) => f.name.endsWith('.html'));
  counted.sheets += sheets.length;
  counted.pages += pages.length;
  const vars = new Map();
  const lines = [];
  for (const f of sheets) lines.push(...checkCss(f.code ?? '', `${owner}/${f.name}`, vars));
  for (const f of pages) lines.push(...checkHtml(f.code ?? '', `${owner}/${f.name}`, new Map(vars)));
  return lines;
}

function checkSnippet(lang, text, place) {
  if (!text && !lang) return [];
  if (!text || (lang !== 'css' && lang !== 'html')) {
    counted.unread.push(`${place} (lang ${lang === undefined ? 'undefined' : JSON.stringify(lang)})`);
    return [];
  }
  counted.snippets++;
  if (lang === 'css') return text.includes('{') ? checkCss(text, place) : checkStyleAttribute(text, place, new Map());
  const attribute = /^\s*style\s*=\s*"([^"]*)"\s*$/.exec(text);
  return attribute ? checkStyleAttribute(attribute[1], place, new Map()) : checkHtml(text, place);
}

export function checkTopic(topic) {
  const place = `help ${topic.id}`;
  const lines = [];
  for (const block of topic.code ?? []) lines.push(...checkSnippet(block.lang, block.text, `${place} code`));
  if (topic.insert) lines.push(...checkSnippet(topic.insert.lang, topic.insert.text, `${place} insert`));
  for (const way of topic.ways ?? []) {
    for (const step of way.steps ?? []) lines.push(...checkSnippet(step.lang, step.text, `${place} ${way.title}`));
  }
  const files = (topic.files ?? []).filter((f) => typeof f.code === 'string');
  if (files.length) lines.push(...checkFiles(files, place));
  if (topic.lang) {
    for (const row of topic.rows ?? []) lines.push(...checkSnippet(topic.lang, row.code, `${place} "${row.means}"`));
  }
  return lines;
}

// The rules every Help topic, sample and starter must keep. Each problem is
// one line: the file it concerns, a colon, and the rule it breaks.
import {
  GROUPS, SECTIONS, TOPICS, KIND_OF_GROUP, KEYS, RECIPES_WITHOUT_FILES, RECIPES_WITHOUT_LEARN, RECIPE_TIPS,
  STEPS_WITHOUT_CODE, STEPS_WITH_CODE, LIST_ROWS, LIST_LANG, HOW_TIPS, MAC_PLACES, MAC_IN_FILES, SAFARI_TOPIC,
  SHORTCUTS_TOPIC, SHORTCUT_KEYS, SHORTCUTS_NEEDED, MORE_HOSTS, BUILT_IN_PICTURES, SAMPLES,
} from "./plan.mjs";
import { checkCss, checkHtml, checkSnippet, checkText } from "./scan.mjs";
import { checkContrast } from "./contrast.mjs";
import { checkResultHoldsWays } from "./shown.mjs";

const LESSON_IDS = new Set(Object.entries(TOPICS).filter(([g]) => KIND_OF_GROUP[g] === "lesson").flatMap(([, ids]) => ids));
const SECTION_OF = new Map(SECTIONS.flatMap(([name, ids]) => ids.map((id) => [id, name])));
// Where pairs of "**" may mark words, as paths of a topic's texts.
const MARKED = { lesson: [/^bar$/], recipe: [/^explain$/, /^tip$/, /^ways\.\d+\.steps\.\d+\.say$/], list: [/^rows\.\d+\.tip$/] };

// Every text of a value with its path ("ways.0.steps.1.say").
export function texts(value, path = "") {
  if (typeof value === "string") return [[path, value]];
  if (Array.isArray(value)) return value.flatMap((v, i) => texts(v, path ? `${path}.${i}` : String(i)));
  if (value && typeof value === "object") return Object.entries(value).flatMap(([k, v]) => texts(v, path ? `${path}.${k}` : k));
  return [];
}

const VIEWPORT = '<meta name="viewport" content="width=device-width, initial-scale=1">';
const count = (text, word) => text.split(word).length - 1;
const isText = (v) => typeof v === "string" && v.trim() !== "";

function checkBlock(block, where, problems, lang) {
  if (!block || typeof block !== "object" || !isText(block.text) || !["html", "css"].includes(block.lang)) {
    problems.push(`${where}: a code block has lang "html" or "css" and a text`);
    return false;
  }
  if (lang && block.lang !== lang) problems.push(`${where}: the block is ${lang}`);
  return true;
}

// Checks the files of a topic, sample or starter set: pages and style files.
export function checkFiles(files, where, problems, { h1 = false } = {}) {
  const styleFiles = files.filter((f) => !f.picture && f.name.endsWith(".css")).map((f) => f.code);
  for (const f of files) {
    if (f.picture) {
      if (!BUILT_IN_PICTURES.includes(f.name)) problems.push(`${where}: ${f.name} is not a built-in picture`);
      continue;
    }
    const at = `${where} ${f.name}`;
    checkText(f.code, at, problems);
    if (f.code.includes("**")) problems.push(`${at}: "**" in a file`);
    if (f.name.endsWith(".html")) {
      const tags = checkHtml(f.code, at, problems, { page: true });
      if (h1 && !tags.has("h1")) problems.push(`${at}: every sample page has an h1`);
      checkContrast({ html: f.code, css: styleFiles }, at, problems);
      // Without it a phone lays the page out about 980 pixels wide, and a
      // rule for narrow screens never applies there.
      if (/@media[^{]*width/i.test(f.code) && !f.code.includes(VIEWPORT)) problems.push(`${at}: a page with a rule for screen widths holds ${VIEWPORT}`);
    } else if (f.name.endsWith(".css")) {
      checkCss(f.code, at, problems);
    } else {
      problems.push(`${at}: a file is a page (.html), a style file (.css) or a built-in picture`);
    }
  }
}

// Builds one topic's record in document order from its folder and TOML, and
// checks it on its own. Answers the record (null when it cannot be built).
export function buildTopic(t, problems) {
  const where = t.file.replace(/^.*?(app\/core\/content\/)/, "$1");
  const src = t.data;
  if (!src) return null;
  const kind = KIND_OF_GROUP[t.group];
  if (!kind) return null;
  const keys = KEYS[kind];
  if (src.kind !== undefined && src.kind !== kind) problems.push(`${where}: kind is "${kind}" in the ${t.group} group`);
  for (const key of Object.keys(src)) {
    if (!keys.order.includes(key) || ["id", "group"].includes(key)) problems.push(`${where}: ${key} is not a key of a ${kind}`);
  }
  const topic = {};
  for (const key of keys.order) {
    if (key === "id") topic.id = t.id;
    else if (key === "group") topic.group = t.group;
    else if (key === "kind") topic.kind = kind;
    else if (key === "files") { if (src.files !== undefined) topic.files = t.files; }
    else if (src[key] !== undefined) topic[key] = normalise(key, src[key]);
    else if (!keys.optional.includes(key)) problems.push(`${where}: missing ${key} (a ${kind} has ${keys.order.join(", ")})`);
  }
  for (const key of ["title", "short", "keywords", "explain", "turn", "bar", "more", "tip", "learn", "section"]) {
    if (topic[key] !== undefined && !isText(topic[key])) problems.push(`${where}: ${key} is a text`);
  }
  if (kind === "lesson") checkLesson(topic, where, problems);
  if (kind === "recipe") checkRecipe(topic, where, problems);
  if (kind === "list") checkList(topic, where, problems);
  checkTopicTexts(topic, where, problems);
  return topic;
}

// Code texts lose the one line break that closes a TOML multi-line string.
function normalise(key, value) {
  const trim = (b) => (b && typeof b === "object" && typeof b.text === "string" ? { lang: b.lang, text: b.text.replace(/\n$/, "") } : b);
  if (key === "code") return Array.isArray(value) ? value.map(trim) : value;
  if (key === "insert") return trim(value);
  if (key === "legend" && Array.isArray(value)) return value.map((l) => ({ word: l.word, tint: l.tint, means: l.means }));
  if (key === "result" && value && typeof value === "object") return { files: value.files, height: value.height };
  if (key === "ways" && Array.isArray(value)) {
    return value.map((w) => ({
      title: w.title ?? "",
      steps: Array.isArray(w.steps) ? w.steps.map((s) => {
        const step = { say: s.say };
        if (s.lang !== undefined) step.lang = s.lang;
        if (s.text !== undefined) step.text = String(s.text).replace(/\n$/, "");
        return step;
      }) : w.steps,
    }));
  }
  if (key === "rows" && Array.isArray(value)) return value.map((r) => ({ ...r, code: typeof r.code === "string" ? r.code.replace(/\n$/, "") : r.code }));
  return value;
}

function checkResult(topic, where, problems, wanted) {
  const r = topic.result;
  if (!r || !Array.isArray(r.files) || r.files.length === 0) {
    problems.push(`${where}: result names the files of "What you see" and a height`);
    return;
  }
  if (!Number.isInteger(r.height) || r.height < 42 || r.height > 424) problems.push(`${where}: the result height is a whole number from 42 to 424`);
  const names = (topic.files ?? []).map((f) => f.name);
  for (const f of r.files) if (!names.includes(f)) problems.push(`${where}: the result file ${f} is not in files`);
  if (wanted && r.files.join(" ") !== wanted.join(" ")) problems.push(`${where}: the result shows ${wanted.join(" and ")}`);
}

function checkLesson(topic, where, problems) {
  const langs = topic.id === "style-file" ? ["html", "css"] : ["html"];
  if (!Array.isArray(topic.code) || topic.code.length !== langs.length) problems.push(`${where}: code is ${langs.length === 1 ? "one html block" : "an html block and then a css block"}`);
  else topic.code.forEach((b, i) => checkBlock(b, where, problems, langs[i]) && checkContrast(b.lang === "css" ? { css: [b.text] } : { html: b.text }, `${where} code ${i + 1}`, problems));
  const legend = topic.legend;
  if (!Array.isArray(legend) || legend.length < 2 || legend.length > 4) problems.push(`${where}: the legend has 2 to 4 items`);
  else for (const l of legend) {
    if (!isText(l.word) || !isText(l.means) || !["a", "b"].includes(l.tint)) problems.push(`${where}: a legend item has a word, tint "a" or "b", and means`);
    else if (!(topic.code ?? []).some((b) => b?.text?.includes(l.word))) problems.push(`${where}: the legend word ${l.word} is in no code block`);
  }
  checkResult(topic, where, problems, topic.id === "style-file" ? ["home.html", "planets.html"] : null);
  if (topic.id !== "style-file" && topic.result?.files?.length !== 1) problems.push(`${where}: the result names one file`);
  if (!(topic.files ?? []).some((f) => f.name.endsWith(".html"))) problems.push(`${where}: every lesson has a practice page`);
  checkBlock(topic.insert, where, problems, "html");
  const more = /^https:\/\/([^/]+)\/\S*$/.exec(topic.more ?? "");
  if (!more || !MORE_HOSTS.includes(more[1])) problems.push(`${where}: more is an https address on ${MORE_HOSTS.join(" or ")}`);
}

function checkRecipe(topic, where, problems) {
  if (topic.section !== SECTION_OF.get(topic.id)) problems.push(`${where}: the section is "${SECTION_OF.get(topic.id)}"`);
  const ways = topic.ways;
  if (!Array.isArray(ways) || ways.length < 1 || ways.length > 3) { problems.push(`${where}: a recipe has 1 to 3 ways`); return; }
  let code = 0;
  for (const w of ways) {
    if (typeof w.title !== "string") problems.push(`${where}: a way's title is a text (empty for none)`);
    if (!Array.isArray(w.steps) || w.steps.length < 1 || w.steps.length > 4) { problems.push(`${where}: a way has 1 to 4 steps`); continue; }
    for (const s of w.steps) {
      if (!isText(s.say)) problems.push(`${where}: a step says something`);
      const hasLang = s.lang !== undefined;
      const hasText = s.text !== undefined;
      if (hasLang !== hasText) problems.push(`${where}: a step has lang and text, or neither`);
      else if (hasLang && checkBlock(s, where, problems)) code++;
    }
  }
  if (code === 0) problems.push(`${where}: every recipe has a step with code`);
  const noFiles = RECIPES_WITHOUT_FILES.includes(topic.id);
  if (noFiles && (topic.files || topic.result)) problems.push(`${where}: this recipe has no result and no files`);
  if (!noFiles) {
    if (!topic.files) problems.push(`${where}: missing files`);
    checkResult(topic, where, problems);
  }
  if (RECIPES_WITHOUT_LEARN.includes(topic.id) ? topic.learn !== undefined : topic.learn === undefined) {
    problems.push(`${where}: ${RECIPES_WITHOUT_LEARN.includes(topic.id) ? "this recipe has no learn" : "missing learn"}`);
  }
}

function checkList(topic, where, problems) {
  const lang = LIST_LANG[topic.id];
  if (topic.lang !== lang) problems.push(lang ? `${where}: lang is "${lang}"` : `${where}: a look-up list has no lang`);
  const rows = topic.rows;
  if (!Array.isArray(rows) || rows.length !== LIST_ROWS[topic.id]) { problems.push(`${where}: ${topic.id} has ${LIST_ROWS[topic.id]} rows`); return; }
  let tips = 0;
  for (const r of rows) {
    if (!isText(r.code) || !isText(r.means)) problems.push(`${where}: a row has code and means`);
    const extra = Object.keys(r).filter((k) => !["code", "means", lang ? "tip" : "color"].includes(k));
    if (extra.length) problems.push(`${where}: a row of this list has no ${extra.join(", ")}`);
    if (lang) {
      if (r.tip !== undefined) { tips++; if (!isText(r.tip)) problems.push(`${where}: a tip is a text`); }
      if (isText(r.code)) checkSnippet(lang, r.code, `${where} row "${r.means}"`, problems);
    } else if (topic.id === "color-names") {
      if (!isText(r.color)) problems.push(`${where}: every color-names row has a color`);
    } else if (r.color !== undefined) {
      problems.push(`${where}: color is only in color-names`);
    }
  }
  if (lang && tips !== HOW_TIPS) problems.push(`${where}: ${HOW_TIPS} rows of a how-to list have a tip, not ${tips}`);
  if (!lang) for (const r of rows) if (r.color === undefined) r.color = null;
  if (topic.id === SHORTCUTS_TOPIC) {
    const codes = rows.map((r) => r.code);
    for (const c of codes) if (!SHORTCUT_KEYS.includes(c)) problems.push(`${where}: ${c} is no key of the menu or the editor`);
    for (const c of SHORTCUTS_NEEDED) if (!codes.includes(c)) problems.push(`${where}: the shortcuts list names ${c}`);
  }
}

// Rules over every text of a topic: marks, Mac wording, safety and code.
function checkTopicTexts(topic, where, problems) {
  const marked = MARKED[topic.kind] ?? [];
  let macs = 0;
  for (const [path, text] of texts(topic)) {
    const at = `${where} ${path}`;
    const inFiles = path.startsWith("files.");
    if (inFiles) {
      if (text.includes(" Mac") && !MAC_IN_FILES.includes(topic.id)) problems.push(`${at}: " Mac" in a practice file`);
    } else if (path === "more") {
      if (/xyz/i.test(text)) problems.push(`${at}: "xyz"`);
    } else {
      checkText(text, at, problems);
      macs += count(text, " Mac");
    }
    if (text.includes("**")) {
      if (!marked.some((re) => re.test(path))) problems.push(`${at}: "**" only marks words in a recipe's explain and tip, a step's say, a row's tip and a lesson's bar`);
      else if (count(text, "**") % 2) problems.push(`${at}: "**" comes in pairs`);
      // "**/***" shows as a code "/" and a plain "*": a mark beside a star
      // must sit inside a longer piece of code ("**/* a note */**").
      if (text.includes("***")) problems.push(`${at}: "***" splits a star off its code; mark a whole piece like **/* a note */**`);
    }
    if (text.includes("Cmd+") && topic.id !== SHORTCUTS_TOPIC) problems.push(`${at}: "Cmd+" only in the keyboard shortcuts list`);
  }
  if (macs !== (MAC_PLACES[topic.id] ?? 0)) problems.push(`${where}: " Mac" stands ${MAC_PLACES[topic.id] ?? 0} times here, not ${macs}`);
  const named = [topic.id, topic.keywords, topic.more, ...(topic.files ?? []).map((f) => f.name)].filter((v) => typeof v === "string");
  for (const v of named) if (/Cmd|Safari|Mac/.test(v)) problems.push(`${where}: a rewrite word in an id, name, address or keywords: ${v}`);
  if (topic.kind === "lesson" || topic.kind === "recipe") {
    if (Array.isArray(topic.code)) topic.code.forEach((b, i) => isText(b?.text) && checkSnippet(b.lang, b.text, `${where} code ${i + 1}`, problems));
    if (isText(topic.insert?.text)) checkSnippet(topic.insert.lang, topic.insert.text, `${where} insert`, problems);
    for (const w of topic.ways ?? []) for (const s of w.steps ?? []) if (isText(s.text)) checkSnippet(s.lang, s.text, `${where} way "${w.title}"`, problems);
    if (topic.files) checkFiles(topic.files, where, problems);
  }
}

// Rules over the whole Help: the groups, ids and orders, and the counts.
export function checkHelp(tree, topics, problems, { allowMissing = false } = {}) {
  const where = (g) => g.file.replace(/^.*?(app\/core\/content\/)/, "$1");
  const ids = tree.groups.map((g) => g.id);
  if (ids.join(" ") !== GROUPS.map((g) => g.id).join(" ")) problems.push(`app/core/content/help: the groups are ${GROUPS.map((g) => g.id).join(", ")} in this order`);
  for (const g of tree.groups) {
    const fixed = GROUPS.find((x) => x.id === g.id);
    if (fixed && g.data && JSON.stringify({ id: g.id, ...g.data }) !== JSON.stringify(fixed)) {
      problems.push(`${where(g)}: the group reads ${JSON.stringify(fixed)}`);
    }
    const want = TOPICS[g.id] ?? [];
    const have = g.topics.map((t) => t.id);
    const expected = allowMissing ? want.filter((id) => have.includes(id)) : want;
    if (have.join(" ") !== expected.join(" ")) problems.push(`${where(g).replace("/group.toml", "")}: the topics are ${want.join(", ")} in this order`);
  }
  const byId = new Map(topics.map((t) => [t.id, t]));
  const recipes = topics.filter((t) => t.kind === "recipe");
  for (const r of recipes) {
    const target = byId.get(r.learn);
    if (r.learn !== undefined && (target ? target.kind !== "lesson" : !(allowMissing && LESSON_IDS.has(r.learn)))) {
      problems.push(`${topicPlace(tree, r)}: learn names a lesson, not "${r.learn}"`);
    }
  }
  let safari = 0;
  for (const t of topics) {
    const n = texts(t).reduce((sum, [, text]) => sum + count(text, "Safari"), 0);
    safari += n;
    if (n && t.id !== SAFARI_TOPIC) problems.push(`${topicPlace(tree, t)}: "Safari" only in ${SAFARI_TOPIC}`);
  }
  if (allowMissing) return;
  // A tree with topics still being written may leave their results for later;
  // the whole Help shows every way of every recipe.
  for (const r of recipes) checkResultHoldsWays(r, topicPlace(tree, r), problems);
  if (safari !== 1) problems.push(`app/core/content/help: "Safari" stands once, not ${safari} times`);
  const tips = recipes.filter((r) => r.tip !== undefined).length;
  if (tips !== RECIPE_TIPS) problems.push(`app/core/content/help: ${RECIPE_TIPS} recipes have a tip, not ${tips}`);
  const steps = recipes.flatMap((r) => (r.ways ?? []).flatMap((w) => w.steps ?? []));
  const withCode = steps.filter((s) => s.text !== undefined).length;
  if (steps.length - withCode !== STEPS_WITHOUT_CODE) problems.push(`app/core/content/help: ${STEPS_WITHOUT_CODE} steps have no code, not ${steps.length - withCode}`);
  if (withCode !== STEPS_WITH_CODE) problems.push(`app/core/content/help: ${STEPS_WITH_CODE} steps have code, not ${withCode}`);
}

function topicPlace(tree, topic) {
  const g = tree.groups.find((x) => x.id === topic.group);
  const t = g?.topics.find((x) => x.id === topic.id);
  return t ? t.file.replace(/^.*?(app\/core\/content\/)/, "$1") : `help ${topic.id}`;
}

// Builds the samples in document order and checks them.
export function buildSamples(tree, problems) {
  const ids = tree.samples.map((s) => s.id);
  if (ids.join(" ") !== SAMPLES.map((s) => s.id).join(" ")) problems.push(`app/core/content/samples: the samples are ${SAMPLES.map((s) => s.id).join(", ")} in this order`);
  return tree.samples.map((s) => {
    const where = s.file.replace(/^.*?(app\/core\/content\/)/, "$1");
    const fixed = SAMPLES.find((x) => x.id === s.id) ?? {};
    const d = s.data ?? {};
    for (const key of ["title", "name", "style", "blurb"]) if (fixed[key] !== undefined && d[key] !== fixed[key]) problems.push(`${where}: ${key} is "${fixed[key]}"`);
    for (const key of Object.keys(d)) if (!["title", "name", "style", "blurb", "files"].includes(key)) problems.push(`${where}: ${key} is not a key of a sample`);
    checkFiles(s.files, where, problems, { h1: true });
    for (const f of s.files) for (const w of ["Cmd+", "Safari", " Mac"]) if (f.code?.includes(w)) problems.push(`${where} ${f.name}: "${w}" is not rewritten in a sample`);
    return { id: s.id, title: d.title, name: d.name, style: d.style, blurb: d.blurb, files: s.files };
  });
}

#!/usr/bin/env node
// The template gallery: reads gallery/ (one numbered folder per template,
// the picture sources and the rendered pictures), checks every rule of it,
// and lays out the folder the program reads beside it: templates.json and
// the pictures, thumbs and previews folders.
//
//   node tools/content/gallery.mjs jobs [--gallery DIR]    what the renderer draws, one job a line
//   node tools/content/gallery.mjs stamp [--gallery DIR]   records the sources of a finished render
import { createHash } from "node:crypto";
import { copyFileSync, existsSync, mkdirSync, readFileSync, readdirSync, renameSync, rmSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { numbered, place, readFiles, readToml } from "./read.mjs";
import { checkFiles } from "./rules.mjs";
import { BUILT_IN_PICTURES, GALLERY } from "./plan.mjs";

const HERE = dirname(fileURLToPath(import.meta.url));
export const GALLERY_SOURCE = join(HERE, "..", "..", "gallery");
const KEYS = ["title", "name", "category", "blurb", "layout", "shows", "accent", "needs", "files"];
const PICTURE = /^[a-z0-9-]+\.(jpg|png|webp)$/;
const isText = (v) => typeof v === "string" && v.trim() !== "";
const sha256 = (parts) => {
  const h = createHash("sha256");
  for (const p of parts) h.update(p).update("\0");
  return h.digest("hex");
};

// The width and height a WebP file declares, or null when it is not a whole
// WebP file (cut short, grown, or another format).
export function webpSize(bytes) {
  if (bytes.length < 30 || bytes.toString("latin1", 0, 4) !== "RIFF" || bytes.toString("latin1", 8, 12) !== "WEBP") return null;
  if (bytes.readUInt32LE(4) + 8 !== bytes.length) return null;
  const chunk = bytes.toString("latin1", 12, 16);
  if (bytes.readUInt32LE(16) + 20 > bytes.length) return null;
  if (chunk === "VP8 ") {
    if (bytes[23] !== 0x9d || bytes[24] !== 0x01 || bytes[25] !== 0x2a) return null;
    return { width: bytes.readUInt16LE(26) & 0x3fff, height: bytes.readUInt16LE(28) & 0x3fff };
  }
  if (chunk === "VP8L") {
    if (bytes[20] !== 0x2f) return null;
    const bits = bytes.readUInt32LE(21);
    return { width: (bits & 0x3fff) + 1, height: ((bits >> 14) & 0x3fff) + 1 };
  }
  if (chunk === "VP8X") {
    const u24 = (at) => bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16);
    return { width: u24(24) + 1, height: u24(27) + 1 };
  }
  return null;
}

// The size an SVG picture source asks for, from its width and height.
function svgSize(text) {
  const tag = /<svg\b[^>]*>/.exec(text)?.[0] ?? "";
  const width = Number(/\swidth="(\d+)"/.exec(tag)?.[1]);
  const height = Number(/\sheight="(\d+)"/.exec(tag)?.[1]);
  return width > 0 && height > 0 ? { width, height } : null;
}

const count = (text, word) => text.split(word).length - 1;

function readPictureSources(root, problems) {
  const dir = join(root, "picture-src");
  const sources = new Map();
  for (const file of existsSync(dir) ? readdirSync(dir).sort() : []) {
    const at = place(join(dir, file));
    const name = file.replace(/\.svg$/, ".webp");
    if (!file.endsWith(".svg") || !PICTURE.test(name)) { problems.push(`${at}: a picture source is an .svg named with lower-case letters, digits and '-'`); continue; }
    if (BUILT_IN_PICTURES.includes(name) || BUILT_IN_PICTURES.map((p) => p.replace(/\.jpg$/, ".webp")).includes(name)) problems.push(`${at}: ${name} would hide a built-in picture`);
    const text = readFileSync(join(dir, file), "utf8");
    const size = svgSize(text);
    if (!size) problems.push(`${at}: the <svg> gives its width and height in pixels`);
    if (/<script|\son[a-z]+\s*=|javascript:|(href|src)\s*=\s*["']?(https?:|\/\/)/i.test(text)) problems.push(`${at}: a picture source holds no script and loads nothing`);
    sources.set(name, { name, src: join(dir, file), text, size: size ?? { width: 0, height: 0 }, used: false });
  }
  return sources;
}

// The links of a page's first nav: [href, marked as the current page].
function navLinks(code) {
  const nav = /<nav\b[^>]*>([\s\S]*?)<\/nav>/i.exec(code);
  if (!nav) return null;
  return [...nav[1].matchAll(/<a\b([^>]*)>/gi)].map((m) => [/\bhref="([^"]*)"/.exec(m[1])?.[1] ?? "", /\baria-current="page"/.test(m[1])]);
}

function checkPages(t, pages, pictures, problems) {
  const names = pages.map((p) => p.name);
  for (const p of pages) {
    const at = `${t.where} ${p.name}`;
    if (!p.code.includes('<link rel="stylesheet" href="style.css">')) problems.push(`${at}: every page links style.css`);
    const links = navLinks(p.code);
    if (!links) { problems.push(`${at}: every page has a nav menu`); continue; }
    for (const other of names) {
      const to = links.filter(([href]) => href === other);
      if (to.length === 0) problems.push(`${at}: the menu links ${other} by its plain name`);
      else if (other === p.name && !to.some(([, current]) => current)) problems.push(`${at}: the menu's link to the page itself has aria-current="page"`);
    }
    for (const [href, current] of links) if (current && href !== p.name) problems.push(`${at}: only the link to the page itself has aria-current="page", not the link to ${href}`);
    for (const m of p.code.matchAll(/\shref="([^"]*)"/g)) {
      const [file, id] = m[1].split("#");
      if (m[1] === "style.css" || m[1] === "https://example.com") continue;
      if (file && !names.includes(file)) problems.push(`${at}: the link ${m[1]} names no page of this template`);
      const target = file ? pages.find((x) => x.name === file) : p;
      if (id !== undefined && target && !target.code.includes(`id="${id}"`)) problems.push(`${at}: the link ${m[1]} names no element id of ${target.name}`);
    }
    for (const m of p.code.matchAll(/<img\b[^>]*\bsrc="([^"]*)"[^>]*>/g)) {
      if (!pictures.includes(m[1])) problems.push(`${at}: the picture ${m[1]} is not one of the template's files`);
      // A reader who cannot see the picture hears its alt words: the file's
      // name says nothing of what it shows on this page.
      const alt = /\balt="([^"]*)"/.exec(m[0])?.[1];
      const stem = m[1].replace(/\.[a-z]+$/, "").replaceAll("-", " ");
      if (!alt || alt.toLowerCase() === stem.toLowerCase()) problems.push(`${at}: the picture ${m[1]} has alt words that say what it shows, not its file name`);
    }
  }
  for (const name of pictures) if (!pages.some((p) => p.code.includes(`src="${name}"`))) problems.push(`${t.where}: the picture ${name} is shown on no page`);
}

function checkStyle(t, css, problems) {
  const at = `${t.where} style.css`;
  const first = /^:root \{\n {2}(--[a-z0-9-]+): ([^;\n]+);\n/.exec(css);
  if (!first) problems.push(`${at}: the style file opens with :root and a custom property on its own line`);
  else if (/var\(/.test(first[2])) problems.push(`${at}: the first custom property of :root is a plain value, not ${first[2]}`);
}

// Reads one template folder into its record.
function readTemplate(t, sources, problems) {
  const file = join(t.dir, "template.toml");
  const where = place(file);
  const entry = { ...t, where, file, id: `template-${t.id}` };
  const data = readToml(file, problems);
  if (!data) return null;
  for (const key of Object.keys(data)) if (!KEYS.includes(key)) problems.push(`${where}: ${key} is not a key of a template`);
  for (const key of ["title", "name", "blurb", "layout"]) if (!isText(data[key])) problems.push(`${where}: ${key} is a text`);
  if (!GALLERY.categories.includes(data.category)) problems.push(`${where}: the category is one of ${GALLERY.categories.join(", ")}`);
  if (!Array.isArray(data.shows) || data.shows.length === 0 || !data.shows.every(isText)) problems.push(`${where}: shows is a list of lines`);
  if (!/^#[0-9a-f]{6}$/.test(data.accent ?? "")) problems.push(`${where}: accent is a colour written # and six hex digits`);
  if (!Array.isArray(data.needs)) problems.push(`${where}: needs is a list of feature tests`);
  else for (const need of data.needs) if (!GALLERY.needs.includes(need)) problems.push(`${where}: the need ${need} is not one this WebKit is known to pass`);
  const names = Array.isArray(data.files) ? data.files : [];
  const pictureNames = names.filter((n) => typeof n === "string" && PICTURE.test(n));
  const files = readFiles(t.dir, data.files, "template.toml", problems, pictureNames);
  const code = files.filter((f) => !f.picture);
  const pictures = files.filter((f) => f.picture).map((f) => f.name);
  const order = files.map((f) => (f.picture ? "picture" : f.name === "index.html" ? "index" : f.name === "style.css" ? "style" : f.name.endsWith(".html") ? "page" : "other"));
  if (order[0] !== "index" || order[1] !== "style" || !/^(page,)*(picture,)*$/.test(order.slice(2).map((o) => o + ",").join(""))) {
    problems.push(`${where}: the files are index.html, style.css, the other pages, then the pictures`);
  }
  for (const name of pictures) {
    if (BUILT_IN_PICTURES.includes(name)) problems.push(`${where}: ${name} is a built-in picture's name`);
    const source = sources.get(name);
    if (!source) problems.push(`${where}: the picture ${name} has no source gallery/picture-src/${name.replace(/\.[a-z]+$/, ".svg")}`);
    else source.used = true;
  }
  checkFiles(code, where, problems, { h1: true });
  const pages = code.filter((f) => f.name.endsWith(".html"));
  checkPages(entry, pages, pictures, problems);
  const style = code.find((f) => f.name === "style.css");
  if (style) checkStyle(entry, style.code, problems);
  entry.pages = pages;
  entry.pictures = pictures;
  entry.hash = sha256([
    ...readdirSync(t.dir).sort().flatMap((name) => [name, readFileSync(join(t.dir, name))]),
    ...pictures.flatMap((name) => [name, sources.get(name)?.text ?? ""]),
  ]);
  entry.record = {
    id: entry.id, title: data.title, name: data.name, style: "file", blurb: data.blurb, group: "template",
    shows: data.shows, accent: data.accent, category: data.category, layout: data.layout, needs: data.needs, files,
  };
  return entry;
}

function checkComic(templates, problems) {
  const comic = templates.find((t) => t.id === "template-comic");
  if (!comic) { problems.push("gallery/templates: there is a template named comic"); return; }
  const files = comic.record.files.map((f) => f.name);
  if (files.join(" ") !== "index.html style.css story.html heroes.html") problems.push(`${comic.where}: the comic's files are index.html, style.css, story.html and heroes.html`);
  const code = (name) => comic.record.files.find((f) => f.name === name)?.code ?? "";
  const places = comic.record.files.reduce((n, f) => n + count(f.code ?? "", "story.html"), 0);
  const wanted = count(code("index.html"), 'href="story.html"') === 2 && code("heroes.html").includes('<a href="story.html">Story</a>') &&
    code("story.html").includes('<a href="story.html" aria-current="page">');
  if (places !== 4 || !wanted) {
    problems.push(`${comic.where}: story.html stands in exactly 4 places (twice href="story.html" in index.html, <a href="story.html">Story</a> in heroes.html, <a href="story.html" aria-current="page"> in story.html), not ${places}`);
  }
}

function checkOrder(templates, problems) {
  if (templates.length < GALLERY.minimum) problems.push(`gallery/templates: at least ${GALLERY.minimum} templates, not ${templates.length}`);
  const runs = [];
  for (const t of templates) if (runs.at(-1)?.category !== t.record.category) runs.push({ category: t.record.category, n: 0 });
  for (const t of templates) runs.find((r) => r.category === t.record.category).n++;
  if (runs.map((r) => r.category).join(" ") !== GALLERY.categories.join(" ")) {
    problems.push(`gallery/templates: the categories come in one run each, in the order ${GALLERY.categories.join(", ")}`);
  }
  for (const r of runs) if (r.n < GALLERY.perCategory) problems.push(`gallery/templates: the category ${r.category} has ${r.n} templates, not at least ${GALLERY.perCategory}`);
  if (templates.length > 1 && templates[1].pages.length < 3) problems.push(`${templates[1].where}: the second template has at least 3 pages`);
  const all = templates.flatMap((t) => t.pages.map((p) => p.code));
  if (!all.some((c) => /<img\b/.test(c))) problems.push("gallery/templates: some template shows a picture with <img>");
  if (!all.some((c) => /<[a-z0-9]+\b[^>]*\sid="/.test(c))) problems.push("gallery/templates: some template gives an element an id");
}

function readRendered(root, problems) {
  const file = join(root, "rendered.json");
  try {
    const data = JSON.parse(readFileSync(file, "utf8"));
    return { templates: data.templates ?? {}, pictures: data.pictures ?? {} };
  } catch (e) {
    problems.push(`${place(file)}: ${existsSync(file) ? "not valid JSON" : "missing"}; run tools/make-gallery-pictures.sh`);
    return null;
  }
}

// The rendered pictures: each made from the sources it was rendered from,
// whole, at its size, and nothing else in the three folders.
function checkRendered(root, templates, sources, problems) {
  const rendered = readRendered(root, problems);
  if (!rendered) return;
  const stale = (what) => problems.push(`${place(join(root, "rendered.json"))}: ${what} was rendered from other sources; run tools/make-gallery-pictures.sh`);
  const want = { pictures: new Map(), thumbs: new Map(), previews: new Map() };
  for (const s of sources.values()) {
    if (rendered.pictures[s.name] !== sha256([s.text])) stale(s.name);
    want.pictures.set(s.name, s.size);
  }
  for (const t of templates) {
    if (rendered.templates[t.id] !== t.hash) stale(t.id);
    want.thumbs.set(`${t.id.slice("template-".length)}.webp`, GALLERY.thumb);
    want.previews.set(`${t.id.slice("template-".length)}.webp`, GALLERY.preview);
  }
  for (const [folder, names] of Object.entries(want)) {
    const dir = join(root, folder);
    const have = existsSync(dir) ? readdirSync(dir) : [];
    for (const name of have) if (!names.has(name)) problems.push(`${place(join(dir, name))}: a picture that no template or source makes`);
    for (const [name, size] of names) {
      const path = join(dir, name);
      if (!have.includes(name)) { problems.push(`${place(path)}: missing; run tools/make-gallery-pictures.sh`); continue; }
      const got = webpSize(readFileSync(path));
      if (!got) problems.push(`${place(path)}: not a whole WebP picture`);
      else if (got.width !== size.width || got.height !== size.height) problems.push(`${place(path)}: ${got.width}x${got.height}, not ${size.width}x${size.height}`);
    }
  }
}

// Reads and checks the gallery. With rendered false the rendered pictures
// are left out (the renderer asks before it draws them).
export function readGallery(root = GALLERY_SOURCE, { rendered = true } = {}) {
  const problems = [];
  const sources = readPictureSources(root, problems);
  const templates = numbered(join(root, "templates"), problems).map((t) => readTemplate(t, sources, problems)).filter(Boolean);
  checkOrder(templates, problems);
  checkComic(templates, problems);
  for (const s of sources.values()) if (!s.used) problems.push(`${place(s.src)}: a picture source that no template shows`);
  if (rendered) checkRendered(root, templates, sources, problems);
  return { templates, sources, problems, root };
}

// Lays out the folder the program reads: templates.json and copies of the
// rendered pictures. Each file is written whole under a temporary name
// first; files no longer made are removed.
export function writeGallery({ templates, root }, outDir) {
  mkdirSync(outDir, { recursive: true });
  const put = (path, write) => { write(`${path}.tmp`); renameSync(`${path}.tmp`, path); };
  put(join(outDir, "templates.json"), (p) => writeFileSync(p, JSON.stringify(templates.map((t) => t.record)) + "\n"));
  for (const folder of ["pictures", "thumbs", "previews"]) {
    const from = join(root, folder);
    const to = join(outDir, folder);
    mkdirSync(to, { recursive: true });
    const names = existsSync(from) ? readdirSync(from) : [];
    for (const name of readdirSync(to)) if (!names.includes(name)) rmSync(join(to, name), { force: true });
    for (const name of names) put(join(to, name), (p) => copyFileSync(join(from, name), p));
  }
}

// What the renderer draws, one tab-separated job a line:
//   picture SOURCE.svg OUT.webp WIDTH HEIGHT
//   page ID INDEX.html PREVIEW.webp THUMB.webp FILES NEED...
// FILES is the template's file names in their order, a space between two.
export function jobs(gallery) {
  const lines = [];
  for (const s of gallery.sources.values()) lines.push(["picture", s.src, join(gallery.root, "pictures", s.name), s.size.width, s.size.height]);
  for (const t of gallery.templates) {
    const name = `${t.id.slice("template-".length)}.webp`;
    lines.push(["page", t.id, join(t.dir, "index.html"), join(gallery.root, "previews", name), join(gallery.root, "thumbs", name), t.record.files.map((f) => f.name).join(" "), ...t.record.needs]);
  }
  return lines.map((l) => l.join("\t")).join("\n") + "\n";
}

export function stamp(gallery) {
  const data = {
    pictures: Object.fromEntries([...gallery.sources.values()].map((s) => [s.name, sha256([s.text])])),
    templates: Object.fromEntries(gallery.templates.map((t) => [t.id, t.hash])),
  };
  const path = join(gallery.root, "rendered.json");
  writeFileSync(`${path}.tmp`, JSON.stringify(data, null, 2) + "\n");
  renameSync(`${path}.tmp`, path);
}

if (process.argv[1] && fileURLToPath(import.meta.url) === process.argv[1]) {
  const [what, ...args] = process.argv.slice(2);
  const g = args.indexOf("--gallery");
  const root = g >= 0 ? args[g + 1] : GALLERY_SOURCE;
  if (what !== "jobs" && what !== "stamp") {
    console.error("usage: node tools/content/gallery.mjs jobs|stamp [--gallery DIR]");
    process.exit(2);
  }
  const gallery = readGallery(root, { rendered: false });
  if (gallery.problems.length) {
    for (const p of gallery.problems) console.error(p);
    console.error(`gallery: ${gallery.problems.length} problem${gallery.problems.length === 1 ? "" : "s"}`);
    process.exit(1);
  }
  if (what === "jobs") process.stdout.write(jobs(gallery));
  else stamp(gallery);
}

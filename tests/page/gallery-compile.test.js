// The template gallery's checks: each rule on a small bad gallery, the
// folder laid out for the program, and the shipped gallery itself.
import { test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { jobs, readGallery, stamp, webpSize, writeGallery } from "../../tools/content/gallery.mjs";

const ROOT = join(dirname(fileURLToPath(import.meta.url)), "..", "..");
const COMPILE = join(ROOT, "tools", "content", "compile.mjs");
const CATEGORIES = ["fun", "professional", "industrial", "creative", "science", "effects"];

const u32 = (n) => { const b = Buffer.alloc(4); b.writeUInt32LE(n); return b; };
// A lossless WebP header of the given size: enough for the size check.
function webp(width, height) {
  const data = Buffer.alloc(12);
  data[0] = 0x2f;
  data.writeUInt32LE(((width - 1) | ((height - 1) << 14)) >>> 0, 1);
  const chunk = Buffer.concat([Buffer.from("VP8L"), u32(data.length), data]);
  return Buffer.concat([Buffer.from("RIFF"), u32(4 + chunk.length), Buffer.from("WEBP"), chunk]);
}

const LABEL = { "index.html": "Home", "story.html": "Story", "heroes.html": "Heroes" };
function page(name, pages, extra = "") {
  const links = pages.map((p) => `      <a href="${p}"${p === name ? ' aria-current="page"' : ""}>${LABEL[p] ?? p}</a>`);
  return `<!doctype html>\n<html>\n  <head>\n    <meta charset="utf-8">\n    <title>A site</title>\n    <link rel="stylesheet" href="style.css">\n  </head>\n  <body>\n    <nav>\n${links.join("\n")}\n    </nav>\n    <h1 id="top">Hello</h1>\n${extra}  </body>\n</html>\n`;
}
const STYLE = ":root {\n  --brand: #0b6e69;\n}\n\nh1 {\n  color: var(--brand);\n}\n";
const toml = (category, files) => `title = "A site"\nname = "A site"\ncategory = "${category}"\nblurb = "One line."\n` +
  `layout = "A menu and a heading."\nshows = ["A menu"]\naccent = "#0b6e69"\nneeds = ["(display: grid)"]\nfiles = [${files.map((f) => `"${f}"`).join(", ")}]\n`;

// 42 small templates, seven a category; the second is the comic, the first
// shows the one picture.
function gallery() {
  const dir = mkdtempSync(join(tmpdir(), "qb-gallery-"));
  for (const f of ["templates", "picture-src", "pictures", "thumbs", "previews"]) mkdirSync(join(dir, f));
  writeFileSync(join(dir, "picture-src", "dot.svg"), '<svg xmlns="http://www.w3.org/2000/svg" width="40" height="20"><circle cx="10" cy="10" r="8"/></svg>\n');
  writeFileSync(join(dir, "pictures", "dot.webp"), webp(40, 20));
  for (let i = 0; i < 42; i++) {
    const name = i === 1 ? "comic" : `site-${i}`;
    const folder = join(dir, "templates", `${String(i + 1).padStart(2, "0")}-${name}`);
    mkdirSync(folder);
    const pages = i === 1 ? ["index.html", "story.html", "heroes.html"] : ["index.html", "b.html"];
    for (const p of pages) {
      const extra = p === "index.html" && i === 0 ? '    <img src="dot.webp" alt="a dot">\n' : p === "index.html" && i === 1 ? '    <a href="story.html">Read the story</a>\n' : "";
      writeFileSync(join(folder, p), page(p, pages, extra));
    }
    writeFileSync(join(folder, "style.css"), STYLE);
    writeFileSync(join(folder, "template.toml"), toml(CATEGORIES[Math.floor(i / 7)], [pages[0], "style.css", ...pages.slice(1), ...(i === 0 ? ["dot.webp"] : [])]));
    writeFileSync(join(dir, "thumbs", `${name}.webp`), webp(160, 100));
    writeFileSync(join(dir, "previews", `${name}.webp`), webp(800, 500));
  }
  stamp(readGallery(dir, { rendered: false }));
  return dir;
}

const template = (dir, n) => join(dir, "templates", readdirSync(join(dir, "templates")).sort()[n]);
const edit = (path, change) => writeFileSync(path, change(readFileSync(path, "utf8")));

test("a good gallery passes and lays out the folder the program reads", () => {
  const dir = gallery();
  const g = readGallery(dir);
  assert.deepEqual(g.problems, []);
  const out = join(mkdtempSync(join(tmpdir(), "qb-gallery-out-")), "gallery");
  mkdirSync(join(out, "thumbs"), { recursive: true });
  writeFileSync(join(out, "thumbs", "gone.webp"), "old");
  writeGallery(g, out);
  const records = JSON.parse(readFileSync(join(out, "templates.json"), "utf8"));
  assert.equal(records.length, 42);
  assert.deepEqual(Object.keys(records[0]), ["id", "title", "name", "style", "blurb", "group", "shows", "accent", "category", "layout", "needs", "files"]);
  assert.equal(records[0].id, "template-site-0");
  assert.equal(records[0].group, "template");
  assert.deepEqual(records[0].files.map((f) => f.name), ["index.html", "style.css", "b.html", "dot.webp"]);
  assert.deepEqual(records[0].files[3], { name: "dot.webp", hidden: true, picture: true });
  assert.equal(records[0].files[0].hidden, false);
  assert.deepEqual(records[1].files.map((f) => f.name), ["index.html", "style.css", "story.html", "heroes.html"]);
  assert.ok(existsSync(join(out, "pictures", "dot.webp")) && existsSync(join(out, "previews", "comic.webp")));
  assert.equal(existsSync(join(out, "thumbs", "gone.webp")), false, "a thumb of a template that is gone is removed");
});

test("each gallery rule names the file and the rule", () => {
  const cases = [
    ["a comic with 3 places", (d) => edit(join(template(d, 1), "index.html"), (s) => s.replace('    <a href="story.html">Read the story</a>\n', "")),
      /02-comic\/template\.toml: story\.html stands in exactly 4 places .* not 3/],
    ["a stale hash", (d) => edit(join(template(d, 5), "style.css"), (s) => s.replace("#0b6e69", "#123456")), /rendered\.json: template-site-5 was rendered from other sources/],
    ["a changed picture source", (d) => edit(join(d, "picture-src", "dot.svg"), (s) => s.replace('r="8"', 'r="9"')), /rendered\.json: dot\.webp was rendered from other sources/],
    ["a thumb at another size", (d) => writeFileSync(join(d, "thumbs", "site-3.webp"), webp(150, 100)), /thumbs\/site-3\.webp: 150x100, not 160x100/],
    ["a picture cut short", (d) => writeFileSync(join(d, "pictures", "dot.webp"), webp(40, 20).subarray(0, 26)), /pictures\/dot\.webp: not a whole WebP picture/],
    ["a missing preview", (d) => rmSync(join(d, "previews", "site-9.webp")), /previews\/site-9\.webp: missing/],
    ["a left-over thumb", (d) => writeFileSync(join(d, "thumbs", "old.webp"), webp(160, 100)), /thumbs\/old\.webp: a picture that no template or source makes/],
    ["a style file without :root first", (d) => edit(join(template(d, 4), "style.css"), (s) => `h2 {\n  color: red;\n}\n${s}`), /style\.css: the style file opens with :root/],
    ["a first custom property from var()", (d) => edit(join(template(d, 4), "style.css"), (s) => s.replace("--brand: #0b6e69;", "--brand: var(--x);")), /the first custom property of :root is a plain value/],
    ["a menu that misses a page", (d) => edit(join(template(d, 3), "index.html"), (s) => s.replace('      <a href="b.html">b.html</a>\n', "")), /index\.html: the menu links b\.html by its plain name/],
    ["a menu link by a longer address", (d) => edit(join(template(d, 3), "b.html"), (s) => s.replace('href="index.html"', 'href="./index.html"')), /b\.html: the menu links index\.html by its plain name/],
    ["a page's own link not marked", (d) => edit(join(template(d, 3), "b.html"), (s) => s.replace(' aria-current="page"', "")), /b\.html: the menu's link to the page itself has aria-current="page"/],
    ["another link marked", (d) => edit(join(template(d, 3), "b.html"), (s) => s.replace('href="index.html"', 'href="index.html" aria-current="page"')), /only the link to the page itself has aria-current="page", not the link to index\.html/],
    ["a page that does not link style.css", (d) => edit(join(template(d, 3), "b.html"), (s) => s.replace('    <link rel="stylesheet" href="style.css">\n', "")), /b\.html: every page links style\.css/],
    ["a page without h1", (d) => edit(join(template(d, 3), "b.html"), (s) => s.replace('<h1 id="top">Hello</h1>', "<p>Hello</p>")), /b\.html: every sample page has an h1/],
    ["a link to no page", (d) => edit(join(template(d, 3), "b.html"), (s) => s.replace("</nav>", '</nav>\n    <a href="c.html">C</a>')), /the link c\.html names no page of this template/],
    ["a link to no id", (d) => edit(join(template(d, 3), "b.html"), (s) => s.replace("</nav>", '</nav>\n    <a href="index.html#far">Far</a>')), /the link index\.html#far names no element id of index\.html/],
    ["a script", (d) => edit(join(template(d, 3), "b.html"), (s) => s.replace("</h1>", "</h1>\n    <script>go()</script>")), /b\.html: a script/],
    ["a font the preview lacks", (d) => edit(join(template(d, 3), "style.css"), (s) => s + "p {\n  font-family: Papyrus, fantasy;\n}\n"), /the font "Papyrus" in p is not one the preview carries/],
    ["a picture from the internet", (d) => edit(join(template(d, 3), "b.html"), (s) => s.replace("</h1>", '</h1>\n    <img src="https://example.org/a.webp" alt="a">')), /loads from the internet/],
    ["a picture that is not listed", (d) => edit(join(template(d, 3), "b.html"), (s) => s.replace("</h1>", '</h1>\n    <img src="dot.webp" alt="a">')), /b\.html: the picture dot\.webp is not one of the template's files/],
    ["a built-in picture's name", (d) => edit(join(template(d, 3), "template.toml"), (s) => s.replace('"b.html"]', '"b.html", "sun.jpg"]')), /sun\.jpg is a built-in picture's name/],
    ["a picture without a source", (d) => edit(join(template(d, 3), "template.toml"), (s) => s.replace('"b.html"]', '"b.html", "cat.webp"]')), /the picture cat\.webp has no source/],
    ["a need this WebKit fails", (d) => edit(join(template(d, 3), "template.toml"), (s) => s.replace("(display: grid)", "(display: no-such-display)")), /the need \(display: no-such-display\) is not one this WebKit is known to pass/],
    ["an accent that is no colour", (d) => edit(join(template(d, 3), "template.toml"), (s) => s.replace('"#0b6e69"', '"teal"')), /accent is a colour/],
    ["an unknown key", (d) => edit(join(template(d, 3), "template.toml"), (s) => `colour = "red"\n${s}`), /colour is not a key of a template/],
    ["pages listed after a picture", (d) => edit(join(template(d, 0), "template.toml"), (s) => s.replace('"b.html", "dot.webp"', '"dot.webp", "b.html"')), /the files are index\.html, style\.css, the other pages, then the pictures/],
    ["41 templates", (d) => rmSync(template(d, 41), { recursive: true }), /gallery\/templates: at least 42 templates, not 41/],
    ["categories out of order", (d) => edit(join(template(d, 41), "template.toml"), (s) => s.replace('"effects"', '"fun"')), /the categories come in one run each, in the order fun, professional/],
    ["a short category", (d) => edit(join(template(d, 41), "template.toml"), (s) => s.replace('"effects"', '"science"')), /the category effects has 6 templates, not at least 7/],
    ["no comic", (d) => rmSync(template(d, 1), { recursive: true }), /there is a template named comic/],
    ["an unused picture source", (d) => writeFileSync(join(d, "picture-src", "spare.svg"), '<svg width="4" height="4"></svg>\n'), /spare\.svg: a picture source that no template shows/],
  ];
  for (const [name, change, pattern] of cases) {
    const dir = gallery();
    change(dir);
    const { problems } = readGallery(dir);
    assert.ok(problems.some((p) => pattern.test(p)), `${name}: expected ${pattern} among:\n${problems.join("\n")}`);
  }
});

test("the renderer's jobs: each picture source at its size, then each page with the template's files and needs", () => {
  const dir = gallery();
  const lines = jobs(readGallery(dir, { rendered: false })).trimEnd().split("\n").map((l) => l.split("\t"));
  assert.equal(lines.length, 43);
  assert.deepEqual(lines[0], ["picture", join(dir, "picture-src", "dot.svg"), join(dir, "pictures", "dot.webp"), "40", "20"]);
  assert.deepEqual(lines[1], ["page", "template-site-0", join(template(dir, 0), "index.html"), join(dir, "previews", "site-0.webp"),
    join(dir, "thumbs", "site-0.webp"), "index.html style.css b.html dot.webp", "(display: grid)"]);
  assert.equal(lines[2][5], "index.html style.css story.html heroes.html");
});

test("the second template has at least three pages", () => {
  const dir = gallery();
  const comic = template(dir, 1);
  rmSync(template(dir, 0), { recursive: true });
  const { problems } = readGallery(dir);
  assert.ok(problems.some((p) => /site-2\/template\.toml: the second template has at least 3 pages/.test(p)), problems.join("\n"));
  assert.ok(existsSync(comic));
});

test("the WebP size reader takes lossy, lossless and extended files and refuses broken ones", () => {
  const lossy = Buffer.concat([Buffer.from("RIFF"), u32(22), Buffer.from("WEBPVP8 "), u32(10), Buffer.from([0, 0, 0, 0x9d, 0x01, 0x2a]), Buffer.from([0x20, 0x03, 0xf4, 0x01])]);
  assert.deepEqual(webpSize(lossy), { width: 800, height: 500 });
  assert.deepEqual(webpSize(webp(160, 100)), { width: 160, height: 100 });
  const extended = Buffer.concat([Buffer.from("RIFF"), u32(22), Buffer.from("WEBPVP8X"), u32(10), Buffer.from([0, 0, 0, 0, 0x7f, 0x02, 0, 0x8f, 0x01, 0])]);
  assert.deepEqual(webpSize(extended), { width: 640, height: 400 });
  assert.equal(webpSize(Buffer.concat([webp(4, 4), Buffer.from("x")])), null, "a grown file");
  assert.equal(webpSize(Buffer.from("\x89PNG\r\n\x1a\n" + "x".repeat(40), "latin1")), null, "another format");
});

test("the content build fails on a broken gallery and writes nothing", () => {
  const dir = gallery();
  edit(join(template(dir, 1), "index.html"), (s) => s.replace('    <a href="story.html">Read the story</a>\n', ""));
  const base = mkdtempSync(join(tmpdir(), "qb-out-"));
  const run = (g) => spawnSync(process.execPath, [COMPILE, join(base, "content"), "--gallery-out", join(base, "gallery"), "--gallery", g], { encoding: "utf8", cwd: ROOT });
  const bad = run(dir);
  assert.equal(bad.status, 1);
  assert.match(bad.stderr, /story\.html stands in exactly 4 places/);
  assert.equal(existsSync(join(base, "content")) || existsSync(join(base, "gallery")), false);
  const good = run(gallery());
  assert.equal(good.status, 0, good.stderr);
  assert.equal(JSON.parse(readFileSync(join(base, "gallery", "templates.json"), "utf8")).length, 42);
});

test("the shipped gallery keeps every rule the app's tests rely on", () => {
  const g = readGallery();
  assert.deepEqual(g.problems, []);
  const records = g.templates.map((t) => t.record);
  assert.ok(records.length >= 42);
  const runs = records.map((r) => r.category).filter((c, i, all) => c !== all[i - 1]);
  assert.deepEqual(runs, CATEGORIES);
  for (const r of records) {
    assert.match(r.id, /^template-[a-z0-9-]+$/);
    assert.ok(r.title && r.blurb && r.layout && r.shows.length && r.accent && Array.isArray(r.needs), r.id);
    assert.equal(r.files[0].name, "index.html");
  }
  assert.ok(records[1].files.filter((f) => f.name.endsWith(".html")).length >= 3);
  const comic = records.find((r) => r.id === "template-comic");
  assert.deepEqual(comic.files.map((f) => f.name), ["index.html", "style.css", "story.html", "heroes.html"]);
  const code = Object.fromEntries(comic.files.map((f) => [f.name, f.code]));
  assert.equal(code["index.html"].split('href="story.html"').length - 1, 2);
  assert.ok(code["heroes.html"].includes('<a href="story.html">Story</a>'));
  assert.ok(code["story.html"].includes('<a href="story.html" aria-current="page">'));
  assert.equal(Object.values(code).join("").split("story.html").length - 1, 4);
  assert.ok(records.some((r) => r.files.some((f) => f.picture)));
});

test("a picture's alt words say what it shows, not its file name", () => {
  for (const alt of ['alt="dot"', 'alt="Dot"', 'alt=""', ""]) {
    const dir = gallery();
    edit(join(template(dir, 0), "index.html"), (s) => s.replace('alt="a dot"', alt));
    const { problems } = readGallery(dir);
    assert.ok(problems.some((p) => /index\.html: the picture dot\.webp has alt words that say what it shows, not its file name/.test(p)), `${alt || "no alt"}:\n${problems.join("\n")}`);
  }
});

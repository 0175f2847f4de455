// The content compiler: each rule of the teaching content on a small bad
// topic, sample or starter, and the documents it writes.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync, spawnSync } from "node:child_process";
import { cpSync, existsSync, mkdirSync, mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { compile, SOURCE } from "../../tools/content/compile.mjs";

const ROOT = join(dirname(fileURLToPath(import.meta.url)), "..", "..");
const COMPILE = join(ROOT, "tools", "content", "compile.mjs");

const PAGE = `<!doctype html>
<html>
  <head>
    <meta charset="utf-8">
    <title>Practice</title>
  </head>
  <body>
    <h1>Hello</h1>
  </body>
</html>
`;

const LESSON = `title = "Headings"
short = "Headings"
keywords = "h1 h2 heading title"
explain = "A heading is a title for a part of your page."
code = [{ lang = "html", text = '''
<h1>My big title</h1>
<p>Some words.</p>
''' }]
legend = [
  { word = "h1", tint = "a", means = "the biggest heading" },
  { word = "p", tint = "b", means = "a paragraph" },
]
result = { files = ["my-page.html"], height = 120 }
files = ["my-page.html"]
insert = { lang = "html", text = "<h2>A smaller title</h2>" }
turn = "Add a second heading."
bar = "Add an **h2** under the h1."
more = "https://developer.mozilla.org/en-US/docs/Web/HTML/Element/Heading_Elements"
`;

const RECIPE = `section = "Text"
title = "Make my text red"
short = "Red text"
keywords = "red color text"
explain = "Use **color** to make text red."
learn = "headings"
result = { files = ["result.html"], height = 80 }
files = ["result.html"]

[[ways]]
title = "Inline style: just one tag"

[[ways.steps]]
say = "Add **style** to the tag:"
lang = "html"
text = '<p style="color: red;">Red words</p>'
`;

// A content tree with the real samples and starters and only the given
// topics, each { group, id, toml, files }.
function tree(topics) {
  const dir = mkdtempSync(join(tmpdir(), "qb-content-"));
  cpSync(join(SOURCE, "samples"), join(dir, "samples"), { recursive: true });
  cpSync(join(SOURCE, "starters"), join(dir, "starters"), { recursive: true });
  cpSync(join(SOURCE, "help"), join(dir, "help"), { recursive: true, filter: (src) => !/\/\d+-[a-z0-9-]+\/\d+-/.test(src) });
  const count = {};
  for (const t of topics) {
    const group = readdirGroup(dir, t.group);
    count[group] = (count[group] ?? 0) + 1;
    const folder = join(dir, "help", group, `${String(count[group]).padStart(2, "0")}-${t.id}`);
    mkdirSync(folder, { recursive: true });
    writeFileSync(join(folder, "topic.toml"), t.toml);
    for (const [name, code] of Object.entries(t.files ?? {})) writeFileSync(join(folder, name), code);
  }
  return dir;
}

function readdirGroup(dir, id) {
  const name = ["start", "recipes", "html", "ways", "css", "design", "effects", "lookup"].indexOf(id) + 1;
  return `${String(name).padStart(2, "0")}-${id}`;
}

const lesson = (toml = LESSON, files = { "my-page.html": PAGE }) => ({ group: "html", id: "headings", toml, files });
const recipe = (toml = RECIPE, files = { "result.html": PAGE }) => ({ group: "recipes", id: "want-red-text", toml, files });

function problemsOf(topics) {
  return compile(tree(topics), { allowMissing: true }).problems;
}

function assertProblem(topics, pattern) {
  const problems = problemsOf(topics);
  assert.ok(problems.some((p) => pattern.test(p)), `expected ${pattern} among:\n${problems.join("\n")}`);
}

test("a good lesson and recipe pass, and the documents hold them in order", () => {
  const { problems, documents } = compile(tree([lesson(), recipe()]), { allowMissing: true });
  assert.deepEqual(problems, []);
  const [l, r] = documents["help.json"].topics;
  assert.deepEqual(Object.keys(l), ["id", "group", "kind", "title", "short", "keywords", "explain", "code", "legend", "result", "files", "insert", "turn", "bar", "more"]);
  assert.deepEqual(Object.keys(r), ["id", "group", "kind", "section", "title", "short", "keywords", "explain", "ways", "learn", "result", "files"]);
  assert.equal(l.code[0].text, "<h1>My big title</h1>\n<p>Some words.</p>", "the closing line break of a TOML block is dropped");
  assert.deepEqual(l.files, [{ name: "my-page.html", code: PAGE, hidden: false }]);
  assert.deepEqual(documents["help.json"].topics.map((t) => t.id), ["headings", "want-red-text"], "html lessons come before the recipes");
  assert.equal(documents["help.json"].groups.length, 8);
});

test("each rule of a topic names the file and the rule", () => {
  const cases = [
    ["** in a lesson explain", lesson(LESSON.replace('title for a part', '**title** for a part')), /01-headings\/topic\.toml explain: "\*\*" only marks words/],
    ["unpaired ** in a bar", lesson(LESSON.replace("an **h2**", "an **h2")), /bar: "\*\*" comes in pairs/],
    ["a MacBook", lesson(LESSON.replace("Add a second", "On a MacBook add a second")), /turn: " Mac" followed by a letter/],
    ["a Mac in a lesson that has none", lesson(LESSON.replace("Add a second", "On your Mac add a second")), /" Mac" stands 0 times here, not 1/],
    ["Cmd+ outside the shortcuts", lesson(LESSON.replace("Add a second", "Press Cmd+S, then add a second")), /"Cmd\+" only in the keyboard shortcuts list/],
    ["Safari outside want-page-name", lesson(LESSON.replace("Add a second", "Open Safari and add a second")), /"Safari" only in want-page-name/],
    ["a custom element", lesson(LESSON.replace("<p>Some words.</p>", "<my-card>Some words.</my-card>")), /code 1: <my-card> is a custom element/],
    ["an obsolete tag", lesson(LESSON.replace("<p>Some words.</p>", "<center>Some words.</center>")), /<center> is an obsolete tag/],
    ["a picture from the internet", lesson(LESSON.replace("<p>Some words.</p>", '<img src="https://example.org/cat.jpg" alt="cat">')), /loads from the internet/],
    ["a script", lesson(LESSON.replace("<p>Some words.</p>", "<script>alert(1)</script>")), /a script/],
    ["an onclick", lesson(LESSON.replace("<p>Some words.</p>", '<p onclick="go()">Some words.</p>')), /an onclick= attribute runs script/],
    ["a popover target", lesson(LESSON.replace("<p>Some words.</p>", '<button popovertarget="m">Menu</button>')), /the popovertarget attribute/],
    ["xyz", lesson(LESSON.replace("h1 h2 heading", "h1 xyz heading")), /"xyz"/],
    ["a rewrite word in keywords", lesson(LESSON.replace("h1 h2 heading", "h1 Safari heading")), /a rewrite word in an id, name, address or keywords/],
    ["one legend item", lesson(LESSON.replace(/legend = \[[\s\S]*?\]\n/, 'legend = [{ word = "h1", tint = "a", means = "x" }]\n')), /the legend has 2 to 4 items/],
    ["a tint that is not a or b", lesson(LESSON.replace('tint = "b"', 'tint = "c"')), /tint "a" or "b"/],
    ["a height out of range", lesson(LESSON.replace("height = 120", "height = 500")), /height is a whole number from 42 to 424/],
    ["a result file not in files", lesson(LESSON.replace('files = ["my-page.html"], height', 'files = ["other.html"], height')), /the result file other\.html is not in files/],
    ["a missing key", lesson(LESSON.replace(/^turn = .*\n/m, "")), /missing turn/],
    ["an unknown key", lesson(LESSON + 'colour = "red"\n'), /colour is not a key of a lesson/],
    ["more on another site", lesson(LESSON.replace("https://developer.mozilla.org/en-US/docs/Web/HTML/Element/Heading_Elements", "https://example.org/headings")), /more is an https address on developer\.mozilla\.org or web\.dev/],
    ["a css insert", lesson(LESSON.replace('insert = { lang = "html"', 'insert = { lang = "css"')), /the block is html/],
    ["a page without doctype", lesson(LESSON, { "my-page.html": PAGE.replace("<!doctype html>\n", "") }), /my-page\.html: a page begins with <!doctype html>/],
    ["a page not closed", lesson(LESSON, { "my-page.html": PAGE.replace("  </body>\n", "") }), /<body> is not closed/],
    ["a file not listed", lesson(LESSON, { "my-page.html": PAGE, "extra.css": "p {}\n" }), /extra\.css: a file that topic\.toml does not list/],
    ["learn to a recipe", recipe(RECIPE.replace('learn = "headings"', 'learn = "want-red-text"')), /learn names a lesson, not "want-red-text"/],
    ["a step with lang and no text", recipe(RECIPE.replace(/^text = .*\n/m, "")), /a step has lang and text, or neither/],
    ["a recipe without code", recipe(RECIPE.replace(/^lang = .*\n/m, "").replace(/^text = .*\n/m, "")), /every recipe has a step with code/],
    ["a wrong section", recipe(RECIPE.replace('section = "Text"', 'section = "Colors"')), /the section is "Text"/],
    ["a nested rule", recipe(RECIPE.replace(`lang = "html"\ntext = '<p style="color: red;">Red words</p>'`, `lang = "css"\ntext = '''\np {\n  a {\n    color: red;\n  }\n}\n'''`)), /a rule inside a rule \(CSS nesting\) in p/],
    ["a font the preview lacks", recipe(RECIPE.replace("color: red;", "font-family: Papyrus, fantasy;")), /the font "Papyrus" in a style attribute is not one the preview carries/],
    ["an @font-face block", recipe(RECIPE, { "result.html": PAGE.replace("</title>", "</title>\n    <style>@font-face { font-family: X; }</style>") }), /the at-rule @font-face is not one of/],
  ];
  for (const [name, topic, pattern] of cases) {
    const problems = problemsOf([topic]);
    assert.ok(problems.some((p) => pattern.test(p)), `${name}: expected ${pattern} among:\n${problems.join("\n")}`);
  }
});

test("lists keep their rows, tips and colours", () => {
  const row = (i, extra = "") => `[[rows]]\ncode = "<p>${i}</p>"\nmeans = "row ${i}"\n${extra}`;
  const how = (n, tips) => `lang = "html"\ntitle = "How to HTML"\nshort = "How HTML"\nkeywords = "how html"\n` +
    Array.from({ length: n }, (_, i) => row(i, i < tips ? 'tip = "Use **p**."\n' : "")).join("\n");
  const list = (toml) => ({ group: "lookup", id: "how-html", toml });
  assert.deepEqual(problemsOf([list(how(17, 12))]), []);
  assertProblem([list(how(16, 12))], /how-html has 17 rows/);
  assertProblem([list(how(17, 11))], /12 rows of a how-to list have a tip, not 11/);
  const keys = (codes) => `title = "Keyboard shortcuts"\nshort = "Shortcuts"\nkeywords = "keys"\n` +
    codes.map((c) => `[[rows]]\ncode = "${c}"\nmeans = "does a thing in Quillbay"\n`).join("\n");
  const shortcuts = (codes) => ({ group: "lookup", id: "keyboard-shortcuts", toml: keys(codes) });
  const good = ["Cmd+S", "Cmd+Alt+[", "Cmd+Alt+]", "Ctrl+Tab", "Esc then Tab", ...Array(30).fill("Cmd+Z")];
  assert.deepEqual(problemsOf([shortcuts(good)]), []);
  assertProblem([shortcuts(good.map((c) => (c === "Cmd+Z" ? "Cmd+K" : c)))], /Cmd\+K is no key of the menu or the editor/);
  assertProblem([shortcuts(good.map((c) => (c === "Cmd+S" ? "Cmd+Z" : c)))], /the shortcuts list names Cmd\+S/);
  const tags = `title = "HTML tags"\nshort = "Tags"\nkeywords = "tags"\n` + Array.from({ length: 31 }, (_, i) => `[[rows]]\ncode = "<b>"\nmeans = "bold ${i}"\n${i ? "" : 'color = "red"\n'}`).join("\n");
  assertProblem([{ group: "lookup", id: "html-tags", toml: tags }], /color is only in color-names/);
});

test("samples and starters keep their fixed names and pages", () => {
  const dir = tree([]);
  writeFileSync(join(dir, "samples", "02-space-club", "planets.html"), PAGE.replace("<h1>Hello</h1>", "<p>No heading</p>"));
  writeFileSync(join(dir, "samples", "01-space-poster", "sample.toml"), readFileSync(join(dir, "samples", "01-space-poster", "sample.toml"), "utf8").replace('title = "Space poster"', 'title = "Poster"'));
  writeFileSync(join(dir, "starters", "kinds", "style.css"), "h1 { color: red; }\n");
  const { problems } = compile(dir, { allowMissing: true });
  assert.ok(problems.some((p) => /planets\.html: every sample page has an h1/.test(p)), problems.join("\n"));
  assert.ok(problems.some((p) => /01-space-poster\/sample\.toml: title is "Space poster"/.test(p)), problems.join("\n"));
  assert.ok(problems.some((p) => /starters\.toml: the style template is the one rule/.test(p)), problems.join("\n"));
});

test("the command line writes nothing and fails on a broken topic", () => {
  const dir = tree([lesson(LESSON.replace("title for", "**title** for"))]);
  const out = join(mkdtempSync(join(tmpdir(), "qb-out-")), "content");
  const run = spawnSync(process.execPath, [COMPILE, out, "--source", dir, "--allow-missing"], { encoding: "utf8" });
  assert.equal(run.status, 1);
  assert.match(run.stderr, /03-html\/01-headings\/topic\.toml explain: "\*\*" only marks words/);
  assert.equal(existsSync(out), false);
  execFileSync(process.execPath, [COMPILE, out, "--source", tree([lesson()]), "--allow-missing"]);
  for (const doc of ["samples", "starters", "help", "help-design", "help-effects"]) assert.ok(existsSync(join(out, `${doc}.json`)));
});

test("the built-in samples and starters hold the texts the app relies on", () => {
  const { documents } = compile(SOURCE, { allowMissing: true });
  const samples = documents["samples.json"];
  assert.deepEqual(samples.map((s) => s.id), ["space-poster", "space-club", "my-hobby", "pancakes", "gallery"]);
  const file = (id, name) => samples.find((s) => s.id === id).files.find((f) => f.name === name);
  const club = file("space-club", "my-page.html").code;
  assert.match(club, /<body>\n\s*<h1>Welcome to space!<\/h1>/);
  assert.equal(club.match(/<li>[^\n]*<\/li>/g).length, 3);
  assert.match(club, /<li>Mars is red<\/li>/);
  assert.ok(club.match(/<[a-z][a-z0-9]*[\s>]/g).length >= 8);
  assert.match(file("space-club", "planets.html").code, /<h1>My planets<\/h1>/);
  const css = file("space-club", "style.css").code;
  assert.equal(css.split("color: gold;").length, 2);
  assert.match(css, /h1 \{\n  color: gold;\n\}/);
  // Where the speed check types.
  assert.ok(club.includes("Space is very big"));
  assert.ok(css.includes("padding: 1"));
  const gallery = samples.find((s) => s.id === "gallery").files;
  assert.deepEqual(gallery.slice(2), ["sun.jpg", "tree.jpg", "boat.jpg"].map((name) => ({ name, hidden: true, picture: true })));
  assert.match(file("gallery", "style.css").code, /\.gallery \{[^}]*display: flex;/);
  assert.match(file("gallery", "style.css").code, /h1 \{[^}]*color: #0b6e69;/);
  assert.match(file("gallery", "gallery.html").code, /src="sun\.jpg"/);
  const starters = documents["starters.json"];
  assert.match(starters.projects.inline[0].code, /<h1 style="color: teal;">My new page<\/h1>/);
  assert.equal(starters.projects.file[1].code, "h1 {\n  color: teal;\n}\n");
  assert.equal(starters.kinds.html.link, '    <link rel="stylesheet" href="{{css}}">\n');
  assert.equal(starters.kinds.html.text.replace("{{link}}", "").split("{{title}}").length, 3);
  assert.equal(starters.kinds.css.link, undefined);
});

test("the built-in Help keeps every rule, its counts and its orders", () => {
  const { documents, problems } = compile(SOURCE);
  assert.deepEqual(problems, []);
  const help = documents["help.json"];
  const topics = [...help.topics, ...documents["help-design.json"].topics, ...documents["help-effects.json"].topics];
  assert.deepEqual([help.topics.length, documents["help-design.json"].topics.length, documents["help-effects.json"].topics.length], [69, 10, 21]);
  const perGroup = help.groups.map((g) => topics.filter((t) => t.group === g.id).length);
  assert.deepEqual(perGroup, [3, 41, 10, 4, 10, 10, 16, 6]);
  assert.deepEqual(["lesson", "recipe", "list"].map((k) => topics.filter((t) => t.kind === k).length), [53, 41, 6]);
  const red = topics.find((t) => t.id === "want-red-text");
  assert.deepEqual(red.ways.map((w) => w.title), ["Inline style: just one tag", "Style block: all paragraphs on this page", "Style file: all paragraphs on all your pages"]);
  const code = red.ways.flatMap((w) => w.steps).filter((s) => s.text !== undefined);
  assert.equal(code.length, 5);
  assert.equal(code[3].text, "p {\n  color: red;\n}");
  assert.equal(red.learn, "colors");
  const bones = topics.find((t) => t.id === "bones");
  assert.equal(bones.short, "Bones");
  assert.deepEqual(bones.files.map((f) => f.name), ["my-page.html"]);
  assert.ok(bones.code[0].text.includes('<meta charset="utf-8">') && bones.legend.some((l) => l.word === '<meta charset="utf-8">'));
  const styleFile = topics.find((t) => t.id === "style-file");
  assert.deepEqual(styleFile.files.map((f) => f.name), ["home.html", "planets.html", "style.css"]);
  assert.match(styleFile.files[2].code, /h1 \{\n  color: purple;/);
  assert.ok(topics.find((t) => t.id === "inline-style").files[0].code.includes("blue;"));
});

test("Help on a word and the Help search find the topics learners look for", () => {
  const { documents } = compile(SOURCE);
  const index = [...documents["help.json"].topics, ...documents["help-design.json"].topics, ...documents["help-effects.json"].topics];
  const hay = (t) => `${t.title} ${t.keywords}`.toLowerCase();
  const pieces = (text) => new Set(text.toLowerCase().split(/[^a-z0-9-]+/).filter(Boolean));
  const lessons = index.filter((t) => t.kind === "lesson");
  const firstLessonWith = (word) => lessons.find((t) => pieces(t.keywords).has(word))?.id;
  assert.equal(firstLessonWith("a"), "links");
  assert.equal(firstLessonWith("table"), "tables");
  assert.equal(firstLessonWith("margin"), "give-room");
  assert.equal(lessons.find((t) => pieces(hay(t)).has("highlight")), undefined);
  assert.equal(index.filter((t) => t.kind === "recipe").find((t) => pieces(hay(t)).has("highlight"))?.id, "want-color-behind");
  const search = (q) => [...index.filter((t) => t.kind === "recipe"), ...index.filter((t) => t.kind !== "recipe")].filter((t) => hay(t).includes(q.trim().toLowerCase()));
  assert.ok(search("MARGIN").some((t) => t.title === "The box"));
  assert.equal(search("red")[0].title, "Make my text red");
  assert.deepEqual(search("xyz"), []);
  const rows = (id) => index.find((t) => t.id === id).rows.map((r) => r.code);
  assert.ok(rows("html-tags").includes("<table>") && rows("html-tags").includes("<p>"));
  assert.ok(rows("css-words").includes("margin"));
  assert.ok(rows("color-names").includes("hotpink") && rows("color-names").includes("rebeccapurple"));
});

test("the counts over all recipes fail when one recipe breaks them", () => {
  const dir = mkdtempSync(join(tmpdir(), "qb-content-"));
  cpSync(SOURCE, dir, { recursive: true, filter: (src) => !src.includes("/pictures") });
  const file = join(dir, "help", "02-recipes", "02-want-bigger-text", "topic.toml");
  writeFileSync(file, readFileSync(file, "utf8").replace(/^text = .*\n(?=\n\[\[ways\]\]\ntitle = "Style block")/m, "").replace(/^lang = "html"\n(?=\n\[\[ways\]\]\ntitle = "Style block")/m, ""));
  const tip = join(dir, "help", "02-recipes", "01-want-red-text", "topic.toml");
  writeFileSync(tip, readFileSync(tip, "utf8").replace(/^tip = .*\n/m, ""));
  const { problems } = compile(dir);
  for (const rule of ["18 recipes have a tip, not 17", "15 steps have no code, not 16", "114 steps have code, not 113"]) {
    assert.ok(problems.includes(`app/core/content/help: ${rule}`), `${rule} among:\n${problems.join("\n")}`);
  }
});

test("what the content shows: marks, readable colours and pages for phones", () => {
  const styled = (style, text = "Words") => PAGE.replace("<h1>Hello</h1>", `<p style="${style}">${text}</p>`);
  const cases = [
    ["a comment mark beside a mark", recipe(RECIPE.replace("Use **color** to make text red.", "In CSS, between **/*** and ***/**.")), /explain: "\*\*\*" splits a star off its code/],
    ["a comment mark in a bar", lesson(LESSON.replace("Add an **h2** under the h1.", "Write **/*** first.")), /bar: "\*\*\*" splits a star off its code/],
    ["silver text on white", recipe(RECIPE, { "result.html": styled("color: silver;") }), /result\.html: p shows rgb\(192, 192, 192\) on rgb\(255, 255, 255\) at 1\.82:1, under 4\.5:1/],
    ["a light link on the page's own background", recipe(RECIPE, { "result.html": PAGE.replace("</title>", "</title>\n    <style>\n      body {\n        background-color: #fffaf0;\n      }\n      a {\n        color: #d9480f;\n      }\n    </style>") }), /a shows rgb\(217, 72, 15\) on rgb\(255, 250, 240\) at 4\.13:1/],
    ["white on tomato in a big heading", lesson(LESSON.replace("<h1>My big title</h1>", '<h1 style="color: white; background-color: tomato;">My big title</h1>')), /code 1: h1 shows rgb\(255, 255, 255\) on rgb\(255, 99, 71\) at 2\.95:1, under 3:1 for large text/],
    ["dark page, dark text", lesson(LESSON, { "my-page.html": PAGE.replace("<body>", '<body style="background-color: #111122;">') }), /my-page\.html: body shows rgb\(0, 0, 0\) on rgb\(17, 17, 34\)/],
    ["a phone rule without the viewport line", lesson(LESSON, { "my-page.html": PAGE.replace("</title>", "</title>\n    <style>\n      @media (max-width: 600px) {\n        h1 {\n          font-size: 20px;\n        }\n      }\n    </style>") }), /my-page\.html: a page with a rule for screen widths holds <meta name="viewport"/],
  ];
  for (const [name, topic, pattern] of cases) {
    const problems = problemsOf([topic]);
    assert.ok(problems.some((p) => pattern.test(p)), `${name}: expected ${pattern} among:\n${problems.join("\n")}`);
  }
  const readable = [
    recipe(RECIPE, { "result.html": styled("color: dimgray;") }),
    recipe(RECIPE, { "result.html": styled("color: white; background-color: rebeccapurple;") }),
    recipe(RECIPE, { "result.html": styled("color: red; font-size: 24px;", "Big red words") }),
    recipe(RECIPE, { "result.html": styled("color: white; background-image: url(stars.jpg);") }),
  ];
  for (const topic of readable) assert.deepEqual(problemsOf([topic]).filter((p) => /shows rgb/.test(p)), [], "readable or unreadable pairs pass");
});

test("a recipe's result shows the code of every way", () => {
  const dir = mkdtempSync(join(tmpdir(), "qb-content-"));
  cpSync(SOURCE, dir, { recursive: true, filter: (src) => !src.includes("/pictures") });
  const folder = join(dir, "help", "02-recipes", "14-want-round-corners");
  // The frame once drew the circle with a height of its own that the code never had.
  edit(join(folder, "result.html"), (s) => s.replace(/<img src="mars\.jpg" alt="Mars" style="[^"]*border-radius: 50%;">/, '<img src="mars.jpg" alt="Mars" style="width: 120px; height: 120px; border-radius: 50%;">'));
  edit(join(folder, "result.html"), (s) => s.replace(/\s*<div class="card">[^<]*<\/div>/, ""));
  const { problems } = compile(dir);
  const shown = '14-want-round-corners/topic.toml: the result does not show way 1, step 2: <img src="mars.jpg" alt="Mars" style="width: 120px; aspect-ratio: 1; object-fit: cover; border-radius: 50%;">';
  assert.ok(problems.some((p) => p.endsWith(shown)), problems.join("\n"));
  assert.ok(!problems.some((p) => p.includes("way 2")), "a CSS way is shown by its rule alone, whatever the markup");
  assert.equal(problems.length, 1, problems.join("\n"));
});

function edit(path, change) {
  writeFileSync(path, change(readFileSync(path, "utf8")));
}

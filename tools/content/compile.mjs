#!/usr/bin/env node
// Compiles the content source tree (app/core/content) into the five JSON
// documents the program embeds: samples.json, starters.json, help.json,
// help-design.json and help-effects.json. Fails, writing nothing, when any
// rule of the content is broken, with one line per problem naming the file.
// With --gallery-out it also checks the template gallery (gallery/, or the
// folder --gallery names) and lays out the folder the program reads there.
//
//   node tools/content/compile.mjs OUTDIR [--source DIR] [--allow-missing]
//                                  [--gallery-out DIR [--gallery DIR]]
//
// --allow-missing lets Help topics that are not written yet be left out.
import { mkdirSync, readFileSync, writeFileSync, renameSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { readTree, readFiles, place } from "./read.mjs";
import { buildTopic, buildSamples, checkHelp, checkFiles } from "./rules.mjs";
import { GROUPS } from "./plan.mjs";
import { GALLERY_SOURCE, readGallery, writeGallery } from "./gallery.mjs";

const HERE = dirname(fileURLToPath(import.meta.url));
export const SOURCE = join(HERE, "..", "..", "app", "core", "content");

function buildStarters(tree, problems) {
  const { dir, file, data } = tree.starters;
  if (!data) return null;
  const where = place(file);
  const projects = {};
  for (const [style, names] of Object.entries(data.projects ?? {})) {
    projects[style] = readFiles(join(dir, style), names, "", problems).map((f) => ({ name: f.name, code: f.code, hidden: false }));
    checkFiles(projects[style], `${where} ${style}`, problems);
  }
  const kinds = {};
  for (const [kind, k] of Object.entries(data.kinds ?? {})) {
    let text = "";
    try { text = readFileSync(join(dir, "kinds", k.file), "utf8"); } catch { problems.push(`${place(join(dir, "kinds", String(k.file)))}: the listed file is missing`); }
    kinds[kind] = { text };
    if (k.link !== undefined) kinds[kind].link = k.link;
  }
  if (data.projectName !== "My new page") problems.push(`${where}: projectName is "My new page"`);
  if (Object.keys(projects).join(" ") !== "inline file") problems.push(`${where}: the projects are inline and file`);
  if (Object.keys(kinds).join(" ") !== "html css") problems.push(`${where}: the kinds are html and css`);
  const html = kinds.html;
  if (html) {
    if (!html.text.includes("{{link}}  </head>\n") || !html.text.includes("<title>{{title}}</title>") || !html.text.includes("<h1>{{title}}</h1>") || !html.text.endsWith("\n")) {
      problems.push(`${where}: the page template holds {{title}} in its title and h1 and starts the line of </head> with {{link}}`);
    }
    if (html.link !== '    <link rel="stylesheet" href="{{css}}">\n') problems.push(`${where}: the link line is four spaces and <link rel="stylesheet" href="{{css}}">`);
    checkFiles([{ name: "page.html", code: html.text.replace("{{link}}", "") }], `${where} kinds`, problems);
  }
  if (kinds.css && (kinds.css.link !== undefined || kinds.css.text !== "h1 {\n  color: teal;\n}\n")) problems.push(`${where}: the style template is the one rule that colours h1 teal, without a link`);
  return { projectName: data.projectName, projects, kinds };
}

// Reads and checks everything; answers the documents and the problems.
export function compile(source = SOURCE, { allowMissing = false } = {}) {
  const problems = [];
  const tree = readTree(source, problems);
  const topics = [];
  for (const g of tree.groups) for (const t of g.topics) {
    const topic = buildTopic(t, problems);
    if (topic) topics.push(topic);
  }
  checkHelp(tree, topics, problems, { allowMissing });
  const main = ["start", "html", "ways", "css", "lookup", "recipes"];
  const ofGroup = (id) => topics.filter((t) => t.group === id);
  const isEffect = (t) => t.kind === "recipe" && t.section === "Effects";
  const documents = {
    "samples.json": buildSamples(tree, problems),
    "starters.json": buildStarters(tree, problems),
    "help.json": { groups: GROUPS, topics: main.flatMap(ofGroup).filter((t) => !isEffect(t)) },
    "help-design.json": { topics: ofGroup("design") },
    "help-effects.json": { topics: [...ofGroup("effects"), ...ofGroup("recipes").filter(isEffect)] },
  };
  return { documents, problems };
}

// Writes each document whole under a temporary name first, so a build that
// stops half-way never leaves a half-written document behind.
export function writeDocuments(documents, outDir) {
  mkdirSync(outDir, { recursive: true });
  for (const [name, value] of Object.entries(documents)) {
    const path = join(outDir, name);
    writeFileSync(`${path}.tmp`, JSON.stringify(value) + "\n");
    renameSync(`${path}.tmp`, path);
  }
}

if (process.argv[1] && fileURLToPath(import.meta.url) === process.argv[1]) {
  const args = process.argv.slice(2);
  const allowMissing = args.includes("--allow-missing");
  const valued = ["--source", "--gallery", "--gallery-out"];
  const option = (name) => (args.includes(name) ? args[args.indexOf(name) + 1] : undefined);
  const source = option("--source") ?? SOURCE;
  const outDir = args.find((a, i) => !a.startsWith("--") && !valued.includes(args[i - 1]));
  const galleryOut = option("--gallery-out");
  if (!outDir) {
    console.error("usage: node tools/content/compile.mjs OUTDIR [--source DIR] [--allow-missing] [--gallery-out DIR [--gallery DIR]]");
    process.exit(2);
  }
  const { documents, problems } = compile(source, { allowMissing });
  const gallery = galleryOut ? readGallery(option("--gallery") ?? GALLERY_SOURCE) : null;
  if (gallery) problems.push(...gallery.problems);
  if (problems.length) {
    for (const p of problems) console.error(p);
    console.error(`content: ${problems.length} problem${problems.length === 1 ? "" : "s"}, nothing written`);
    process.exit(1);
  }
  writeDocuments(documents, outDir);
  if (gallery) writeGallery(gallery, galleryOut);
}

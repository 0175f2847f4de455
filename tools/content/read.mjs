// Reads the content source tree: one folder per Help topic, sample and
// starter set, each with a TOML file and the real files it names. Folder
// names begin with a number that gives the order ("03-html/02-bones").
import { readFileSync, readdirSync, existsSync, statSync } from "node:fs";
import { join, relative } from "node:path";
import { parse } from "smol-toml";
import { BUILT_IN_PICTURES } from "./plan.mjs";

const ORDERED = /^(\d+)-([a-z0-9-]+)$/;

export function place(path) {
  return relative(process.cwd(), path) || path;
}

// The numbered folders of a folder, in their number's order.
export function numbered(dir, problems) {
  if (!existsSync(dir)) return [];
  const out = [];
  for (const name of readdirSync(dir).sort()) {
    const path = join(dir, name);
    if (!statSync(path).isDirectory()) continue;
    const m = ORDERED.exec(name);
    if (!m) { problems.push(`${place(path)}: a folder name is a number, '-' and a name`); continue; }
    out.push({ n: Number(m[1]), id: m[2], dir: path });
  }
  out.sort((a, b) => a.n - b.n);
  for (let i = 1; i < out.length; i++) {
    if (out[i].n === out[i - 1].n) problems.push(`${place(out[i].dir)}: two folders share the number ${out[i].n}`);
  }
  return out;
}

export function readToml(path, problems) {
  try {
    return parse(readFileSync(path, "utf8"));
  } catch (e) {
    problems.push(`${place(path)}: ${existsSync(path) ? "not valid TOML: " + e.message.split("\n")[0] : "missing"}`);
    return null;
  }
}

// The files a TOML file lists, as content files: real files of its folder,
// or built-in pictures (hidden, drawn from the picture store). Every other
// file of the folder must be listed.
export function readFiles(dir, names, tomlName, problems, pictureNames = BUILT_IN_PICTURES) {
  const files = [];
  if (!Array.isArray(names) || names.some((n) => typeof n !== "string")) {
    problems.push(`${place(join(dir, tomlName))}: files is a list of file names`);
    return files;
  }
  for (const name of names) {
    const path = join(dir, name);
    if (!/^[a-z0-9][a-z0-9.-]*$/.test(name)) problems.push(`${place(path)}: a file name is lower-case letters, digits, '-' and '.'`);
    if (existsSync(path)) files.push({ name, code: readFileSync(path, "utf8"), hidden: false });
    else if (pictureNames.includes(name)) files.push({ name, hidden: true, picture: true });
    else problems.push(`${place(path)}: the listed file is missing`);
  }
  for (const name of readdirSync(dir)) {
    if (name !== tomlName && !names.includes(name)) problems.push(`${place(join(dir, name))}: a file that ${tomlName} does not list`);
  }
  return files;
}

export function readTree(root, problems) {
  const helpDir = join(root, "help");
  const groups = numbered(helpDir, problems).map((g) => ({
    ...g,
    file: join(g.dir, "group.toml"),
    data: readToml(join(g.dir, "group.toml"), problems),
    topics: numbered(g.dir, problems).map((t) => {
      const file = join(t.dir, "topic.toml");
      const data = readToml(file, problems);
      const files = data && data.files !== undefined ? readFiles(t.dir, data.files, "topic.toml", problems) : [];
      if (data && data.files === undefined) {
        for (const name of readdirSync(t.dir)) if (name !== "topic.toml") problems.push(`${place(join(t.dir, name))}: a file that topic.toml does not list`);
      }
      return { ...t, group: g.id, file, data, files };
    }),
  }));
  const samples = numbered(join(root, "samples"), problems).map((s) => {
    const file = join(s.dir, "sample.toml");
    const data = readToml(file, problems);
    return { ...s, file, data, files: data ? readFiles(s.dir, data.files ?? [], "sample.toml", problems) : [] };
  });
  const startersDir = join(root, "starters");
  const startersFile = join(startersDir, "starters.toml");
  const starters = { dir: startersDir, file: startersFile, data: readToml(startersFile, problems) };
  return { root, groups, samples, starters };
}

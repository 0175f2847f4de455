// Fails when a served page module imports a file the embedded table lacks.
// The table is the union of the source folder (less the excluded names) and
// the generated folder; every static and literal dynamic import of every
// served .js file must name one of its keys.
// It also fails when the page's modulepreload links are not exactly the
// modules the entry script reaches through static imports: the links let the
// engine fetch the whole boot graph at once instead of level by level, and a
// stale list would either fetch a file for nothing or bring the chain back.
//   node tools/check-imports.mjs --source ui --gen build/ui-gen [--exclude "test editor/src"] [--stamp FILE]
import { build } from 'esbuild';
import { readdirSync, readFileSync, statSync, writeFileSync, mkdirSync } from 'node:fs';
import { join, relative, dirname, posix, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';

function walk(dir, base, excluded, out) {
  let names;
  try { names = readdirSync(dir); } catch { return; }
  for (const name of names) {
    const abs = join(dir, name);
    const key = relative(base, abs).split('\\').join('/');
    if (excluded.has(key)) continue;
    const st = statSync(abs);
    if (st.isDirectory()) walk(abs, base, excluded, out);
    else if (st.isFile()) out.set(key, abs);
  }
}

// The served table: key (path under the origin, no leading slash) -> file.
export function servedFiles(roots) {
  const table = new Map();
  // Absolute, so the files match esbuild's inputs whatever the caller's
  // folder names look like.
  for (const { dir, exclude = [] } of roots) walk(resolve(dir), resolve(dir), new Set(exclude), table);
  return table;
}

// Resolves an import of the module served as `from` to a key, or null when
// the name cannot be served at all (a bare package name).
export function resolveKey(from, spec) {
  const clean = spec.split(/[?#]/)[0];
  if (/^[a-z][a-z0-9+.-]*:/i.test(clean)) return { external: true };
  let key;
  if (clean.startsWith('/')) key = posix.normalize(clean).slice(1);
  else if (clean.startsWith('./') || clean.startsWith('../')) key = posix.normalize(posix.join(posix.dirname(from), clean));
  else return { bare: true };
  if (key.startsWith('../')) return { outside: true };
  return { key };
}

// Every import of every served module: key -> [{ path, kind }], with kind
// esbuild's ("import-statement", "dynamic-import", ...).
async function importsByModule(table) {
  const modules = [...table].filter(([key]) => key.endsWith('.js') || key.endsWith('.mjs'));
  const out = new Map();
  if (!modules.length) return out;
  const byFile = new Map(modules.map(([key, abs]) => [abs, key]));
  const result = await build({
    entryPoints: modules.map(([, abs]) => abs),
    bundle: true,
    write: false,
    metafile: true,
    format: 'esm',
    platform: 'neutral',
    logLevel: 'silent',
    outdir: '/nonexistent-out',
    plugins: [{
      name: 'everything-external',
      setup(b) {
        b.onResolve({ filter: /.*/ }, (args) => (args.kind === 'entry-point' ? undefined : { path: args.path, external: true }));
      },
    }],
  });
  const cwd = process.cwd();
  for (const [input, info] of Object.entries(result.metafile.inputs)) {
    const from = byFile.get(join(cwd, input));
    if (from) out.set(from, info.imports.map(({ path, kind }) => ({ path, kind })));
  }
  return out;
}

export async function checkImports(roots) {
  const table = servedFiles(roots);
  const problems = [];
  for (const [from, imports] of await importsByModule(table)) {
    for (const imp of imports) {
      const r = resolveKey(from, imp.path);
      if (r.external) continue;
      if (r.bare) problems.push(`${from}: imports the package name "${imp.path}", which the page cannot load`);
      else if (r.outside) problems.push(`${from}: imports "${imp.path}", outside the page's files`);
      else if (!table.has(r.key)) problems.push(`${from}: imports "${imp.path}", but ${r.key} is not a page file`);
    }
  }
  return problems.sort();
}

// The modulepreload links of a page, as keys of the table.
export function modulePreloads(html, page = 'index.html') {
  const keys = [];
  for (const [tag] of html.matchAll(/<link\b[^>]*>/gi)) {
    const rel = /\brel\s*=\s*["']?([^"'\s>]+)/i.exec(tag)?.[1];
    const href = /\bhref\s*=\s*["']?([^"'\s>]+)/i.exec(tag)?.[1];
    if (rel?.toLowerCase() !== 'modulepreload' || !href) continue;
    // A link's address is relative to the page, as "./" makes an import's.
    const spec = /^([a-z][a-z0-9+.-]*:|\/|\.\.?\/)/i.test(href) ? href : `./${href}`;
    keys.push(resolveKey(page, spec).key ?? href);
  }
  return keys;
}

// The modules `entry` reaches through static imports, itself left out.
export async function staticGraph(roots, entry) {
  const table = servedFiles(roots);
  const imports = await importsByModule(table);
  const seen = new Set([entry]);
  const queue = [entry];
  while (queue.length) {
    const from = queue.shift();
    for (const imp of imports.get(from) ?? []) {
      if (imp.kind !== 'import-statement') continue;
      const { key } = resolveKey(from, imp.path);
      if (key && !seen.has(key)) {
        seen.add(key);
        queue.push(key);
      }
    }
  }
  seen.delete(entry);
  return seen;
}

// Differences between the page's modulepreload links and the static graph
// of its entry script.
export async function checkPreloads(roots, page = 'index.html', entry = 'app.js') {
  const table = servedFiles(roots);
  if (!table.has(page) || !table.has(entry)) return [];
  const listed = modulePreloads(readFileSync(table.get(page), 'utf8'), page);
  const graph = await staticGraph(roots, entry);
  const problems = [];
  const counted = new Set();
  for (const key of listed) {
    if (counted.has(key)) problems.push(`${page}: preloads ${key} twice`);
    else if (!graph.has(key)) problems.push(`${page}: preloads ${key}, which ${entry} does not import`);
    counted.add(key);
  }
  for (const key of graph)
    if (!counted.has(key)) problems.push(`${page}: ${entry} imports ${key}, which has no modulepreload link`);
  return problems.sort();
}

async function main() {
  const args = process.argv.slice(2);
  const opt = (name) => {
    const i = args.indexOf(name);
    return i >= 0 ? args[i + 1] : undefined;
  };
  const source = opt('--source');
  const gen = opt('--gen');
  const exclude = (opt('--exclude') || '').split(/[\s;]+/).filter(Boolean);
  const stamp = opt('--stamp');
  if (!source) {
    console.error('usage: check-imports.mjs --source DIR [--gen DIR] [--exclude "A B"] [--stamp FILE]');
    process.exit(2);
  }
  const roots = [{ dir: source, exclude }];
  if (gen) roots.push({ dir: gen });
  const problems = [...(await checkImports(roots)), ...(await checkPreloads(roots))];
  if (problems.length) {
    for (const p of problems) console.error('check-imports: ' + p);
    process.exit(1);
  }
  if (stamp) {
    mkdirSync(dirname(stamp), { recursive: true });
    writeFileSync(stamp, 'ok\n');
  }
}

if (process.argv[1] && import.meta.url === pathToFileURL(process.argv[1]).href) {
  await main();
}


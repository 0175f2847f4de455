// Fails when a served page module imports a file the embedded table lacks.
// The table is the union of the source folder (less the excluded names) and
// the generated folder; every static and literal dynamic import of every
// served .js file must name one of its keys.
//   node tools/check-imports.mjs --source ui --gen build/ui-gen [--exclude "test editor/src"] [--stamp FILE]
import { build } from 'esbuild';
import { readdirSync, statSync, writeFileSync, mkdirSync } from 'node:fs';
import { join, relative, dirname, posix } from 'node:path';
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
  for (const { dir, exclude = [] } of roots) walk(dir, dir, new Set(exclude), table);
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

export async function checkImports(roots) {
  const table = servedFiles(roots);
  const modules = [...table].filter(([key]) => key.endsWith('.js') || key.endsWith('.mjs'));
  const problems = [];
  if (!modules.length) return problems;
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
    const abs = join(cwd, input);
    const from = byFile.get(abs);
    if (!from) continue;
    for (const imp of info.imports) {
      const r = resolveKey(from, imp.path);
      if (r.external) continue;
      if (r.bare) problems.push(`${from}: imports the package name "${imp.path}", which the page cannot load`);
      else if (r.outside) problems.push(`${from}: imports "${imp.path}", outside the page's files`);
      else if (!table.has(r.key)) problems.push(`${from}: imports "${imp.path}", but ${r.key} is not a page file`);
    }
  }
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
  const problems = await checkImports(roots);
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


// Bundles the editor: the main module editor.bundle.js and, beside it in
// editor/, one module per language plus the chunks they share. Chunk names
// carry content hashes, so the output folder is emptied first; the list of
// what was written goes to the manifest the build declares as its output.
//   node build.mjs OUT_DIR MANIFEST
import { build } from 'esbuild';
import { rmSync, mkdirSync, renameSync, writeFileSync, readdirSync } from 'node:fs';
import { join, dirname, relative, basename } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const [outDir, manifest] = process.argv.slice(2);
if (!outDir || !manifest) {
  console.error('usage: node build.mjs OUT_DIR MANIFEST');
  process.exit(2);
}

const MAIN = 'editor.bundle';
const languages = readdirSync(join(here, 'lang')).filter((f) => f.endsWith('.js')).map((f) => basename(f, '.js'));
const entryPoints = { [MAIN]: join(here, 'main.js') };
for (const id of languages) entryPoints[`editor/${id}`] = join(here, 'lang', `${id}.js`);

rmSync(join(outDir, 'editor'), { recursive: true, force: true });
rmSync(join(outDir, `${MAIN}.js`), { force: true });
mkdirSync(outDir, { recursive: true });

const root = join(here, '..', '..', '..');
const result = await build({
  entryPoints,
  outdir: outDir,
  bundle: true,
  splitting: true,
  format: 'esm',
  target: 'es2022',
  minify: true,
  legalComments: 'none',
  entryNames: '[dir]/[name]-[hash]',
  chunkNames: 'editor/chunk-[hash]',
  metafile: true,
  logLevel: 'warning',
  absWorkingDir: root,
});

const files = [];
for (const out of Object.keys(result.metafile.outputs)) {
  const abs = join(root, out);
  let rel = relative(outDir, abs).split('\\').join('/');
  // The page imports the main module by its fixed name.
  if (new RegExp(`^${MAIN}-[^/]+\\.js$`).test(rel)) {
    renameSync(abs, join(outDir, `${MAIN}.js`));
    rel = `${MAIN}.js`;
  }
  files.push(rel);
}
files.sort();
mkdirSync(dirname(manifest), { recursive: true });
writeFileSync(manifest, files.join('\n') + '\n');

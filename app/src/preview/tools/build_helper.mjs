// Bundles the page helper from helper/index.js into one classic script (its
// imports, morphdom first, ahead of the helper's own code) and writes it as
// OUT. The script is inserted into learners' pages inside a <script>
// element, so text that would end that element or open a comment there
// fails the build rather than break every page.
//   node build_helper.mjs OUT
import { build } from 'esbuild';
import { mkdirSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const [out] = process.argv.slice(2);
if (!out) {
  console.error('usage: node build_helper.mjs OUT');
  process.exit(2);
}

const result = await build({
  entryPoints: [join(here, '..', 'helper', 'index.js')],
  bundle: true,
  format: 'iife',
  target: 'es2020',
  minify: true,
  legalComments: 'none',
  charset: 'utf8',
  write: false,
  logLevel: 'warning',
});
const text = result.outputFiles[0].text;

const forbidden = [/<\/script/i, /<!--/];
for (const pattern of forbidden) {
  const found = text.match(pattern);
  if (found) {
    console.error(`page helper: "${found[0]}" at offset ${found.index} would break the page it is inserted into`);
    process.exit(1);
  }
}
mkdirSync(dirname(out), { recursive: true });
writeFileSync(out, text);

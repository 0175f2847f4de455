// Typing into a 5,000-line HTML page in a real WebKitGTK engine: the time
// from an edit to the editor's second painted frame (median and p95), the
// same for a bare CodeMirror view as the floor, and the bytes and load time
// of what the page loads before the editor is ready (editor.bundle.js and
// the chunks it imports statically).
//
//   node bench/editor_typing.mjs [GEN_DIR]
//
// GEN_DIR is a build's ui-gen folder; without it the bundle is built into a
// temporary folder. Needs xvfb-run and WebKitGTK's MiniBrowser. The edits are
// dispatched to the view; timing real key presses through the window's own
// input path is the speed-check run's job.
import { execFileSync, spawn } from 'node:child_process';
import { createServer } from 'node:http';
import { mkdtempSync, readFileSync, existsSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname, normalize } from 'node:path';
import { fileURLToPath } from 'node:url';
import { build } from 'esbuild';

const repo = join(dirname(fileURLToPath(import.meta.url)), '..');
const MINIBROWSER = '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';
const TIMEOUT_MS = 120000;

const work = mkdtempSync(join(tmpdir(), 'qb-bench-'));
let gen = process.argv[2];
if (!gen) {
  gen = join(work, 'gen');
  execFileSync(process.execPath, [join(repo, 'ui/editor/src/build.mjs'), gen, join(work, 'manifest.txt')]);
}

// Bytes the boot loads before the editor resolves: the main module and its
// static imports, followed through the chunks.
function staticClosure(file, seen = new Set()) {
  if (seen.has(file)) return seen;
  seen.add(file);
  const text = readFileSync(join(gen, file), 'utf8');
  for (const m of text.matchAll(/(?:import|export)\s*(?:[\w$*{},\s]*from\s*)?"(\.[^"]+)"/g)) {
    staticClosure(normalize(join(dirname(file), m[1])), seen);
  }
  return seen;
}
const bootFiles = [...staticClosure('editor.bundle.js')];
const bootBytes = bootFiles.reduce((n, f) => n + readFileSync(join(gen, f)).length, 0);

const harness = `
import { EditorState } from '@codemirror/state';
import { EditorView, lineNumbers } from '@codemirror/view';
import { html } from '@codemirror/lang-html';
const frame = () => new Promise((r) => requestAnimationFrame(() => r()));
const lines = [];
for (let i = 0; i < 1000; i++) lines.push('<div class="row">', '  <p>Some text ' + i + '</p>', '  <a href="x.html">link</a>', '</div>', '');
const text = lines.join('\\n');
async function typing(view) {
  view.focus();
  view.dispatch({ selection: { anchor: view.state.doc.line(2500).to }, scrollIntoView: true });
  await frame(); await frame();
  const times = [];
  for (let i = 0; i < 100; i++) {
    const t0 = performance.now();
    const head = view.state.selection.main.head;
    view.dispatch({ changes: { from: head, insert: 'x' }, selection: { anchor: head + 1 }, userEvent: 'input.type' });
    await frame(); await frame();
    times.push(performance.now() - t0);
  }
  times.sort((a, b) => a - b);
  return { medianMs: times[50], p95Ms: times[95] };
}
const out = {};
const host = document.getElementById('editor-host');
const t0 = performance.now();
const bundleUrl = '/gen/' + 'editor.bundle.js';
const E = await import(bundleUrl);
out.loadMs = performance.now() - t0;
const bare = new EditorView({ state: EditorState.create({ doc: text, extensions: [lineNumbers(), html()] }), parent: host });
out.bare = await typing(bare);
bare.destroy();
const ed = E.createEditor(host, {});
const tab = { name: 'page.html', view: null, state: ed.newState(text, 'html', null, { teaching: true }) };
ed.show(tab);
out.editor = await typing(tab.view);
await fetch('/result', { method: 'POST', body: JSON.stringify(out) });
`;
writeFileSync(join(work, 'harness-src.mjs'), harness);
await build({
  entryPoints: [join(work, 'harness-src.mjs')], bundle: true, format: 'esm', outfile: join(work, 'harness.js'),
  nodePaths: [join(repo, 'node_modules')], logLevel: 'warning',
});
const page = `<!doctype html><meta charset="utf-8"><style>
:root{--code-size:16px;--code-lh:28px;--font-code:monospace}
#editor-host{position:relative;width:900px;height:600px}.editor-box{position:absolute;inset:0}
.editor-box[hidden]{display:block;visibility:hidden}</style>
<div id="editor-host"></div><script type="module" src="./harness.js"></script>`;

if (!existsSync(MINIBROWSER)) {
  console.log(JSON.stringify({ bootFiles: bootFiles.length, bootBytes, skipped: 'no MiniBrowser' }));
  process.exit(0);
}

let browser;
const result = await new Promise((resolve, reject) => {
  const server = createServer((req, res) => {
    if (req.method === 'POST') {
      let body = '';
      req.on('data', (c) => { body += c; });
      req.on('end', () => { res.end('ok'); server.close(); resolve(JSON.parse(body)); });
      return;
    }
    const path = req.url === '/' ? '/index.html' : req.url.split('?')[0];
    const file = path === '/index.html' ? null : path.startsWith('/gen/') ? join(gen, path.slice(5)) : join(work, path);
    if (file && !existsSync(file)) { res.statusCode = 404; res.end(); return; }
    res.setHeader('Content-Type', path.endsWith('.js') ? 'text/javascript' : 'text/html');
    res.end(file ? readFileSync(file) : page);
  });
  server.listen(0, '127.0.0.1', () => {
    const url = `http://127.0.0.1:${server.address().port}/`;
    browser = spawn('xvfb-run', ['-a', MINIBROWSER, url], { stdio: 'ignore', detached: true });
    setTimeout(() => { server.close(); reject(new Error('no result in time')); }, TIMEOUT_MS);
  });
});
try { process.kill(-browser.pid); } catch { /* already gone */ }
rmSync(work, { recursive: true, force: true });

const round = (x) => Math.round(x * 10) / 10;
console.log(JSON.stringify({
  bootFiles: bootFiles.length,
  bootBytes,
  loadMs: round(result.loadMs),
  bare: { medianMs: round(result.bare.medianMs), p95Ms: round(result.bare.p95Ms) },
  editor: { medianMs: round(result.editor.medianMs), p95Ms: round(result.editor.p95Ms) },
}, null, 2));
process.exit(0);

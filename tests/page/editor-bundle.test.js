import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, mkdirSync, writeFileSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { checkImports } from '../../tools/check-imports.mjs';

const ui = join(dirname(fileURLToPath(import.meta.url)), '..', '..', 'ui');
const EXCLUDE = ['test', 'tests', 'editor/src', 'CMakeLists.txt'];

const LANGUAGE_MODULES = [
  'javascript', 'typescript', 'json', 'markdown', 'xml', 'scss', 'sass', 'less', 'yaml', 'python', 'php', 'sql',
  'cpp', 'java', 'go', 'rust', 'swift', 'lua', 'shell', 'powershell', 'ruby', 'toml', 'ini',
];

// The names the page's modules take from the editor module.
const EXPORTS = [
  'createEditor', 'runEdit', 'runFind', 'commentLine', 'tidy', 'tidyChanges', 'foldHere', 'unfoldHere',
  'unfoldEverything', 'wordAtCursor', 'insertBlock', 'insertLineChange', 'highlightRuns', 'renameEdit',
  'insidePath', 'codePath', 'selectRange', 'codeElements', 'elementAt', 'alignPage', 'setLit', 'selectTagName',
  'cssRuleAt', 'unfinishedTagAt', 'findMistake', 'helpersFor', 'countMatches', 'countText', 'EditorView',
  'Transaction', 'ensureSyntaxTree', 'runScopeHandlers', 'undo', 'redo',
];

test('the bundle: fixed main name, one module per language, every import served', async () => {
  const out = mkdtempSync(join(tmpdir(), 'qb-editor-'));
  try {
    const manifest = join(out, 'manifest.txt');
    const gen = join(out, 'gen');
    // A stale chunk from an earlier build must not survive.
    mkdirSync(join(gen, 'editor'), { recursive: true });
    writeFileSync(join(gen, 'editor', 'chunk-STALE.js'), 'import "./gone.js";');
    execFileSync(process.execPath, [join(ui, 'editor', 'src', 'build.mjs'), gen, manifest]);

    const listed = readFileSync(manifest, 'utf8').trim().split('\n');
    const onDisk = ['editor.bundle.js', ...readdirSync(join(gen, 'editor')).map((f) => 'editor/' + f)].sort();
    assert.deepEqual(listed, onDisk);
    assert.ok(!listed.includes('editor/chunk-STALE.js'));
    for (const id of LANGUAGE_MODULES) {
      assert.equal(listed.filter((f) => new RegExp(`^editor/${id}-[A-Z0-9]+\\.js$`).test(f)).length, 1, id);
    }
    assert.ok(listed.every((f) => f === 'editor.bundle.js' || /^editor\/[a-z]+-[A-Z0-9]+\.js$/.test(f)));

    const problems = await checkImports([{ dir: ui, exclude: EXCLUDE }, { dir: gen }]);
    assert.deepEqual(problems.filter((p) => p.startsWith('editor')), []);

    const bundle = await import(pathToFileURL(join(gen, 'editor.bundle.js')).href);
    for (const name of EXPORTS) assert.ok(bundle[name] !== undefined, name);
    const editor = bundle.createEditor(null, {});
    await editor.loadLanguages(LANGUAGE_MODULES);
    for (const id of LANGUAGE_MODULES) {
      assert.equal(editor.languageLoaded(id), true, id);
      assert.doesNotThrow(() => editor.newState('x', id, null, { fileName: 'a.' + id }), id);
    }
  } finally {
    rmSync(out, { recursive: true, force: true });
  }
});

test('the import check names what is missing', async () => {
  const dir = mkdtempSync(join(tmpdir(), 'qb-imports-'));
  try {
    mkdirSync(join(dir, 'sub'));
    writeFileSync(join(dir, 'app.js'), 'import { a } from "./sub/a.js";\nimport("/lazy.js");\nexport * from "./gone.js";\n');
    writeFileSync(join(dir, 'sub', 'a.js'), 'import "@codemirror/state"; import "../app.js"; export const a = 1;\n');
    writeFileSync(join(dir, 'sub', 'skip.js'), 'import "./nowhere.js";\n');
    const problems = await checkImports([{ dir, exclude: ['sub/skip.js'] }]);
    assert.deepEqual(problems, [
      'app.js: imports "./gone.js", but gone.js is not a page file',
      'app.js: imports "/lazy.js", but lazy.js is not a page file',
      'sub/a.js: imports the package name "@codemirror/state", which the page cannot load',
    ]);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});

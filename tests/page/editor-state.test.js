import { test } from 'node:test';
import assert from 'node:assert/strict';
import { ensureSyntaxTree, indentUnit, syntaxTree } from '@codemirror/language';
import { ed, stateOf, fakeView } from './editor-helpers.js';
import { createLoader, IMPORTERS } from '../../ui/editor/src/languages.js';
import { createEditor, helpersFor } from '../../ui/editor/src/controller.js';
import { wordAtCursor, insertBlock, insertLineChange } from '../../ui/editor/src/edit.js';
import { highlightRuns } from '../../ui/editor/src/highlight.js';

test('indentation comes from the file style, clamped to 2..8', () => {
  const rows = [
    { name: 'width 10', indent: { tabs: false, width: 10 }, unit: ' '.repeat(8), tab: 8 },
    { name: 'width 1', indent: { tabs: false, width: 1 }, unit: '  ', tab: 2 },
    { name: 'none', indent: null, unit: '  ', tab: 2 },
    { name: 'width 3.6', indent: { tabs: false, width: 3.6 }, unit: '    ', tab: 4 },
    { name: 'tabs of 4', indent: { tabs: true, width: 4 }, unit: '\t', tab: 4 },
  ];
  for (const row of rows) {
    const state = ed.newState('', 'text', row.indent);
    assert.equal(state.facet(indentUnit), row.unit, row.name);
    assert.equal(state.tabSize, row.tab, row.name);
  }
});

test('a language that never loaded throws; built-in ones and ones without a module never do', () => {
  const fresh = createEditor(null, {}, { loader: createLoader(IMPORTERS) });
  assert.throws(() => fresh.newState('x = 1', 'python', null), { message: 'the language python is not loaded' });
  for (const id of ['text', 'html', 'css', 'csharp', 'kotlin']) {
    assert.doesNotThrow(() => fresh.newState('x', id, null), id);
  }
});

test('languageLoaded is true for built-ins at once and for others once settled', async () => {
  const loader = createLoader(IMPORTERS);
  for (const id of ['html', 'css', 'text']) assert.equal(loader.languageLoaded(id), true);
  assert.equal(loader.languageLoaded('python'), false);
  await loader.loadLanguages(['python']);
  assert.equal(loader.languageLoaded('python'), true);
});

test('parallel loads of one language import its module once', async () => {
  let imports = 0;
  const loader = createLoader({ ...IMPORTERS, json: () => { imports++; return IMPORTERS.json(); } });
  await Promise.all([loader.loadLanguages(['json', 'json']), loader.loadLanguages(['json'])]);
  assert.equal(imports, 1);
  assert.equal(typeof loader.moduleOf('json').findMistake, 'function');
});

test('a module that fails to load settles as plain text and reports once', async () => {
  const reported = [];
  const loader = createLoader({ ruby: () => Promise.reject(new Error('fetch failed')) }, (e) => reported.push(e.message));
  await loader.loadLanguages(['ruby']);
  await loader.loadLanguages(['ruby']);
  assert.deepEqual(reported, ['fetch failed']);
  assert.equal(loader.languageLoaded('ruby'), true);
  const editor = createEditor(null, {}, { loader });
  const state = editor.newState('puts 1', 'ruby', null);
  assert.equal(syntaxTree(state).length, 0, 'no parser: plain text');
});

test('App.TSX gets the TSX grammar and app.ts plain TypeScript', async () => {
  await ed.loadLanguages(['typescript']);
  const jsxIn = (fileName) => {
    const state = ed.newState('const a = <div>hi</div>;', 'typescript', null, { fileName });
    let jsx = false;
    // The whole tree, however long a busy machine takes to parse it: the
    // editor's own first parse stops after a few milliseconds.
    ensureSyntaxTree(state, state.doc.length, Infinity).iterate({ enter(n) { if (n.name.startsWith('JSX')) jsx = true; } });
    return jsx;
  };
  assert.equal(jsxIn('App.TSX'), true);
  assert.equal(jsxIn('app.ts'), false);
});

test('wordAtCursor', () => {
  const rows = [
    ['inside margin-top', 'p { marg|in-top: 0 }', 'margin-top'],
    ['selection with brackets', '[<div>]', ''],
    ['selection of a word', 'a [Color] b', 'color'],
    ['no word', 'a | b', ''],
  ];
  for (const [name, text, want] of rows) {
    const state = stateOf(text, 'css', { teaching: true, select: text.includes('[') });
    assert.equal(wordAtCursor(state), want, name);
  }
});

test('insertBlock indents later lines like the cursor line', () => {
  const view = fakeView(stateOf('<ul>\n    |\n</ul>'));
  insertBlock(view, '<li>a</li>\n<li>b</li>');
  assert.equal(view.state.doc.toString(), '<ul>\n    <li>a</li>\n    <li>b</li>\n</ul>');
  assert.equal(view.state.selection.main.head, '<ul>\n    <li>a</li>\n    <li>b</li>'.length);
});

test('insertBlock takes any line breaks as the editor\'s own', () => {
  const rows = [
    // name, document with the cursor, block, document after, text before the cursor after
    ['CR LF at the end', '  <p>a</p>\n  |', '<b>x</b>\r\n<i>y</i>\r\n', '  <p>a</p>\n  <b>x</b>\n  <i>y</i>\n',
      '  <p>a</p>\n  <b>x</b>\n  <i>y</i>\n'],
    ['CR LF in the middle, a blank line stays blank', '<ul>\n    |\n</ul>', '<li>a</li>\r\n\r\n<li>b</li>',
      '<ul>\n    <li>a</li>\n\n    <li>b</li>\n</ul>', '<ul>\n    <li>a</li>\n\n    <li>b</li>'],
    ['a lone CR', 'x|y', 'a\rb', 'xa\nby', 'xa\nb'],
  ];
  for (const [name, doc, block, want, before] of rows) {
    const view = fakeView(stateOf(doc));
    insertBlock(view, block);
    assert.equal(view.state.doc.toString(), want, name);
    assert.equal(view.state.selection.main.head, before.length, name);
  }
});

test('insertLineChange adds a line after the given line', () => {
  const state = ed.newState('a\nb', 'text', null);
  const apply = (line) => state.update({ changes: insertLineChange(state, line, 'X') }).state.doc.toString();
  assert.equal(apply(1), 'a\nX\nb');
  assert.equal(apply(2), 'a\nb\nX');
});

test('typing helpers: none when off, brackets only outside teaching files', () => {
  assert.equal(helpersFor(true, false).length, 0);
  assert.ok(helpersFor(true, true).length > helpersFor(false, true).length);
});

test('highlightRuns splits HTML and CSS and leaves other languages plain', () => {
  const runs = highlightRuns('<p class="a">Hi</p>', 'html');
  assert.equal(runs.map((r) => r.text).join(''), '<p class="a">Hi</p>');
  assert.ok(runs.some((r) => r.cls === 'c-attr' && r.text === 'class'));
  assert.ok(runs.some((r) => r.cls === 'c-tag' && r.text.includes('p')));
  assert.ok(runs.some((r) => r.cls === 'c-text' && r.text === 'Hi'));
  assert.deepEqual(highlightRuns('x = 1', 'python'), [{ text: 'x = 1', cls: '' }]);
});

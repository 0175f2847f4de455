import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Text, EditorState } from '@codemirror/state';
import { ed, stateOf, treeOf } from './editor-helpers.js';
import { findMistake as htmlMistake, unfinishedTagAt, createHints } from '../../ui/editor/src/hints.js';
import { findMistake as scriptMistake } from '../../ui/editor/src/script-mistakes.js';

const said = (m) => m && m.text.map((p) => p.code ?? p.text).join('');

await ed.loadLanguages(['json', 'javascript', 'typescript']);

test('HTML hints', () => {
  const rows = [
    { name: 'a lone p', code: '<p>Hello', want: null },
    { name: 'an unclosed div', code: '<div>\n  <h1>Hi</h1>\n',
      want: { title: 'Oops, this tag never closes.', said: 'Add </div> where it should end.', at: '<div>' } },
    { name: 'a div inside an unclosed div', code: '<div>Hi<div>\n<p>x</p>',
      want: { title: 'Oops, this tag never closes.', said: 'A closing tag needs a slash. Try </div> here.', at: '<div>', from: 7 } },
    { name: 'an open href quote', code: '<a href="page.html>Home</a>\n<p>x</p>',
      want: { title: 'Oops, this tag is not finished.', said: 'This tag has a quote that never closes.', from: 0 } },
    { name: 'an img without >', code: '<img src="cat.png"\n<p>Hi</p>',
      want: { title: 'Oops, this tag is not finished.', said: 'A tag ends with >. Try adding one here.', from: 0 } },
    { name: 'closed elements', code: '<main><ul><li>a<li>b</ul></main>', want: null },
  ];
  for (const row of rows) {
    const state = stateOf(row.code);
    const m = htmlMistake(state, treeOf(state));
    if (!row.want) { assert.equal(m, null, row.name); continue; }
    assert.equal(m?.title, row.want.title, row.name);
    assert.equal(said(m), row.want.said, row.name);
    if (row.want.at) assert.equal(state.sliceDoc(m.from, m.to), row.want.at, row.name);
    if (row.want.from != null) assert.equal(m.from, row.want.from, row.name);
    assert.notEqual(m.learn, false, row.name);
  }
});

test('JSON hints', () => {
  const rows = [
    { name: 'a missing comma', code: '{\n  "a": 1\n  "b": 2\n}',
      want: { title: 'Oops, a comma is missing.', at: '"b"',
        said: 'Put a , at the end of line 2. Each item in a list needs a comma before the next one.' } },
    { name: 'a missing comma after an object', code: '[\n  {"a": 1}\n\n  {"b": 2}\n]',
      want: { title: 'Oops, a comma is missing.', at: '{', said: 'Put a , at the end of line 2. Each item in a list needs a comma before the next one.' } },
    { name: 'an unclosed [', code: '{"list": [1, 2\n}',
      want: { title: 'Oops, this bracket never closes.', at: '[', said: 'Add ] where it should end.' } },
    { name: 'an unclosed [ at the end', code: '[1, 2',
      want: { title: 'Oops, this bracket never closes.', at: '[', said: 'Add ] where it should end.' } },
    { name: 'an unclosed string', code: '{"name": "Ada  \n}',
      want: { title: 'Oops, this quote never closes.', at: '"Ada', said: 'Add " at the end of the text.' } },
    { name: 'a trailing comma', code: '[1, 2,]', want: null },
    { name: 'valid JSON', code: '{"a": [1, {"b": null}], "c": "x\\"y"}', want: null },
  ];
  for (const row of rows) {
    const state = stateOf(row.code, 'json', {});
    const m = scriptMistake(state, treeOf(state));
    if (!row.want) { assert.equal(m, null, row.name); continue; }
    assert.equal(m?.title, row.want.title, row.name);
    assert.equal(said(m), row.want.said, row.name);
    assert.equal(state.sliceDoc(m.from, m.to), row.want.at, row.name);
    assert.equal(m.learn, false, row.name);
  }
});

test('script hints', () => {
  const rows = [
    { name: '[ closed by )', lang: 'javascript', code: 'show([1, 2);\n',
      want: { title: 'Oops, this bracket never closes.', at: '[', said: 'Add ] where it should end.' } },
    { name: 'an unclosed ${', lang: 'javascript', code: 'const a = 1;\nconst s = `total ${a',
      want: { title: 'Oops, this bracket never closes.', at: '${', said: 'Add } where it should end.' } },
    { name: 'an unclosed quote', lang: 'typescript', code: 'let s: string = "hi;  \nlet t = 2;',
      want: { title: 'Oops, this quote never closes.', at: '"hi;', said: 'Add " at the end of the text.' } },
    { name: 'an unclosed {', lang: 'javascript', code: 'function f() {\n  return 1;\n',
      want: { title: 'Oops, this bracket never closes.', at: '{', said: 'Add } where it should end.' } },
    { name: 'valid code', lang: 'javascript', code: 'const s = `a ${b} c`;\nf([1], {x: "y\\""});', want: null },
  ];
  for (const row of rows) {
    const state = stateOf(row.code, row.lang, {});
    const m = scriptMistake(state, treeOf(state));
    if (!row.want) { assert.equal(m, null, row.name); continue; }
    assert.equal(m?.title, row.want.title, row.name);
    assert.equal(said(m), row.want.said, row.name);
    assert.equal(state.sliceDoc(m.from, m.to), row.want.at, row.name);
  }
});

test('the unfinished-tag rule', () => {
  const rows = [
    ['after <di', '<p>a</p><di|', true],
    ['inside an open tag before its >', '<div cl|ass="a">', false],
    ['a tag typed before the next tag', '<di| <p>x</p>', true],
    ['after a finished tag', '<div>|', false],
    ['after a less-than sign in text', 'a < |b', false],
    ['a close tag being typed', '<div></|', true],
    ['a comment being typed', '<!|', true],
  ];
  for (const [name, marked, want] of rows) {
    const at = marked.indexOf('|');
    const doc = Text.of([marked.slice(0, at) + marked.slice(at + 1)]);
    assert.equal(unfinishedTagAt(doc, at), want, name);
  }
});

test('a hidden hint stays hidden while typing elsewhere and returns when its text changes', () => {
  const hints = createHints();
  let state = EditorState.create({ doc: '<div>\n<p>x</p>\n', extensions: hints.field });
  const mistake = { from: 0, to: 5, title: 'Oops, this tag never closes.', text: [{ text: 'Add ' }, { code: '</div>' }] };
  const widgets = (s) => {
    let n = 0;
    s.field(hints.field).deco.between(0, s.doc.length, (a, b, d) => { if (d.spec.widget) n++; });
    return n;
  };
  state = state.update({ effects: hints.setMistake.of(mistake) }).state;
  assert.equal(widgets(state), 1);
  state = state.update({ effects: hints.hideMistake.of(null) }).state;
  assert.equal(widgets(state), 0);
  state = state.update({ changes: { from: state.doc.length, insert: 'more' } }).state;
  assert.equal(widgets(state), 0, 'typing elsewhere');
  assert.ok(hints.mistakeOf(state));
  state = state.update({ changes: { from: 1, to: 4, insert: 'section' } }).state;
  assert.equal(widgets(state), 1, 'the underlined text changed');
  state = state.update({ changes: { from: 0, to: state.doc.length, insert: '' } }).state;
  assert.equal(hints.mistakeOf(state), null, 'the range collapsed');
});

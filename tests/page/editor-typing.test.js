// Typing a closing tag the helper has just completed, and typing next to
// a hint box: the learner's text comes out as they typed it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { EditorSelection } from '@codemirror/state';
import { EditorView } from '@codemirror/view';
import { undo } from '@codemirror/commands';
import { createEditor } from '../../ui/editor/src/controller.js';
import { typeKeyInto } from '../../ui/editor/src/key-landing.js';
import { fakeView } from './editor-helpers.js';

const key = (k) => ({ key: k, keyCode: 0, ctrlKey: false, metaKey: false, altKey: false, shiftKey: false, type: 'keydown' });

function viewOf(marked, helpers = true) {
  const controller = createEditor(null, {});
  controller.setTypingHelpers(helpers, []);
  const at = marked.indexOf('|');
  const state = controller.newState(marked.replace('|', ''), 'html', null, { teaching: true });
  return fakeView(state.update({ selection: EditorSelection.cursor(at) }).state);
}

function typeKeys(view, keys) {
  for (const k of keys) typeKeyInto(view, key(k));
}

const marked = (view) => {
  const doc = view.state.doc.toString();
  const at = view.state.selection.main.head;
  return doc.slice(0, at) + '|' + doc.slice(at);
};

test('typing a closing tag the helper completed moves over it', () => {
  for (const [start, keys, want, helpers] of [
    ['<body>\n  <div>Hello|\n</body>\n', ['</', 'div>'], '<body>\n  <div>Hello</div>|\n</body>\n', true],
    ['<div><span>Hi|</div>', ['</', 'span>'], '<div><span>Hi</span>|</div>', true],
    ['<div>Hello|\n</div>', ['</', 'div>', 'div>'], '<div>Hello</div>div>|\n</div>', true],
    ['<div>Hello|\n', ['</', 'b'], '<div>Hello</div>b|\n', true],
    ['<div>Hello|\n', ['</', 'di', 'x'], '<div>Hello</div>x|\n', true],
    ['<body>\n  <div>Hello|\n</body>\n', ['</', 'div>'], '<body>\n  <div>Hello</div>|\n</body>\n', false],
  ]) {
    const view = viewOf(start, helpers);
    for (const group of keys) typeKeys(view, group);
    assert.equal(marked(view), want, `${keys.join(' then ')} in ${JSON.stringify(start)}, helpers ${helpers ? 'on' : 'off'}`);
  }
});

test('one undo takes a completed and typed-over closing tag away', () => {
  const view = viewOf('<div>Hello|\n</body>');
  typeKeys(view, '</div>');
  assert.equal(view.state.doc.toString(), '<div>Hello</div>\n</body>');
  undo(view);
  assert.equal(marked(view), '<div>Hello|\n</body>');
});

test('a key reported as replacing the line break after the cursor is typed at the cursor', () => {
  for (const [start, text, want, helpers] of [
    ['<div>Hello|\n</body>', '<', '<div>Hello<|\n</body>', true],
    ['<div>Hello<|\n</body>', '/', '<div>Hello</div>|\n</body>', true],
    ['<div>Hello|\n</body>', 'x', '<div>Hellox|\n</body>', false],
  ]) {
    const view = viewOf(start, helpers);
    const at = view.state.selection.main.head;
    const end = view.state.doc.lineAt(at).to + 1;
    const insert = () => view.state.update({ changes: { from: at, to: end, insert: text } });
    const handled = view.state.facet(EditorView.inputHandler).some((handler) => handler(view, at, end, text, insert));
    assert.ok(handled, `${text} in ${JSON.stringify(start)}`);
    assert.equal(marked(view), want, `${text} in ${JSON.stringify(start)}`);
  }
  const view = viewOf('<p>|Hello</p>\n<p>');
  view.dispatch({ selection: EditorSelection.single(3, 13) });
  const insert = () => view.state.update({ changes: { from: 3, to: 13, insert: 'x' } });
  const handled = view.state.facet(EditorView.inputHandler).some((handler) => handler(view, 3, 13, 'x', insert));
  assert.equal(handled, false, 'typing over a selection that holds a line break is left to the editor');
});

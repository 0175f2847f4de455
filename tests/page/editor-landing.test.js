// Keys land in the tab they were typed in: input a view still holds is read
// into its own tab before the controller shows another, and keys handed
// over after a switch but stamped before it go to the view shown then.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createEditor, textChange } from '../../ui/editor/src/controller.js';
import { createKeyLanding, typeKeyInto } from '../../ui/editor/src/key-landing.js';
import { stateOf, fakeView } from './editor-helpers.js';

// A view stand-in whose content can hold typed text the editor has not read
// yet, at a given place; the editor reads it when its observer is flushed.
function viewOf(state) {
  let pending = null;
  const view = fakeView(state);
  view.quillbayBox = { hidden: true };
  view.scrollDOM = { scrollTop: 0 };
  view.destroyed = false;
  view.setState = (next) => { view.state = next; };
  view.hold = (text, at = view.state.selection.main.head) => { pending = { text, at }; };
  view.observer = {
    forceFlush() {
      if (!pending) return;
      const { text, at } = pending;
      pending = null;
      view.dispatch({ changes: { from: at, insert: text } });
    },
  };
  return view;
}

function tabWith(marked, language) {
  const state = stateOf(marked, language);
  const tab = { name: `file.${language}`, state };
  tab.view = viewOf(state);
  tab.view.quillbayTab = tab;
  return tab;
}

test('a switch reads the shown view\'s pending input into its own tab, never into the next', () => {
  const controller = createEditor(null, {});
  const style = tabWith('body { background-color: #|}', 'css');
  const page = tabWith('<h1>Realsites heading|</h1>', 'html');
  controller.show(style);
  style.view.hold('ffe4b5; ');
  controller.show(page);
  assert.equal(style.state.doc.toString(), 'body { background-color: #ffe4b5; }');
  assert.equal(page.state.doc.toString(), '<h1>Realsites heading</h1>');
  assert.equal(controller.view, page.view);
  assert.deepEqual([style.view.quillbayBox.hidden, page.view.quillbayBox.hidden], [true, false]);
});

test('a state put into a view keeps the input the view still held when both share the text', () => {
  const controller = createEditor(null, {});
  const tab = tabWith('a {|}', 'css');
  const other = tabWith('<p>|</p>', 'html');
  controller.show(tab);
  controller.show(other);
  // The tab's state is replaced from outside (same text, another
  // selection) while its hidden view still holds typed input.
  tab.state = tab.state.update({ selection: { anchor: 0 } }).state;
  tab.view.hold('color: red', 3);
  controller.show(tab);
  assert.equal(tab.view.state.doc.toString(), 'a {color: red}');
  assert.equal(tab.state, tab.view.state);
  assert.equal(other.state.doc.toString(), '<p></p>');
});

test('textChange is the one change between two texts', () => {
  for (const [a, b, want] of [
    ['abc', 'abXc', { from: 2, to: 2, insert: 'X' }],
    ['abc', 'ac', { from: 1, to: 2, insert: '' }],
    ['aaa', 'aaaa', { from: 3, to: 3, insert: 'a' }],
    ['', 'x', { from: 0, to: 0, insert: 'x' }],
  ]) {
    assert.deepEqual(textChange(a, b), want, `${a} -> ${b}`);
  }
});

test('a key goes to the view shown when it was typed', () => {
  let clock = 1000;
  const landing = createKeyLanding({ now: () => clock });
  const [blank, style, page] = ['blank', 'style', 'page'];
  landing.shown(blank, 0);
  landing.shown(style, 100);
  landing.shown(page, 500);
  clock = 900;
  for (const [stamp, want, why] of [
    [600, null, 'typed after the switch: the view shown now'],
    [500, null, 'typed at the switch itself'],
    [499, style, 'typed before the click, handed over after it'],
    [150, style, 'long before'],
    [50, blank, 'before the style tab was shown'],
    [-20000, null, 'a stamp from some other clock'],
    [950, null, 'a stamp ahead of now'],
    [Number.NaN, null, 'no stamp'],
  ]) {
    assert.equal(landing.ownerOf(stamp), want, why);
  }
});

test('switch stamps never go back, and showing the same view twice is one switch', () => {
  let clock = 1000;
  const landing = createKeyLanding({ now: () => clock });
  landing.shown('a', 100);
  landing.shown('b', 300);
  landing.shown('b', 400);
  landing.shown('c', 200); // asked for by a later task, stamped earlier
  clock = 1000;
  assert.equal(landing.ownerOf(250), 'a');
  assert.equal(landing.ownerOf(350), null);
  assert.equal(landing.ownerOf(310), null);
});

test('a key typed into another view goes through its bindings and typing helpers', () => {
  const key = (k, extra = {}) => ({ key: k, keyCode: 0, ctrlKey: false, metaKey: false, altKey: false, shiftKey: false, type: 'keydown', ...extra });
  for (const [marked, language, keys, want] of [
    ['a { color: |}', 'css', ['r', 'e', 'd'], 'a { color: red}'],
    ['a {|}', 'css', ['('], 'a {()}'],
    ['<p>|</p>', 'html', ['x', 'Enter'], '<p>x\n</p>'],
    ['ab|', 'css', ['Backspace'], 'a'],
  ]) {
    const view = fakeView(stateOf(marked, language));
    for (const k of keys) assert.equal(typeKeyInto(view, key(k)), true, `${k} in ${marked}`);
    assert.equal(view.state.doc.toString(), want, marked);
  }
  const view = fakeView(stateOf('a|', 'css'));
  assert.equal(typeKeyInto(view, key('Shift')), false);
  assert.equal(typeKeyInto(view, key('s', { ctrlKey: true })), false);
  assert.equal(view.state.doc.toString(), 'a');
});


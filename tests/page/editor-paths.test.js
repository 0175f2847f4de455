import { test } from 'node:test';
import assert from 'node:assert/strict';
import { ed, stateOf } from './editor-helpers.js';
import { insidePath, codePath, cleanLabel } from '../../ui/editor/src/paths.js';
import { codeElements, elementAt, alignPage, cssRuleAt } from '../../ui/editor/src/page.js';
import { tipTargetAt, isPicture, pictureName } from '../../ui/editor/src/tips.js';

await ed.loadLanguages(['javascript', 'typescript', 'python', 'json', 'markdown']);

const labels = (path) => path.items.map((i) => i.label);

const PAGE = '<html>\n<head>\n<style>\n.card h2 { color: red; }\n</style>\n</head>\n<body>\n<main>\n<p>Hello there</p>\n</main>\n<p>a</p>|<p>b</p>\n</body>\n</html>';

test('inside paths of pages and style sheets', () => {
  const rows = [
    ['a p in main', PAGE.replace('|', '').replace('Hello', 'Hel|lo'), 'html', 'tags', ['html', 'body', 'main', 'p']],
    ['between two elements in the body', PAGE, 'html', 'tags', ['html', 'body']],
    ['CSS inside style', PAGE.replace('|', '').replace('color', 'co|lor'), 'html', 'tags', ['html', 'head', 'style', '.card h2']],
    ['text outside any tag', 'Just | words', 'html', 'no-tag', []],
    ['a rule in a media query', '@media (max-width: 600px) {\n  .card h2 { mar|gin: 0; }\n}', 'css', 'rule', ['@media', '.card h2']],
    ['between rules', 'a { color: red; }\n|\nb { color: blue; }', 'css', 'no-rule', []],
    ['a keyframe', '@keyframes spin {\n  from { top: |0 }\n}', 'css', 'rule', ['@keyframes', 'from']],
    ['an unclosed element, cursor at its end', '<main>\n<section>|', 'html', 'tags', ['main', 'section']],
  ];
  for (const [name, text, lang, kind, want] of rows) {
    const path = insidePath(stateOf(text, lang));
    assert.equal(path.kind, kind, name);
    assert.deepEqual(labels(path), want, name);
    assert.equal(path.key, kind + JSON.stringify(want), name);
  }
});

test('an item covers its whole element', () => {
  const state = stateOf(PAGE.replace('|', '').replace('Hello', 'Hel|lo'));
  const main = insidePath(state).items[2];
  assert.match(state.sliceDoc(main.from, main.to), /^<main>[\s\S]*<\/main>$/);
});

test('long labels are cut to 39 characters and an ellipsis', () => {
  const selector = '.navigation-bar > .menu-list .menu-item:hover a';
  const tag = 'my-very-long-custom-element-name-for-the-gallery';
  const atRule = '@-webkit-keyframes-and-some-more-words-to-be-long';
  assert.equal(tag.length, 48);
  assert.equal(atRule.length, 49);
  const rows = [
    ['a selector', `${selector} {\n  color: r|ed;\n}`, 'css', 0, selector],
    ['a custom element', `<${tag}>\n<p>x|</p>\n</${tag}>`, 'html', 0, tag],
    ['an at-rule', `${atRule} {\n  a { color: r|ed; }\n}`, 'css', 0, atRule],
  ];
  for (const [name, text, lang, at, whole] of rows) {
    assert.ok(whole.length > 40, name);
    assert.equal(labels(insidePath(stateOf(text, lang)))[at], whole.slice(0, 39) + '…', name);
  }
  assert.equal(cleanLabel('  a \n\t b  '), 'a b');
  assert.equal(cleanLabel('x'.repeat(40)), 'x'.repeat(40));
});

test('code paths', () => {
  const rows = [
    ['class, method and if', 'javascript',
      'class Store {\n  save(item) {\n    if (item) {\n      wr|ite(item);\n    }\n  }\n}', ['class Store', 'method save', 'if']],
    ['a function named by its variable', 'typescript', 'const load = (url: string) => {\n  ret|urn url;\n};', ['function load']],
    ['an object method and a loop', 'javascript', 'const o = {\n  run() {\n    for (;;) { st|op(); }\n  }\n};', ['method run', 'for']],
    ['python class, def and with', 'python', 'class A:\n    def go(self):\n        with open(f) as g:\n            pa|ss\n', ['class A', 'def go', 'with']],
    ['the second element under items', 'json', '{\n  "items": ["a", "b|c", "d"]\n}', ['items', '1']],
    ['a json array position', 'json', '{\n  "items": [\n    "a",\n    {"n": 2|}\n  ]\n}', ['items', '1', 'n']],
    ['a json key that is escaped', 'json', '{"a\\u0062": [1, |2]}', ['ab', '1']],
  ];
  for (const [name, lang, text, want] of rows) {
    const path = codePath(stateOf(text, lang, {}), lang);
    assert.deepEqual(labels(path), want, name);
    assert.equal(path.kind, 'code', name);
  }
  assert.equal(codePath(stateOf('# Title', 'markdown', {}), 'markdown'), null, 'Markdown has no row');
  assert.equal(codePath(stateOf('let a = |1;', 'javascript', {}), 'javascript').kind, 'no-code');
});

test('codeElements lists a phantom p where the browser makes an empty paragraph', () => {
  const state = stateOf('<p>Some text<div>a box</div></p>');
  const list = codeElements(state);
  assert.deepEqual(list.map((e) => e.name), ['p', 'div']);
  assert.deepEqual(list.phantoms, [{ at: 2, name: 'p', parent: -1 }]);
  const { pageToCode, codeToPage } = alignPage(list, ['p', 'div', 'p']);
  assert.deepEqual(pageToCode, [0, 1, -1]);
  assert.deepEqual(codeToPage, [0, 1]);
  const p = list[0];
  assert.equal(state.sliceDoc(p.nameFrom, p.nameTo), 'p');
  assert.equal(p.closeFrom, -1);
});

test('codeElements records names, close tags, parents and depths', () => {
  const state = stateOf('<ul>\n<li>a</li>\n<div>b<br></br></div>\n</ul>');
  const list = codeElements(state);
  assert.deepEqual(list.map((e) => [e.name, e.parent, e.depth]), [['ul', -1, 0], ['li', 0, 1], ['div', 0, 1], ['br', 2, 2]]);
  assert.equal(state.sliceDoc(list[0].closeFrom, list[0].closeTo), 'ul');
  assert.deepEqual(list.phantoms, [{ at: 4, name: 'br', parent: 2 }]);
  assert.equal(codeElements(state), list, 'cached per tree');
});

test('codeElements: which stray close tags make an empty paragraph', () => {
  const p = (at, parent) => ({ at, name: 'p', parent });
  const cases = [
    ['a close tag after the p closed', '<p>a</p></p>', [p(1, -1)]],
    ['the close tag of a p left open', '<p>x\n</p>', []],
    ['a p closed by the next p', '<p>a\n<p>b\n</p>\n</p>', [p(2, -1)]],
    ['a p inside a button, closed by a div', '<button><p>a<div>x</div></p></button>', [p(3, 0)]],
    ['a div inside a button does not reach the p outside', '<p>a<button><div>x</div></button></p>', []],
    ['a table cell stops the search', '<table><tr><td><p>x<div>y</div></p></td></tr></table>', [p(5, 0)]],
    ['stray closes of other names make nothing', '<p>a</span>\n<p>b</span>', []],
  ];
  for (const [name, code, want] of cases) assert.deepEqual(codeElements(stateOf(code)).phantoms, want, name);
});

test('alignPage skips what the browser adds and a typo', () => {
  const state = stateOf('<h1>Hi</h1>\n<sectoin>x</sectoin>\n<p>a</p>\n<template><b>t</b></template>\n<footer>f</footer>');
  const list = codeElements(state);
  const page = ['html', 'head', 'body', 'h1', 'p', 'template', 'footer'];
  const { pageToCode, codeToPage } = alignPage(list, page);
  assert.deepEqual(pageToCode, [-1, -1, -1, 0, 2, 3, 5]);
  assert.deepEqual(codeToPage, [3, -1, 4, 5, -1, 6]);
});

test('elementAt finds the innermost element', () => {
  const code = '<body>\n<p>a</p>\n<p>b</p>\n</body>';
  const state = stateOf(code);
  const between = code.indexOf('</p>') + 4;
  assert.equal(codeElements(state)[elementAt(state, between)].name, 'body');
  assert.equal(elementAt(state, code.indexOf('<p>b') + 1), 2);
  assert.equal(elementAt(state, 0), -1);
});

test('cssRuleAt', () => {
  const code = '@media print {\n  .card h2 { color: red; }\n}\n@keyframes k { from { top: 0 } }\n  a  { }';
  const state = stateOf(code, 'css');
  const rule = cssRuleAt(state, code.indexOf('color'));
  assert.equal(rule.sel, '.card h2');
  assert.equal(rule.ok, true);
  assert.equal(state.sliceDoc(rule.selFrom, rule.selTo), '.card h2');
  assert.equal(cssRuleAt(state, code.indexOf('top')), null, 'inside keyframes');
  assert.equal(cssRuleAt(state, code.indexOf('a  {') + 1).sel, 'a');
});

test('cssRuleAt says a selector is finished only when it holds no mistake', () => {
  const rows = [
    ['a plain selector', 'p {\n  color: blue;\n}\n', 'p', true],
    ['a selector list', 'p, h1 {\n  color: blue;\n}\n', 'p, h1', true],
    ['a list ending in a comma', 'p, {\n  color: blue;\n}\n', 'p,', false],
    ['a comma right at the brace', 'p,{ color: blue; }', 'p,', false],
    ['a child combinator with nothing after it', 'p > {\n  color: blue;\n}\n', 'p >', false],
    ['no block yet', 'p', 'p', false],
  ];
  for (const [name, code, sel, ok] of rows) {
    const rule = cssRuleAt(stateOf(code, 'css'), 1);
    assert.equal(rule?.sel, sel, name);
    assert.equal(rule.ok, ok, name);
  }
});

test('hover tip targets', () => {
  const html = '<img src=" photos/cat%20one.png " alt="x"><a href="page.html">x</a><video poster="still">';
  const css = 'p { margin: 0; color: rebeccapurple; background: url("bg.webp"); border-color: blu; }';
  const rows = [
    ['a tag name', html, 'html', html.indexOf('img') + 1, { kind: 'tag', word: 'img' }],
    ['a src value', html, 'html', html.indexOf('cat'), { kind: 'picture', src: 'photos/cat%20one.png' }],
    ['an href value', html, 'html', html.indexOf('page.html') + 2, null],
    ['a poster without an ending', html, 'html', html.indexOf('still') + 1, { kind: 'picture', src: 'still' }],
    ['a property', css, 'css', css.indexOf('margin') + 2, { kind: 'word', word: 'margin' }],
    ['a colour name', css, 'css', css.indexOf('rebecca') + 2, { kind: 'color', word: 'rebeccapurple' }],
    ['a word that is no colour', css, 'css', css.indexOf('blu;') + 1, null],
    ['a url', css, 'css', css.indexOf('bg.webp'), { kind: 'picture', src: 'bg.webp' }],
  ];
  for (const [name, text, lang, pos, want] of rows) {
    const got = tipTargetAt(stateOf(text, lang), pos);
    if (!want) { assert.equal(got, null, name); continue; }
    for (const [k, v] of Object.entries(want)) assert.equal(got?.[k], v, name);
  }
  assert.equal(isPicture('data:image/png;base64,AAA'), true);
  assert.equal(isPicture('photos/'), false);
  assert.equal(isPicture('a/page.html?x=1'), false);
  assert.equal(isPicture('a/PIC.JPG#top'), true);
  assert.equal(pictureName('photos/cat%20one.png?v=2'), 'cat one.png');
  assert.equal(pictureName('bad%zz.png'), 'bad%zz.png');
});

test('crumbsToDrop drops leading names until the rest fits', async () => {
  const { crumbsToDrop } = await import('../../ui/inside.js');
  // widths: "…", its separator, then name, separator, name, separator, name
  const widths = [10, 5, 20, 5, 20, 5, 20];
  const rows = [
    ['everything fits', 70, 0],
    ['half a pixel of slack', 69.5, 0],
    ['two names go behind the ellipsis', 50, 2],
    ['the last name always stays', 10, 2],
  ];
  for (const [name, room, want] of rows) assert.equal(crumbsToDrop(widths, room), want, name);
});

test('setLit lights once, ignores stale elements and clears on typing', async () => {
  const { setLit, litElement } = await import('../../ui/editor/src/page.js');
  const { fakeView } = await import('./editor-helpers.js');
  const view = fakeView(stateOf('<main>\n<p>a</p>\n</main>'));
  let dispatched = 0;
  const dispatch = view.dispatch;
  view.dispatch = (...specs) => { dispatched++; dispatch(...specs); };
  const [main] = codeElements(view.state);
  setLit(view, main);
  setLit(view, { ...main });
  assert.equal(dispatched, 1, 'the same range twice');
  assert.equal(litElement(view.state).name, 'main');
  setLit(view, { ...main, name: 'div' });
  assert.equal(litElement(view.state), null, 'a name that no longer reads as written counts as none');
  setLit(view, main);
  view.dispatch({ changes: { from: 0, insert: ' ' } });
  assert.equal(litElement(view.state), null);
  setLit(null, main);
  const plain = fakeView(ed.newState('<p>x</p>', 'html', null));
  setLit(plain, codeElements(plain.state)[0]);
  assert.equal(litElement(plain.state), null, 'no lit lines outside teaching files');
});

import { test } from 'node:test';
import assert from 'node:assert/strict';

import {
  checkCss, checkFiles, checkHtml, checkTopic, counted, readBlocks, readDeclarations, resetCounted,
  resolveVars, useEngine,
} from '../../ui/engine-check.js';

// A stand-in engine: knows a few properties and values, a few at-rules and
// selectors, and the tags of a small HTML.
const KNOWN = {
  color: (v) => /^(red|blue|inherit|#[0-9a-f]{3,6}|rgb\(.*\))$/.test(v),
  display: (v) => ['flex', 'block', 'grid', 'inherit'].includes(v),
  margin: (v) => /^(\d+(px|em)?\s*)+$|^inherit$/.test(v),
  opacity: (v) => /^(0|1|0?\.\d+|inherit)$/.test(v),
  transform: (v) => /^(rotate\(\d+deg\)|inherit)$/.test(v),
  content: (v) => /^".*"$|^inherit$/.test(v),
};
const AT_RULES = { '@media (min-width: 600px)': '(min-width: 600px)', '@media (min-widht: 600px)': 'not all', '@keyframes spin': null, '@font-face': null, '@supports (display: grid)': null };
const TAGS = new Set(['html', 'head', 'body', 'p', 'div', 'h1', 'input', 'button', 'style', 'a', 'span']);

function standIn({ popover = true } = {}) {
  return {
    keptRules(text) {
      const at = /^(@[^{]*?)\s*\{\}$/.exec(text);
      if (at) return at[1] in AT_RULES ? [{ mediaText: AT_RULES[at[1]], customN: '' }] : [];
      return text.split('\n').flatMap((line) => {
        const m = /^(.*)\{--n:(\d+)\}$/.exec(line);
        return m && !/[[(]$|::nonsense|^\d/.test(m[1]) ? [{ mediaText: null, customN: m[2] }] : [];
      });
    },
    supports: (property, value) => Boolean(KNOWN[property.replace(/^-webkit-/, '')]?.(value)),
    styledElements: (html) => Array.from(html.matchAll(/\sstyle="([^"]*)"/g), (m) => m[1]),
    isUnknownTag: (tag) => !TAGS.has(tag),
    inputTypeKept: (type) => ['text', 'date', 'color'].includes(type),
    attributeWorks: () => popover,
  };
}

useEngine(standIn());

test('the style reader splits statements, blocks and stray text', () => {
  const cases = [
    ['statement then rule', '@import "a.css"; p { color: red }', [{ statement: '@import "a.css"' }, { prelude: 'p', body: ' color: red ' }]],
    ['quoted braces do not end a block', 'p { content: "}" } a { color: red }', [{ prelude: 'p', body: ' content: "}" ' }, { prelude: 'a', body: ' color: red ' }]],
    ['an unmatched block runs to the end', 'p { color: red', [{ prelude: 'p', body: ' color: red' }]],
    ['stray text after the last rule', 'p {} oops', [{ prelude: 'p', body: '' }, { stray: 'oops' }]],
    ['nested braces are counted', '@media x { p { color: red } }', [{ prelude: '@media x', body: ' p { color: red } ' }]],
  ];
  for (const [name, css, want] of cases) assert.deepEqual(readBlocks(css), want, name);
});

test('declarations split outside brackets and quotes, without !important', () => {
  assert.deepEqual(readDeclarations('background: url(a;b.png); content: "x;y"; color: red ! IMPORTANT;;'), [
    { property: 'background', value: 'url(a;b.png)' },
    { property: 'content', value: '"x;y"' },
    { property: 'color', value: 'red' },
  ]);
  assert.deepEqual(readDeclarations(' Color : Red ; junk '), [{ property: 'color', value: 'Red' }, { bad: 'junk' }]);
});

test('var() resolves through the table, then the fallback, else stays', () => {
  const vars = new Map([['--a', 'var(--b)'], ['--b', 'red']]);
  const cases = [
    ['chained', 'var(--a)', 'red'],
    ['fallback with brackets', 'var(--none, rgb(1, 2, 3))', 'rgb(1, 2, 3)'],
    ['unresolved', 'var(--none)', null],
    ['two in one value', '1px var(--b) var(--b)', '1px red red'],
  ];
  for (const [name, value, want] of cases) assert.equal(resolveVars(value, vars), want, name);
});

test('checkCss words each kind of problem', () => {
  const cases = [
    ['comments are blanks', '/* p { colr: x } */ p { color: red }', []],
    ['unknown value', 'p { color: bleu }', ['s.css: color: bleu (in p)']],
    ['fallback pair with a prefix', 'p { display: -webkit-box; display: flex }', []],
    ['a working prefixed partner covers the other', 'p { -webkit-transform: rotate(4deg); transform: spin }', []],
    ['no partner works', 'p { -webkit-transform: spin; transform: twirl }', ['s.css: -webkit-transform: spin (in p)', 's.css: transform: twirl (in p)']],
    ['bad declaration', 'p { color }', ['s.css: "color" in p is not a property and value']],
    ['nesting even when understood', 'p { color: red; a { color: blue } }', ['s.css: a rule inside a rule (CSS nesting) in p']],
    ['stray text', 'p {} this is not css at all, it just goes on and on', ['s.css: text outside any rule: "this is not css at all, it just goes on "']],
    ['statements allowed and not', '@charset "utf-8"; @layer base; @namespace x;', ['s.css: @namespace x']],
    ['unknown at-rule', '@foo bar { p { color: red } }', ['s.css: @foo bar is not understood here']],
    ['misspelt media never matches, still walked', '@media (min-widht: 600px) { p { color: bleu } }', ['s.css: @media (min-widht: 600px) never matches here', 's.css: color: bleu (in p)']],
    ['keyframes label', '@keyframes spin { to { opacity: lots } }', ['s.css: opacity: lots (in @keyframes to)']],
    ['font-face not looked into', '@font-face { src: whatever }', []],
    ['bad selector per level', 'p[ { color: red } @media (min-width: 600px) { ::nonsense { color: red } }', ['s.css: the selector ::nonsense is not understood here', 's.css: the selector p[ is not understood here']],
    ['custom property defined later', 'p { color: var(--c) } :root { --c: #123 !important }', []],
    ['undefined custom property tests the property alone', 'p { color: var(--nope) } q { zoom: var(--nope) }', ['s.css: zoom: var(--nope) (in q)']],
    ['!important kept out of the value', 'p { color: red !important }', []],
  ];
  for (const [name, css, want] of cases) assert.deepEqual(checkCss(css, 's.css'), want, name);
});

test('checkHtml checks style blocks, style attributes, tags, inputs and popovers', () => {
  const page = [
    '<!doctype html><html><head><style>p { color: bleu }</style></head><body>',
    '<!-- <zorp> in a comment -->',
    '<p style="color: blue; margin: lots">hi</p>',
    '<my-widget></my-widget><blink>x</blink>',
    '<svg><circle r="1"></circle><lineargradient></lineargradient></svg>',
    '<input type="date"><input type="week">',
    '<button popovertarget="m">m</button>',
    '</body></html>',
  ].join('\n');
  assert.deepEqual(checkHtml(page, 'p.html'), [
    'p.html <style>: color: bleu (in p)',
    'p.html: margin: lots (in a style attribute)',
    'p.html: <my> is not a tag here',
    'p.html: <blink> is not a tag here',
    'p.html: <input type="week"> is a plain text box here',
  ]);
  useEngine(standIn({ popover: false }));
  try {
    assert.deepEqual(checkHtml('<p popover>x</p><button popovertarget=a>b</button>', 'q'), [
      'q: the popover attribute does nothing here',
      'q: the popovertarget attribute does nothing here',
    ]);
    assert.deepEqual(checkHtml('<p data-popover="x">x</p>', 'q'), []);
  } finally {
    useEngine(standIn());
  }
});

test('checkFiles counts sheets and pages and shares the style files\' custom properties', () => {
  resetCounted();
  const lines = checkFiles([
    { name: 'index.html', code: '<p style="color: var(--brand)">x</p>' },
    { name: 'style.css', code: ':root { --brand: bleu; }' },
    { name: 'notes.md', code: '# x' },
  ], 'sample space');
  assert.deepEqual(lines, ['sample space/index.html: color: var(--brand) (in a style attribute)']);
  assert.equal(counted.sheets, 1);
  assert.equal(counted.pages, 1);
});

test('checkTopic visits snippets in order and leaves what it cannot read in unread', () => {
  resetCounted();
  const lines = checkTopic({
    id: 'colors',
    code: [{ lang: 'css', text: 'p { color: bleu }' }, { lang: 'js', text: 'alert(1)' }, { lang: null, text: 'x' }],
    insert: { lang: 'html', text: ' style="color: bleu" ' },
    ways: [{ title: 'Inline style', steps: [{ say: 'Open the file.' }, { lang: 'css', text: 'color: bleu' }, { lang: 'html' }] }],
    files: [{ name: 'a.html', code: '<zorp></zorp>' }, { name: 'sun.jpg', picture: true }],
    lang: 'css',
    rows: [{ code: 'color: bleu', means: 'text color' }],
  });
  assert.deepEqual(lines, [
    'help colors code: color: bleu (in p)',
    'help colors insert: color: bleu (in a style attribute)',
    'help colors Inline style: color: bleu (in a style attribute)',
    'help colors/a.html: <zorp> is not a tag here',
    'help colors "text color": color: bleu (in a style attribute)',
  ]);
  assert.deepEqual(counted.unread, ['help colors code (lang "js")', 'help colors code (lang null)', 'help colors Inline style (lang "html")']);
  assert.equal(counted.snippets, 4);
  assert.equal(counted.pages, 1);
  resetCounted();
  checkTopic({ id: 'x', ways: [{ title: 'W', steps: [{ text: 'p {}' }] }] });
  assert.deepEqual(counted.unread, ['help x W (lang undefined)']);
});

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { EditorSelection } from '@codemirror/state';
import { foldedRanges, foldable, ensureSyntaxTree, indentRange, syntaxTree } from '@codemirror/language';
import { undo } from '@codemirror/commands';
import { ed, stateOf, fakeView } from './editor-helpers.js';
import { countMatches, countText } from '../../ui/editor/src/find.js';
import { foldHere, unfoldHere, unfoldEverything, foldedLineCount, pillText, mistakeInside, bandRange } from '../../ui/editor/src/fold.js';
import { tidyChanges, tidy } from '../../ui/editor/src/tidy.js';

await ed.loadLanguages(['shell', 'python', 'javascript', 'json', 'php', 'scss', 'cpp', 'go', 'rust', 'xml', 'sql']);

const folds = (state) => {
  const out = [];
  foldedRanges(state).between(0, state.doc.length, (from, to) => { out.push({ from, to }); });
  return out;
};

test('Find counts', () => {
  const many = 'a'.repeat(1500);
  const three = 'cat dog Cat bird cat';
  const second = ed.newState(three, 'text', null).update({ selection: EditorSelection.single(8, 11) }).state;
  const rows = [
    ['capped', ed.newState(many, 'text', null), 'a', '999+ found'],
    ['the second of three selected (case folded)', second, 'cat', '2 of 3'],
    ['none selected', ed.newState(three, 'text', null), 'cat', '3 found'],
    ['one', ed.newState(three, 'text', null), 'dog', '1 found'],
    ['nothing', ed.newState(three, 'text', null), 'cow', 'Not found'],
    ['empty search', ed.newState(three, 'text', null), '', ''],
  ];
  for (const [name, state, query, want] of rows) {
    assert.equal(countText(countMatches(state, query), query !== ''), want, name);
  }
  assert.deepEqual(countMatches(ed.newState(many, 'text', null), 'a'), { total: 999, at: 0, capped: true });
});

const FIVE = '<div>\n  <p>one</p>\n  <p>two</p>\n  <p>three</p>\n</div>\n<p>after</p>';

test('a five-line div folds three lines and the cursor moves to the fold start', () => {
  const view = fakeView(stateOf(FIVE.replace('two', 't|wo')));
  assert.equal(foldHere(view), true);
  const [fold] = folds(view.state);
  assert.equal(view.state.sliceDoc(fold.from - 5, fold.from), '<div>');
  assert.equal(pillText(foldedLineCount(view.state.doc, fold)), '3 lines folded');
  assert.equal(view.state.selection.main.head, fold.from);
  assert.equal(unfoldHere(view), true);
  assert.equal(folds(view.state).length, 0);
});

test('folding from the open tag line leaves the cursor where it was', () => {
  const view = fakeView(stateOf('<d|iv>\n  <p>one</p>\n</div>'));
  assert.equal(foldHere(view), true);
  assert.equal(pillText(foldedLineCount(view.state.doc, folds(view.state)[0])), '1 line folded');
  assert.equal(view.state.selection.main.head, 2);
  assert.equal(unfoldEverything(view), true);
  assert.equal(unfoldEverything(view), false);
});

test('a mistake inside a fold', () => {
  const state = stateOf(FIVE);
  const fold = { from: 5, to: FIVE.indexOf('</div>') };
  assert.equal(mistakeInside(state.doc, { from: 8, to: 11 }, fold), true);
  assert.equal(mistakeInside(state.doc, { from: 0, to: 5 }, fold), false, 'the open tag ends where the fold starts');
  assert.equal(mistakeInside(state.doc, null, fold), false);
});

test('a shell script folds by indentation and by a trailing bracket', () => {
  const code = 'if true; then\n  echo a\n    echo b\n\n  echo c\nfi\ngreet() {\n  echo hi\n}\n';
  const state = ed.newState(code, 'shell', null);
  const line = (n) => state.doc.line(n);
  const indented = foldable(state, line(1).from, line(1).to);
  assert.deepEqual(indented, { from: line(1).to, to: line(5).to });
  const braces = foldable(state, line(7).from, line(7).to);
  assert.deepEqual(braces, { from: line(7).to, to: line(9).from });
  assert.equal(foldable(state, line(4).from, line(4).to), null, 'a blank line folds nothing');
});

test('a Python function folds by its syntax tree', () => {
  const code = 'def f():\n    x = 1\n    return x\n';
  const state = stateOf(code, 'python', {});
  const range = foldable(state, 0, state.doc.line(1).to);
  assert.equal(range.from, state.doc.line(1).to);
  assert.ok(state.doc.lineAt(range.to).number >= 3, 'the whole body');
  assert.equal(foldable(state, state.doc.line(2).from, state.doc.line(2).to), null, 'not by indentation');
});

test('the band covers the element whose tag name holds the cursor', () => {
  assert.deepEqual(bandRange(stateOf(FIVE.replace('<div>', '<di|v>'))), { first: 1, last: 5 });
  assert.equal(bandRange(stateOf(FIVE.replace('one', 'o|ne'))), null, 'a one-line element');
  assert.deepEqual(bandRange(stateOf('.card h|2 {\n  color: red;\n}\n', 'css')), { first: 1, last: 3 });
});

const PAGE = '<body>\n<main>\n<p>Hi</p>\n<pre>\n      keep   this\n  as is\n</pre>\n</main>\n</body>';

test('Tidy leaves pre alone and is undone in one step', () => {
  const before = PAGE;
  const view = fakeView(stateOf(before));
  view.dispatch({ changes: { from: 0, insert: '' } });
  assert.equal(tidy(view), true);
  const after = view.state.doc.toString();
  assert.match(after, /\n  <main>\n    <p>Hi<\/p>\n/);
  assert.ok(after.includes('<pre>\n      keep   this\n  as is\n</pre>'), 'pre content untouched');
  undo(view);
  assert.equal(view.state.doc.toString(), before);
});

test('Tidy on a selection ending at the start of a line leaves that line alone', () => {
  const code = '<main>\n<p>a</p>\n<p>b</p>\n</main>';
  const start = code.indexOf('<p>a');
  const end = code.indexOf('<p>b');
  const state = stateOf(code).update({ selection: EditorSelection.single(start, end) }).state;
  const changes = tidyChanges(state);
  assert.deepEqual(changes.map((c) => state.doc.lineAt(c.from).number), [2]);
  assert.equal(tidyChanges(stateOf('<main>\n  <p>a</p>\n</main>')), null, 'already tidy');
});

test('Tidy leaves text inside strings alone', () => {
  const state = stateOf('function f() {\nconst s = `a\n      b`;\n}', 'javascript', {});
  const lines = (tidyChanges(state) || []).map((c) => state.doc.lineAt(c.from).number);
  assert.ok(lines.includes(2));
  assert.ok(!lines.includes(3), 'the template string line is kept');
});

// The editor's own re-indent, line by line from the top of the tree, on a
// finished tree, with Tidy's kept lines left out: what Tidy must give.
function lineByLineTidy(state) {
  ensureSyntaxTree(state, state.doc.length, 5000);
  const full = state.update({}).state;
  const tree = syntaxTree(full);
  const kept = (pos) => {
    for (let node = tree.resolveInner(pos, 1); node; node = node.parent) {
      if (['String', 'TemplateString', 'StringLiteral'].includes(node.name) && node.from < pos) return true;
      const open = node.name === 'Element' ? node.firstChild : null;
      const name = open && open.name === 'OpenTag' && pos >= open.to ? open.getChild('TagName') : null;
      if (name && /^(pre|textarea)$/i.test(full.doc.sliceString(name.from, name.to))) return true;
    }
    return false;
  };
  const out = [];
  indentRange(full, 0, full.doc.length).iterChanges((from, to, _a, _b, inserted) => {
    if (!kept(from)) out.push({ from, to, insert: inserted.toString() });
  });
  return out.length ? out : null;
}

const lines = (n, line) => Array.from({ length: n }, (_, i) => line(i)).join('\n');

test('Tidy gives what the line-by-line re-indent gives, in every kind of file', () => {
  const cases = [
    ['page with style, script, attributes, pre and textarea', 'html', null,
      '<html>\n<head>\n<style>\nbody {\ncolor: red;\n}\n  p { margin: 0 }\n</style>\n<script>\nfunction f() {\n' +
      'if (x) {\nreturn `a\n  b`;\n}\n}\n</script>\n</head>\n<body>\n<div\nclass="a"\nstyle="color: red;\n  margin: 0">\n' +
      '<p>text\n<pre>\n   odd\n      </pre>\n<textarea>\n  x\n</textarea>\n</div>\n</body>\n</html>\n'],
    ['unclosed elements and blank lines at the end', 'html', null, lines(200, () => '<div>') + '\n\n\n'],
    ['stray close tags and implied ends', 'html', null, '<p>a\n<div>\n<p>b</span>\n</p>\n<ul>\n<li>x\n<li>y\n</ul>\n'],
    ['indented with tabs', 'html', { tabs: true, width: 4 }, '<main>\n<div>\n<p>a</p>\n</div>\n  </main>\n'],
    ['style sheet', 'css', null, '@media (x) {\n.a {\ncolor: red;\n}\n}\n.b{\n  margin:0;\n    padding: 0}\n'],
    ['script', 'javascript', null, 'class A {\nm() {\nconst s = "x";\nreturn [\n1,\n2];\n}\n}\nfoo(a,\nb)\n'],
    ['JSON', 'json', null, '{\n"a": [\n1,\n{"b": 2\n}\n]\n}\n'],
    ['PHP inside HTML', 'php', null,
      '<html>\n<body>\n<?php\nif ($x) {\necho "hi";\n}\n?>\n<p>\n<?php foreach ($a as $b) { ?>\n<li><?= $b ?></li>\n<?php } ?>\n</p>\n</body>\n</html>\n'],
    ['SCSS', 'scss', null, '.a {\n.b {\ncolor: red;\n}\n}\n'],
    ['C', 'cpp', null, 'int main() {\nif (x)\nreturn 1;\nfor (;;) {\nfoo();\n}\n}\n'],
    ['Go', 'go', null, 'func main() {\nif x {\nfoo()\n}\n}\n'],
    ['Rust', 'rust', null, 'fn main() {\nlet x = match y {\n1 => 2,\n_ => 3,\n};\n}\n'],
    ['XML', 'xml', null, '<a>\n<b>\n<c/>\n</b>\n</a>\n'],
    ['SQL', 'sql', null, 'SELECT a,\nb\nFROM t\nWHERE (x = 1\nAND y = 2);\n'],
  ];
  for (const [name, languageId, indent, text] of cases) {
    const opts = { teaching: languageId === 'html' || languageId === 'css', fileName: 'x' };
    const want = lineByLineTidy(ed.newState(text, languageId, indent, opts));
    assert.ok(want, name + ': the fixture has something to tidy');
    assert.deepEqual(tidyChanges(ed.newState(text, languageId, indent, opts)), want, name);
  }
});

// Runs `fn` with a stand-in for the clock the parser reads its time limit
// from: the first reading is 0, every later one `elapsed`.
function withParseClock(elapsed, fn) {
  const real = Date.now;
  let readings = 0;
  Date.now = () => (readings++ === 0 ? 0 : elapsed);
  try {
    return fn();
  } finally {
    Date.now = real;
  }
}

const longPage = () => lines(9007, (i) => (i % 3 === 0 ? '<div>' : i % 3 === 1 ? `<p>Line ${i} text</p>` : '</div>'));

// The page's parse finishes well within Tidy's limit by the stand-in clock,
// however busy the machine is.
test('Tidy on a fresh long page tidies all of it, as after any other step', () => {
  const text = longPage();
  const fresh = ed.newState(text, 'html', null, { teaching: true });
  const stepped = ed.newState(text, 'html', null, { teaching: true }).update({}).state;
  const changes = withParseClock(0, () => tidyChanges(fresh));
  assert.deepEqual(changes, withParseClock(0, () => tidyChanges(stepped)));
  assert.equal(changes.length, 3002, 'every p line');
  assert.equal(fresh.doc.lineAt(changes[changes.length - 1].from).number, 9005, 'down to the last p');
});

test('Tidy parses for up to 1,000 ms; a parse that takes longer tidies nothing rather than the top of the page', () => {
  const text = longPage();
  for (const [elapsed, count] of [[999, 3002], [1000, 3002], [1001, null]]) {
    const state = ed.newState(text, 'html', null, { teaching: true });
    const changes = withParseClock(elapsed, () => tidyChanges(state));
    assert.equal(changes === null ? null : changes.length, count, `a parse of ${elapsed} ms`);
  }
});

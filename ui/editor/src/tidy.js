// Tidy: re-indent the selected lines or the whole file as one undoable step,
// leaving strings and pre and textarea content exactly as written.
import { ensureSyntaxTree, syntaxTree, indentUnit, IndentContext } from '@codemirror/language';
import { isolateHistory } from '@codemirror/commands';
import { LineWalk } from './indent-pass.js';

const TIDY_PARSE_MS = 1000;

const STRING_NODES = new Set([
  'String', 'StringLiteral', 'TemplateString', 'TextBlock', 'HeredocString', 'NowdocString', 'RawString',
  'FormatString',
]);
const KEEP_ELEMENTS = new Set(['pre', 'textarea']);

// Where inside a node a line start stops being Tidy's to change: anywhere
// after a string's start, and after the open tag of a pre or textarea.
function keepFrom(doc, node) {
  if (STRING_NODES.has(node.name)) return node.from + 1;
  if (node.name === 'Element') {
    const open = node.firstChild;
    if (open && open.name === 'OpenTag') {
      const name = open.getChild('TagName');
      if (name && KEEP_ELEMENTS.has(doc.sliceString(name.from, name.to).toLowerCase())) return open.to;
    }
  }
  return Infinity;
}

// The editor's indentation text for a column (tabs first when the unit is a
// tab), one per column and built with repeat: on a deeply nested page the
// texts are long, and building each a character at a time spends the time
// in garbage.
function indentTexts(state) {
  const byTabs = state.facet(indentUnit)[0] === '\t';
  const size = state.tabSize;
  const texts = new Map();
  return (column) => {
    let text = texts.get(column);
    if (text === undefined) {
      const tabs = byTabs ? Math.floor(column / size) : 0;
      text = '\t'.repeat(tabs) + ' '.repeat(column - tabs * size);
      texts.set(column, text);
    }
    return text;
  };
}

function tidyRange(state) {
  const doc = state.doc;
  const sel = state.selection.main;
  if (sel.empty) return { from: 0, to: doc.length };
  let endLine = doc.lineAt(sel.to);
  if (sel.to === endLine.from && endLine.number > doc.lineAt(sel.from).number) endLine = doc.line(endLine.number - 1);
  return { from: doc.lineAt(sel.from).from, to: endLine.to };
}

export function tidyChanges(state) {
  const tree = ensureSyntaxTree(state, state.doc.length, TIDY_PARSE_MS);
  if (!tree) return null;
  // The state's own tree may still stop where the editor last parsed to;
  // a step without changes takes on the finished one, so no rule below
  // ever reads a partial tree and tidies only the top of the page.
  const full = state.update({}).state;
  if (syntaxTree(full).length < full.doc.length) return null;
  const doc = full.doc;
  const { from, to } = tidyRange(full);
  const updated = new Map();
  const cx = new IndentContext(full, { overrideIndentation: (start) => updated.get(start) ?? -1 });
  const walk = new LineWalk(syntaxTree(full), (node) => keepFrom(doc, node));
  const textFor = indentTexts(full);
  const changes = [];
  for (let pos = from; pos <= to;) {
    const line = doc.lineAt(pos);
    pos = line.to + 1;
    walk.moveTo(line.from);
    let indent = walk.indentation(cx, line.from);
    if (indent == null) continue;
    if (!/\S/.test(line.text)) indent = 0;
    const cur = /^\s*/.exec(line.text)[0];
    const norm = textFor(indent);
    if (cur === norm) continue;
    // Later lines follow the new indentation, kept lines included, as the
    // editor's own re-indent does.
    updated.set(line.from, indent);
    if (walk.keptAt(line.from)) continue;
    changes.push({ from: line.from, to: line.from + cur.length, insert: norm });
  }
  return changes.length ? changes : null;
}

export function tidy(view) {
  const changes = tidyChanges(view.state);
  if (!changes) return false;
  view.dispatch({ changes, userEvent: 'input.indent', annotations: isolateHistory.of('full') });
  return true;
}

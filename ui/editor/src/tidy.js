// Tidy: re-indent the selected lines or the whole file as one undoable step,
// leaving strings and pre and textarea content exactly as written.
import { ensureSyntaxTree, indentRange } from '@codemirror/language';
import { isolateHistory } from '@codemirror/commands';

const TIDY_PARSE_MS = 1000;

const STRING_NODES = new Set([
  'String', 'StringLiteral', 'TemplateString', 'TextBlock', 'HeredocString', 'NowdocString', 'RawString',
  'FormatString',
]);
const KEEP_ELEMENTS = new Set(['pre', 'textarea']);

function keptAsWritten(state, tree, pos) {
  for (let node = tree.resolveInner(pos, 1); node; node = node.parent) {
    if (STRING_NODES.has(node.name) && node.from < pos) return true;
    if (node.name === 'Element') {
      const open = node.firstChild;
      if (open && open.name === 'OpenTag' && pos >= open.to) {
        const name = open.getChild('TagName');
        if (name && KEEP_ELEMENTS.has(state.doc.sliceString(name.from, name.to).toLowerCase())) return true;
      }
    }
  }
  return false;
}

export function tidyChanges(state) {
  const tree = ensureSyntaxTree(state, state.doc.length, TIDY_PARSE_MS);
  if (!tree) return null;
  const doc = state.doc;
  let from = 0;
  let to = doc.length;
  const sel = state.selection.main;
  if (!sel.empty) {
    from = doc.lineAt(sel.from).from;
    let endLine = doc.lineAt(sel.to);
    if (sel.to === endLine.from && endLine.number > doc.lineAt(sel.from).number) endLine = doc.line(endLine.number - 1);
    to = endLine.to;
  }
  const changes = [];
  indentRange(state, from, to).iterChanges((fromA, toA, _fromB, _toB, inserted) => {
    if (keptAsWritten(state, tree, fromA)) return;
    changes.push({ from: fromA, to: toA, insert: inserted.toString() });
  });
  return changes.length ? changes : null;
}

export function tidy(view) {
  const changes = tidyChanges(view.state);
  if (!changes) return false;
  view.dispatch({ changes, userEvent: 'input.indent', annotations: isolateHistory.of('full') });
  return true;
}

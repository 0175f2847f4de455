// Small editing commands the menu and the page's modules call.
import { Annotation, EditorSelection } from '@codemirror/state';
import { EditorView } from '@codemirror/view';
import { undo, redo, selectAll, toggleComment, toggleBlockComment } from '@codemirror/commands';

// Marks edits made by Change Name, which the page does not count as typing.
export const renameEdit = Annotation.define();

function focusedTextField() {
  if (typeof document === 'undefined') return null;
  const a = document.activeElement;
  if (!a) return null;
  if (a.tagName === 'TEXTAREA') return a;
  if (a.tagName === 'INPUT' && /^(text|search|url|email|tel|password|number|)$/i.test(a.type || '')) return a;
  return null;
}

// The window's menu keeps undo, redo and select-all for itself, so they
// arrive here as menu commands also while a text field (the Find bar, a
// dialog's name field) has the focus; there they act on that field.
export function runEdit(view, what) {
  const fieldEl = focusedTextField();
  if (fieldEl && !(view && view.contentDOM.contains(fieldEl))) {
    const command = what === 'select-all' ? 'selectAll' : what;
    let done = false;
    try { done = document.execCommand(command); } catch { done = false; }
    if (!done && what === 'select-all') fieldEl.select();
    return true;
  }
  if (!view || !view.hasFocus) return false;
  if (what === 'undo') return undo(view);
  if (what === 'redo') return redo(view);
  if (what === 'select-all') return selectAll(view);
  return false;
}

export function commentLine(view) {
  if (!view) return false;
  const state = view.state;
  const data = state.languageDataAt('commentTokens', state.selection.main.from)[0];
  if (data && data.line) return toggleComment(view);
  if (data && data.block) return toggleBlockComment(view);
  return false;
}

const WORD = /[A-Za-z0-9-]/;

export function wordAtCursor(state) {
  const sel = state.selection.main;
  if (!sel.empty) {
    const text = state.sliceDoc(sel.from, sel.to);
    return /^[A-Za-z0-9-]+$/.test(text) ? text.toLowerCase() : '';
  }
  const line = state.doc.lineAt(sel.head);
  const at = sel.head - line.from;
  let a = at;
  let b = at;
  while (a > 0 && WORD.test(line.text[a - 1])) a--;
  while (b < line.text.length && WORD.test(line.text[b])) b++;
  return line.text.slice(a, b).toLowerCase();
}

export function insertBlock(view, text) {
  const state = view.state;
  const sel = state.selection.main;
  const line = state.doc.lineAt(sel.head);
  const lead = /^[ \t]*/.exec(line.text)[0];
  // The editor keeps one character per line break whatever the text
  // brought, so the block is split the way the editor splits it and the
  // cursor placed by the editor's own count.
  const lines = String(text).split(/\r\n?|\n/);
  const insert = state.toText(lines.map((l, i) => (i > 0 && l !== '' ? lead + l : l)).join(state.lineBreak));
  const end = sel.from + insert.length;
  view.dispatch({
    changes: { from: sel.from, to: sel.to, insert },
    selection: EditorSelection.cursor(end),
    scrollIntoView: true,
    userEvent: 'input.paste',
  });
  view.focus();
}

export function insertLineChange(state, line, text) {
  const doc = state.doc;
  if (line >= doc.lines) return { from: doc.length, insert: '\n' + text };
  return { from: doc.line(line + 1).from, insert: text + '\n' };
}

export { EditorView };

// Two rules of typing that keep the learner's text as they meant it.
//
// A closing tag the helper has just completed (`</` becomes `</div>`) is
// what the learner was about to type: typing its letters and `>` next moves
// over them instead of adding them again, the way a typed `)` moves over
// the one the bracket helper added. The completion joins the typing it came
// from in the undo history, so one undo takes the whole closing tag away.
//
// Typing never removes a line break: a key pressed with nothing selected
// only adds its text at the cursor. Next to a block widget (a hint box
// under the line) the engine can report a key as replacing the line break
// after the cursor; such a key is typed at the cursor instead.
import { EditorState, StateEffect, StateField, Prec, Transaction } from '@codemirror/state';
import { EditorView } from '@codemirror/view';

const completed = StateEffect.define();
const movedOver = StateEffect.define();

// The completed closing tag's text still ahead of the learner's typing,
// and the place where typing it moves over it.
const pendingClose = StateField.define({
  create: () => null,
  update(value, tr) {
    for (const effect of tr.effects) {
      if (effect.is(completed)) return effect.value;
      if (effect.is(movedOver) && value) {
        const rest = value.rest.slice(effect.value);
        return rest ? { at: value.at, rest } : null;
      }
    }
    return tr.docChanged || tr.selection ? null : value;
  },
});

// The helper's completion of `</`: one insertion of a name and `>` right
// after `</`, with the cursor after it.
function closeTagCompletion(tr) {
  if (tr.annotation(Transaction.userEvent) !== 'input.complete' || !tr.selection) return null;
  let found = null;
  let count = 0;
  tr.changes.iterChanges((fromA, _toA, _fromB, toB, inserted) => {
    count++;
    const text = inserted.toString();
    if (/^[^\s<>/]+>$/.test(text) && tr.startState.sliceDoc(fromA - 2, fromA) === '</') found = { at: toB, rest: text };
  });
  const head = tr.selection.main;
  if (count !== 1 || !found || !head.empty || head.head !== found.at) return null;
  return { at: found.at, rest: found.rest };
}

const joinCompletion = EditorState.transactionFilter.of((tr) => {
  const close = closeTagCompletion(tr);
  if (!close) return tr;
  return {
    changes: tr.changes,
    selection: tr.selection,
    effects: [...tr.effects, completed.of(close)],
    scrollIntoView: tr.scrollIntoView,
    userEvent: 'input.type.complete',
  };
});

function insertAt(view, at, text) {
  return () => view.state.update({
    changes: { from: at, insert: text },
    selection: { anchor: at + text.length },
    userEvent: 'input.type',
    scrollIntoView: true,
  });
}

// Runs the other input handlers (the typing helpers) for text typed at
// the cursor, else types it plainly.
function typeAtCursor(view, self, text) {
  const at = view.state.selection.main.head;
  const insert = insertAt(view, at, text);
  const others = view.state.facet(EditorView.inputHandler).filter((handler) => handler !== self);
  if (!others.some((handler) => handler(view, at, at, text, insert))) view.dispatch(insert());
  return true;
}

function keepLineBreaks(view, from, to, text) {
  const sel = view.state.selection;
  if (sel.ranges.length !== 1 || !sel.main.empty || from === to || text.includes('\n')) return false;
  const head = sel.main.head;
  if (head < from || head > to || !/[\n\r]/.test(view.state.sliceDoc(from, to))) return false;
  return typeAtCursor(view, keepLineBreaks, text);
}

// Always part of the editor, with or without the typing helpers.
export const typingGuard = Prec.highest(EditorView.inputHandler.of(keepLineBreaks));

function moveOverClose(view, from, to, text) {
  const close = view.state.field(pendingClose, false);
  const sel = view.state.selection.main;
  if (!close || from !== to || from !== close.at || !sel.empty || sel.head !== close.at || !close.rest.startsWith(text)) return false;
  view.dispatch({ effects: movedOver.of(text.length) });
  return true;
}

// With the teaching helpers: typing over a just-completed closing tag.
export const closeTagTypeOver = [pendingClose, joinCompletion, Prec.highest(EditorView.inputHandler.of(moveOverClose))];

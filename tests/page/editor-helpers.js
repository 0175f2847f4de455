// Shared fixtures of the editor tests: a controller without a page, states
// with the cursor marked by "|", and a view stand-in for commands that only
// read the state and dispatch.
import { Transaction, EditorSelection } from '@codemirror/state';
import { ensureSyntaxTree } from '@codemirror/language';
import { createEditor } from '../../ui/editor/src/controller.js';

export const ed = createEditor(null, {});

// "|" marks the cursor; "[" and "]" around text mark a selection.
export function stateOf(marked, languageId = 'html', opts = { teaching: true }, indent = null) {
  let text = marked;
  let selection;
  const open = text.indexOf('[');
  const close = text.indexOf(']');
  if (opts.select && open >= 0 && close > open) {
    text = text.slice(0, open) + text.slice(open + 1, close) + text.slice(close + 1);
    selection = EditorSelection.single(open, close - 1);
  } else {
    const at = text.indexOf('|');
    if (at >= 0) {
      text = text.slice(0, at) + text.slice(at + 1);
      selection = EditorSelection.single(at);
    }
  }
  let state = ed.newState(text, languageId, indent, opts);
  if (selection) state = state.update({ selection }).state;
  ensureSyntaxTree(state, state.doc.length, 5000);
  // The state's own tree is what the commands read; a step without changes
  // takes on the finished one, so a loaded machine cannot leave it partial.
  return state.update({}).state;
}

export function treeOf(state) {
  return ensureSyntaxTree(state, state.doc.length, 5000);
}

export function fakeView(state) {
  const view = {
    state,
    hasFocus: true,
    contentDOM: { contains: () => false },
    dispatch(...specs) {
      // A list of transactions applies one after the other, as the view does.
      if (Array.isArray(specs[0])) {
        for (const tr of specs[0]) view.state = tr.state;
        return;
      }
      const tr = specs[0] instanceof Transaction ? specs[0] : view.state.update(...specs);
      view.state = tr.state;
    },
    focus() {},
  };
  return view;
}

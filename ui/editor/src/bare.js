// For the style-typing benchmark only: a plain CodeMirror view with the CSS
// language and the library's usual setup, none of this editor's own parts.
import { EditorView, keymap, lineNumbers, highlightActiveLine, highlightActiveLineGutter, drawSelection } from '@codemirror/view';
import { bracketMatching, indentOnInput, syntaxHighlighting, defaultHighlightStyle } from '@codemirror/language';
import { history, defaultKeymap, historyKeymap } from '@codemirror/commands';
import { closeBrackets, closeBracketsKeymap, autocompletion, completionKeymap } from '@codemirror/autocomplete';
import { css } from '@codemirror/lang-css';

export function __bareStyleView(parent, text) {
  return new EditorView({
    doc: text,
    parent,
    extensions: [
      lineNumbers(), highlightActiveLineGutter(), highlightActiveLine(), drawSelection(), history(), indentOnInput(),
      bracketMatching(), closeBrackets(), autocompletion(), syntaxHighlighting(defaultHighlightStyle),
      keymap.of([...closeBracketsKeymap, ...defaultKeymap, ...historyKeymap, ...completionKeymap]),
      css(), EditorView.lineWrapping,
    ],
  });
}

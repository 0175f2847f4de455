// One set of highlight classes for the editor and for Help's code blocks.
import { HighlightStyle } from '@codemirror/language';
import { tags as t, highlightTree } from '@lezer/highlight';
import { htmlLanguage } from '@codemirror/lang-html';
import { cssLanguage } from '@codemirror/lang-css';

export const highlightStyle = HighlightStyle.define([
  { tag: [t.tagName, t.angleBracket, t.bracket], class: 'c-tag' },
  { tag: t.attributeName, class: 'c-attr' },
  { tag: [t.attributeValue, t.string], class: 'c-str' },
  { tag: [t.comment, t.documentMeta, t.processingInstruction, t.separator, t.punctuation], class: 'c-dim' },
  { tag: [t.propertyName, t.definitionKeyword], class: 'c-prop' },
  { tag: [t.bool, t.null], class: 'c-bool' },
  { tag: t.regexp, class: 'c-re' },
  {
    tag: [t.number, t.unit, t.color, t.keyword, t.atom, t.literal, t.constant(t.name), t.function(t.variableName)],
    class: 'c-val',
  },
  { tag: [t.className, t.labelName, t.constant(t.className), t.modifier], class: 'c-tag' },
  { tag: t.typeName, class: 'c-type' },
  { tag: t.variableName, class: 'c-var' },
  { tag: t.operator, class: 'c-op' },
  { tag: t.heading, class: 'c-head' },
  { tag: t.emphasis, class: 'c-em' },
  { tag: t.link, class: 'c-link' },
  { tag: t.meta, class: 'c-meta' },
  { tag: [t.content, t.name], class: 'c-text' },
]);

const PARSERS = { html: htmlLanguage.parser, css: cssLanguage.parser };

export function highlightRuns(code, languageId) {
  const parser = PARSERS[languageId];
  if (!parser) return [{ text: code, cls: '' }];
  const runs = [];
  let pos = 0;
  const push = (to, cls) => {
    if (to <= pos) return;
    const text = code.slice(pos, to);
    const last = runs[runs.length - 1];
    if (last && last.cls === cls) last.text += text;
    else runs.push({ text, cls });
    pos = to;
  };
  highlightTree(parser.parse(code), highlightStyle, (from, to, classes) => {
    push(from, 'c-text');
    push(to, classes);
  });
  push(code.length, 'c-text');
  return runs;
}

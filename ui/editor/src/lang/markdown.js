import { markdown, markdownLanguage } from '@codemirror/lang-markdown';
import { html } from '@codemirror/lang-html';

const SUPPORT = markdown({
  base: markdownLanguage,
  addKeymap: false,
  completeHTMLTags: false,
  pasteURLAsLink: false,
  htmlTagLanguage: html({ matchClosingTags: false, autoCloseTags: false }),
});

export const support = () => SUPPORT;
export const legacy = false;

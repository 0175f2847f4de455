import { LanguageSupport, StreamLanguage } from '@codemirror/language';
import { shell } from '@codemirror/legacy-modes/mode/shell';

const SUPPORT = new LanguageSupport(StreamLanguage.define(shell));

export const support = () => SUPPORT;
// A stream mode has no syntax tree to fold by, so the editor folds by indentation.
export const legacy = true;

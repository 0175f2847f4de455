import { LanguageSupport, StreamLanguage } from '@codemirror/language';
import { ruby } from '@codemirror/legacy-modes/mode/ruby';

const SUPPORT = new LanguageSupport(StreamLanguage.define(ruby));

export const support = () => SUPPORT;
// A stream mode has no syntax tree to fold by, so the editor folds by indentation.
export const legacy = true;

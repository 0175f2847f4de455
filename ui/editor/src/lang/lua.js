import { LanguageSupport, StreamLanguage } from '@codemirror/language';
import { lua } from '@codemirror/legacy-modes/mode/lua';

const SUPPORT = new LanguageSupport(StreamLanguage.define(lua));

export const support = () => SUPPORT;
// A stream mode has no syntax tree to fold by, so the editor folds by indentation.
export const legacy = true;

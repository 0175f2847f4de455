import { LanguageSupport, StreamLanguage } from '@codemirror/language';
import { swift } from '@codemirror/legacy-modes/mode/swift';

const SUPPORT = new LanguageSupport(StreamLanguage.define(swift));

export const support = () => SUPPORT;
// A stream mode has no syntax tree to fold by, so the editor folds by indentation.
export const legacy = true;

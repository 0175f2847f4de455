import { LanguageSupport, StreamLanguage } from '@codemirror/language';
import { toml } from '@codemirror/legacy-modes/mode/toml';

const SUPPORT = new LanguageSupport(StreamLanguage.define(toml));

export const support = () => SUPPORT;
// A stream mode has no syntax tree to fold by, so the editor folds by indentation.
export const legacy = true;

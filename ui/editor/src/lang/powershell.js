import { LanguageSupport, StreamLanguage } from '@codemirror/language';
import { powerShell } from '@codemirror/legacy-modes/mode/powershell';

const SUPPORT = new LanguageSupport(StreamLanguage.define(powerShell));

export const support = () => SUPPORT;
// A stream mode has no syntax tree to fold by, so the editor folds by indentation.
export const legacy = true;

import { javascript } from '@codemirror/lang-javascript';

const SUPPORT = javascript({ jsx: true });

export const support = () => SUPPORT;
export const legacy = false;
export { findMistake } from '../script-mistakes.js';

import { json } from '@codemirror/lang-json';

const SUPPORT = json();

export const support = () => SUPPORT;
export const legacy = false;
export { findMistake } from '../script-mistakes.js';

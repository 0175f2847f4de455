import { javascript } from '@codemirror/lang-javascript';

const TS = javascript({ typescript: true });
const TSX = javascript({ typescript: true, jsx: true });

export const support = (fileName = '') => (/\.tsx$/i.test(fileName) ? TSX : TS);
export const legacy = false;
export { findMistake } from '../script-mistakes.js';

import { java } from '@codemirror/lang-java';

const SUPPORT = java();

export const support = () => SUPPORT;
export const legacy = false;

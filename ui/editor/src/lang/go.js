import { go } from '@codemirror/lang-go';

const SUPPORT = go();

export const support = () => SUPPORT;
export const legacy = false;

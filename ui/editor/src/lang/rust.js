import { rust } from '@codemirror/lang-rust';

const SUPPORT = rust();

export const support = () => SUPPORT;
export const legacy = false;

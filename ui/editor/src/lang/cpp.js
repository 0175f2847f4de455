import { cpp } from '@codemirror/lang-cpp';

const SUPPORT = cpp();

export const support = () => SUPPORT;
export const legacy = false;

import { python } from '@codemirror/lang-python';

const SUPPORT = python();

export const support = () => SUPPORT;
export const legacy = false;

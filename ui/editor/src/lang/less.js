import { less } from '@codemirror/lang-less';

const SUPPORT = less();

export const support = () => SUPPORT;
export const legacy = false;

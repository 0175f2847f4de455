import { yaml } from '@codemirror/lang-yaml';

const SUPPORT = yaml();

export const support = () => SUPPORT;
export const legacy = false;

import { sass } from '@codemirror/lang-sass';

const SUPPORT = sass({ indented: true });

export const support = () => SUPPORT;
export const legacy = false;

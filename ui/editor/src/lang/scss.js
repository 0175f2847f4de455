import { sass } from '@codemirror/lang-sass';

const SUPPORT = sass({ indented: false });

export const support = () => SUPPORT;
export const legacy = false;

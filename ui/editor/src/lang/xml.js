import { xml } from '@codemirror/lang-xml';

const SUPPORT = xml({ autoCloseTags: false });

export const support = () => SUPPORT;
export const legacy = false;

import { php } from '@codemirror/lang-php';
import { htmlLanguage } from '@codemirror/lang-html';

const SUPPORT = php({ baseLanguage: htmlLanguage });

export const support = () => SUPPORT;
export const legacy = false;

import { sql, StandardSQL } from '@codemirror/lang-sql';

const SUPPORT = sql({ dialect: StandardSQL });

export const support = () => SUPPORT;
export const legacy = false;

import { htmlLanguage } from '@codemirror/lang-html';
import { cssLanguage } from '@codemirror/lang-css';
const src = process.argv[3];
const lang = process.argv[2] === 'css' ? cssLanguage : htmlLanguage;
const tree = lang.parser.parse(src);
let out = []; let d = 0;
tree.iterate({ enter(n) { out.push(`${'  '.repeat(d++)}${n.name}[${n.from},${n.to}]${JSON.stringify(src.slice(n.from,n.to)).slice(0,30)}`); }, leave() { d--; } });
console.log(out.join('\n'));

import { javascriptLanguage } from '@codemirror/lang-javascript';
import { pythonLanguage } from '@codemirror/lang-python';
import { jsonLanguage } from '@codemirror/lang-json';
const L = { js: javascriptLanguage, py: pythonLanguage, json: jsonLanguage }[process.argv[2]];
const src = process.argv[3];
const tree = L.parser.parse(src);
let out = []; let d = 0;
tree.iterate({ enter(n) { out.push(`${'  '.repeat(d++)}${n.name}[${n.from},${n.to}]${JSON.stringify(src.slice(n.from,n.to)).slice(0,25)}`); }, leave() { d--; } });
console.log(out.join('\n'));

// Tidy and the page's element list on big pages, in node with the editor's
// own modules: the median time of each, against the goals (Tidy of a
// 5,000-line page within 1 s; the element list of 50,000 lines within 1 s).
//
//   node bench/editor_work.mjs [RUNS]
//
// Pages: "flat" (div, p, /div rows, none indented), "nested" (every line
// opens a div that is never closed; at 50,000 lines its tidied indentation
// alone would be billions of characters, so that size uses "deep" instead:
// blocks of 100 nested divs opened and closed), and "stray" (p rows ended
// by a stray </span>, so every p is left open). Tidy is timed from a fresh
// state, its parse included, as a learner's Tidy runs; the element list is
// timed on a state whose tree is already finished, since it only asks for
// the tree and gives up after 50 ms otherwise.
import { ensureSyntaxTree } from '@codemirror/language';
import { createEditor } from '../ui/editor/src/controller.js';
import { tidyChanges } from '../ui/editor/src/tidy.js';
import { codeElements } from '../ui/editor/src/page.js';

const RUNS = Math.max(1, Number(process.argv[2]) || 5);
const GOAL_MS = 1000;
const ed = createEditor(null, {});

const rows = (n, line) => Array.from({ length: n }, (_, i) => line(i)).join('\n');
const PAGES = {
  flat: (n) => rows(n, (i) => (i % 3 === 0 ? '<div>' : i % 3 === 1 ? `<p>Line ${i} text</p>` : '</div>')),
  nested: (n) => rows(n, () => '<div>'),
  deep: (n) => rows(n, (i) => (i % 200 < 100 ? '<div>' : '</div>')),
  stray: (n) => rows(n, (i) => `<p>Line ${i} text</span>`),
};

const fresh = (text) => ed.newState(text, 'html', null, { teaching: true });

function finished(text) {
  const state = fresh(text);
  ensureSyntaxTree(state, state.doc.length, 1e9);
  return state.update({}).state;
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

function timeRuns(prepare, work) {
  const times = [];
  let result;
  for (let i = 0; i < RUNS; i++) {
    const input = prepare();
    const start = performance.now();
    result = work(input);
    times.push(performance.now() - start);
  }
  return { ms: median(times), result };
}

const cases = [
  ['tidy', 5000, 'flat'], ['tidy', 5000, 'nested'], ['tidy', 5000, 'stray'],
  ['tidy', 50000, 'flat'], ['tidy', 50000, 'deep'], ['tidy', 50000, 'stray'],
  ['elements', 5000, 'flat'], ['elements', 5000, 'nested'], ['elements', 5000, 'stray'],
  ['elements', 50000, 'flat'], ['elements', 50000, 'deep'], ['elements', 50000, 'stray'],
];

console.log(`median of ${RUNS} runs`);
for (const [what, lines, shape] of cases) {
  const text = PAGES[shape](lines);
  const { ms, result } = what === 'tidy'
    ? timeRuns(() => fresh(text), tidyChanges)
    : timeRuns(() => finished(text), codeElements);
  const none = what === 'tidy' && tidyChanges(finished(text)) == null
    ? 'nothing to change' : 'nothing (the tree was not finished in time)';
  const size = result == null ? none
    : what === 'tidy' ? `${result.length} changes` : `${result.length} elements, ${result.phantoms.length} phantoms`;
  const goal = (what === 'tidy' && lines === 5000) || (what === 'elements' && lines === 50000)
    ? (ms <= GOAL_MS ? '  goal met' : `  GOAL MISSED (${GOAL_MS} ms)`) : '';
  console.log(`${what.padEnd(8)} ${String(lines).padStart(6)} lines ${shape.padEnd(6)} ${ms.toFixed(1).padStart(8)} ms  ${size}${goal}`);
}

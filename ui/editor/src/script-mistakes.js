// The mistake finder shared by the JSON, JavaScript and TypeScript modules.
import { bracketMistake, quoteMistake, commaMistake, CLOSER } from './mistake-text.js';

export function findMistake(state, tree) {
  const top = tree.topNode.name;
  let found = null;
  if (top === 'JsonText') found = jsonScan(state.doc);
  else if (top === 'Script') found = scriptScan(state, tree);
  if (!found) return null;
  if (found.always) return found.mistake;
  // Only speak when the parser agrees something is wrong from here on, so
  // a scan that misreads valid code stays quiet.
  let lastErrorEnd = -1;
  tree.iterate({ enter(n) { if (n.type.isError && n.to > lastErrorEnd) lastErrorEnd = n.to; } });
  return lastErrorEnd >= found.mistake.from ? found.mistake : null;
}

const JSON_NUMBER = /^-?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?$/;
const WORD_CHAR = /[-+.0-9A-Za-z]/;

function jsonScan(doc) {
  const text = doc.toString();
  const n = text.length;
  // expect: 'key' | 'colon' | 'value' | 'after'
  const stack = [{ kind: 'top', at: -1, expect: 'value', empty: true, lastEnd: -1 }];
  const top = () => stack[stack.length - 1];
  const found = (mistake) => ({ mistake, always: false });

  // A value token arrives at [from, to): is it welcome here?
  function takeValue(from, to, isString) {
    const c = top();
    if (c.expect === 'after') {
      if (c.kind === 'top') return 'stop';
      return found(commaMistake(from, to, doc.lineAt(c.lastEnd).number));
    }
    if (c.expect === 'key') {
      if (!isString) return 'stop';
      c.expect = 'colon';
      c.empty = false;
      return null;
    }
    if (c.expect !== 'value') return 'stop';
    c.empty = false;
    return 'ok';
  }
  function valueDone(c, end) {
    c.expect = 'after';
    c.lastEnd = end;
  }

  let i = 0;
  while (i < n) {
    const ch = text[i];
    if (ch === ' ' || ch === '\t' || ch === '\n' || ch === '\r') { i++; continue; }
    if (ch === '"') {
      let j = i + 1;
      let closed = false;
      while (j < n) {
        const d = text[j];
        if (d === '\n' || d === '\r') break;
        if (d === '\\') {
          if (j + 1 >= n || text[j + 1] === '\n' || text[j + 1] === '\r') break;
          j += 2;
          continue;
        }
        if (d === '"') { closed = true; break; }
        j++;
      }
      if (!closed) {
        const line = doc.lineAt(i);
        const end = Math.max(i + 1, line.from + line.text.trimEnd().length);
        return found(quoteMistake(i, end, '"'));
      }
      const r = takeValue(i, j + 1, true);
      if (r === 'stop') return null;
      if (r && r.mistake) return r;
      if (r === 'ok') valueDone(top(), j + 1);
      i = j + 1;
      continue;
    }
    if (ch === '{' || ch === '[') {
      const r = takeValue(i, i + 1, false);
      if (r === 'stop') return null;
      if (r && r.mistake) return r;
      if (r === null) return null; // a bracket where a key belongs
      stack.push({ kind: ch, at: i, expect: ch === '{' ? 'key' : 'value', empty: true, lastEnd: -1 });
      i++;
      continue;
    }
    if (ch === '}' || ch === ']') {
      const c = top();
      if (c.kind === 'top') return null;
      const open = ch === '}' ? '{' : '[';
      if (c.kind !== open) {
        const enclosing = stack.slice(1, -1).some((s) => s.kind === open);
        return enclosing ? found(bracketMistake(c.at, c.at + 1, c.kind)) : null;
      }
      if (!(c.expect === 'after' || c.empty)) return null;
      stack.pop();
      valueDone(top(), i + 1);
      i++;
      continue;
    }
    if (ch === ',') {
      const c = top();
      if (c.kind === 'top' || c.expect !== 'after') return null;
      c.expect = c.kind === '{' ? 'key' : 'value';
      i++;
      continue;
    }
    if (ch === ':') {
      const c = top();
      if (c.expect !== 'colon') return null;
      c.expect = 'value';
      i++;
      continue;
    }
    if (WORD_CHAR.test(ch)) {
      let j = i;
      while (j < n && WORD_CHAR.test(text[j])) j++;
      const word = text.slice(i, j);
      if (!(word === 'true' || word === 'false' || word === 'null' || JSON_NUMBER.test(word))) return null;
      const r = takeValue(i, j, false);
      if (r === 'stop' || r === null) return null;
      if (r.mistake) return r;
      valueDone(top(), j);
      i = j;
      continue;
    }
    return null;
  }
  const c = top();
  if (c.kind !== 'top' && (c.expect === 'after' || c.empty)) {
    return found(bracketMistake(c.at, c.at + 1, c.kind));
  }
  return null;
}

const OPENERS = new Set(['(', '[', '{', 'InterpolationStart']);
const CLOSERS = new Set([')', ']', '}', 'InterpolationEnd']);

function endsWithQuote(text) {
  if (text.length < 2) return false;
  const q = text[0];
  if (text[text.length - 1] !== q) return false;
  let slashes = 0;
  for (let k = text.length - 2; k >= 1 && text[k] === '\\'; k--) slashes++;
  return slashes % 2 === 0;
}

function lastRealChild(node) {
  let c = node.lastChild;
  while (c && c.type.isError && c.from === c.to) c = c.prevSibling;
  return c;
}

function scriptScan(state, tree) {
  const doc = state.doc;
  const stack = [];
  let result = null;
  let stopped = false;
  tree.iterate({
    enter(node) {
      if (result || stopped) return false;
      const name = node.name;
      if (name === 'String' || name === 'TemplateString') {
        const text = doc.sliceString(node.from, node.to);
        // A template that ends inside an open ${ misses its } first; the
        // bracket stack reports that.
        const last = lastRealChild(node.node);
        const openInterpolation = name === 'TemplateString' && last && last.name === 'Interpolation' &&
          last.to === node.to && lastRealChild(last)?.name !== 'InterpolationEnd';
        if (!endsWithQuote(text) && !openInterpolation) {
          // The mark runs over the unclosed text, as in JSON: the quote to the
          // end of its line, without trailing spaces.
          const line = text.split('\n', 1)[0].replace(/\s+$/, '');
          result = { mistake: quoteMistake(node.from, node.from + Math.max(line.length, 1), text[0]), always: true };
          return false;
        }
        return name === 'TemplateString';
      }
      if (node.from === node.to) return;
      if (OPENERS.has(name)) {
        stack.push({ open: name === 'InterpolationStart' ? '${' : name, from: node.from, to: node.to });
      } else if (CLOSERS.has(name)) {
        const closer = name === 'InterpolationEnd' ? '}' : name;
        if (stack.length && CLOSER[stack[stack.length - 1].open] === closer) {
          stack.pop();
        } else if (stack.some((s) => CLOSER[s.open] === closer)) {
          const inner = stack[stack.length - 1];
          result = { mistake: bracketMistake(inner.from, inner.to, inner.open), always: false };
        } else {
          stopped = true;
        }
      }
    },
  });
  if (result) return result;
  if (stopped || !stack.length) return null;
  const inner = stack[stack.length - 1];
  return { mistake: bracketMistake(inner.from, inner.to, inner.open), always: false };
}

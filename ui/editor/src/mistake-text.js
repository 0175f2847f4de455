// The hint sentences are lists of parts so code shows as code; every part is
// later set as text, never parsed as HTML.

export const CLOSER = { '(': ')', '[': ']', '{': '}', '${': '}' };

export function bracketMistake(from, to, open) {
  return {
    from, to,
    title: 'Oops, this bracket never closes.',
    text: [{ text: 'Add ' }, { code: CLOSER[open] }, { text: ' where it should end.' }],
    learn: false,
  };
}

export function quoteMistake(from, to, quote) {
  return {
    from, to,
    title: 'Oops, this quote never closes.',
    text: [{ text: 'Add ' }, { code: quote }, { text: ' at the end of the text.' }],
    learn: false,
  };
}

export function commaMistake(from, to, line) {
  return {
    from, to,
    title: 'Oops, a comma is missing.',
    text: [
      { text: 'Put a ' }, { code: ',' },
      { text: ` at the end of line ${line}. Each item in a list needs a comma before the next one.` },
    ],
    learn: false,
  };
}

export function mistakeKey(m) {
  return m.title + '|' + m.text.map((p) => (p.code ?? p.text ?? '')).join('');
}

export function sameMistake(a, b) {
  if (!a || !b) return a === b;
  return a.from === b.from && a.to === b.to && a.title === b.title &&
    a.text.map((p) => p.code ?? p.text ?? '').join('') === b.text.map((p) => p.code ?? p.text ?? '').join('');
}

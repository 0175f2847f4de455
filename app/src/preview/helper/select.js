// Selector widening: a rule written for a state the page is not in right now
// (a hover, a focus, a pseudo-element) still finds the elements it styles.

// Pseudo-classes and old one-colon pseudo-elements that name a state or a
// part of an element rather than the element itself.
const STATE_PSEUDOS = new Set([
  "hover", "focus", "focus-within", "focus-visible", "active", "visited", "target", "link",
  "before", "after", "first-line", "first-letter",
]);

const HEX = /^[0-9a-fA-F]$/;
const SPACE = /^[ \t\n\r\f]$/;

// One escape from the backslash at i: up to six hex digits and one
// following space, or the next character.
function escapeEnd(text, i) {
  let j = i + 1;
  if (j >= text.length) return j;
  if (HEX.test(text[j])) {
    const stop = Math.min(text.length, j + 6);
    while (j < stop && HEX.test(text[j])) j++;
    if (j < text.length && SPACE.test(text[j])) j++;
    return j;
  }
  return j + (text.codePointAt(j) > 0xffff ? 2 : 1);
}

function stringEnd(text, i) {
  const quote = text[i];
  let j = i + 1;
  while (j < text.length) {
    if (text[j] === "\\") j = escapeEnd(text, j);
    else if (text[j] === quote) return j + 1;
    else j++;
  }
  return j;
}

const CLOSER = { "(": ")", "[": "]" };

// A bracketed or parenthesised group with everything nested in it.
function groupEnd(text, i) {
  const open = [CLOSER[text[i]]];
  let j = i + 1;
  while (j < text.length && open.length > 0) {
    const c = text[j];
    if (c === "\\") j = escapeEnd(text, j);
    else if (c === '"' || c === "'") j = stringEnd(text, j);
    else if (c === "(" || c === "[") {
      open.push(CLOSER[c]);
      j++;
    } else {
      if (c === open[open.length - 1]) open.pop();
      j++;
    }
  }
  return j;
}

// The end of the token at i: an escape, a string or a group count as one.
function tokenEnd(text, i) {
  const c = text[i];
  if (c === "\\") return escapeEnd(text, i);
  if (c === '"' || c === "'") return stringEnd(text, i);
  if (c === "(" || c === "[") return groupEnd(text, i);
  return i + 1;
}

function isNameChar(text, i) {
  const c = text[i];
  return /^[A-Za-z0-9_-]$/.test(c) || text.charCodeAt(i) >= 0x80;
}

function nameEnd(text, i) {
  let j = i;
  while (j < text.length) {
    if (text[j] === "\\") j = escapeEnd(text, j);
    else if (isNameChar(text, j)) j++;
    else break;
  }
  return j;
}

// The selector list split at its top-level commas.
export function splitSelectorList(text) {
  const parts = [];
  let from = 0;
  let i = 0;
  while (i < text.length) {
    if (text[i] === ",") {
      parts.push(text.slice(from, i));
      from = i + 1;
      i++;
    } else {
      i = tokenEnd(text, i);
    }
  }
  parts.push(text.slice(from));
  return parts;
}

function needsStar(sofar) {
  return /^\s*$/.test(sofar) || /[\s>+~]$/.test(sofar);
}

function widenOne(text) {
  let out = "";
  let i = 0;
  while (i < text.length) {
    if (text[i] !== ":") {
      const j = tokenEnd(text, i);
      out += text.slice(i, j);
      i = j;
      continue;
    }
    const element = text[i + 1] === ":";
    const nameFrom = i + (element ? 2 : 1);
    const nameTo = nameEnd(text, nameFrom);
    const hasArgument = text[nameTo] === "(";
    const end = hasArgument ? groupEnd(text, nameTo) : nameTo;
    const name = text.slice(nameFrom, nameTo).toLowerCase();
    const drop = element || (!hasArgument && STATE_PSEUDOS.has(name));
    if (drop) {
      if (needsStar(out)) out += "*";
    } else {
      out += text.slice(i, end);
    }
    i = end;
  }
  return out.trim();
}

export function widenSelector(selector) {
  return splitSelectorList(String(selector)).map(widenOne).join(", ");
}

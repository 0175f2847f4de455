// Folding: the gutter marks, the pill that stands in for folded lines, the
// band that shows which part a mark or the cursor belongs to, and the
// indentation fold for languages without a syntax tree.
import { StateField, StateEffect, countColumn } from '@codemirror/state';
import { EditorView, Decoration, ViewPlugin } from '@codemirror/view';
import {
  codeFolding, foldGutter, foldService, foldable, foldedRanges, foldEffect, unfoldEffect,
  foldState, foldNodeProp, syntaxTree, matchBrackets,
} from '@codemirror/language';
import { svgIcon } from './dom.js';

const INDENT_FOLD_LINES = 10000;
const MAX_FOLD_STEPS = 64;

export function foldedLineCount(doc, range) {
  const first = doc.lineAt(range.from).number;
  const last = doc.lineAt(range.to).number;
  return Math.max(1, last - first - 1);
}

export function pillText(n) {
  return n === 1 ? '1 line folded' : `${n} lines folded`;
}

function isFolded(state, range) {
  let found = false;
  foldedRanges(state).between(range.from, range.from, (a, b) => {
    if (a === range.from && b === range.to) found = true;
  });
  return found;
}

// A mistake hides in a fold when it overlaps it, or when the end of its
// line (where the hint box sits) falls inside it.
export function mistakeInside(doc, mistake, range) {
  if (!mistake) return false;
  if (mistake.from < range.to && mistake.to > range.from) return true;
  const lineEnd = doc.lineAt(Math.min(mistake.to, doc.length)).to;
  return lineEnd > range.from && lineEnd < range.to;
}

// ---- the indentation fold -------------------------------------------------

export const indentFold = foldService.of((state, lineStart, lineEnd) => {
  const doc = state.doc;
  const line = doc.lineAt(lineStart);
  if (!line.text.trim()) return null;
  const trimmed = line.text.replace(/[ \t]+$/, '');
  const last = trimmed[trimmed.length - 1];
  if (last === '{' || last === '[' || last === '(') {
    const at = line.from + trimmed.length - 1;
    const match = matchBrackets(state, at, 1);
    if (match && match.matched && match.end && match.end.from > line.to) {
      return { from: at + 1, to: match.end.from };
    }
  }
  const tabSize = state.tabSize;
  const depth = countColumn(line.text.match(/^[ \t]*/)[0], tabSize);
  let end = -1;
  const lastLine = Math.min(doc.lines, line.number + INDENT_FOLD_LINES);
  for (let n = line.number + 1; n <= lastLine; n++) {
    const next = doc.line(n);
    if (!next.text.trim()) continue;
    if (countColumn(next.text.match(/^[ \t]*/)[0], tabSize) <= depth) break;
    end = next.to;
  }
  return end > line.to ? { from: line.to, to: end } : null;
});

// ---- commands -------------------------------------------------------------

export function foldHere(view) {
  const state = view.state;
  if (!state.field(foldState, false)) return false;
  const head = state.selection.main.head;
  const line = state.doc.lineAt(head);
  let range = foldable(state, line.from, line.to);
  if (range && isFolded(state, range)) range = null;
  if (!range) {
    for (let node = syntaxTree(state).resolveInner(head, -1); node; node = node.parent) {
      const prop = node.type.prop(foldNodeProp);
      const r = prop ? prop(node, state) : null;
      if (r && r.to > r.from && state.doc.lineAt(r.from).number !== state.doc.lineAt(r.to).number &&
        !isFolded(state, r)) {
        range = r;
        break;
      }
    }
  }
  if (!range) return false;
  const spec = {
    effects: [foldEffect.of(range), EditorView.announce.of(pillText(foldedLineCount(state.doc, range)))],
  };
  if (head > range.from && head < range.to) {
    spec.selection = { anchor: range.from };
    spec.scrollIntoView = true;
  }
  view.dispatch(spec);
  return true;
}

export function unfoldHere(view) {
  const state = view.state;
  if (!state.field(foldState, false)) return false;
  const line = state.doc.lineAt(state.selection.main.head);
  const effects = [];
  foldedRanges(state).between(line.from, line.to, (from, to) => { effects.push(unfoldEffect.of({ from, to })); });
  if (!effects.length) return false;
  view.dispatch({ effects });
  return true;
}

export function unfoldEverything(view) {
  const state = view.state;
  const folded = state.field(foldState, false);
  if (!folded || !folded.size) return false;
  const effects = [];
  folded.between(0, state.doc.length, (from, to) => { effects.push(unfoldEffect.of({ from, to })); });
  view.dispatch({ effects });
  return true;
}

// ---- the band ---------------------------------------------------------------

const setArrow = StateEffect.define();

const arrowField = StateField.define({
  create: () => null,
  update(value, tr) {
    for (const e of tr.effects) if (e.is(setArrow)) value = e.value;
    if (tr.docChanged) value = null;
    return value;
  },
});

const CSS_RULES = new Set([
  'RuleSet', 'MediaStatement', 'SupportsStatement', 'KeyframesStatement', 'ScopeStatement',
  'FontFeatureStatement', 'AtRule', 'ImportStatement', 'CharsetStatement', 'NamespaceStatement',
]);

// Widens a fold range to the element or rule it belongs to.
function widen(state, range) {
  const tree = syntaxTree(state);
  if (tree.length < range.to) return range;
  let node = tree.resolveInner(range.from, -1);
  while (node && !(node.from < range.from && node.to >= range.to)) node = node.parent;
  if (!node || !node.parent) return range;
  if (node.name === 'Block' && node.parent) {
    const parent = node.parent;
    if (CSS_RULES.has(parent.name)) return { from: parent.from, to: parent.to };
    if (parent.name === 'KeyframeList') {
      let from = node.from;
      for (let s = node.prevSibling; s && s.name !== 'Block' && s.name !== '{'; s = s.prevSibling) from = s.from;
      return { from, to: node.to };
    }
  }
  return { from: node.from, to: node.to };
}

function cursorSection(state) {
  const sel = state.selection.main;
  if (!sel.empty) return null;
  const head = sel.head;
  const tree = syntaxTree(state);
  for (const side of [-1, 1]) {
    let node = tree.resolveInner(head, side);
    if (node.name === 'TagName' && node.from <= head && head <= node.to) {
      const tag = node.parent;
      if (tag && (tag.name === 'OpenTag' || tag.name === 'CloseTag') && tag.parent && tag.parent.name === 'Element') {
        return { from: tag.parent.from, to: tag.parent.to };
      }
    }
    for (; node; node = node.parent) {
      if (node.name === 'RuleSet') {
        const block = node.getChild('Block');
        const selEnd = block ? block.from : node.to;
        if (head >= node.from && head <= selEnd) return { from: node.from, to: node.to };
        break;
      }
    }
  }
  return null;
}

export function bandRange(state) {
  const arrow = state.field(arrowField, false);
  let range = null;
  if (arrow != null && arrow <= state.doc.lines) {
    const line = state.doc.line(arrow);
    foldedRanges(state).between(line.from, line.to, (from, to) => {
      if (!range && from >= line.from) range = { from, to };
    });
    if (!range) range = foldable(state, line.from, line.to);
    if (range) range = widen(state, range);
  } else {
    range = cursorSection(state);
  }
  if (!range) return null;
  const doc = state.doc;
  const first = doc.lineAt(range.from).number;
  let last = doc.lineAt(range.to).number;
  if (range.to > range.from && doc.line(last).from === range.to) last -= 1;
  return last > first ? { first, last } : null;
}

// The start of the visible line that holds pos, stepping out of folds.
function visibleStart(state, pos) {
  const folded = foldedRanges(state);
  for (let step = 0; step < MAX_FOLD_STEPS; step++) {
    let outer = null;
    folded.between(pos, pos, (from, to) => { if (from < pos && to >= pos) outer = from; });
    if (outer == null) break;
    pos = state.doc.lineAt(outer).from;
  }
  return state.doc.lineAt(pos).from;
}

const bandLine = Decoration.line({ class: 'cm-band' });
const bandFirst = Decoration.line({ class: 'cm-band cm-band-first' });
const bandLast = Decoration.line({ class: 'cm-band cm-band-last' });
const bandOnly = Decoration.line({ class: 'cm-band cm-band-first cm-band-last' });

function buildBand(view) {
  const state = view.state;
  const band = bandRange(state);
  if (!band) return Decoration.none;
  const doc = state.doc;
  const firstFrom = doc.line(band.first).from;
  const lastFrom = visibleStart(state, doc.line(band.last).from);
  const ranges = [];
  const { from: vpFrom, to: vpTo } = view.viewport;
  const start = Math.max(band.first, doc.lineAt(vpFrom).number);
  const end = Math.min(band.last, doc.lineAt(vpTo).number);
  for (let n = start; n <= end; n++) {
    const line = doc.line(n);
    if (visibleStart(state, line.from) !== line.from) continue;
    const isFirst = line.from === firstFrom;
    const isLast = line.from === lastFrom;
    ranges.push((isFirst && isLast ? bandOnly : isFirst ? bandFirst : isLast ? bandLast : bandLine).range(line.from));
  }
  return Decoration.set(ranges);
}

const bandPlugin = ViewPlugin.fromClass(class {
  constructor(view) { this.decorations = buildBand(view); }
  update(u) {
    if (u.docChanged || u.selectionSet || u.viewportChanged ||
      foldedRanges(u.startState) !== foldedRanges(u.state) ||
      syntaxTree(u.startState) !== syntaxTree(u.state) ||
      u.startState.field(arrowField, false) !== u.state.field(arrowField, false)) {
      this.decorations = buildBand(u.view);
    }
  }
}, { decorations: (p) => p.decorations });

// ---- pills and marks -------------------------------------------------------

function setPillLook(pill, oops) {
  const title = oops ? 'Something is wrong in here. Click to see it.' : 'Unfold this part';
  if (pill.title === title) return;
  pill.classList.toggle('oops', oops);
  pill.title = title;
  const first = pill.firstChild;
  const hasIcon = first && first.nodeName.toLowerCase() === 'svg';
  if (oops && !hasIcon) pill.insertBefore(svgIcon('oops-bold', 14), first);
  if (!oops && hasIcon) first.remove();
}

export function foldExtension(mistakeOf) {
  const folding = codeFolding({
    preparePlaceholder: (state, range) => ({ lines: foldedLineCount(state.doc, range), range }),
    placeholderDOM(view, onclick, prepared) {
      const pill = document.createElement('span');
      pill.className = 'fold-pill';
      pill.appendChild(document.createTextNode(pillText(prepared.lines)));
      setPillLook(pill, mistakeInside(view.state.doc, mistakeOf(view.state), prepared.range));
      pill.addEventListener('click', onclick);
      return pill;
    },
  });

  const gutter = foldGutter({
    markerDOM(open) {
      const mark = document.createElement('span');
      mark.className = open ? 'fold-mark' : 'fold-mark folded';
      mark.title = open ? 'Fold this part' : 'Unfold this part';
      mark.appendChild(svgIcon(open ? 'caret-down-bold' : 'caret-right-bold', 14));
      return mark;
    },
    domEventHandlers: {
      mouseover(view, line, event) {
        const cell = event.target.closest && event.target.closest('.cm-gutterElement');
        if (!cell || !cell.querySelector('.fold-mark')) return false;
        const n = view.state.doc.lineAt(line.from).number;
        if (view.state.field(arrowField, false) !== n) view.dispatch({ effects: setArrow.of(n) });
        return false;
      },
      mouseleave(view) {
        if (view.state.field(arrowField, false) != null) view.dispatch({ effects: setArrow.of(null) });
        return false;
      },
    },
  });

  // Pills are refreshed in one measure pass, so a mistake appearing inside a
  // fold turns its pill into a warning without rebuilding the fold.
  const pillRefresher = ViewPlugin.fromClass(class {
    update(u) {
      if (u.docChanged || u.viewportChanged || foldedRanges(u.startState) !== foldedRanges(u.state) ||
        mistakeOf(u.startState) !== mistakeOf(u.state)) {
        u.view.requestMeasure({
          key: this,
          read: (view) => {
            const pills = [...view.contentDOM.querySelectorAll('.fold-pill')];
            const folded = foldedRanges(view.state);
            const mistake = mistakeOf(view.state);
            return pills.map((pill) => {
              let pos;
              try { pos = view.posAtDOM(pill); } catch { return null; }
              let range = null;
              folded.between(pos, pos, (from, to) => { if (from === pos) range = { from, to }; });
              return range ? { pill, oops: mistakeInside(view.state.doc, mistake, range) } : null;
            });
          },
          write: (rows) => { for (const row of rows) if (row) setPillLook(row.pill, row.oops); },
        });
      }
    }
  });

  return [folding, gutter, arrowField, bandPlugin, pillRefresher];
}

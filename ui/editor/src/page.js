// The elements of a page's code as a browser would build them, their
// alignment with the elements the live page reports, and the lit lines that
// show which code the pointer is over in the page.
import { StateField, StateEffect, EditorSelection } from '@codemirror/state';
import { EditorView, Decoration, ViewPlugin } from '@codemirror/view';
import { ensureSyntaxTree, syntaxTree } from '@codemirror/language';
import { svgIcon, el } from './dom.js';

const ELEMENTS_PARSE_MS = 50;
const ALIGN_LOOKAHEAD = 8;

const CLOSES_P = new Set([
  'address', 'article', 'aside', 'blockquote', 'center', 'details', 'dialog', 'dir', 'div', 'dl', 'fieldset',
  'figcaption', 'figure', 'footer', 'header', 'hgroup', 'main', 'menu', 'nav', 'ol', 'p', 'search', 'section',
  'summary', 'ul', 'h1', 'h2', 'h3', 'h4', 'h5', 'h6', 'pre', 'listing', 'form', 'li', 'dd', 'dt', 'plaintext',
  'table', 'hr', 'xmp',
]);
const STOPS_P_SEARCH = new Set([
  'applet', 'button', 'caption', 'html', 'marquee', 'object', 'table', 'td', 'th', 'template', 'foreignobject',
  'desc', 'mi', 'mo', 'mn', 'ms', 'mtext', 'annotation-xml',
]);
const BROWSER_ADDS = new Set(['html', 'head', 'body', 'tbody']);

const elementCache = new WeakMap();

function tagNameOf(doc, tag) {
  const n = tag && tag.getChild('TagName');
  return n ? { name: doc.sliceString(n.from, n.to).toLowerCase(), from: n.from, to: n.to } : null;
}

// One walk, linear in the size of the tree: the stack entries carry their
// nearest listed element and depth, the p elements a block element may
// still close are kept on their own stack, and the p elements left without
// a close tag are found by where they end.
function buildElements(doc, tree) {
  const list = [];
  const phantoms = [];
  const stack = []; // { index, name, closedEarly, listed, depth, inScope }
  // The open p elements not yet closed early and the elements that stop the
  // search for one, innermost last.
  const pScope = [];
  // "end:depth" -> how many unclosed p elements end there at that depth.
  const unclosedP = new Map();
  const top = () => stack[stack.length - 1];
  const listedParent = () => (stack.length ? top().listed : -1);
  const listedDepth = () => (stack.length ? top().depth : 0);
  const enterEntry = (index, name) => {
    const entry = {
      index,
      name,
      closedEarly: false,
      listed: index >= 0 ? index : listedParent(),
      depth: listedDepth() + (index >= 0 ? 1 : 0),
      inScope: name === 'p' || STOPS_P_SEARCH.has(name),
    };
    stack.push(entry);
    if (entry.inScope) pScope.push(entry);
  };

  tree.iterate({
    enter(ref) {
      const name = ref.name;
      if (name === 'Document' || ref.type.isError) return true;
      if (name === 'MismatchedCloseTag' || name === 'CloseTag') {
        if (ref.node.parent && ref.node.parent.name === 'Element' && name === 'CloseTag') return false;
        const tag = tagNameOf(doc, ref.node);
        if (!tag) return false;
        const key = ref.from + ':' + listedDepth();
        const owners = unclosedP.get(key) || 0;
        if (tag.name === 'p' && owners > 0) {
          if (owners === 1) unclosedP.delete(key);
          else unclosedP.set(key, owners - 1);
        } else if (tag.name === 'p' || tag.name === 'br') {
          phantoms.push({ at: list.length, name: tag.name, parent: listedParent() });
        }
        return false;
      }
      if (name !== 'Element') return false;
      const node = ref.node;
      const open = node.firstChild;
      const tag = open && (open.name === 'OpenTag' || open.name === 'SelfClosingTag') ? tagNameOf(doc, open) : null;
      if (!tag) {
        enterEntry(-1, '');
        return true;
      }
      if (CLOSES_P.has(tag.name) && pScope.length) {
        const nearest = pScope[pScope.length - 1];
        if (nearest.name === 'p') {
          nearest.closedEarly = true;
          nearest.inScope = false;
          pScope.pop();
        }
      }
      const last = node.lastChild;
      const close = last && last.name === 'CloseTag' ? tagNameOf(doc, last) : null;
      const parent = listedParent();
      const index = list.length;
      list.push({
        name: tag.name,
        from: node.from,
        to: node.to,
        openTo: open.to,
        nameFrom: tag.from,
        nameTo: tag.to,
        closeFrom: close ? close.from : -1,
        closeTo: close ? close.to : -1,
        parent,
        depth: parent < 0 ? 0 : list[parent].depth + 1,
      });
      enterEntry(index, tag.name);
      return true;
    },
    leave(ref) {
      if (ref.name !== 'Element') return;
      const entry = stack.pop();
      if (!entry) return;
      if (entry.inScope) pScope.pop();
      if (entry.name !== 'p') return;
      const element = list[entry.index];
      if (element.closeFrom >= 0) {
        // The browser closed this p early, so its own close tag is stray
        // there and makes an empty paragraph.
        if (entry.closedEarly) phantoms.push({ at: list.length, name: 'p', parent: element.parent });
      } else {
        const key = element.to + ':' + element.depth;
        unclosedP.set(key, (unclosedP.get(key) || 0) + 1);
      }
    },
  });
  list.phantoms = phantoms;
  return list;
}

export function codeElements(state) {
  const tree = ensureSyntaxTree(state, state.doc.length, ELEMENTS_PARSE_MS);
  if (!tree) return null;
  let list = elementCache.get(tree);
  if (!list) {
    list = buildElements(state.doc, tree);
    elementCache.set(tree, list);
  }
  return list;
}

export function elementAt(state, pos) {
  const list = codeElements(state);
  if (!list) return -1;
  let found = -1;
  for (let i = 0; i < list.length; i++) {
    const e = list[i];
    if (e.from >= pos) break;
    if (e.to > pos) found = i;
  }
  return found;
}

export function alignPage(elements, pageNames) {
  const codeToPage = new Array(elements.length).fill(-1);
  const pageToCode = new Array(pageNames.length).fill(-1);
  const leftOut = new Set();
  elements.forEach((e, i) => {
    if (e.parent >= 0 && (leftOut.has(e.parent) || elements[e.parent].name === 'template')) leftOut.add(i);
  });
  const code = [];
  const phantoms = [...(elements.phantoms || [])].sort((a, b) => a.at - b.at);
  let p = 0;
  for (let i = 0; i <= elements.length; i++) {
    while (p < phantoms.length && phantoms[p].at <= i) {
      const ph = phantoms[p++];
      if (ph.parent < 0 || !leftOut.has(ph.parent)) code.push({ name: ph.name, index: -1 });
    }
    if (i < elements.length && !leftOut.has(i)) code.push({ name: elements[i].name, index: i });
  }
  const page = pageNames.map((n) => String(n).toLowerCase());
  const ahead = (list, from, name, get) => {
    for (let k = 1; k <= ALIGN_LOOKAHEAD && from + k < list.length; k++) if (get(list[from + k]) === name) return k;
    return 0;
  };
  let i = 0;
  let j = 0;
  while (i < page.length && j < code.length) {
    if (page[i] === code[j].name) {
      if (code[j].index >= 0) {
        pageToCode[i] = code[j].index;
        codeToPage[code[j].index] = i;
      }
      i++;
      j++;
      continue;
    }
    const inCode = ahead(code, j, page[i], (c) => c.name);
    const inPage = ahead(page, i, code[j].name, (n) => n);
    if (!inCode && BROWSER_ADDS.has(page[i])) i++;
    else if (inPage && (!inCode || inPage <= inCode)) i += inPage;
    else if (inCode) j += inCode;
    else { i++; j++; }
  }
  return { pageToCode, codeToPage };
}

// ---- lit lines ------------------------------------------------------------------

const setLitEffect = StateEffect.define();

const litField = StateField.define({
  create: () => null,
  update(value, tr) {
    if (tr.docChanged) value = null;
    for (const e of tr.effects) if (e.is(setLitEffect)) value = e.value;
    return value;
  },
});

function stillValid(doc, e) {
  if (!e || e.from < 0 || e.to > doc.length || e.nameTo > doc.length) return false;
  return doc.sliceString(e.nameFrom, e.nameTo).toLowerCase() === e.name;
}

export function setLit(view, element) {
  if (!view || view.state.field(litField, false) === undefined) return;
  const next = stillValid(view.state.doc, element) ? element : null;
  const now = view.state.field(litField);
  if (now === next || (now && next && now.from === next.from && now.to === next.to)) return;
  view.dispatch({ effects: setLitEffect.of(next) });
}

export function litElement(state) {
  return state.field(litField, false) || null;
}

const litLine = Decoration.line({ class: 'cm-lit' });
const litFirst = Decoration.line({ class: 'cm-lit cm-lit-first' });
const litLast = Decoration.line({ class: 'cm-lit cm-lit-last' });
const litOnly = Decoration.line({ class: 'cm-lit cm-lit-first cm-lit-last' });
const litTag = Decoration.mark({ class: 'cm-lit-tag' });

function litLines(doc, e) {
  const first = doc.lineAt(e.from).number;
  let last = doc.lineAt(e.to).number;
  if (e.closeFrom < 0) {
    while (last > first && !doc.line(last).text.trim()) last--;
  }
  return { first, last };
}

function buildLit(view) {
  const e = view.state.field(litField, false);
  if (!e) return Decoration.none;
  const doc = view.state.doc;
  const { first, last } = litLines(doc, e);
  const ranges = [];
  const start = Math.max(first, doc.lineAt(view.viewport.from).number);
  const end = Math.min(last, doc.lineAt(view.viewport.to).number);
  for (let n = start; n <= end; n++) {
    const deco = first === last ? litOnly : n === first ? litFirst : n === last ? litLast : litLine;
    ranges.push(deco.range(doc.line(n).from));
  }
  ranges.push(litTag.range(e.nameFrom, e.nameTo));
  if (e.closeFrom >= 0) ranges.push(litTag.range(e.closeFrom, e.closeTo));
  return Decoration.set(ranges, true);
}

export function selectTagName(view, element) {
  if (!view || !element) return;
  const { nameFrom, nameTo } = element;
  const len = view.state.doc.length;
  if (nameTo > len) return;
  const coords = view.coordsAtPos(nameFrom);
  const box = view.scrollDOM.getBoundingClientRect();
  const outOfView = !coords || coords.bottom < box.top || coords.top > box.bottom;
  view.dispatch({
    selection: EditorSelection.single(nameFrom, nameTo),
    effects: outOfView
      ? EditorView.scrollIntoView(nameFrom, { y: 'center' })
      : EditorView.scrollIntoView(nameFrom, { y: 'nearest', yMargin: 48 }),
  });
  view.focus();
}

// Measures where the lit tag name is against the scroller and keeps the chip
// ("Line N") at the edge it went out of.
const litPlugin = ViewPlugin.fromClass(class {
  constructor(view) {
    this.view = view;
    this.chip = null;
    this.decorations = buildLit(view);
    this.measure();
  }
  update(u) {
    const changed = u.state.field(litField, false) !== u.startState.field(litField, false);
    if (changed || u.viewportChanged || u.docChanged) this.decorations = buildLit(u.view);
    // With no lit element and no chip there is nothing to place: a key
    // then asks for no measure of its own.
    if (this.chip || u.state.field(litField, false)) this.measure();
  }
  measure() {
    this.view.requestMeasure({
      key: this,
      read: (view) => {
        const e = view.state.field(litField, false);
        if (!e) return null;
        const block = view.lineBlockAt(Math.min(e.nameFrom, view.state.doc.length));
        const middle = view.documentTop + (block.top + block.bottom) / 2;
        const scroller = view.scrollDOM.getBoundingClientRect();
        const root = view.dom.getBoundingClientRect();
        const side = middle < scroller.top ? 'up' : middle > scroller.bottom ? 'down' : null;
        return side && {
          side,
          line: view.state.doc.lineAt(e.nameFrom).number,
          top: scroller.top - root.top + 8,
          bottom: root.bottom - scroller.bottom + 8,
        };
      },
      write: (m) => this.draw(m),
    });
  }
  draw(m) {
    if (!m) {
      if (this.chip) { this.chip.remove(); this.chip = null; }
      return;
    }
    if (!this.chip) {
      const chip = el('button', 'lit-chip');
      chip.type = 'button';
      chip.addEventListener('mousedown', (ev) => ev.preventDefault());
      chip.addEventListener('click', () => selectTagName(this.view, this.view.state.field(litField, false)));
      this.chip = chip;
      this.view.dom.appendChild(chip);
    }
    const chip = this.chip;
    const key = m.side + ':' + m.line;
    if (chip.dataset.key !== key) {
      chip.dataset.key = key;
      chip.className = 'lit-chip lit-chip-' + m.side;
      chip.replaceChildren(el('span', 'lit-chip-text', 'Line ' + m.line),
        svgIcon(m.side === 'up' ? 'caret-up-bold' : 'caret-down-bold', 14));
    }
    if (m.side === 'up') {
      chip.style.top = m.top + 'px';
      chip.style.bottom = '';
    } else {
      chip.style.bottom = m.bottom + 'px';
      chip.style.top = '';
    }
  }
  destroy() {
    if (this.chip) this.chip.remove();
  }
}, {
  decorations: (p) => p.decorations,
  eventHandlers: { scroll() { this.measure(); } },
});

export const litExtension = [litField, litPlugin];

// ---- CSS rules ----------------------------------------------------------------

function inStyleAttributeOrKeyframes(node) {
  for (let p = node.parent; p; p = p.parent) {
    if (p.name === 'KeyframesStatement' || p.name === 'Attribute' || p.name === 'AttributeValue') return true;
    if (p.name === 'Element') return false;
  }
  return false;
}

function ruleAround(tree, pos, side) {
  for (let node = tree.resolveInner(pos, side); node; node = node.parent) {
    if (node.name === 'RuleSet') return node;
  }
  return null;
}

export function cssRuleAt(state, pos) {
  const tree = syntaxTree(state);
  const a = ruleAround(tree, pos, -1);
  const b = ruleAround(tree, pos, 1);
  let rule = a && b ? (b.from > a.from ? b : a) : a || b;
  if (!rule || inStyleAttributeOrKeyframes(rule)) return null;
  const block = rule.getChild('Block');
  const selEnd = block ? block.from : rule.to;
  const raw = state.doc.sliceString(rule.from, selEnd);
  const lead = raw.length - raw.trimStart().length;
  const sel = raw.trim();
  let selectorError = false;
  // Everything before the block is the selector, including an empty error
  // node right at the brace, which is where a list ending in "," leaves it.
  for (let c = rule.firstChild; c && c.name !== 'Block'; c = c.nextSibling) {
    if (c.type.isError || hasError(c)) { selectorError = true; break; }
  }
  return {
    sel,
    ok: !!block && sel.length > 0 && !selectorError,
    from: rule.from,
    to: rule.to,
    selFrom: rule.from + lead,
    selTo: rule.from + lead + sel.length,
  };
}

function hasError(node) {
  let found = false;
  node.toTree().iterate({ enter(n) { if (n.type.isError) found = true; return !found; } });
  return found;
}

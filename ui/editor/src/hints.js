// Mistake hints: one beginner mistake at a time, underlined, with a friendly
// box under its line. The check waits for a pause in typing.
import { StateField, StateEffect } from '@codemirror/state';
import { EditorView, Decoration, WidgetType, ViewPlugin } from '@codemirror/view';
import { ensureSyntaxTree } from '@codemirror/language';
import { sameMistake } from './mistake-text.js';
import { svgIcon } from './dom.js';

export const CHECK_DELAY_MS = 800;
const CHECK_PARSE_MS = 100;
const UNFINISHED_LOOK = 2000;

// Elements the browser closes by itself; leaving their close tag out is fine.
const MAY_OMIT_CLOSE = new Set([
  'p', 'li', 'dt', 'dd', 'option', 'optgroup', 'tr', 'td', 'th', 'thead', 'tbody', 'tfoot',
  'colgroup', 'caption', 'html', 'head', 'body',
]);

const TAG_NODES = new Set(['OpenTag', 'CloseTag', 'SelfClosingTag']);

function hasErrorChild(node) {
  for (let c = node.firstChild; c; c = c.nextSibling) if (c.type.isError) return true;
  return false;
}

function hasErrorInside(node) {
  let found = false;
  node.toTree().iterate({ enter(n) { if (n.type.isError) found = true; return !found; } });
  return found;
}

function tagNameText(doc, tag) {
  const name = tag.getChild('TagName');
  return name ? doc.sliceString(name.from, name.to) : null;
}

function unfinishedTag(doc, tag) {
  let quote = false;
  for (let a = tag.firstChild; a; a = a.nextSibling) {
    if (a.name !== 'Attribute') continue;
    const value = a.getChild('AttributeValue');
    if (value && hasErrorInside(value)) quote = true;
    else if (!value && !a.getChild('UnquotedAttributeValue') && hasErrorChild(a) &&
      doc.sliceString(a.from, a.to).includes('"')) quote = true;
  }
  return {
    from: tag.from,
    to: tag.to,
    title: 'Oops, this tag is not finished.',
    text: quote
      ? [{ text: 'This tag has a quote that never closes.' }]
      : [{ text: 'A tag ends with ' }, { code: '>' }, { text: '. Try adding one here.' }],
  };
}

function unclosedElement(doc, element, open) {
  const name = tagNameText(doc, open);
  const closeCode = '</' + name + '>';
  for (let child = element.firstChild; child; child = child.nextSibling) {
    if (child.name !== 'Element') continue;
    const inner = child.firstChild;
    if (inner && inner.name === 'OpenTag' && !hasErrorChild(inner) && tagNameText(doc, inner) === name) {
      return {
        from: inner.from,
        to: inner.to,
        title: 'Oops, this tag never closes.',
        text: [{ text: 'A closing tag needs a slash. Try ' }, { code: closeCode }, { text: ' here.' }],
      };
    }
  }
  return {
    from: open.from,
    to: open.to,
    title: 'Oops, this tag never closes.',
    text: [{ text: 'Add ' }, { code: closeCode }, { text: ' where it should end.' }],
  };
}

// The HTML check: the first mistake in document order.
export function findMistake(state, tree) {
  const doc = state.doc;
  let found = null;
  tree.iterate({
    enter(ref) {
      if (found) return false;
      if (TAG_NODES.has(ref.name)) {
        if (hasErrorChild(ref.node)) found = unfinishedTag(doc, ref.node);
        return false;
      }
      if (ref.name === 'Element') {
        const node = ref.node;
        const open = node.firstChild;
        const last = node.lastChild;
        if (open && open.name === 'OpenTag' && !hasErrorChild(open) && (!last || last.name !== 'CloseTag')) {
          const name = tagNameText(doc, open);
          if (name && !MAY_OMIT_CLOSE.has(name.toLowerCase())) {
            found = unclosedElement(doc, node, open);
            return false;
          }
        }
      }
    },
  });
  return found;
}

// True while the cursor sits in a tag that is still being typed, so the
// check does not complain about `<di` halfway through a word.
export function unfinishedTagAt(doc, pos) {
  const beforeFrom = Math.max(0, pos - UNFINISHED_LOOK);
  const before = doc.sliceString(beforeFrom, pos);
  const lt = before.lastIndexOf('<');
  if (lt < 0 || before.indexOf('>', lt) >= 0) return false;
  const next = lt + 1 < before.length ? before[lt + 1] : doc.sliceString(pos, pos + 1);
  if (!/^[A-Za-z/!]$/.test(next)) return false;
  const after = doc.sliceString(pos, Math.min(doc.length, pos + UNFINISHED_LOOK));
  const gt = after.indexOf('>');
  if (gt < 0) return true;
  const nextLt = after.indexOf('<');
  return nextLt >= 0 && nextLt < gt;
}

const setMistake = StateEffect.define();
const hideMistake = StateEffect.define();

function hiddenKeyOf(m, doc) {
  return m.title + '|' + doc.sliceString(m.from, m.to);
}

class HintWidget extends WidgetType {
  constructor(mistake, onLearn) {
    super();
    this.mistake = mistake;
    this.onLearn = onLearn;
  }
  eq(other) { return sameMistake(this.mistake, other.mistake); }
  toDOM(view) {
    const m = this.mistake;
    const box = document.createElement('div');
    box.className = 'hint-box';
    box.setAttribute('role', 'status');
    const icon = document.createElement('span');
    icon.className = 'hint-icon';
    icon.appendChild(svgIcon('oops', 28));
    const body = document.createElement('div');
    body.className = 'hint-body';
    const title = document.createElement('div');
    title.className = 'hint-title';
    title.textContent = m.title;
    const text = document.createElement('div');
    text.className = 'hint-text';
    for (const part of m.text) {
      if (part.code != null) {
        const code = document.createElement('code');
        code.textContent = part.code;
        text.appendChild(code);
      } else {
        text.appendChild(document.createTextNode(part.text ?? ''));
      }
    }
    const links = document.createElement('div');
    links.className = 'hint-links';
    if (m.learn !== false) {
      const learn = linkButton('learn', 'Learn about tags');
      learn.addEventListener('click', () => this.onLearn && this.onLearn());
      links.appendChild(learn);
    }
    const hide = linkButton('hide', 'Hide this hint');
    hide.addEventListener('click', () => view.dispatch({ effects: hideMistake.of(null) }));
    links.appendChild(hide);
    body.append(title, text, links);
    box.append(icon, body);
    return box;
  }
  ignoreEvent() { return true; }
}

function linkButton(act, label) {
  const b = document.createElement('button');
  b.type = 'button';
  b.className = 'hint-link';
  b.dataset.act = act;
  b.textContent = label;
  return b;
}

const mistakeMark = Decoration.mark({ class: 'cm-mistake' });

// A new hint box under a line the learner can see, but reaching below the
// editor's edge, scrolls up into view as a whole; its line stays in view.
const BOX_MARGIN_PX = 8;
function showWholeBox(view, mistake) {
  view.requestMeasure({
    key: 'hint-box-into-view',
    read(v) {
      const box = v.contentDOM.querySelector('.hint-box');
      const line = v.coordsAtPos(v.state.doc.lineAt(Math.min(mistake.to, v.state.doc.length)).from);
      if (!box || !line) return null;
      const edge = v.scrollDOM.getBoundingClientRect();
      return { below: box.getBoundingClientRect().bottom - edge.bottom, lineTop: line.top - edge.top, height: edge.height };
    },
    write(m, v) {
      if (!m || m.below <= 0 || m.lineTop < 0 || m.lineTop > m.height) return;
      v.scrollDOM.scrollTop += Math.min(m.below + BOX_MARGIN_PX, m.lineTop);
    },
  });
}

// The hint extension, made once per controller.
export function createHints({ onChange = () => {}, onLearn = () => {} } = {}) {
  function decorate(mistake, hidden, doc) {
    if (!mistake) return Decoration.none;
    const ranges = [mistakeMark.range(mistake.from, mistake.to)];
    if (hiddenKeyOf(mistake, doc) !== hidden) {
      const line = doc.lineAt(mistake.to);
      ranges.push(Decoration.widget({ widget: new HintWidget(mistake, onLearn), block: true, side: 1 }).range(line.to));
    }
    return Decoration.set(ranges, true);
  }

  const field = StateField.define({
    create: () => ({ mistake: null, hidden: null, deco: Decoration.none }),
    update(value, tr) {
      let { mistake, hidden, deco } = value;
      let rebuild = false;
      if (tr.docChanged && mistake) {
        const from = tr.changes.mapPos(mistake.from, 1);
        const to = tr.changes.mapPos(mistake.to, -1);
        mistake = from < to ? { ...mistake, from, to } : null;
        rebuild = true;
      }
      for (const e of tr.effects) {
        if (e.is(setMistake)) { mistake = e.value; rebuild = true; }
        if (e.is(hideMistake) && mistake) { hidden = hiddenKeyOf(mistake, tr.state.doc); rebuild = true; }
      }
      if (!rebuild) return value;
      deco = decorate(mistake, hidden, tr.state.doc);
      return { mistake, hidden, deco };
    },
    provide: (f) => EditorView.decorations.from(f, (v) => v.deco),
  });

  function checker(finder, skip) {
    return ViewPlugin.fromClass(class {
      constructor(view) {
        this.view = view;
        this.timer = null;
        this.schedule();
      }
      schedule() {
        clearTimeout(this.timer);
        this.timer = setTimeout(() => this.run(), CHECK_DELAY_MS);
      }
      update(update) {
        if (update.docChanged || update.selectionSet) this.schedule();
        const was = !!update.startState.field(field, false)?.mistake;
        const now = !!update.state.field(field, false)?.mistake;
        if (was !== now) onChange();
      }
      run() {
        const view = this.view;
        const state = view.state;
        if (skip && skip(state)) return;
        const tree = ensureSyntaxTree(state, state.doc.length, CHECK_PARSE_MS);
        if (!tree) return;
        const found = finder(state, tree) || null;
        const current = state.field(field, false)?.mistake || null;
        if ((!found && !current) || sameMistake(found, current)) return;
        view.dispatch({ effects: setMistake.of(found) });
        if (found) showWholeBox(view, found);
      }
      destroy() {
        clearTimeout(this.timer);
        if (this.view.state.field(field, false)?.mistake) onChange();
      }
    });
  }

  const html = [field, checker(findMistake, (s) => unfinishedTagAt(s.doc, s.selection.main.head))];
  const byFinder = new Map();
  return {
    field,
    html,
    forDetector(finder) {
      if (!byFinder.has(finder)) byFinder.set(finder, [field, checker(finder, null)]);
      return byFinder.get(finder);
    },
    mistakeOf(state) {
      return state.field(field, false)?.mistake || null;
    },
    // For tests and the self-test: what a finished check would set.
    setMistake,
    hideMistake,
  };
}

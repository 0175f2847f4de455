// The editor controller: one editor state per tab, a view per tab made when
// the tab is first shown, and one blank view for when no tab is open.
import { EditorState, Compartment, Prec } from '@codemirror/state';
import {
  EditorView, keymap, lineNumbers, highlightActiveLine, highlightActiveLineGutter, highlightSpecialChars,
  drawSelection, tooltips,
} from '@codemirror/view';
import {
  indentUnit, indentOnInput, bracketMatching, syntaxHighlighting,
} from '@codemirror/language';
import { history, defaultKeymap, historyKeymap, indentMore, indentLess } from '@codemirror/commands';
import { searchKeymap, searchPanelOpen, closeSearchPanel } from '@codemirror/search';
import { closeBrackets, closeBracketsKeymap, autocompletion, completionKeymap } from '@codemirror/autocomplete';
import { html, autoCloseTags } from '@codemirror/lang-html';
import { css } from '@codemirror/lang-css';
import { colorPicker } from '@replit/codemirror-css-color-picker';

import { highlightStyle } from './highlight.js';
import { teachingFacet, languageFacet, isTeaching } from './facets.js';
import { createHints } from './hints.js';
import { findExtension } from './find.js';
import { foldExtension, indentFold } from './fold.js';
import { litExtension } from './page.js';
import { createTips } from './tips.js';
import { createLoader, IMPORTERS } from './languages.js';
import { createKeyLanding, typeKeyInto } from './key-landing.js';
import { typingGuard, closeTagTypeOver } from './typing.js';

const CARET_STILL_MS = 5000;

// The one change that turns text a into text b: what lies between their
// common start and their common end.
export function textChange(a, b) {
  let start = 0;
  const most = Math.min(a.length, b.length);
  while (start < most && a.charCodeAt(start) === b.charCodeAt(start)) start++;
  let end = 0;
  while (end < most - start && a.charCodeAt(a.length - 1 - end) === b.charCodeAt(b.length - 1 - end)) end++;
  return { from: start, to: a.length - end, insert: b.slice(start, b.length - end) };
}

export function indentWidth(indent) {
  const raw = indent && Number.isFinite(indent.width) ? Math.round(indent.width) : NaN;
  return Number.isFinite(raw) ? Math.min(8, Math.max(2, raw)) : 2;
}

export function indentationFor(indent) {
  const width = indentWidth(indent);
  const unit = indent && indent.tabs ? '\t' : ' '.repeat(width);
  return [indentUnit.of(unit), EditorState.tabSize.of(width)];
}

export function helpersFor(teaching, on) {
  if (!on) return [];
  if (teaching) {
    return [
      autoCloseTags,
      closeTagTypeOver,
      closeBrackets(),
      autocompletion({ icons: false, defaultKeymap: false }),
      Prec.high(keymap.of([...closeBracketsKeymap, ...completionKeymap])),
    ];
  }
  return [closeBrackets(), Prec.high(keymap.of(closeBracketsKeymap))];
}

const theme = EditorView.theme({
  '&': {
    height: '100%',
    backgroundColor: 'var(--panel)',
    color: 'var(--c-text)',
    fontSize: 'var(--code-size)',
  },
  '.cm-scroller': { fontFamily: 'var(--font-code)', lineHeight: 'var(--code-lh)' },
  '.cm-content': { padding: '8px 12px 24px 0', caretColor: 'var(--brand)' },
  '.cm-gutters': { backgroundColor: 'var(--panel)', color: 'var(--num)', border: 'none' },
  '.cm-lineNumbers .cm-gutterElement': {
    width: '54px', minWidth: '54px', boxSizing: 'border-box', padding: '0 16px 0 0', textAlign: 'right',
  },
  '.cm-activeLine, .cm-activeLineGutter': { backgroundColor: 'var(--active)' },
  '&.has-selection .cm-activeLine, &.has-selection .cm-activeLineGutter': { backgroundColor: 'transparent' },
  '.cm-searchMatch': { backgroundColor: 'var(--find)', borderRadius: '3px' },
  '.cm-searchMatch.cm-searchMatch-selected': { backgroundColor: 'var(--find-now)' },
  '.cm-cursor, .cm-dropCursor': { borderLeft: '2px solid var(--brand)' },
  '&.cm-focused > .cm-scroller > .cm-selectionLayer .cm-selectionBackground, .cm-selectionBackground': {
    backgroundColor: 'var(--selection)',
  },
  '.cm-panels': {
    backgroundColor: 'var(--strip)', color: 'var(--ink)', fontFamily: 'var(--font-ui)', fontSize: '14px',
  },
  '.cm-panels.cm-panels-top': { borderBottom: '1px solid var(--line)' },
  '.cm-tooltip': {
    backgroundColor: 'var(--panel)', color: 'var(--ink)', border: '1px solid var(--line)', borderRadius: '8px',
    fontFamily: 'var(--font-code)',
  },
  '.cm-tooltip-autocomplete ul li[aria-selected]': { backgroundColor: 'var(--active)', color: 'var(--ink)' },
  '&.cm-focused .cm-matchingBracket': {
    backgroundColor: 'var(--pair)', boxShadow: 'inset 0 0 0 1px var(--pair-line)', borderRadius: '3px',
  },
  '&.cm-focused .cm-nonmatchingBracket': { backgroundColor: 'transparent', color: 'inherit' },
});

// The same two objects every time: a fresh one per key would count as new
// attributes and make the view compare and write them again.
const SELECTED = { class: 'has-selection' };
const UNSELECTED = {};
const hasSelection = EditorView.editorAttributes.compute(['selection'], (state) =>
  state.selection.ranges.some((r) => !r.empty) ? SELECTED : UNSELECTED);

// Ahead of the default keymap, whose Escape would only drop a selection
// (a found match is one) and leave the bar open.
const escapeClosesFind = Prec.high(keymap.of([{
  key: 'Escape',
  run: (view) => (searchPanelOpen(view.state) ? closeSearchPanel(view) : false),
}]));

let tooltipRootEl = null;
function tooltipRoot() {
  if (typeof document === 'undefined') return undefined;
  if (!tooltipRootEl) {
    tooltipRootEl = document.getElementById('tooltip-root');
    if (!tooltipRootEl) {
      tooltipRootEl = document.createElement('div');
      tooltipRootEl.id = 'tooltip-root';
      document.body.appendChild(tooltipRootEl);
    }
  }
  return tooltipRootEl;
}

function baseSetup() {
  return [
    lineNumbers(),
    highlightActiveLine(),
    highlightActiveLineGutter(),
    highlightSpecialChars(),
    drawSelection(),
    typingGuard,
    history(),
    indentOnInput(),
    bracketMatching(),
    findExtension,
    hasSelection,
    escapeClosesFind,
    EditorView.lineWrapping,
    syntaxHighlighting(highlightStyle),
    theme,
    EditorView.contentAttributes.of({
      spellcheck: 'false', autocorrect: 'off', autocapitalize: 'off', 'aria-label': 'Code',
    }),
    tooltips({ parent: tooltipRoot() }),
    keymap.of([
      { key: 'Tab', run: indentMore, shift: indentLess },
      ...defaultKeymap,
      ...searchKeymap.filter((b) => b.key !== 'Mod-Shift-l'),
      ...historyKeymap,
    ]),
  ];
}

export function createEditor(host, callbacks = {}, options = {}) {
  const loader = options.loader || createLoader(IMPORTERS);
  const hints = createHints({
    onChange: () => callbacks.onHintChange && callbacks.onHintChange(),
    onLearn: () => callbacks.onLearn && callbacks.onLearn(),
  });
  const tips = createTips({
    lookup: callbacks.lookup,
    onHelpWord: callbacks.onHelpWord,
    pictureFor: callbacks.pictureFor,
  });
  const folding = foldExtension((state) => hints.mistakeOf(state));
  const htmlSupport = html({ autoCloseTags: false });
  const cssSupport = css();

  const indentSlot = new Compartment();
  const helperSlot = new Compartment();
  const measureSlot = new Compartment();
  const languageSlot = new Compartment();

  const base = baseSetup();
  const landing = createKeyLanding(options.now ? { now: options.now } : {});
  let helpersOn = true;
  let caretTimer = null;
  let shown = null;

  function caretStill() {
    if (!host) return;
    host.classList.remove('caret-still');
    clearTimeout(caretTimer);
    caretTimer = setTimeout(() => host.classList.add('caret-still'), CARET_STILL_MS);
  }

  const listener = EditorView.updateListener.of((update) => {
    if ((update.selectionSet || update.focusChanged) && update.view.hasFocus) caretStill();
    if (callbacks.onUpdate) callbacks.onUpdate(update);
  });

  function languageExtensions(id, teaching, fileName) {
    const ext = [teachingFacet.of(!!teaching), languageFacet.of(id)];
    if (id === 'html' || id === 'css') {
      ext.push(id === 'html' ? htmlSupport : cssSupport);
      if (teaching) {
        if (id === 'html') ext.push(hints.html);
        else ext.push(colorPicker);
        ext.push(litExtension, tips);
      }
      return ext;
    }
    if (id === 'text' || !Object.hasOwn(IMPORTERS, id)) return ext;
    if (!loader.languageLoaded(id)) throw new Error(`the language ${id} is not loaded`);
    const mod = loader.moduleOf(id);
    if (!mod) return ext; // failed to load: plain text
    ext.push(mod.support(fileName || ''));
    if (mod.legacy) ext.push(indentFold);
    if (typeof mod.findMistake === 'function') ext.push(hints.forDetector(mod.findMistake));
    return ext;
  }

  function newState(text, languageId, indent, { teaching = false, fileName = '' } = {}) {
    return EditorState.create({
      doc: text,
      extensions: [
        indentSlot.of(indentationFor(indent)),
        base,
        helperSlot.of(helpersFor(!!teaching, helpersOn)),
        measureSlot.of([]),
        languageSlot.of(languageExtensions(languageId, teaching, fileName)),
        folding,
        listener,
      ],
    });
  }

  // Changes a tab's state through its view when it has one, so the view
  // and the tab never disagree.
  function applyToTab(tab, effects) {
    if (tab.view) {
      tab.view.dispatch({ effects });
      tab.state = tab.view.state;
    } else if (tab.state) {
      tab.state = tab.state.update({ effects }).state;
    }
  }

  function makeView(state, visible) {
    const box = document.createElement('div');
    box.className = 'editor-box';
    if (!visible) box.hidden = true;
    host.appendChild(box);
    const view = new EditorView({ state, parent: box });
    view.quillbayBox = box;
    for (const type of ['focus', 'keydown', 'mousedown']) view.contentDOM.addEventListener(type, caretStill);
    return view;
  }

  // Input the view's content already holds but the editor has not read
  // yet goes into the view's own state before anything else is shown or
  // its state replaced, so it lands in the tab it was typed in.
  function readPending(view) {
    if (!view || view.destroyed || !view.observer) return;
    view.observer.forceFlush();
    if (view.quillbayTab) view.quillbayTab.state = view.state;
  }

  // The state that replaces a view's own, with the input the view still
  // held typed on top of it when both start from the same text.
  function pendingOnto(view, wanted) {
    const before = view.state.doc;
    readPending(view);
    const after = view.state.doc;
    if (after === before || !wanted.doc.eq(before)) return wanted;
    return wanted.update({ changes: textChange(before.toString(), after.toString()), userEvent: 'input.type' }).state;
  }

  function display(view) {
    if (shown === view) return;
    if (shown) {
      readPending(shown);
      shown.quillbayBox.hidden = true;
    }
    view.quillbayBox.hidden = false;
    shown = view;
    landing.shown(view);
  }

  // A key typed before the last switch but handed over after it goes to
  // the view that was shown when it was typed.
  function onKeyDown(event) {
    if (!shown || event.isComposing || event.keyCode === 229) return;
    if (!(event.target instanceof Node) || !shown.contentDOM.contains(event.target)) return;
    const owner = landing.ownerOf(event.timeStamp);
    if (!owner || owner === shown) return;
    if (!owner.destroyed && !typeKeyInto(owner, event)) return;
    event.preventDefault();
    event.stopImmediatePropagation();
  }
  if (host) host.ownerDocument.defaultView.addEventListener('keydown', onKeyDown, true);

  const blank = host ? makeView(newState('', 'html', null, { teaching: true }), true) : null;
  shown = blank;
  if (blank) landing.shown(blank);

  const controller = {
    get view() { return shown; },
    newState,
    loadLanguages: (ids) => loader.loadLanguages(ids),
    languageLoaded: (id) => loader.languageLoaded(id),
    setLanguage(tab, languageId, opts = {}) {
      const state = tab.view ? tab.view.state : tab.state;
      const teaching = opts.teaching ?? isTeaching(state);
      const fileName = opts.fileName ?? tab.name ?? '';
      applyToTab(tab, [
        helperSlot.reconfigure(helpersFor(teaching, helpersOn)),
        languageSlot.reconfigure(languageExtensions(languageId, teaching, fileName)),
      ]);
      tab.language = languageId;
    },
    show(tab) {
      if (!tab.view) {
        tab.view = makeView(tab.state, false);
        tab.view.quillbayTab = tab;
      } else if (tab.view.state !== tab.state) {
        const wanted = pendingOnto(tab.view, tab.state);
        tab.state = wanted;
        const top = tab.view.scrollDOM.scrollTop;
        tab.view.setState(wanted);
        tab.view.scrollDOM.scrollTop = top;
      }
      display(tab.view);
    },
    showBlank() {
      if (blank) display(blank);
    },
    drop(tab) {
      if (!tab.view) return;
      if (shown === tab.view) controller.showBlank();
      const box = tab.view.quillbayBox;
      tab.view.destroy();
      box.remove();
      tab.view = null;
    },
    setTypingHelpers(on, tabs = []) {
      helpersOn = !!on;
      for (const tab of tabs) {
        const state = tab.view ? tab.view.state : tab.state;
        if (state) applyToTab(tab, [helperSlot.reconfigure(helpersFor(isTeaching(state), helpersOn))]);
      }
    },
    remeasure(tabs = []) {
      const views = [blank, ...tabs.map((t) => t.view)].filter(Boolean);
      for (const view of views) {
        view.dispatch({ effects: measureSlot.reconfigure(EditorView.theme({})) });
        view.requestMeasure();
        if (view.quillbayTab) view.quillbayTab.state = view.state;
      }
    },
    setText(state, text) {
      return state.update({ changes: { from: 0, to: state.doc.length, insert: text } }).state;
    },
    hintActive(state) {
      return !!hints.mistakeOf(state);
    },
    // Exposed for the self-test: the hint machinery of this controller.
    __hints: hints,
  };
  return controller;
}

// The Find bar: find and change literal text, with a live count.
import {
  search, SearchQuery, setSearchQuery, getSearchQuery, searchPanelOpen, openSearchPanel,
  closeSearchPanel, findNext, findPrevious, replaceNext, replaceAll,
} from '@codemirror/search';
import { runScopeHandlers } from '@codemirror/view';
import { el } from './dom.js';

export const MATCH_CAP = 999;

function queryOf(search, replace) {
  return new SearchQuery({ search, replace, literal: true, caseSensitive: false });
}

export function countMatches(state, query) {
  if (typeof query === 'string') query = queryOf(query, '');
  if (!query || !query.search) return { total: 0, at: 0, capped: false };
  const main = state.selection.main;
  let total = 0;
  let at = 0;
  const cursor = query.getCursor(state);
  for (let next = cursor.next(); !next.done; next = cursor.next()) {
    total += 1;
    if (total > MATCH_CAP) return { total: MATCH_CAP, at: 0, capped: true };
    if (!at && next.value.from === main.from && next.value.to === main.to) at = total;
  }
  return { total, at, capped: false };
}

export function countText(count, searching) {
  if (!searching) return '';
  if (count.capped) return `${MATCH_CAP}+ found`;
  if (count.total === 0) return 'Not found';
  if (count.at) return `${count.at} of ${count.total}`;
  if (count.total === 1) return '1 found';
  return `${count.total} found`;
}

function field(name, label, value) {
  const input = el('input', 'find-field');
  input.type = 'text';
  input.name = name;
  input.placeholder = label;
  input.setAttribute('aria-label', label);
  input.setAttribute('spellcheck', 'false');
  input.setAttribute('autocomplete', 'off');
  input.setAttribute('autocorrect', 'off');
  input.setAttribute('autocapitalize', 'off');
  input.value = value;
  return input;
}

function button(name, label) {
  const b = el('button', 'btn btn-secondary find-btn', label);
  b.type = 'button';
  b.name = name;
  return b;
}

class FindPanel {
  constructor(view) {
    this.view = view;
    const query = getSearchQuery(view.state);
    this.searchField = field('search', 'Find a word', query.search);
    this.searchField.setAttribute('main-field', 'true');
    this.replaceField = field('replace', 'Change it to', query.replace);
    this.count = el('span', 'find-count');
    this.count.setAttribute('aria-live', 'polite');
    const close = el('button', 'find-close', '×');
    close.type = 'button';
    close.name = 'close';
    close.setAttribute('aria-label', 'Close the Find bar');
    close.title = 'Close (Esc)';

    const actions = [
      [button('prev', 'Back'), findPrevious],
      [button('next', 'Next'), findNext],
      [button('replace', 'Change'), replaceNext],
      [button('replaceAll', 'Change all'), replaceAll],
    ];
    for (const [b, command] of actions) {
      b.addEventListener('click', () => { this.commit(); command(view); });
    }
    close.addEventListener('click', () => closeSearchPanel(view));
    for (const f of [this.searchField, this.replaceField]) f.addEventListener('input', () => this.commit());

    const row1 = el('div', 'find-row');
    row1.append(this.searchField, actions[0][0], actions[1][0], this.count, close);
    const row2 = el('div', 'find-row');
    row2.append(this.replaceField, actions[2][0], actions[3][0]);
    this.dom = el('div', 'qb-find');
    this.dom.setAttribute('role', 'search');
    this.dom.setAttribute('aria-label', 'Find and change');
    this.dom.append(row1, row2);
    this.dom.addEventListener('keydown', (e) => this.keydown(e));
    this.query = query;
    this.showCount();
  }

  commit() {
    const q = queryOf(this.searchField.value, this.replaceField.value);
    if (!q.eq(this.query)) {
      this.query = q;
      this.view.dispatch({ effects: setSearchQuery.of(q) });
    }
  }

  keydown(e) {
    if (runScopeHandlers(this.view, e, 'search-panel')) {
      e.preventDefault();
      return;
    }
    if (e.key !== 'Enter' || e.isComposing) return;
    if (e.target === this.searchField) {
      e.preventDefault();
      this.commit();
      (e.shiftKey ? findPrevious : findNext)(this.view);
    } else if (e.target === this.replaceField) {
      e.preventDefault();
      this.commit();
      replaceNext(this.view);
    }
  }

  showCount() {
    const count = countMatches(this.view.state, this.query);
    const searching = !!this.query.search;
    this.count.textContent = countText(count, searching);
    this.count.classList.toggle('none', searching && count.total === 0);
  }

  mount() {
    this.searchField.select();
  }

  update(update) {
    let changed = update.docChanged || update.selectionSet;
    for (const tr of update.transactions) {
      for (const e of tr.effects) {
        if (!e.is(setSearchQuery)) continue;
        changed = true;
        if (!e.value.eq(this.query)) {
          this.query = e.value;
          this.searchField.value = e.value.search;
          this.replaceField.value = e.value.replace;
        }
      }
    }
    if (changed) this.showCount();
  }

  get top() { return true; }
}

export const findExtension = search({
  top: true,
  literal: true,
  caseSensitive: false,
  createPanel: (view) => new FindPanel(view),
});

function panelField(view, name) {
  return view.dom.querySelector(`.qb-find input[name="${name}"]`);
}

export function runFind(view, what) {
  if (!view) return false;
  if (what === 'find' || what === 'replace') {
    const wasOpen = searchPanelOpen(view.state);
    openSearchPanel(view);
    const searchField = panelField(view, 'search');
    if (wasOpen && searchField) {
      searchField.focus();
      searchField.select();
    }
    if (what === 'replace') {
      const replace = panelField(view, 'replace');
      if (replace) replace.focus();
    }
    return true;
  }
  if (what === 'find-next') return findNext(view);
  if (what === 'find-prev') return findPrevious(view);
  return false;
}

// Which view a key belongs to. The web view hands the page one key at a
// time and waits for each, while a mouse press goes by its own road: on a
// busy page a click on another tab overtakes keys typed before it, and those
// keys then reach the page after the switch, into the view now shown. Every
// key carries the time it was typed, so the controller keeps the last few
// switches and sends such a key to the view that was shown when it was typed.
import { EditorView, runScopeHandlers } from '@codemirror/view';

const KEEP = 8;
// A key handed over later than this, or stamped ahead of now, counts as
// typed now: a stamp from some other clock must never move keys elsewhere.
const LATE_LIMIT_MS = 10000;

export function createKeyLanding({ now = () => performance.now() } = {}) {
  const shows = [];

  // When a switch was asked for: the event being handled (a click on a tab
  // is stamped with the moment of the click), else now.
  function stampOfSwitch() {
    const cause = globalThis.event;
    const at = now();
    const stamp = cause && typeof cause.timeStamp === 'number' ? cause.timeStamp : at;
    return plausible(stamp, at) ? stamp : at;
  }

  function plausible(stamp, at) {
    return Number.isFinite(stamp) && stamp <= at && stamp >= at - LATE_LIMIT_MS;
  }

  return {
    // The view is shown from this switch on.
    shown(view, stamp = stampOfSwitch()) {
      const last = shows[shows.length - 1];
      if (last && last.view === view) return;
      shows.push({ stamp: Math.max(stamp, last ? last.stamp : -Infinity), view });
      if (shows.length > KEEP) shows.shift();
    },
    // The view that was shown when a key stamped so was typed; null when
    // that is the view shown now or unknown.
    ownerOf(stamp) {
      const at = now();
      if (!plausible(stamp, at) || shows.length < 2) return null;
      for (let i = shows.length - 1; i >= 0; i--) {
        if (shows[i].stamp <= stamp) return i === shows.length - 1 ? null : shows[i].view;
      }
      return null;
    },
  };
}

function printable(event) {
  if (event.ctrlKey || event.metaKey || event.altKey) return null;
  const key = event.key;
  return typeof key === 'string' && [...key].length === 1 ? key : null;
}

// Types one key into a view the way the editor types it: its key bindings
// first, then its input handlers (the typing helpers), else the plain text.
// False when the key neither edits nor moves anything there.
export function typeKeyInto(view, event) {
  if (runScopeHandlers(view, event, 'editor')) return true;
  const text = printable(event);
  if (text == null) return false;
  const { from, to } = view.state.selection.main;
  const insert = () => view.state.update(view.state.replaceSelection(text), { userEvent: 'input.type', scrollIntoView: true });
  const handlers = view.state.facet(EditorView.inputHandler);
  if (!handlers.some((handler) => handler(view, from, to, text, insert))) view.dispatch(insert());
  return true;
}

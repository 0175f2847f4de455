// The session: the saved files open now, which the next start brings back.
// Every flow that opens, closes, moves or saves a tab writes it, so it sits
// below them all, beside the model.
import { S, isOnDisk } from "./state.js";
import { quietly } from "./flows-model.js";

let lastSession;

export function sessionNow() {
  const tabs = S.tabs.filter((tab) => isOnDisk(tab)).map((tab) => tab.path);
  if (tabs.length === 0) return null;
  const side = S.sideManual === "shown" || S.sideManual === "hidden" ? S.sideManual : null;
  return { tabs, active: tabs.includes(S.activePath) ? S.activePath : null, side };
}

export function writeSession() {
  const session = sessionNow();
  if (S.prefs) S.prefs.session = session;
  const text = JSON.stringify(session);
  if (text === lastSession) return;
  lastSession = text;
  quietly("set_prefs", { patch: { session } });
}

/*
 * Carries calls from the page to the host and brings replies and host events back. `invoke` stores
 * a promise under a fresh id and dispatches the call as text; the relay reads the id, puts the key
 * in front and posts the message to the handler. The reply goes back with that id at its head, and
 * the first script settles the promise it belongs to. Host events skip the relay: they are
 * dispatched on the document, and each goes to the handlers `listen` stored for its name.
 */
#pragma once
// The scripts the shell puts into the page before any page script runs.
// The page's main world gets `__quillbayBridge` (invoke, listen) and the
// drag regions; the relay lives in a named world of the top frame, the only
// world where the message handler exists, and the two talk through DOM
// events carrying JSON text (a frame of another origin cannot reach them).
#include <string>
#include <string_view>

namespace qb {

// The relay, the message handler and the scripts that emit host events must all use this same
// world, or the relay finds no handler.
inline constexpr std::string_view kBridgeWorld = "quillbay-bridge";
// The relay spells this name out as messageHandlers.quillbay, so the two must change together.
inline constexpr std::string_view kBridgeHandler = "quillbay";
// The scripts below hold these three event names as literals; a change here must be made there as
// well.
inline constexpr std::string_view kCallEvent = "quillbay:call";
inline constexpr std::string_view kReplyEvent = "quillbay:reply";
inline constexpr std::string_view kHostEvent = "quillbay:event";

// Frozen first, so no page script can add to or change Object.prototype.
inline constexpr std::string_view kFreezeScript = "Object.freeze(Object.prototype);";

// Takes its own references to the DOM and JSON functions at the start, so a page script that
// replaces them later does not affect the bridge. The id must stay the first key given to
// stringify, since the relay matches it at the head of the text: a first invoke("x") sends
// {"id":1,"name":"x","args":{}}. Handlers are copied before they are called, so one may remove
// itself meanwhile. They sit in a Set, so adding the same function twice for one event calls it
// once.
inline constexpr std::string_view kMainWorldScript = R"JS((() => {
  "use strict";
  const doc = document;
  const on = EventTarget.prototype.addEventListener;
  const send = EventTarget.prototype.dispatchEvent;
  const Custom = CustomEvent;
  const parse = JSON.parse;
  const stringify = JSON.stringify;
  const pending = new Map();
  const listeners = new Map();
  let next = 0;

  on.call(doc, "quillbay:reply", (event) => {
    if (typeof event.detail !== "string") return;
    const message = parse(event.detail);
    const waiting = pending.get(message.id);
    if (!waiting) return;
    pending.delete(message.id);
    if (message.ok) waiting.resolve(message.value);
    else waiting.reject(message.value);
  });

  on.call(doc, "quillbay:event", (event) => {
    if (typeof event.detail !== "string") return;
    const message = parse(event.detail);
    const handlers = listeners.get(message.event);
    if (!handlers) return;
    for (const handler of [...handlers]) {
      try {
        handler({ event: message.event, payload: message.payload });
      } catch (error) {
        // A failing listener must not stop the others; it is reported as
        // an uncaught error like any other.
        setTimeout(() => { throw error; });
      }
    }
  });

  function invoke(name, args = {}) {
    return new Promise((resolve, reject) => {
      let text;
      const id = ++next;
      try {
        // Arguments cross as one JSON text; a value JSON cannot carry fails
        // here instead of leaving the promise unsettled.
        text = stringify({ id, name: String(name), args: args ?? {} });
      } catch (error) {
        reject(String(error));
        return;
      }
      pending.set(id, { resolve, reject });
      send.call(doc, new Custom("quillbay:call", { detail: text }));
    });
  }

  function listen(event, handler) {
    const name = String(event);
    if (!listeners.has(name)) listeners.set(name, new Set());
    listeners.get(name).add(handler);
    return Promise.resolve(() => { listeners.get(name)?.delete(handler); });
  }

  Object.defineProperty(globalThis, "__quillbayBridge", {
    value: Object.freeze({ invoke, listen }),
    enumerable: false, configurable: false, writable: false,
  });

  // Drag regions: a main-button press on a marked element itself (not on
  // its children) moves the window; a double press maximizes or restores.
  on.call(doc, "mousedown", (event) => {
    if (event.button !== 0) return;
    const target = event.target;
    if (!(target instanceof Element) || !target.hasAttribute("data-drag-region")) return;
    event.preventDefault();
    const name = event.detail === 2 ? "plugin:window|internal_toggle_maximize" : "plugin:window|start_dragging";
    invoke(name).catch(() => {});
  }, true);
})();)JS";

// `@KEY@` is replaced by the run's invoke key; the page's world never sees it.
inline constexpr std::string_view kRelayScriptTemplate = R"JS((() => {
  "use strict";
  const key = "@KEY@";
  const handler = window.webkit.messageHandlers.quillbay;
  const doc = document;
  // A large call crosses in parts, which the host takes one per turn of its
  // main loop. A cut never falls inside a surrogate pair, which would turn
  // both halves into replacement characters.
  const part = 262144;
  const parts = (text) => {
    const out = [];
    for (let at = 0; at < text.length;) {
      let end = Math.min(at + part, text.length);
      const last = text.charCodeAt(end - 1);
      if (end < text.length && last >= 0xd800 && last <= 0xdbff) end += 1;
      out.push(text.slice(at, end));
      at = end;
    }
    return out;
  };
  const answer = (id, reply) => {
    doc.dispatchEvent(new CustomEvent("quillbay:reply", { detail: '{"id":' + id + "," + reply.slice(1) }));
  };
  doc.addEventListener("quillbay:call", (event) => {
    const text = event.detail;
    if (typeof text !== "string") return;
    // The page's world writes the id first, so it is read from the head of
    // the text: a call may carry a whole project, parsed once, by the host.
    const head = /^\{"id":(\d{1,16}),/.exec(text);
    const id = head ? Number(head[1]) : NaN;
    if (!Number.isSafeInteger(id)) return;
    const message = key + text;
    handler.postMessage(message.length > part ? parts(message) : message).then(
      (reply) => answer(id, String(reply)),
      (error) => answer(id, JSON.stringify({ ok: false, value: String(error?.message ?? error) })));
  });
})();)JS";

// Builds the relay for one run. The key lands inside a double-quoted script string, so it must
// hold no quote, backslash or line break. The host strips the same key from the front of each
// call. The size limit counts the key too: a message of 262144 units goes whole, while one of
// 600000 goes as parts of 262144, 262144 and 75712, if no cut meets a surrogate pair.
inline std::string relay_script(std::string_view key) {
  std::string script(kRelayScriptTemplate);
  // 5 is the length of the placeholder. Only its first occurrence is replaced, so the template
  // must hold it exactly once; if it were gone, find would give npos and replace would throw.
  script.replace(script.find("@KEY@"), 5, key);
  return script;
}

}  // namespace qb

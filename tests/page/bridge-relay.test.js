// The bridge's relay (app/src/main/shell/bridge_scripts.h) sends a large
// call in parts; joined, the parts are the keyed call text exactly, and no
// cut falls inside a surrogate pair, which would turn both halves into
// replacement characters on the host.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";

const header = readFileSync(new URL("../../app/src/main/shell/bridge_scripts.h", import.meta.url), "utf8");
const template = header.slice(header.indexOf("kRelayScriptTemplate"));
const relaySource = template.slice(template.indexOf('R"JS(') + 5, template.indexOf(')JS"'));

// Runs the relay against a stand-in document and handler; answers what the
// handler was sent for one call text.
function sent(text) {
  const listeners = new Map();
  const posted = [];
  const document = {
    addEventListener: (name, handler) => listeners.set(name, handler),
    dispatchEvent: () => true,
  };
  const window = { webkit: { messageHandlers: { quillbay: { postMessage: (m) => { posted.push(m); return new Promise(() => {}); } } } } };
  new Function("window", "document", "CustomEvent", relaySource.replace("@KEY@", "KEY"))(window, document, class {});
  listeners.get("quillbay:call")({ detail: text });
  return posted;
}

test("a small call crosses as one keyed string", () => {
  const text = '{"id":1,"name":"read_files","args":{"paths":["/a.html"]}}';
  assert.deepEqual(sent(text), ["KEY" + text]);
});

test("a large call crosses in parts that join to the keyed text, never cutting a surrogate pair", () => {
  const emoji = "\u{1F600}";
  for (const shift of [0, 1, 2, 3]) {
    // Pairs around every likely cut of the first parts.
    const body = ("x".repeat(shift) + emoji).repeat(400000);
    const text = '{"id":7,"name":"write_files","args":{"files":[{"path":"/a.html","text":"' + body + '"}]}}';
    const [parts] = sent(text);
    assert.ok(Array.isArray(parts) && parts.length > 1, "sent in parts");
    assert.equal(parts.join(""), "KEY" + text);
    for (const part of parts.slice(0, -1)) {
      const last = part.charCodeAt(part.length - 1);
      assert.ok(!(last >= 0xd800 && last <= 0xdbff), "no part ends inside a pair");
      const first = part.charCodeAt(0);
      assert.ok(!(first >= 0xdc00 && first <= 0xdfff), "no part starts inside a pair");
    }
  }
});

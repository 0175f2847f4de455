import { test } from "node:test";
import assert from "node:assert/strict";
import { errorDetail, errorLine, installErrorCollector } from "../../ui/errors.js";

const AT = new Date(Date.UTC(2026, 0, 2, 3, 4, 5, 6));

test("an error line is the UTC time with milliseconds, the kind and the detail", () => {
  const cases = [
    ["a plain text reason", "promise", "disk full", "2026-01-02T03:04:05.006Z promise: disk full"],
    ["a number", "promise", 42, "2026-01-02T03:04:05.006Z promise: 42"],
    ["null", "promise", null, "2026-01-02T03:04:05.006Z promise: null"],
    ["undefined", "error", undefined, "2026-01-02T03:04:05.006Z error: undefined"],
    ["an object with an empty stack", "promise", { stack: "", message: "m" }, "2026-01-02T03:04:05.006Z promise: [object Object]"],
  ];
  for (const [name, kind, value, wanted] of cases) {
    assert.equal(errorLine(kind, value, AT), wanted, name);
  }
});

test("the detail is the stack, led by the error's own text when the stack lacks it", () => {
  const webkit = new Error("boom");
  webkit.stack = "f@quillbay://localhost/app.js:1:2\nboot@quillbay://localhost/app.js:3:4";
  assert.equal(errorDetail(webkit), "Error: boom\nf@quillbay://localhost/app.js:1:2\nboot@quillbay://localhost/app.js:3:4");

  const v8 = new TypeError("bad");
  v8.stack = "TypeError: bad\n    at f (app.js:1:2)";
  assert.equal(errorDetail(v8), "TypeError: bad\n    at f (app.js:1:2)");

  const noStack = new RangeError("far");
  noStack.stack = "";
  assert.equal(errorDetail(noStack), "RangeError: far");
});

test("a value that cannot be turned into text still gives a line", () => {
  const bare = Object.create(null);
  bare.code = "x";
  assert.equal(errorDetail(bare), '{"code":"x"}');
});

function errorEvent(type, fields) {
  const event = new Event(type);
  Object.assign(event, fields);
  return event;
}

test("the collector keeps lines in order and sends each one, dropping send failures", async () => {
  const target = new EventTarget();
  const sent = [];
  let calls = 0;
  installErrorCollector(target, (line) => {
    calls += 1;
    sent.push(line);
    if (calls === 2) throw new Error("bridge gone");
    return calls === 3 ? Promise.reject("no host") : Promise.resolve(null);
  });
  const thrown = new Error("first");
  target.dispatchEvent(errorEvent("error", { error: thrown, message: "ignored" }));
  target.dispatchEvent(errorEvent("unhandledrejection", { reason: "second" }));
  target.dispatchEvent(errorEvent("error", { error: null, message: "third" }));

  const lines = target.__quillbayErrors;
  assert.equal(lines.length, 3);
  assert.deepEqual(sent, lines);
  assert.match(lines[0], /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z error: Error: first\n/);
  assert.match(lines[1], / promise: second$/);
  assert.match(lines[2], / error: third$/);
  // A rejected send must not surface as an unhandled rejection.
  await new Promise((resolve) => setTimeout(resolve, 10));
});

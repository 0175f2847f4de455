// The smoke test's core: the waits, the element description, the step
// record, the picture names and the report. It touches no page module and
// no host command of its own (they come in as functions), so it runs in node
// too.
import { asText, LATE, lateText, realTimer, TEST_LIMIT_MS, wait, withinLimit } from "./tests/runner.js";

export const MIN_STEPS = 49;
export const MIN_TEMPLATES = 42;
export const UNTIL_MS = 6000;
// A step that has not ended by then fails, and the run goes on from there:
// the self-test's limit for one row.
export const STEP_LIMIT_MS = TEST_LIMIT_MS;
const POLL_MS = 40;
const SCRIPT_ERROR_CHARS = 300;

// The checks and the pause are the self-test runner's own.
export { assert, eq, wait } from "./tests/runner.js";

export function messageOf(thrown) {
  if (thrown instanceof Error) return thrown.message;
  if (thrown && typeof thrown === "object" && typeof thrown.message === "string") return thrown.message;
  return asText(thrown);
}

// Tries the test every 40 ms; a throw counts as not yet. A label given as a
// function is read when the time is up, so it tells the state at the end.
export async function until(test, label, ms = UNTIL_MS, now = () => performance.now()) {
  const start = now();
  for (;;) {
    let value = false;
    try {
      value = await test();
    } catch {
      value = false;
    }
    if (value) return value;
    if (now() - start >= ms) {
      const text = typeof label === "function" ? label() : label;
      throw new Error(`waited ${ms} ms for ${text}`);
    }
    await wait(POLL_MS);
  }
}

const oneBlank = (text) => String(text ?? "").replace(/\s+/g, " ");

// "button#btn-new.btn.quiet \"New\"": enough to tell which element a failed
// click met.
export function describe(el) {
  if (!el) return "nothing";
  let text = String(el.tagName ?? "").toLowerCase();
  if (el.id) text += `#${el.id}`;
  const classes = el.classList ? [...el.classList] : [];
  if (classes.length > 0) text += `.${classes.join(".")}`;
  const words = oneBlank(String(el.textContent ?? "").trim()).slice(0, 40);
  if (words) text += ` "${words}"`;
  return text;
}

export function wordsOf(el) {
  return oneBlank(el?.textContent ?? "");
}

// smoke-07-mistake-hint-for-an-unfinished-tag.png
export function pictureName(n, label) {
  const slug = String(label)
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, "-")
    .replace(/^-+|-+$/g, "");
  return `smoke-${String(n).padStart(2, "0")}-${slug}.png`;
}

// The step function and the picture in the middle of a step. `errors` is the
// page's error list; `snapshot` asks the host for a picture by name and
// answers whether one was stored; `pause` waits out the page's painting.
export function createStepper({
  errors = [], snapshot = async () => false, pause = async () => {}, now = () => performance.now(),
  limitMs = STEP_LIMIT_MS, timer = realTimer,
} = {}) {
  const results = [];
  let pictures = 0;

  async function shoot(name) {
    try {
      return (await snapshot(name)) === true;
    } catch {
      return false;
    }
  }

  async function step(name, body) {
    const row = { name, ok: true };
    const errorsBefore = errors.length;
    const start = now();
    try {
      if ((await withinLimit(body, limitMs, timer)) === LATE) {
        row.ok = false;
        row.error = lateText(limitMs);
      }
    } catch (thrown) {
      row.ok = false;
      row.error = messageOf(thrown);
    }
    if (errors.length > errorsBefore) {
      row.ok = false;
      const first = asText(errors[errorsBefore]).slice(0, SCRIPT_ERROR_CHARS);
      row.error = `${row.error != null ? `${row.error}; ` : ""}script error: ${first}`;
    }
    const ms = Math.round(now() - start);
    await pause();
    pictures += 1;
    const file = pictureName(pictures, name);
    const shot = (await shoot(file)) ? file : null;
    const out = { name: row.name, ok: row.ok };
    if (!row.ok) out.error = row.error;
    out.ms = ms;
    out.shot = shot;
    results.push(out);
    return out;
  }

  async function picture(label) {
    await pause();
    await shoot(pictureName(pictures + 1, label));
  }

  return { results, step, picture };
}

export function makeSmokeReport({ results, ua, lostLoads = 0, lostTraces = [], hostTrace = [], keyWindow = false, errors = [], createdAt = new Date() }) {
  const failed = results.filter((row) => !row.ok).length;
  return {
    createdAt: createdAt.toISOString(),
    ua,
    total: results.length,
    passed: results.length - failed,
    failed,
    lostLoads,
    lostTraces,
    hostTrace: lostLoads !== 0 ? hostTrace : [],
    keyWindow,
    errors: [...errors],
    minSteps: MIN_STEPS,
    results,
  };
}

// The self-test runner's core: the filter, the test wrapper `t`, the checks,
// the waits and the report. It touches no page module, so it runs in node too.
export const MIN_TESTS = 202;
// A test that has not ended by then holds the whole run; it fails and the
// run stops there with the report so far.
export const TEST_LIMIT_MS = 300000;
const WAIT_MS = 4000;
// For a wait on something the program is sure to do, only later on a busy
// machine (a dialog, a tip, an update going out): long enough for any load,
// well inside a row's own limit, so a real hang still fails the one row.
export const STATE_WAIT_MS = 60000;
const SETTLE_MS = 6000;
const POLL_MS = 5;

// "all" means no filter; any other text keeps the tests whose names hold it.
export function filterOf(selfTest) {
  return typeof selfTest === "string" && selfTest !== "" && selfTest !== "all" ? selfTest : null;
}

export function wait(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

export function asText(value) {
  try {
    return String(value);
  } catch {
    return Object.prototype.toString.call(value);
  }
}

function messageOf(thrown) {
  if (thrown instanceof Error) return thrown.message;
  return asText(thrown);
}

function json(value) {
  try {
    const text = JSON.stringify(value);
    return text === undefined ? asText(value) : text;
  } catch {
    return asText(value);
  }
}

export function assert(cond, message) {
  if (!cond) throw new Error(message || "assertion failed");
}

export function eq(a, b, message) {
  if (a !== b) throw new Error(`${message || "expected equal"}: got ${json(a)}, wanted ${json(b)}`);
}

// Polls instead of sleeping a fixed time, so a slow machine passes too. A
// message given as a function is read when the time is up, so it tells the
// state at the end of the wait.
export async function until(fn, message, ms = WAIT_MS, now = () => performance.now()) {
  const start = now();
  while (now() - start < ms) {
    const value = await fn();
    if (value) return value;
    await wait(POLL_MS);
  }
  const text = typeof message === "function" ? message() : message;
  throw new Error(`timed out: ${text}`);
}

function pendingCount(pending) {
  if (!pending) return 0;
  if (typeof pending.size === "number") return pending.size;
  if (typeof pending.length === "number") return pending.length;
  return 0;
}

function quiet(P) {
  return P.phase === "live" && P.out == null && !P.pendingHtml && pendingCount(P.pendingCss) === 0;
}

function settleText(P, nowMs) {
  const last = P.lastMsg ? `${P.lastMsg.t} ${Math.round(nowMs - P.lastMsg.at)} ms ago` : "none";
  return (
    `preview to settle (phase ${P.phase}, out ${P.out}, pv ${P.pv}, ` +
    `html waiting ${Boolean(P.pendingHtml)}, css waiting ${pendingCount(P.pendingCss)}, last message ${last})`
  );
}

// A project with no page leaves the panel empty for good; once no load is
// wanted and nothing waits to be sent, that is as quiet as it gets.
function emptyForGood(P) {
  return P.phase === "none" && P.out == null && !P.loadWanted && !P.pendingHtml && pendingCount(P.pendingCss) === 0;
}

// `nothingToShow` tells whether the active project has no page for the panel.
export function makeSettle(preview, { nothingToShow = () => false, now } = {}) {
  return () => {
    const P = preview?.state;
    if (!P) return Promise.resolve();
    const settled = () => quiet(P) || (emptyForGood(P) && Boolean(nothingToShow()));
    return until(settled, () => settleText(P, Date.now()), SETTLE_MS, now);
  };
}

// Thrown by `t` once a test ran past its time limit: the run ends with the
// rows it has.
export class RunStopped extends Error {}

// What `withinLimit` answers for a body still running at its limit.
export const LATE = Symbol("late");
export const realTimer = { set: (fn, ms) => setTimeout(fn, ms), clear: (id) => clearTimeout(id) };

export const lateText = (limitMs) => `did not finish within ${Math.round(limitMs / 1000)} s`;

export function withinLimit(fn, limitMs, timer = realTimer) {
  let id;
  const late = new Promise((resolve) => {
    id = timer.set(() => resolve(LATE), limitMs);
  });
  const body = Promise.resolve().then(fn);
  return Promise.race([body, late]).finally(() => timer.clear(id));
}

// The test wrapper and its result rows. `errors` is the page's error list;
// `cleanUp` runs after every test that was not skipped. A measurement run
// (`measuring`) skips every test, even one whose name holds its word, so its
// report holds its measurement rows alone.
export function createRunner({
  filter = null, errors = [], cleanUp = async () => {}, now = () => performance.now(),
  limitMs = TEST_LIMIT_MS, timer = realTimer, measuring = false,
} = {}) {
  const results = [];

  async function t(name, fn) {
    if (measuring || (filter !== null && !name.includes(filter))) return;
    const start = now();
    const errorsBefore = errors.length;
    try {
      const value = await withinLimit(fn, limitMs, timer);
      if (value === LATE) {
        results.push({ name, ok: false, error: lateText(limitMs) });
        throw new RunStopped(name);
      }
      const row = { name, ok: true, ms: Math.round(now() - start) };
      if (typeof value === "string") row.detail = value;
      results.push(row);
    } catch (thrown) {
      if (thrown instanceof RunStopped) throw thrown;
      results.push({ name, ok: false, error: messageOf(thrown) });
    }
    if (errors.length > errorsBefore) {
      const row = results[results.length - 1];
      const first = asText(errors[errorsBefore]).slice(0, 300);
      row.ok = false;
      row.error = `${row.error ? `${row.error}; ` : ""}script error: ${first}`;
    }
    try {
      await cleanUp();
    } catch (thrown) {
      results.push({ name: `${name} (cleanup)`, ok: false, error: asText(thrown) });
    }
  }

  return { results, t };
}

export function makeReport({ results, filter, ua, lastCopied = null, lostLoads = 0, lostTraces = [], hostTrace = [], errors = [], createdAt = new Date() }) {
  const failed = results.filter((row) => row.ok === false).length;
  // No row skips on this platform; should one ever have to, it says why in
  // `skipped`, counts apart from the passes, and the report says how many.
  const skipped = results.filter((row) => row.ok !== false && row.skipped !== undefined).length;
  return {
    createdAt: createdAt.toISOString(),
    ua,
    lastCopied,
    total: results.length,
    passed: results.length - failed - skipped,
    failed,
    ...(skipped > 0 && { skipped }),
    lostLoads,
    lostTraces,
    hostTrace: lostLoads !== 0 ? hostTrace : [],
    filter: filter ?? "all",
    minTests: MIN_TESTS,
    errors: [...errors],
    results,
  };
}


export function stoppedRow(thrown) {
  const message = messageOf(thrown);
  return { name: `the self-test stopped: ${message}`, ok: false, error: message };
}

// The whole run: an error outside every test, or while the report is made,
// still ends with a failing row, a report and the quit, never with a window
// left open and no report. `report(bare)` makes and writes the report; a
// bare one asks the host for nothing more than the write.
export async function runGuarded(body, { results, report, quit }) {
  try {
    await body();
  } catch (thrown) {
    if (!(thrown instanceof RunStopped)) results.push(stoppedRow(thrown));
  }
  try {
    await report(false);
  } catch (thrown) {
    results.push(stoppedRow(thrown));
    try {
      await report(true);
    } catch {
      // Nothing is left to tell; the quit still comes.
    }
  }
  await quit();
}

// "P1", "P2", ... one counter for the whole run.
export function freshFolders() {
  let count = 0;
  return () => `P${++count}`;
}

// The command modifier of key events: Command on a Mac, Control elsewhere.
export function modKeyFor(platform) {
  return /mac/i.test(String(platform ?? "")) ? "Meta" : "Control";
}

// A key event's init with the command modifier named by `modKey`.
export function keyInit(key, { mod = false, shift = false, alt = false, modKey = "Control" } = {}) {
  return {
    key,
    bubbles: true,
    cancelable: true,
    shiftKey: shift,
    altKey: alt,
    ctrlKey: mod && modKey === "Control",
    metaKey: mod && modKey === "Meta",
  };
}

// Where `needle` first ends in `text`.
export function placeAfter(text, needle) {
  const at = text.indexOf(needle);
  if (at < 0) throw new Error(`"${needle}" not in the doc`);
  return at + needle.length;
}

// The first button whose trimmed text holds `text`, for `click`.
export function pickButton(buttons, text) {
  const names = buttons.map((button) => button.textContent.trim());
  const found = buttons.find((_, i) => names[i].includes(text));
  if (!found) throw new Error(`no button "${text}" among: ${names.join(" | ")}`);
  if (found.disabled) throw new Error(`button "${text}" is disabled`);
  return found;
}

// An object whose properties are always read from `current()`, methods bound
// to it, so one name follows the editor view across tab switches.
export function forwarding(current) {
  return new Proxy(
    {},
    {
      get(_, key) {
        const target = current();
        const value = target?.[key];
        return typeof value === "function" ? value.bind(target) : value;
      },
      set(_, key, value) {
        current()[key] = value;
        return true;
      },
      has(_, key) {
        const target = current();
        return target != null && key in target;
      },
    },
  );
}

// The nth sorted value, counted from 1, of a list of times.
export function nthSorted(times, n) {
  const sorted = [...times].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length, Math.max(1, n)) - 1];
}

export const round1 = (n) => Math.round(n * 10) / 10;
export const round2 = (n) => Math.round(n * 100) / 100;

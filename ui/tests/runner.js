// The self-test runner's core: the filter, the test wrapper `t`, the checks,
// the waits and the report. It touches no page module, so it runs in node too.
export const MIN_TESTS = 202;
const WAIT_MS = 4000;
const SETTLE_MS = 6000;
const POLL_MS = 5;

// "all" means no filter; any other text keeps the tests whose names hold it.
export function filterOf(selfTest) {
  return typeof selfTest === "string" && selfTest !== "" && selfTest !== "all" ? selfTest : null;
}

export function wait(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

function asText(value) {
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

export function makeSettle(preview) {
  return () => {
    const P = preview?.state;
    if (!P) return Promise.resolve();
    return until(() => quiet(P), () => settleText(P, Date.now()), SETTLE_MS);
  };
}

// The test wrapper and its result rows. `errors` is the page's error list;
// `cleanUp` runs after every test that was not skipped.
export function createRunner({ filter = null, errors = [], cleanUp = async () => {}, now = () => performance.now() } = {}) {
  const results = [];

  async function t(name, fn) {
    if (filter !== null && !name.includes(filter)) return;
    const start = now();
    const errorsBefore = errors.length;
    try {
      const value = await fn();
      const row = { name, ok: true, ms: Math.round(now() - start) };
      if (typeof value === "string") row.detail = value;
      results.push(row);
    } catch (thrown) {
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
  return {
    createdAt: createdAt.toISOString(),
    ua,
    lastCopied,
    total: results.length,
    passed: results.length - failed,
    failed,
    lostLoads,
    lostTraces,
    hostTrace: lostLoads !== 0 ? hostTrace : [],
    filter: filter ?? "all",
    minTests: MIN_TESTS,
    errors: [...errors],
    results,
  };
}


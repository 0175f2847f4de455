// The report of a test run that could not start or broke before its own
// report: its module (or one it imports) or the editor failed to load, or
// the boot or the run threw. Whoever waits for the run's report then reads
// this one, with its one failing row, instead of an old report or none.
// Kept apart from the runs' own modules so it loads when they do not.

export const START_FAILURES = {
  selftest: { file: "selftest-latest.json", row: "the self-test did not start" },
  smoke: { file: "smoke-latest.json", row: "the smoke test did not start" },
  speed: { file: "speed-latest.json", row: "the speed check did not start" },
};

function errorText(error) {
  if (error instanceof Error) return error.stack ? `${error.message}\n${error.stack}` : error.message;
  try {
    return String(error);
  } catch {
    return "an error that cannot be shown as text";
  }
}

// The report in the run's own key order, as far as a run that measured
// nothing has keys to fill.
export function startFailureReport(kind, error, { ua = "", errors = [], speedStart = null, selfTest = null, createdAt = new Date() } = {}) {
  const { row } = START_FAILURES[kind];
  const text = errorText(error);
  const pageErrors = [...errors];
  if (kind === "speed") {
    return { createdAt: createdAt.toISOString(), speedStart, ua, features: {}, rows: {}, errors: [`${row}: ${text}`], pageErrors };
  }
  const results = [kind === "smoke" ? { name: row, ok: false, error: text, ms: 0, shot: null } : { name: row, ok: false, error: text }];
  const counts = { total: 1, passed: 0, failed: 1, lostLoads: 0, lostTraces: [], hostTrace: [] };
  const head = { createdAt: createdAt.toISOString(), ua };
  if (kind === "smoke") return { ...head, ...counts, keyWindow: false, errors: pageErrors, minSteps: 49, results };
  return { ...head, lastCopied: null, ...counts, filter: selfTest ?? "all", errors: pageErrors, results };
}

export function startFailureFile(kind) {
  return START_FAILURES[kind].file;
}

// `--test-fault=WHERE` (passed on by the host in test runs only) makes the
// page throw at WHERE, so the window checks see that a run broken there
// still ends with its report and the quit.
export function throwTestFault(flags, where) {
  if (flags?.testFault === where) throw new Error(`a test fault at ${where}`);
}

// Checks the report of a test run started with --test-fault=WHERE (called by
// tools/window-tests.sh):
//   node tools/check-fault-run.mjs selftest|smoke|speed boot|start LOG_FOLDER STARTED_SECONDS
// The run must have written a fresh report of its own kind that names the
// fault in one failing row (the speed check: in its errors), so whoever waits
// for the report learns why the run broke instead of waiting for ever.
import { readFileSync, statSync } from "node:fs";
import { join } from "node:path";
import { START_FAILURES } from "../ui/test-start.js";

const [kind, where, logs, startedText] = process.argv.slice(2);
const fault = `a test fault at ${where}`;
const { file, row: didNotStart } = START_FAILURES[kind] ?? {};

function fail(message) {
  console.error(`fault run (${kind}, ${where}): ${message}`);
  process.exit(1);
}

if (!file) fail("unknown run");
let report;
try {
  const path = join(logs, file);
  if (statSync(path).mtimeMs / 1000 < Number(startedText) - 1) throw new Error("it is older than the run");
  report = JSON.parse(readFileSync(path, "utf8"));
} catch (error) {
  fail(`no fresh ${file}: ${error.message}`);
}

// The self-test catches a fault inside its run itself and says it stopped;
// every other fault ends the run before its report was begun.
const wanted = kind === "selftest" && where === "start" ? `the self-test stopped: ${fault}` : didNotStart;
if (kind === "speed") {
  const errors = Array.isArray(report.errors) ? report.errors : [];
  if (!errors.some((line) => String(line).startsWith(`${wanted}: `) && String(line).includes(fault))) {
    fail(`no "${wanted}" naming the fault among the errors: ${JSON.stringify(errors).slice(0, 400)}`);
  }
} else {
  const rows = Array.isArray(report.results) ? report.results : [];
  const failing = rows.filter((r) => r.ok === false);
  const named = failing.find((r) => r.name === wanted && String(r.error ?? "").includes(fault));
  if (!named) fail(`no failing row "${wanted}" naming the fault: ${JSON.stringify(rows).slice(0, 400)}`);
  if (report.failed !== failing.length || failing.length !== 1) fail(`${failing.length} failing rows, the report says ${report.failed}`);
}
console.log(`fault run (${kind}, ${where}): the report names the fault`);

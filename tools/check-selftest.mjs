// Reads one self-test report and fails unless it holds what the run promises.
//   node tools/check-selftest.mjs REPORT STARTED LOOK             a full run
//   node tools/check-selftest.mjs REPORT STARTED lost|perf|huge|drag   a measurement run
// STARTED is the run's start in seconds since 1970: an older report is stale.
// A full run's rows of tests/window/selftest-must-pass.txt must be there and
// pass, and the run must log no page error. With
// QB_SELFTEST_STRICT=1 the report must also hold each name of
// tests/window/selftest-names.txt exactly once, in that order, with minTests
// 202, failed 0, no page error and no skipped row, and a measurement run
// must hold all its rows with failed 0. Without it the catalogue is counted
// and shown, and a measurement run's missing rows and failures are shown;
// its rows that are there must carry their number keys, with no page error
// and no row other than its own.
import { readFileSync, statSync } from "node:fs";
import { dirname } from "node:path";

const [path, startedText, look] = process.argv.slice(2);
const strict = process.env.QB_SELFTEST_STRICT === "1";
const started = Number(startedText);
const problems = [];
const lines = (file) => readFileSync(new URL(`../tests/window/${file}`, import.meta.url), "utf8").split("\n").filter(Boolean);

function stop(message) {
  console.error(`self-test (${look}): ${message}`);
  process.exit(1);
}

let report;
try {
  if (statSync(path).mtimeMs / 1000 < started - 1) throw new Error("the report is older than the run");
  report = JSON.parse(readFileSync(path, "utf8"));
} catch (error) {
  stop(`no fresh report at ${path}: ${error.message}`);
}
const rows = Array.isArray(report.results) ? report.results : [];
const errors = Array.isArray(report.errors) ? report.errors : ["the report has no errors list"];

const MEASURE_ROWS = {
  lost: [[/^40 opens of a saved 3-file project: \d+ lost, \d+ not closed first, median \d+ ms, slowest \d+ ms$/, ["error"]]],
  perf: ["perf switchTo whole", "perf renderStrip", "perf updateHeader", "perf doc toString"].map((name) => [name, ["ms", "p95"]]),
  huge: [
    ...[
      "perf huge dispatch, all listeners", "perf huge state.update only", "perf huge preview.onKey", "perf huge updateHeader",
      "perf huge unfinishedTagAt", "perf huge doc toString", "perf huge view.measure",
    ].map((name) => [name, ["ms", "p95"]]),
    ["perf huge helper apply (lastMs)", ["ms"]],
  ],
  drag: ["drag base", "drag after 24 help topics", "drag after 160 digits", "drag after 160 digits, no hidden views"].map((name) => [
    name,
    ["ms", "p95", "over", "max", "layout", "layout95"],
  ]),
};

const matches = (row, name) => (typeof name === "string" ? row.name === name : name.test(row.name));

// Rows still missing and failures wait for QB_SELFTEST_STRICT; a row that is
// there with a wrong key, or a page error, fails at once.
const notYet = [];

function checkMeasure(kind) {
  for (const [name, keys] of MEASURE_ROWS[kind]) {
    const row = rows.find((r) => matches(r, name));
    if (!row) {
      notYet.push(`no row ${name}`);
      continue;
    }
    for (const key of keys) {
      const value = row[key];
      const fine = key === "error" ? /^times( \d+){40}$/.test(value ?? "") : typeof value === "number" && Number.isFinite(value);
      if (!fine) problems.push(`${row.name}: ${key} is ${JSON.stringify(value)}`);
    }
    if (kind === "huge" && name === "perf huge helper apply (lastMs)" && row.p95 !== null) problems.push(`${row.name}: p95 is not null`);
  }
  for (const row of rows) console.log(`  ${row.ok ? "ok" : "FAILED"} ${row.name}${row.ok ? "" : `: ${row.error}`}`);
  // A measurement run holds its own rows only, never an ordinary test.
  for (const row of rows) {
    if (!MEASURE_ROWS[kind].some(([name]) => matches(row, name))) problems.push(`not a ${kind} row: ${row.name}`);
  }
  if (report.failed !== 0) notYet.push(`${report.failed} failed`);
  for (const line of errors) problems.push(`PAGE ERROR ${line}`);
}

// The error-log row leaves the lines it sent beside errors.log; each must be
// one whole entry on its own lines.
function checkErrorLog() {
  try {
    const folder = dirname(path);
    const sent = JSON.parse(readFileSync(`${folder}/selftest-error-lines.json`, "utf8"));
    const text = readFileSync(`${folder}/errors.log`, "utf8");
    if (!Array.isArray(sent) || sent.length === 0) throw new Error("the row left no lines");
    for (const line of sent) {
      const at = text.indexOf(`${line}\n`);
      if (at < 0 || (at > 0 && text[at - 1] !== "\n")) throw new Error(`errors.log lacks the entry: ${line.slice(0, 80)}`);
    }
  } catch (error) {
    problems.push(`errors.log: ${error.message}`);
  }
}

function checkFull() {
  const catalogue = lines("selftest-names.txt");
  const named = new Set(catalogue);
  const mustPass = new Set(lines("selftest-must-pass.txt"));
  for (const name of mustPass) {
    const row = rows.find((r) => r.name === name);
    if (!row) problems.push(`no row "${name}"`);
    else if (!row.ok) problems.push(`FAILED ${name}: ${row.error}`);
  }
  const passing = catalogue.filter((name) => rows.some((r) => r.name === name && r.ok && !r.skipped)).length;
  for (const row of rows) {
    if (row.ok) continue;
    const line = `${row.name}: ${row.error}`;
    // Rows outside the catalogue belong to parts that have landed: they pass.
    if (named.has(row.name) && !mustPass.has(row.name)) console.log(`  not passing yet: ${line}`);
    else if (!mustPass.has(row.name)) problems.push(`FAILED ${line}`);
  }
  console.log(`self-test (${look}): ${passing} of the ${catalogue.length} catalogue tests pass; ${report.passed} passed, ${report.failed} failed in all`);

  for (const line of errors) problems.push(`PAGE ERROR ${line}`);
  checkErrorLog();
  if (!strict) return;
  const seen = rows.filter((r) => named.has(r.name)).map((r) => r.name);
  for (const name of catalogue) {
    const count = seen.filter((s) => s === name).length;
    if (count !== 1) problems.push(`"${name}" is in the report ${count} times`);
  }
  if (problems.length === 0 && seen.join("\n") !== catalogue.join("\n")) problems.push("the catalogue tests ran out of order");
  if (report.minTests !== 202) problems.push(`minTests is ${report.minTests}`);
  if (report.failed !== 0) problems.push(`${report.failed} failed`);
  const skipped = rows.filter((r) => r.skipped !== undefined);
  if (skipped.length > 0 || (report.skipped ?? 0) !== 0) problems.push(`skipped: ${skipped.map((r) => r.name).join(" | ")}`);
}

if (Object.hasOwn(MEASURE_ROWS, look)) {
  checkMeasure(look);
  if (strict) problems.push(...notYet);
  else for (const line of notYet) console.log(`  not yet: ${line}`);
} else {
  checkFull();
}
if ((report.total ?? 0) === 0) problems.push("the report holds no row");
for (const line of problems) console.error(line);
process.exit(problems.length === 0 ? 0 : 1);

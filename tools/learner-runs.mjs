// Checks the reports of the smoke test and the speed check after a run in
// the real window (called by tools/window-tests.sh):
//   node tools/learner-runs.mjs smoke|speed LOG_FOLDER STARTED_SECONDS TMPDIR
// Smoke: a fresh smoke-latest.json with the 49 step names of
// tools/smoke-steps.txt in order and no page error; with QB_SMOKE_STRICT=1
// also no failed step.
// Speed: a fresh speed-latest.json with one fresh stamped copy and no
// quillbay-* folder left in the temporary folder; with QB_SPEED_STRICT=1
// (window-tests.sh sets it once the build has the My page panel) also no
// problem, no page error, every row measured and no lost load.
// No time is checked: the speed check's figures are for bench/speed-check.sh.
import { readdirSync, readFileSync, statSync } from "node:fs";
import { join } from "node:path";

const [run, logs, startedText, temp] = process.argv.slice(2);
const started = Number(startedText);
const problems = [];
const note = (text) => problems.push(text);

export const SPEED_ROWS = [
  "launchToFirstPaint", "reopenedTabs", "keyHtml", "keyLetter", "keyBurst", "keyCss", "tabSwitch", "keyLong",
  "tabSwitchOtherProject", "dialogOpen", "helpSwitch", "helpTopicOpen", "helpSearchKey", "galleryOpen", "galleryHover",
  "templateOpen", "dividerDrag", "dividerDrop", "previewScroll", "keyHuge", "keyHugeLetter", "codeScrollHuge", "save3Files",
  "open3Files",
];

function freshReport(name) {
  const path = join(logs, name);
  try {
    if (statSync(path).mtimeMs / 1000 < started - 1) throw new Error("it is older than the run");
    return JSON.parse(readFileSync(path, "utf8"));
  } catch (error) {
    note(`no fresh ${name}: ${error.message}`);
    return null;
  }
}

const strict = (name) => process.env[name] === "1";

function smoke() {
  const report = freshReport("smoke-latest.json");
  if (!report) return;
  const wanted = readFileSync(new URL("./smoke-steps.txt", import.meta.url), "utf8").trim().split("\n");
  const names = (report.results ?? []).map((row) => row.name);
  if (report.total !== wanted.length) note(`the report has total ${report.total}, wanted ${wanted.length}`);
  if (report.minSteps !== wanted.length) note(`the report says minSteps ${report.minSteps}`);
  wanted.forEach((name, i) => {
    if (names[i] !== name) note(`step ${i + 1} is ${JSON.stringify(names[i])}, wanted ${JSON.stringify(name)}`);
  });
  if (names.length !== wanted.length) note(`the report has ${names.length} rows`);
  const errors = Array.isArray(report.errors) ? report.errors : ["the report has no errors list"];
  for (const line of errors) note(`PAGE ERROR ${line}`);
  const failed = (report.results ?? []).filter((row) => !row.ok);
  for (const row of failed) console.error(`${strict("QB_SMOKE_STRICT") ? "FAILED" : "failing"} ${row.name}: ${row.error}`);
  if (strict("QB_SMOKE_STRICT") && report.failed !== 0) note(`${report.failed} steps failed`);
  console.log(`smoke test: ${report.passed} passed, ${report.failed} failed${strict("QB_SMOKE_STRICT") ? "" : " (failed steps not demanded yet: QB_SMOKE_STRICT=1 demands none)"}`);
}

function speed() {
  const report = freshReport("speed-latest.json");
  const stamped = readdirSync(logs).filter((name) => /^speed-\d{4}-\d\d-\d\dT\d\d-\d\d-\d\d-\d{3}Z\.json$/.test(name));
  if (stamped.length !== 1) note(`${stamped.length} stamped speed reports, wanted 1`);
  else freshReport(stamped[0]);
  const left = readdirSync(temp).filter((name) => name.startsWith("quillbay-"));
  if (left.length > 0) note(`the run left ${left.join(", ")} in the temporary folder`);
  if (!report) return;
  if (!Array.isArray(report.pageErrors)) note("the report has no pageErrors list");
  const demanded = strict("QB_SPEED_STRICT");
  const wants = [];
  for (const line of report.errors ?? ["the report has no errors list"]) wants.push(`problem: ${line}`);
  for (const line of report.pageErrors ?? []) wants.push(`PAGE ERROR ${line}`);
  for (const row of SPEED_ROWS) if (report.rows?.[row] == null) wants.push(`the row ${row} is missing or null`);
  if (report.lostLoads !== 0) wants.push(`lostLoads is ${report.lostLoads}`);
  for (const line of wants) (demanded ? note : (text) => console.error(`not demanded yet: ${text}`))(line);
  const measured = SPEED_ROWS.filter((row) => report.rows?.[row] != null).length;
  console.log(`speed check: ${measured} of ${SPEED_ROWS.length} rows measured${demanded ? "" : " (QB_SPEED_STRICT=1 demands all, with no problem)"}`);
}

const runs = { smoke, speed };
if (!runs[run]) {
  console.error("usage: node tools/learner-runs.mjs smoke|speed LOG_FOLDER STARTED_SECONDS TMPDIR");
  process.exit(2);
}
runs[run]();
for (const line of problems) console.error(`window-tests (${run}): ${line}`);
process.exit(problems.length === 0 ? 0 : 1);

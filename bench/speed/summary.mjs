// Prints the rows of speed-check reports side by side, one column per run:
// median and p95 in milliseconds, percentOver20 for frame rows, the loads
// while typing and the lost loads.
//   node bench/speed/summary.mjs REPORT...
import { existsSync, readFileSync } from "node:fs";

const FRAME_GOALS = new Set(["keyBurst", "dividerDrag", "codeScrollHuge", "previewScroll"]);
const TYPING_ROWS = ["keyHtml", "keyCss", "keyHuge"];

const reports = process.argv.slice(2).map((path) => {
  try {
    return JSON.parse(readFileSync(path, "utf8"));
  } catch {
    return null;
  }
});

// Full page loads in the host's trace: requests of a page while the check
// typed. The report holds the trace only when loads were lost, so "-" here
// means no trace to count.
function loads(report) {
  if (!Array.isArray(report?.hostTrace)) return null;
  return report.hostTrace.filter((line) => / req \S+\.html(\?|$)/.test(line)).length;
}

const cell = (row) => {
  if (row == null) return "-";
  if (typeof row === "number") return String(row);
  const base = `${row.median}/${row.p95}`;
  return row.percentOver20 != null ? `${base} ${row.percentOver20}%` : base;
};

const names = [];
for (const report of reports) for (const name of Object.keys(report?.rows ?? {})) if (!names.includes(name)) names.push(name);

const width = Math.max(...names.map((name) => name.length), 12);
console.log(`${"row".padEnd(width)}  ${reports.map((_, i) => `run ${i + 1} (median/p95 ms, % over 20)`.padEnd(34)).join("")}`);
for (const name of names) {
  const goal = FRAME_GOALS.has(name) ? "  goal: at most 2% over 20 ms" : "";
  console.log(`${name.padEnd(width)}  ${reports.map((report) => cell(report?.rows?.[name]).padEnd(34)).join("")}${goal}`);
}
console.log(`${"loads".padEnd(width)}  ${reports.map((report) => String(loads(report) ?? "-").padEnd(34)).join("")}  goal: 0`);
console.log(`${"lostLoads".padEnd(width)}  ${reports.map((report) => String(report?.lostLoads ?? "-").padEnd(34)).join("")}  goal: 0`);
for (const [i, report] of reports.entries()) {
  for (const line of report?.errors ?? ["no report"]) console.log(`run ${i + 1} problem: ${line.split("\n")[0]}`);
}

const bare = process.env.PREVIEW_TYPING_RESULT;
if (bare && existsSync(bare)) {
  console.log(`\nbeside the bare page (${bare}):`);
  console.log(readFileSync(bare, "utf8").trim());
  for (const name of TYPING_ROWS) console.log(`${name.padEnd(width)}  ${reports.map((report) => cell(report?.rows?.[name])).join("  ")}`);
}

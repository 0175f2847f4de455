// The speed check's arithmetic and its report: stats of a list of times,
// frame rows, the stamped file name, the divider's path and the problems
// list. No page module and no host command here, so it runs in node too.

const round1 = (value) => Math.round(value * 10) / 10;
const round2 = (value) => Math.round(value * 100) / 100;

// Sorted ascending: the value at ⌊n/2⌋ is the median, at ⌊0.95·n⌋ (at most
// the last) the 95th percentile. Null for no values at all.
export function stats(values) {
  if (!Array.isArray(values) || values.length === 0) return null;
  const sorted = [...values].sort((a, b) => a - b);
  const n = sorted.length;
  const at = (index) => round1(sorted[Math.min(index, n - 1)]);
  return { n, median: at(Math.floor(0.5 * n)), p95: at(Math.floor(0.95 * n)), max: at(n - 1) };
}

export function percentOver20(intervals) {
  if (intervals.length === 0) return 0;
  return round2((100 * intervals.filter((ms) => ms > 20).length) / intervals.length);
}

// A row of frame intervals: the count and the share of slow frames first.
export function frameRow(intervals) {
  const base = stats(intervals);
  if (!base) return null;
  return { frames: intervals.length, percentOver20: percentOver20(intervals), ...base };
}

// 2026-01-02T03:04:05.678Z gives speed-2026-01-02T03-04-05-678Z.json.
export function stampName(date) {
  return `speed-${date.toISOString().replace(/[:.]/g, "-")}.json`;
}

// The pointer's x for frame i of the divider drag: it sweeps back and forth
// across the room the two sides leave, 4 px a frame.
export function dividerX(mainLeft, mainWidth, i) {
  const room = mainWidth - 700;
  if (!(room > 0)) return mainLeft + 330;
  return mainLeft + 330 + Math.abs(((4 * i) % (2 * room)) - room);
}

export const FEATURE_TESTS = [
  ["flexbox", "display: flex"],
  ["grid", "display: grid"],
  ["has", "selector(:has(a))"],
  ["dvh", "height: 1dvh"],
  ["nesting", "selector(& a)"],
  ["colorMix", "color: color-mix(in srgb, red, blue)"],
  ["container", "container-type: inline-size"],
  ["subgrid", "grid-template-columns: subgrid"],
  ["textWrapBalance", "text-wrap: balance"],
];

export function features(supports) {
  const out = {};
  for (const [name, test] of FEATURE_TESTS) {
    let ok = false;
    try {
      ok = typeof supports === "function" && supports(test) === true;
    } catch {
      ok = false;
    }
    out[name] = ok;
  }
  return out;
}

// The report as it starts; the run adds the later keys in the order it
// reaches them.
export function startReport({ createdAt, speedStart = null, ua, features: found }) {
  return { createdAt: createdAt.toISOString(), speedStart, ua, features: found, rows: {}, errors: [] };
}

// The record of the part being measured. A problem is noted once, named by
// the part.
export function scenario(report) {
  const sc = {
    part: "start",
    problem(text) {
      const line = `${sc.part}: ${text}`;
      if (!report.errors.includes(line)) report.errors.push(line);
    },
  };
  return sc;
}

// The launch rows, only when whoever launched the program gave its time.
export function addLaunchRows(report, { timeOrigin, firstPaint, openTabs, savedTabs }, sc) {
  if (report.speedStart == null) return;
  report.rows.launchToFirstPaint = Math.round(timeOrigin + (firstPaint ?? 0) - report.speedStart);
  report.rows.reopenedTabs = openTabs;
  if (openTabs < savedTabs) sc.problem(`${openTabs} of the ${savedTabs} last tabs reopened`);
}

export function finishReport(report, { boot, lostLoads = 0, lostTraces = [], hostTrace = [], finishedAt, idleStartsAt }) {
  report.boot = boot;
  report.lostLoads = lostLoads;
  report.lostTraces = lostTraces;
  if (lostLoads !== 0) report.hostTrace = hostTrace;
  report.finishedAt = finishedAt.toISOString();
  report.idleStartsAt = idleStartsAt;
  return report;
}

// The page's error list goes in last, as it stood when the report was written.
export function reportText(report, pageErrors = []) {
  return JSON.stringify({ ...report, pageErrors: [...pageErrors] }, null, 2);
}

// The measurement runs the special filters choose: repeated opens of a saved
// project ("lost"), the steps of a tab switch ("perf"), typing in a huge
// page ("huge") and dragging the divider ("drag"). Each pushes its own rows
// with its own number keys; none fails on time.
import { S, activeTab } from "../state.js";
import { nthSorted, round1, round2 } from "./runner.js";

const frame = () => new Promise((resolve) => requestAnimationFrame(() => resolve()));
const frames2 = async () => {
  await frame();
  await frame();
};

const HUGE_LINES = 4990;
const LONG_LINES = 400;
// Help is not in every build yet; without it the loop runs with Help empty.
const HELP_MODULE = "../help.js";

function hugePage() {
  const lines = ["<!doctype html>", "<html>", "<head>", "  <title>Huge</title>", "</head>", "<body>", "  <h1>Huge page</h1>"];
  for (let n = 0; n < HUGE_LINES; n++) lines.push(`    <p>Line ${n}: a long page to read, with <b>some</b> words in it.</p>`);
  lines.push("</body>", "</html>", "");
  return lines.join("\n");
}

function longOne() {
  const lines = ["<!doctype html>", "<html>", "<head>", "  <title>Long one</title>", "</head>", "<body>"];
  for (let i = 0; i < LONG_LINES; i++) {
    lines.push(`  <p>Paragraph ${i} of a long page that wraps around the code column when it is narrow, again and again.</p>`);
  }
  lines.push("</body>", "</html>", "");
  return lines.join("\n");
}

async function timed(fn) {
  const start = performance.now();
  await fn();
  return performance.now() - start;
}

// 40 rounds of closing every tab one by one and opening the three saved
// files again, counting lost loads and rounds that left a tab.
async function lost(h, results) {
  const { flows, invoke, settle, parent } = h;
  const content = await invoke("open_sample", { id: "space-club" });
  const project = await flows.__openContent(content, "sample");
  const folder = await flows.__firstSaveTo(project, parent, "Lost club");
  const paths = S.tabs.filter((tab) => tab.projectId === project.id).map((tab) => tab.path);
  if (!folder || paths.length !== 3) throw new Error(`the space sample did not save as Lost club (${paths.length} tabs)`);
  const times = [];
  let notClosed = 0;
  for (let round = 0; round < 40; round++) {
    for (const tab of [...S.tabs]) await flows.closeTabFlow(tab.path);
    if (S.tabs.length > 0) {
      notClosed += 1;
      flows.__closeAllNow();
    }
    times.push(
      await timed(async () => {
        await flows.__openList(paths);
        await settle();
      }),
    );
  }
  const lostLoads = h.P?.lostLoads ?? 0;
  const name =
    `40 opens of a saved 3-file project: ${lostLoads} lost, ${notClosed} not closed first, ` +
    `median ${Math.round(nthSorted(times, 21))} ms, slowest ${Math.round(nthSorted(times, 40))} ms`;
  results.push({ name, ok: lostLoads === 0 && notClosed === 0, error: `times ${times.map((ms) => Math.round(ms)).join(" ")}` });
}

function stepRow(name, times, msAt, p95At) {
  return { name, ok: true, ms: round1(nthSorted(times, msAt)), p95: round1(nthSorted(times, p95At)) };
}

// Four steps of a tab switch, timed apart, 30 rounds each.
async function perf(h, results) {
  const { sample, preview, settle, renderStrip } = h;
  const project = await sample("space-club");
  const pages = S.tabs.filter((tab) => tab.projectId === project.id && /\.html$/i.test(tab.name)).map((tab) => tab.path);
  if (pages.length < 2) throw new Error(`the space sample has ${pages.length} pages`);
  h.switchTo(pages[0]);
  await settle();
  const steps = [
    ["perf switchTo whole", (i) => h.switchTo(pages[(i + 1) % 2])],
    ["perf renderStrip", () => renderStrip()],
    ["perf updateHeader", () => preview.updateHeader()],
    ["perf doc toString", () => S.ed.view.state.doc.toString()],
  ];
  for (const [name, step] of steps) {
    const times = [];
    for (let i = 0; i < 30; i++) {
      times.push(await timed(() => step(i)));
      await frames2();
      await settle();
    }
    results.push(stepRow(name, times, 16, 29));
  }
}

// Seven steps of typing in a page of 4,990 paragraphs, 24 rounds each.
async function huge(h, results) {
  const { openContent, preview, settle, wait, E } = h;
  await openContent("Huge", [["huge.html", hugePage()]]);
  await wait(1000);
  const view = S.ed.view;
  const tab = activeTab();
  const at = view.state.doc.toString().indexOf("</h1>") + "</h1>".length;
  const digit = (i) => ({ changes: { from: at, insert: String(i % 10) }, userEvent: "input.type" });
  const steps = [
    ["perf huge dispatch, all listeners", (i) => view.dispatch(digit(i)), true],
    ["perf huge state.update only", (i) => view.state.update(digit(i)), true],
    ["perf huge preview.onKey", () => preview.onKey(tab), true],
    ["perf huge updateHeader", () => preview.updateHeader(), true],
    ["perf huge unfinishedTagAt", () => E.unfinishedTagAt(view.state.doc, at), false],
    ["perf huge doc toString", () => view.state.doc.toString(), false],
    ["perf huge view.measure", () => view.measure(), false],
  ];
  for (const [name, step, settles] of steps) {
    const times = [];
    for (let i = 0; i < 24; i++) {
      times.push(await timed(() => step(i)));
      await frames2();
      if (settles) await settle();
    }
    results.push(stepRow(name, times, 13, 23));
  }
  results.push({ name: "perf huge helper apply (lastMs)", ok: true, ms: h.P?.lastMs ?? null, p95: null });
}

// 180 frames of the code column swept back and forth, measuring each frame
// and the layout read it forces.
async function sweep(name) {
  const left = document.getElementById("left");
  const host = document.getElementById("editor-host");
  const main = document.getElementById("main");
  const low = 320;
  const high = Math.max(low, low + main.clientWidth - 700);
  let width = high;
  let step = -4;
  const frameTimes = [];
  const layoutTimes = [];
  let before = performance.now();
  for (let i = 0; i < 180; i++) {
    left.style.flex = `0 0 ${width}px`;
    const start = performance.now();
    void host.getBoundingClientRect().width;
    layoutTimes.push(performance.now() - start);
    await frame();
    const now = performance.now();
    frameTimes.push(now - before);
    before = now;
    if (width + step < low || width + step > high) step = -step;
    width += step;
  }
  left.style.flex = "";
  const over = (100 * frameTimes.filter((ms) => ms > 20).length) / frameTimes.length;
  return {
    name,
    ok: true,
    ms: round1(nthSorted(frameTimes, 91)),
    p95: round1(nthSorted(frameTimes, 172)),
    over: round1(over),
    max: round1(nthSorted(frameTimes, 180)),
    layout: round2(nthSorted(layoutTimes, 91)),
    layout95: round2(nthSorted(layoutTimes, 172)),
  };
}

async function drag(h, results) {
  const { openContent, sample, settle, showRight, invoke } = h;
  await openContent("Long one", [["long.html", longOne()]]);
  const project = await sample("space-club");
  for (const tab of [...S.tabs]) {
    h.switchTo(tab.path);
    await settle();
  }
  const first = S.tabs.find((tab) => tab.projectId === project.id);
  h.switchTo(first.path);
  await settle();
  results.push(await sweep("drag base"));

  const index = (await invoke("help_index")) ?? [];
  const topics = (Array.isArray(index) ? index : (index.topics ?? [])).slice(0, 24);
  const help = await import(HELP_MODULE).catch(() => null);
  showRight("help");
  for (const topic of topics) await help?.showTopic(topic.id);
  help?.showHome();
  showRight("page");
  await settle();
  results.push(await sweep("drag after 24 help topics"));

  h.switchTo(first.path);
  const view = S.ed.view;
  for (let i = 0; i < 160; i++) {
    const at = view.state.doc.toString().indexOf("</h1>");
    view.dispatch({ changes: { from: Math.max(0, at), insert: String(i % 10) }, userEvent: "input.type" });
  }
  await settle();
  results.push(await sweep("drag after 160 digits"));

  const editorHost = document.getElementById("editor-host");
  const hidden = [...editorHost.children].filter((child) => getComputedStyle(child).visibility === "hidden" || child.hidden);
  const places = hidden.map((child) => [child, child.nextSibling]);
  for (const child of hidden) child.remove();
  try {
    results.push(await sweep("drag after 160 digits, no hidden views"));
  } finally {
    for (const [child, next] of places.reverse()) editorHost.insertBefore(child, next);
  }
}

export const MEASURES = { lost, perf, huge, drag };

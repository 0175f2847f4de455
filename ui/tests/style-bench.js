// The page side of bench/style_typing in the real window: the benchmark
// presses keys from outside (the X test extension) at a fixed rate, in
// blocks; this run says when the next block may come and which editor takes
// it: the style tab the command line opened, or a plain CodeMirror view with
// the CSS language and the same text laid over the editor. Each key is timed
// from its keydown's own stamp to the animation frame after the one that
// first found its letter in the editor's text (the letter painted). The run
// never ends by itself: the benchmark stops the program after the result.
import { invoke } from "../api.js";
import { S, activeTab, isPage } from "../state.js";
import { switchTo } from "../tabs.js";

const STEP_FILE = "style-bench-step.json";
const LIVE_WAIT_MS = 30000;
const BLOCK_WAIT_MS = 20000;

const nextFrame = () => new Promise((resolve) => requestAnimationFrame(resolve));
const wait = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function stats(values) {
  const sorted = [...values].sort((a, b) => a - b);
  if (sorted.length === 0) return { median: null, p95: null, n: 0 };
  const mid = sorted.length / 2;
  const median = sorted.length % 2 ? sorted[Math.floor(mid)] : (sorted[mid - 1] + sorted[mid]) / 2;
  const p95 = sorted[Math.min(sorted.length - 1, Math.ceil(0.95 * sorted.length) - 1)];
  return { median: Math.round(median * 10) / 10, p95: Math.round(p95 * 10) / 10, n: sorted.length };
}

// Where the keys go: the start of the sheet, or of the rule in its middle.
function placeIn(doc, where) {
  return where === "middle" ? doc.line(Math.max(1, Math.floor(doc.lines / 2))).from : 0;
}

export async function styleBench(ctx) {
  const params = new URLSearchParams(String(ctx.selfTest).split(":")[1] ?? "");
  const block = Number(params.get("block") ?? 20);
  const blocks = Number(params.get("blocks") ?? 12);
  const warmup = Number(params.get("warmup") ?? 2);
  const note = (fields) => invoke("write_log_file", { name: STEP_FILE, text: JSON.stringify(fields) }).catch(() => {});
  const P = ctx.preview?.state;
  await ctx.whenEditor();
  const start = performance.now();
  const style = () => S.tabs.find((tab) => !isPage(tab) && tab.name.endsWith(".css"));
  while (!(style() && P && P.phase === "live" && P.out == null)) {
    if (performance.now() - start > LIVE_WAIT_MS) {
      await note({ step: 0, error: `no live page with a style tab (phase ${P?.phase}, ${S.tabs.length} tabs)` });
      return;
    }
    await wait(50);
  }
  const tab = style();
  switchTo(tab.path);
  if (params.get("side") === "hidden" && S.sideShown) ctx.runCommand("toggle-side");
  await wait(500);

  // The plain view, over the editor at its place and size.
  const host = document.getElementById("editor-host");
  const box = host.getBoundingClientRect();
  const bareBox = document.createElement("div");
  bareBox.style.cssText = `position:fixed;left:${box.left}px;top:${box.top}px;width:${box.width}px;height:${box.height}px;` +
    "z-index:4000;background:#fff;font-family:var(--font-code);font-size:var(--code-size);line-height:var(--code-lh)";
  bareBox.hidden = true;
  document.body.appendChild(bareBox);
  const bare = S.E.__bareStyleView(bareBox, tab.state.doc.toString());
  bare.dom.style.height = "100%";

  const figures = { quillbay: { view: () => tab.view, times: [] }, bare: { view: () => bare, times: [] } };
  for (const figure of Object.values(figures)) {
    const view = figure.view();
    const at = placeIn(view.state.doc, params.get("at"));
    view.dispatch({ selection: { anchor: at }, scrollIntoView: true });
    figure.base = view.state.doc.length;
    figure.keys = 0;
  }

  // Keys not yet painted, in order: the view, its text length once the
  // letter is in, the stamp; `seen` once a frame found the letter.
  const open = [];
  let figureName = "quillbay";
  let recording = false;
  window.addEventListener("keydown", (event) => {
    if (!event.isTrusted) return;
    const figure = figures[figureName];
    figure.keys++;
    open.push({ view: figure.view(), length: figure.base + figure.keys, stamp: event.timeStamp, figure, recording, seen: false });
  }, true);
  let done = 0;
  (async () => {
    for (;;) {
      const now = await nextFrame();
      while (open.length > 0 && open[0].seen) {
        const entry = open.shift();
        if (entry.recording) entry.figure.times.push(now - entry.stamp);
        done++;
      }
      for (const entry of open) if (!entry.seen && entry.view.state.doc.length >= entry.length) entry.seen = true;
    }
  })();

  const use = (name) => {
    figureName = name;
    bareBox.hidden = name !== "bare";
    const view = figures[name].view();
    view.focus();
  };

  const postedBefore = P.posted;
  let pressed = 0;
  for (let i = 0; i < (warmup + blocks) * 2; i++) {
    const name = i % 2 === 0 ? "quillbay" : "bare";
    use(name);
    recording = i >= warmup * 2;
    await nextFrame();
    await nextFrame();
    await note({ step: i + 1, figure: name, keys: block, recording });
    pressed += block;
    const since = performance.now();
    while (done < pressed) {
      if (performance.now() - since > BLOCK_WAIT_MS) {
        await note({ step: -1, error: `block ${i + 1} (${name}): ${pressed - done} of its keys never showed` });
        return;
      }
      await wait(20);
    }
    // The page's own update after a block ends before the next block.
    while (P.out != null || P.bigWait || P.pendingCss.size > 0) await wait(20);
    await wait(300);
  }
  const q = stats(figures.quillbay.times);
  const b = stats(figures.bare.times);
  await note({
    step: "result",
    textKb: Math.round(tab.state.doc.length / 1024),
    quillbay: q,
    bare: b,
    ratio: { median: q.median && b.median ? Math.round((q.median / b.median) * 100) / 100 : null, p95: q.p95 && b.p95 ? Math.round((q.p95 / b.p95) * 100) / 100 : null },
    active: activeTab()?.name ?? null,
    posted: P.posted - postedBefore,
    lastMs: P.lastMs,
  });
}

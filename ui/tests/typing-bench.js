// The page side of bench/preview_typing in the real window: the program
// presses the keys from outside (the X test extension); this run only puts
// the cursor after "Line k: " and times each key, from the keydown (the
// earlier of its own time stamp and the handler's clock) to the second
// animation frame after the `done` of the first update sent after it. After
// every sample it writes one line into the log folder, which the benchmark
// waits for before the next key. It never ends by itself: the benchmark
// stops the program.
import { invoke } from "../api.js";
import { S } from "../state.js";

const STEP_FILE = "typing-bench-step.json";
const KEYS_PER_LINE = 20;
const FIRST_LINE = 10;
const LAST_LINE = 39;
const LIVE_WAIT_MS = 20000;

const nextFrame = () => new Promise((resolve) => requestAnimationFrame(resolve));
const wait = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The places the keys go, in order: right after "Line k: " of every line
// that has it.
function places(doc) {
  const out = [];
  for (let k = FIRST_LINE; k <= LAST_LINE; k++) {
    const needle = `Line ${k}: `;
    const at = doc.indexOf(needle);
    if (at >= 0) out.push(needle);
  }
  return out;
}

// Keeps an object's field as it is and calls `onSet` with every value set.
function watch(object, name, onSet) {
  let value = object[name];
  Object.defineProperty(object, name, {
    configurable: true,
    enumerable: true,
    get: () => value,
    set(next) {
      value = next;
      onSet(next);
    },
  });
}

function rect(element) {
  const box = element?.getBoundingClientRect();
  return box ? { x: box.x, y: box.y, w: box.width, h: box.height } : null;
}

export async function typingBench(ctx) {
  const P = ctx.preview?.state;
  const note = (fields) => invoke("write_log_file", { name: STEP_FILE, text: JSON.stringify(fields) }).catch(() => {});
  if (!P) {
    await note({ n: 0, error: "the My page panel is not in this build" });
    return;
  }
  await ctx.whenEditor();
  const start = performance.now();
  while (!(S.tabs.length > 0 && S.ed?.view && P.phase === "live" && P.out == null)) {
    if (performance.now() - start > LIVE_WAIT_MS) {
      await note({ n: 0, error: `the page did not go live (phase ${P.phase}, ${S.tabs.length} tabs)` });
      return;
    }
    await wait(20);
  }
  await wait(500);
  const frame = document.getElementById("preview");
  const view = S.ed.view;
  const needles = places(view.state.doc.toString());
  let key = 0;
  const placeCursor = () => {
    const needle = needles[Math.floor(key / KEYS_PER_LINE) % needles.length];
    const doc = view.state.doc.toString();
    const at = doc.indexOf(needle);
    // Each line's keys follow one another; only its first key is placed.
    if (key % KEYS_PER_LINE === 0 && at >= 0) view.dispatch({ selection: { anchor: at + needle.length } });
    view.focus();
  };
  placeCursor();

  const loadId = P.loadId;
  const lostLoads = P.lostLoads;
  const since = Date.now();
  // Keys whose sample is still open: their time stamp and the panel's next id.
  const open = [];
  let n = 0;
  // When the update a key waits for leaves: the panel sets `out` as it sends.
  watch(P, "out", (value) => {
    if (typeof value === "number" && open.length > 0 && value >= open[0].id && open[0].sent == null) open[0].sent = performance.now();
  });

  async function finish(entry) {
    const first = await nextFrame();
    const end = await nextFrame();
    const ms = end - entry.stamp;
    // Where the time went: until the update left, until its `done` came, the
    // first frame after it, the second; and until the key's `input` and the
    // editor's update listener.
    const sent = entry.sent ?? entry.done;
    const parts = [
      sent - entry.stamp, entry.done - sent, first - entry.done, end - first, entry.helperMs,
      (entry.input ?? sent) - entry.stamp, (entry.listener ?? sent) - entry.stamp,
    ];
    n++;
    key++;
    // The line the key went into, so the benchmark can show where keys land.
    const line = view.state.doc.lineAt(view.state.selection.main.head).text.trim();
    placeCursor();
    const trace = await invoke("test_preview_trace").catch(() => []);
    const loads = (Array.isArray(trace) ? trace : []).filter((line) => {
      const [time, kind] = String(line).split(" ");
      return kind === "req" && Number(time) >= since;
    });
    await note({
      n, ms, lag: entry.at - entry.stamp, lastMs: P.lastMs, loads: P.loadId - loadId, lostLoads: P.lostLoads - lostLoads, reqs: loads.length, posted: P.posted, line, parts,
    });
  }

  window.addEventListener(
    "keydown",
    (event) => {
      if (!event.isTrusted) return;
      // The earlier of the key's time stamp and now: the stamp can come
      // after the handler runs.
      const at = performance.now();
      open.push({ stamp: Math.min(event.timeStamp, at), id: P.nextId, at });
    },
    true,
  );
  // When the editor's update reached the page: the page's update listener
  // first stores the tab's new state.
  const tab = S.tabs.find((one) => one.view === view);
  if (tab) {
    watch(tab, "state", () => {
      const entry = open.at(-1);
      if (entry && entry.listener == null && entry.input != null) entry.listener = performance.now();
    });
  }
  // When the key's text reached the editor, inside "to sent".
  window.addEventListener(
    "input",
    () => {
      const entry = open.at(-1);
      if (entry && entry.input == null) entry.input = performance.now();
    },
    true,
  );
  window.addEventListener("message", (event) => {
    if (!frame || event.source !== frame.contentWindow) return;
    const message = event.data;
    if (!message || message.t !== "done" || typeof message.id !== "number") return;
    while (open.length > 0 && message.id >= open[0].id) {
      const entry = open.shift();
      entry.done = performance.now();
      entry.helperMs = typeof message.ms === "number" ? message.ms : 0;
      finish(entry);
    }
  });

  // The window's frame interval with nothing typed, to tell a slow frame
  // of the whole window from the work of an update.
  const intervals = [];
  let last = await nextFrame();
  for (let i = 0; i < 30; i++) {
    const t = await nextFrame();
    intervals.push(t - last);
    last = t;
  }
  intervals.sort((a, b) => a - b);
  await note({
    n: 0,
    ready: true,
    idleFrameMs: intervals[15],
    loadId,
    frame: rect(frame),
    editor: rect(view.dom),
    page: { w: window.innerWidth, h: window.innerHeight },
    // A key's time stamp and performance.now() must share one clock.
    clock: performance.now(),
  });
}

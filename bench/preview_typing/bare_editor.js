// The bare editor of the typing benchmark: a CodeMirror 6 view with its basic
// setup and the HTML language beside a sandboxed frame of the same page. Two
// ways of keeping the frame live, switched by the benchmark between blocks:
//   morph   every document change posts the whole text to the frame, whose
//           script morphs it in and answers `done`;
//   reload  every document change POSTs the text to the program's scheme and
//           sets the frame's address with a new ?v=; the frame's script
//           answers `load` on its load event.
// A sample runs from the keydown (the earlier of its time stamp and the
// handler's clock) to the second animation frame
// after the answer to the first update sent after that key; it goes to the
// program through the `bench` message handler.
import { EditorView, basicSetup } from "codemirror";
import { html } from "@codemirror/lang-html";

const config = window.BENCH;
const handler = window.webkit.messageHandlers.bench;
const frame = document.getElementById("frame");
const tell = (message) => handler.postMessage(JSON.stringify(message));
const nextFrame = () => new Promise((resolve) => requestAnimationFrame(resolve));

let mode = "morph";
let sent = 0; // updates posted (morph) or addresses set (reload)
let version = 1;
let key = 0;
let open = null;
let pending = Promise.resolve();

function update(text) {
  sent++;
  if (open && open.sent == null) open.sent = performance.now();
  if (mode === "morph") {
    frame.contentWindow.postMessage({ t: "html", id: sent, html: text }, "*");
    return;
  }
  const v = ++version;
  // One POST after another, so the frame never asks before its text is in.
  pending = pending.then(() =>
    fetch("/text", { method: "POST", body: text, headers: { "Content-Type": "text/plain" } }).then(() => {
      frame.src = `preview://localhost/index.html?v=${v}`;
    }),
  );
}

const text = await (await fetch("/page.html")).text();
const view = new EditorView({
  doc: text,
  extensions: [basicSetup, html(), EditorView.updateListener.of((u) => u.docChanged && update(u.state.doc.toString()))],
  parent: document.getElementById("editor"),
});

const needles = [];
for (let k = config.firstLine; k <= config.lastLine; k++) if (text.includes(`Line ${k}: `)) needles.push(`Line ${k}: `);

function placeCursor() {
  if (key % config.keysPerLine === 0) {
    const needle = needles[Math.floor(key / config.keysPerLine) % needles.length];
    const at = view.state.doc.toString().indexOf(needle);
    if (at >= 0) view.dispatch({ selection: { anchor: at + needle.length } });
  }
  view.focus();
}

// When the key's text reached the editor, inside "to sent".
window.addEventListener(
  "input",
  () => {
    if (open && open.input == null) open.input = performance.now();
  },
  true,
);

window.addEventListener(
  "keydown",
  (event) => {
    if (!event.isTrusted) return;
    // The update this key causes is the next one sent, in either mode. The
    // sample starts at the earlier of the key's time stamp and now: the
    // stamp can come after the handler runs.
    const at = performance.now();
    open = { stamp: Math.min(event.timeStamp, at), at, first: mode === "morph" ? sent + 1 : version + 1, mode };
  },
  true,
);

// The window's frame interval with nothing typed.
async function idleFrame() {
  const intervals = [];
  let last = await nextFrame();
  for (let i = 0; i < 30; i++) {
    const t = await nextFrame();
    intervals.push(t - last);
    last = t;
  }
  intervals.sort((a, b) => a - b);
  return intervals[15];
}

async function finish(entry) {
  const first = await nextFrame();
  const end = await nextFrame();
  const sent = entry.sent ?? entry.done;
  const parts = [sent - entry.stamp, entry.done - sent, first - entry.done, end - first, 0, (entry.input ?? sent) - entry.stamp, sent - entry.stamp];
  key++;
  const line = view.state.doc.lineAt(view.state.selection.main.head).text.trim();
  placeCursor();
  tell({ t: "sample", mode: entry.mode, ms: end - entry.stamp, lag: entry.at - entry.stamp, line, parts });
}

let started = false;
window.addEventListener("message", (event) => {
  if (event.source !== frame.contentWindow) return;
  const message = event.data;
  if (!message) return;
  if (!started && message.t === "load") {
    started = true;
    idleFrame().then((ms) => tell({ t: "ready", idleFrameMs: ms }));
  }
  if (!open) return;
  const ends =
    (open.mode === "morph" && message.t === "done" && message.id >= open.first) ||
    (open.mode === "reload" && message.t === "load" && message.v >= open.first);
  if (!ends) return;
  const entry = open;
  open = null;
  entry.done = performance.now();
  finish(entry);
});

window.benchMode = (name) => {
  mode = name;
  placeCursor();
};

placeCursor();
frame.src = "preview://localhost/index.html?v=1";

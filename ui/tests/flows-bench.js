// The timing run behind bench/flows/run.sh: opening a saved 3-file project
// against reading its files, and against that, a bare editor view with its
// layout forced and one folder stamp (the fair floor); and saving a changed
// 4 MB page against writing its text, all in one run of the real window.
// Rows only; it never fails.
import { S, activeTab, writeStyle } from "../state.js";

const OPEN_ROUNDS = 40;
const SAVE_ROUNDS = 10;
const SETTLE_MS = 60000;

function median(times) {
  const sorted = [...times].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

const round1 = (n) => Math.round(n * 10) / 10;

function row(name, flow, base) {
  const ms = median(flow);
  const baseMs = median(base);
  return { name, ok: true, ms: round1(ms), base: round1(baseMs), ratio: round1(ms / baseMs) };
}

export async function flowsBench(h, results) {
  const { flows, invoke, disk, until, wait } = h;
  const page = (title) => `<!doctype html>\n<html>\n<head>\n  <title>${title}</title>\n  <link rel="stylesheet" href="style.css">\n</head>\n<body>\n  <h1>${title}</h1>\n</body>\n</html>\n`;
  const saved = await disk([["index.html", page("Home")], ["style.css", "h1 { color: teal; }\n"], ["about.html", page("About")]]);

  const open = [];
  const read = [];
  const floor = [];
  // The rest of the fair floor of an open: one bare editor view of the page's
  // text in this window with its layout forced, and one folder_stamp.
  const bareOpen = async (text, folder) => {
    const start = performance.now();
    const box = document.createElement("div");
    box.style.cssText = "position:fixed;left:0;top:0;width:600px;height:400px;";
    document.body.append(box);
    const view = new h.E.EditorView({ doc: text, parent: box });
    view.contentDOM.getBoundingClientRect();
    await invoke("folder_stamp", { folder });
    const ms = performance.now() - start;
    view.destroy();
    box.remove();
    return ms;
  };
  for (let i = 0; i < OPEN_ROUNDS; i++) {
    flows.__closeAllNow();
    await wait(0);
    let start = performance.now();
    await flows.__openList(saved.paths);
    await until(() => activeTab()?.path === saved.paths[0] && S.ed.view === activeTab().view, "the tab to show");
    open.push(performance.now() - start);
    start = performance.now();
    const files = await invoke("read_files", { paths: saved.paths });
    read.push(performance.now() - start);
    floor.push(read.at(-1) + (await bareOpen(files[0].text, saved.folder)));
  }
  results.push(row("bench open a saved 3-file project vs read_files", open, read));
  results.push(row("bench open a saved 3-file project vs read_files, a bare view and folder_stamp", open, floor));
  flows.__closeAllNow();

  const big = await disk([["big.html", page("Big")]]);
  await flows.__openList(big.paths);
  const tab = activeTab();
  const label = () => document.querySelector("#btn-save .label")?.textContent;
  const P = h.P;
  const pageTookIt = () => !P || (P.out == null && !P.pendingHtml && !P.bigWait);
  const pageText = () => (P ? `update out ${P.out}, page text waiting ${P.pendingHtml}, heavy-page wait ${P.bigWait}` : "no panel");
  const save = [];
  const write = [];
  for (let i = 0; i < SAVE_ROUNDS; i++) {
    const text = `<p>${String(i % 10).repeat(4 * 1024 * 1024)}</p>\n`;
    S.ed.view.dispatch({ changes: { from: 0, to: S.ed.view.state.doc.length, insert: text } });
    // The page takes the 4 MB change first: its morph holds the window's
    // thread for seconds (and the label's timer with it), and a save timed
    // while it runs would time the morph.
    await until(() => label() !== "Saved!" && pageTookIt(), () => `the Saved! label to go and the page to take the change (label ${label()}, ${pageText()})`, SETTLE_MS);
    let start = performance.now();
    await flows.saveFlow();
    await until(() => label() === "Saved!", "Saved!");
    save.push(performance.now() - start);
    start = performance.now();
    await invoke("write_files", { files: [{ path: tab.path, text, mustNotExist: false, ...writeStyle(tab.style) }] });
    write.push(performance.now() - start);
  }
  results.push(row("bench save a changed 4 MB page vs write_files", save, write));
  flows.__closeAllNow();
}

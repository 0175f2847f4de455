// The speed check: times, in real frames, what learners do most (typing with
// the page following, switching tabs, dialogs, Help, the template gallery,
// the divider, scrolling, saving and opening), writes the report twice into
// the log folder, idles 30 s with the program left running, and quits.
import { invoke } from "./api.js";
import { S, baseName, tabsOf } from "./state.js";
import { switchTo } from "./tabs.js";
import { cancelDialog, isDialogOpen, showMessage, showTemplateDialog } from "./dialogs.js";
import {
  addLaunchRows, dividerX, features, finishReport, frameRow, reportText, scenario, stampName, startReport, stats,
} from "./speed-core.js";
import { throwTestFault } from "./test-start.js";

const IDLE_MS = 30000;
const PACE_MS = 90;
const HELP_MODULE = "./help.js";
const SEARCH_WORDS = "background color margin padding border flex ";
const STEP_PARTS = ["editorShow", "focus", "stripAndStatus", "preview", "menu"];

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const now = () => performance.now();
const nextFrame = () => new Promise((resolve) => requestAnimationFrame(resolve));

async function painted() {
  await nextFrame();
  return nextFrame();
}

function pendingCount(pending) {
  if (!pending) return 0;
  if (typeof pending.size === "number") return pending.size;
  if (typeof pending.length === "number") return pending.length;
  return 0;
}

function longPage() {
  const lines = ["<!doctype html>", "<html>", "<head>", "  <title>Long page</title>", "</head>", "<body>", "  <h1>Long page</h1>"];
  for (let i = 1; i <= 380; i++) lines.push(`  <p>Paragraph number ${i} about planets and stars.</p>`);
  lines.push("</body>", "</html>", "");
  return { id: "long", name: "Long page", files: [{ name: "long.html", code: lines.join("\n"), hidden: false }] };
}

function hugePage() {
  const lines = ["<!doctype html>", "<html>", "<head>", "  <title>Huge page</title>", "</head>", "<body>", "  <h1>Huge page</h1>"];
  for (let i = 1; i <= 4990; i++) lines.push(`  <p>Line ${i}: a long page to read, with <b>some</b> words in it.</p>`);
  lines.push("</body>", "</html>", "");
  return { id: "huge", name: "Huge page", files: [{ name: "huge.html", code: lines.join("\n"), hidden: false }] };
}

function templatesOf(samples) {
  return (Array.isArray(samples) ? samples : []).filter((record) => record.group === "template");
}

export async function run(ctx) {
  throwTestFault(S.flags, "start");
  const report = startReport({ createdAt: new Date(), speedStart: S.flags?.speedStart ?? null, ua: navigator.userAgent, features: {} });
  const sc = scenario(report);
  let saveFolder = null;
  try {
    await measure(ctx, report, sc, (folder) => {
      saveFolder = folder;
    });
  } catch (error) {
    report.errors.push(stackOf(error));
  }
  const P = ctx.preview?.state;
  const lostLoads = P?.lostLoads ?? 0;
  finishReport(report, {
    boot: bootRecord(),
    lostLoads,
    lostTraces: P?.lostTraces ?? [],
    hostTrace: lostLoads !== 0 ? await invoke("test_preview_trace").catch(() => []) : [],
    finishedAt: new Date(),
    idleStartsAt: Date.now(),
  });
  const text = reportText(report, globalThis.__quillbayErrors ?? []);
  await invoke("write_log_file", { name: stampName(new Date()), text }).catch(() => {});
  await invoke("write_log_file", { name: "speed-latest.json", text }).catch(() => {});
  // The saved copy of the speed project is of no use once the report is out.
  if (saveFolder) await invoke("test_delete_tree", { path: saveFolder }).catch(() => {});
  await sleep(IDLE_MS);
  invoke("test_quit").catch(() => {});
}

// WebKit's stack leaves the message out; the report keeps both.
function stackOf(error) {
  if (!(error instanceof Error)) return String(error);
  const head = String(error);
  const stack = error.stack ?? "";
  return stack.startsWith(head) ? stack : `${head}\n${stack}`.trim();
}

function bootRecord() {
  const nav = performance.getEntriesByType?.("navigation")?.[0];
  const resources = (performance.getEntriesByType?.("resource") ?? []).map((entry) => {
    const name = String(entry.name).split("/").pop();
    return `${name} ${Math.round(entry.startTime)}+${Math.round(entry.duration)}`;
  });
  return {
    ...(window.__bootMarks ?? {}),
    firstPaint: window.__quillbayFirstPaint ?? null,
    nav: nav
      ? { responseEnd: Math.round(nav.responseEnd), domInteractive: Math.round(nav.domInteractive), domContentLoaded: Math.round(nav.domContentLoadedEventEnd) }
      : null,
    resources,
  };
}

// The launch rows, counted against the session as it was read at start:
// by now the restore has stored only the tabs it could open.
export function launchRows(report, sc) {
  const savedTabs = S.sessionRead?.tabs?.length ?? 0;
  addLaunchRows(report, { timeOrigin: performance.timeOrigin, firstPaint: window.__quillbayFirstPaint, openTabs: S.tabs.length, savedTabs }, sc);
}

async function measure(ctx, report, sc, noteSaveFolder) {
  const { flows, preview, divider } = ctx;
  await ctx.whenEditor();
  const view = () => S.ed.view;
  report.features = features((test) => (typeof CSS !== "undefined" && CSS.supports ? CSS.supports(test) : false));

  sc.part = "launch";
  launchRows(report, sc);

  if (!preview) throw new Error("the My page panel is not in this build");
  const P = preview.state;

  // --- timing tools ---------------------------------------------------------

  function typeAt(needle, text) {
    const doc = view().state.doc.toString();
    const at = doc.indexOf(needle);
    if (at < 0) sc.problem(`"${needle}" is not in the code, so the keys went to its start`);
    const pos = at < 0 ? 0 : at + needle.length;
    view().dispatch({ changes: { from: pos, insert: text }, selection: { anchor: pos + text.length }, userEvent: "input.type" });
  }

  const quiet = () => P.out == null && !P.pendingHtml && pendingCount(P.pendingCss) === 0;

  async function doneWaiter() {
    const start = now();
    while (!quiet()) {
      if (now() - start > 3000) {
        sc.problem("the preview did not finish within 3 s");
        return;
      }
      await sleep(1);
    }
  }

  async function waitForLive() {
    const start = now();
    while (!(P.phase === "live" && P.out == null)) {
      if (now() - start > 5000) {
        sc.problem("the page did not go live within 5 s");
        return;
      }
      await sleep(1);
    }
  }

  async function rest() {
    await waitForLive();
    await doneWaiter();
    await sleep(300);
  }

  const pace = (start) => sleep(Math.max(0, PACE_MS - (now() - start)));

  async function keyLoop(count, needle) {
    const samples = [];
    for (let pass = 0; pass < count; pass++) {
      const start = now();
      typeAt(needle, String(pass % 10));
      await doneWaiter();
      samples.push((await painted()) - start);
      await pace(start);
    }
    return samples;
  }

  async function letterLoop(count, needle) {
    const samples = [];
    for (let pass = 0; pass < count; pass++) {
      const start = now();
      typeAt(needle, String(pass % 10));
      samples.push((await painted()) - start);
      await doneWaiter();
      await pace(start);
    }
    return samples;
  }

  async function typingLoop(count, needle) {
    const samples = [];
    for (let pass = 0; pass < count; pass++) {
      const start = now();
      typeAt(needle, String(pass % 10));
      samples.push((await painted()) - start);
      await pace(start);
    }
    await doneWaiter();
    return samples;
  }

  async function burstLoop(count, needle) {
    const intervals = [];
    let last = await nextFrame();
    for (let i = 0; i < 2 * count; i++) {
      if (i % 2 === 0) typeAt(needle, String((i / 2) % 10));
      const t = await nextFrame();
      intervals.push(t - last);
      last = t;
    }
    await doneWaiter();
    return intervals;
  }

  async function frameLoop(frames, action) {
    const intervals = [];
    let last = await nextFrame();
    for (let i = 0; i < frames; i++) {
      action(i);
      const t = await nextFrame();
      intervals.push(t - last);
      last = t;
    }
    return intervals;
  }

  const markSaved = (tab) => {
    tab.savedDoc = tab.state?.doc ?? tab.savedDoc;
  };
  const tabNamed = (project, name) => tabsOf(project).find((tab) => tab.name === name) ?? null;
  const alive = (project) => project && S.projects.has(project.id);

  async function openAsSample(content) {
    const project = await flows.__openContent(content, "sample");
    if (!project) throw new Error(`${content.name} did not open`);
    await waitForLive();
    return project;
  }

  // --- a clean start -------------------------------------------------------------

  sc.part = "clean start";
  for (const tab of [...S.tabs]) {
    markSaved(tab);
    await flows.closeTabFlow(tab.path);
  }

  sc.part = "open Space club";
  const club = await openAsSample(await invoke("open_sample", { id: "space-club" }));
  const myPage = tabNamed(club, "my-page.html");
  const style = tabNamed(club, "style.css");
  const planets = tabNamed(club, "planets.html");
  if (!myPage || !style || !planets) throw new Error("the Space club lacks my-page.html, style.css or planets.html");
  switchTo(myPage.path);
  await rest();

  const rows = report.rows;

  // --- typing -------------------------------------------------------------------

  sc.part = "keyHtml";
  rows.keyHtml = stats(await keyLoop(60, "Space is very big"));
  await rest();
  sc.part = "keyLetter";
  rows.keyLetter = stats(await letterLoop(60, "Space is very big"));
  await rest();
  sc.part = "keyBurst";
  rows.keyBurst = frameRow(await burstLoop(40, "Space is very big"));
  await rest();

  sc.part = "keyCss";
  switchTo(style.path);
  await rest();
  rows.keyCss = stats(await keyLoop(60, "padding: 1"));
  await rest();

  // --- tab switches ----------------------------------------------------------------

  sc.part = "tabSwitch";
  S.steps = [];
  const samples = [];
  const sync = [];
  const done = [];
  for (let i = 0; i < 40; i++) {
    const path = i % 2 === 0 ? planets.path : myPage.path;
    const start = now();
    switchTo(path);
    sync.push(now() - start);
    await doneWaiter();
    done.push(now() - start);
    samples.push((await painted()) - start);
  }
  const steps = S.steps;
  S.steps = null;
  rows.tabSwitch = stats(samples);
  report.tabSwitchParts = { sync: stats(sync), done: stats(done) };
  report.tabSwitchSteps = Object.fromEntries(STEP_PARTS.map((name, i) => [name, stats(steps.map((entry) => entry[i]).filter(Number.isFinite))]));
  await rest();

  sc.part = "keyLong";
  const long = await openAsSample(longPage());
  await rest();
  rows.keyLong = stats(await keyLoop(60, "Long page</h1>"));
  await rest();
  const longTab = tabNamed(long, "long.html");

  sc.part = "tabSwitchOtherProject";
  const other = [];
  for (let i = 0; i < 20; i++) {
    const start = now();
    switchTo(i % 2 === 0 ? myPage.path : longTab.path);
    await waitForLive();
    other.push((await painted()) - start);
  }
  rows.tabSwitchOtherProject = stats(other);
  await rest();

  // --- dialogs, Help and the gallery ------------------------------------------------

  sc.part = "dialogOpen";
  const dialogs = [];
  for (let i = 0; i < 30; i++) {
    const start = now();
    const answer = showMessage({ title: "Speed check", text: "A dialog with scrim and shadow.", buttons: [{ id: "ok", label: "OK", primary: true }] });
    dialogs.push((await painted()) - start);
    cancelDialog();
    await answer;
  }
  rows.dialogOpen = stats(dialogs);

  sc.part = "helpSwitch";
  const switches = [];
  for (let i = 0; i < 20; i++) {
    const start = now();
    ctx.showRight(i % 2 === 0 ? "help" : "page");
    switches.push((await painted()) - start);
  }
  ctx.showRight("page");
  rows.helpSwitch = stats(switches);
  await rest();

  sc.part = "helpTopicOpen";
  const help = await import(HELP_MODULE);
  const index = await invoke("help_index");
  const lessons = (index?.topics ?? []).filter((topic) => topic.kind === "lesson").slice(0, 20);
  ctx.showRight("help");
  const topics = [];
  for (const topic of lessons) {
    const start = now();
    help.showTopic(topic.id);
    topics.push((await painted()) - start);
  }
  rows.helpTopicOpen = stats(topics);

  sc.part = "helpSearchKey";
  help.showHome();
  await painted();
  const field = [...document.querySelectorAll("#help-panel input")].find((input) => input.getAttribute("aria-label") === "Search help" || input.type === "search");
  if (!field) throw new Error("Help's home has no search field");
  const keys = [];
  for (let i = 1; i <= 30; i++) {
    const start = now();
    field.value = SEARCH_WORDS.slice(0, i);
    field.dispatchEvent(new Event("input", { bubbles: true }));
    keys.push((await painted()) - start);
  }
  field.value = "";
  field.dispatchEvent(new Event("input", { bubbles: true }));
  ctx.showRight("page");
  rows.helpSearchKey = stats(keys);
  await rest();

  sc.part = "galleryOpen and galleryHover";
  const templates = templatesOf(await invoke("samples"));
  if (templates.length < 6) sc.problem(`only ${templates.length} templates, the step needs 6`);
  const opens = [];
  const hovers = [];
  const within3s = async (test, what) => {
    const start = now();
    while (!test()) {
      if (now() - start > 3000) {
        sc.problem(`${what} did not show within 3 s`);
        return false;
      }
      await sleep(1);
    }
    return true;
  };
  const loaded = (img) => Boolean(img && img.complete && img.naturalWidth > 0);
  // A mouse coming over the row's middle, as a person's would.
  const hover = (row) => {
    const box = row.getBoundingClientRect();
    const at = { clientX: box.left + box.width / 2, clientY: box.top + box.height / 2 };
    const top = document.elementFromPoint(at.clientX, at.clientY) ?? row;
    const init = { ...at, bubbles: true, cancelable: true, composed: true, view: window, pointerId: 1, pointerType: "mouse", isPrimary: true };
    top.dispatchEvent(new PointerEvent("pointerover", init));
    top.dispatchEvent(new MouseEvent("mouseover", init));
    top.dispatchEvent(new MouseEvent("mousemove", init));
  };
  const bigOf = (i) => {
    const big = document.querySelector(i == null ? ".tpl-big" : `.tpl-big[data-index="${i}"]`);
    return big && (big.tagName === "IMG" ? big : big.querySelector("img"));
  };
  for (let i = 0; i < 10; i++) {
    const start = now();
    const answer = showTemplateDialog({ templates });
    await within3s(() => bigOf(null), "the big preview");
    opens.push((await painted()) - start);
    if (i === 0) {
      const list = [...document.querySelectorAll(".tpl-row")];
      if (list.length !== templates.length) sc.problem(`the gallery shows ${list.length} rows for ${templates.length} templates`);
      for (let pass = 0; pass < 2; pass++) {
        for (const [n, row] of list.entries()) {
          row.scrollIntoView({ block: "nearest" });
          await painted();
          const from = now();
          hover(row);
          await within3s(() => loaded(bigOf(n)), `the picture of ${row.textContent.trim().slice(0, 40)}`);
          hovers.push((await painted()) - from);
        }
      }
    }
    cancelDialog();
    await answer;
  }
  rows.galleryOpen = stats(opens);
  rows.galleryHover = stats(hovers);

  sc.part = "templateOpen";
  const opened = [];
  for (const template of templates.slice(0, 6)) {
    await rest();
    const start = now();
    const project = await flows.__openContent(await invoke("open_sample", { id: template.id }), "sample");
    await waitForLive();
    opened.push((await painted()) - start);
    if (!project || P.projectId !== project.id) sc.problem(`the page panel did not show ${template.id}`);
    if (project) flows.__closeProjectNow(project);
  }
  rows.templateOpen = stats(opened);
  if (!alive(club) || !alive(long)) throw new Error("the template step closed the Space club or the long page");

  // --- the divider and scrolling ------------------------------------------------------

  sc.part = "dividerDrag and dividerDrop";
  switchTo(myPage.path);
  await rest();
  const main = document.getElementById("main").getBoundingClientRect();
  const xAt = (i) => dividerX(main.left, main.width, i);
  divider.start();
  const drag = await frameLoop(180, (i) => divider.move(xAt(i)));
  divider.end();
  rows.dividerDrag = frameRow(drag);
  report.dragFrames = drag.map(Math.round);
  const drops = [];
  for (let i = 0; i < 10; i++) {
    divider.start();
    divider.move(xAt(37 * i));
    const start = now();
    divider.end();
    drops.push((await painted()) - start);
    await sleep(120);
  }
  rows.dividerDrop = stats(drops);
  document.getElementById("left")?.style.removeProperty("flex");
  await rest();

  sc.part = "previewScroll";
  switchTo(longTab.path);
  await rest();
  rows.previewScroll = frameRow(await frameLoop(120, (i) => preview.postToPage({ t: "scroll", y: 12 * i })));
  await rest();

  sc.part = "keyHuge";
  const huge = await openAsSample(hugePage());
  await rest();
  rows.keyHuge = stats(await keyLoop(40, "Huge page</h1>"));
  await rest();
  sc.part = "keyHugeLetter";
  rows.keyHugeLetter = stats(await typingLoop(40, "Huge page</h1>"));
  await rest();
  sc.part = "codeScrollHuge";
  rows.codeScrollHuge = frameRow(
    await frameLoop(150, () => {
      view().scrollDOM.scrollTop += 60;
    }),
  );
  for (const tab of tabsOf(huge)) {
    markSaved(tab);
    await flows.closeTabFlow(tab.path);
  }

  // --- saving and opening ------------------------------------------------------------

  sc.part = "save3Files";
  switchTo(myPage.path);
  await rest();
  const folder = await invoke("test_temp_folder", { name: "save" });
  if (!folder) throw new Error("no temp folder for the save");
  noteSaveFolder(folder);
  report.savedTo = await flows.__firstSaveTo(club, folder, "Speed club");
  const saves = [];
  for (let pass = 0; pass < 10; pass++) {
    for (const tab of tabsOf(club)) {
      switchTo(tab.path);
      view().dispatch({ changes: { from: 0, insert: `<!-- ${pass} -->\n` }, userEvent: "input.type" });
    }
    switchTo(myPage.path);
    const start = now();
    const ok = await flows.saveFlow();
    saves.push((await painted()) - start);
    if (ok === false) sc.problem(`Save ${pass + 1} did not write the files`);
    await sleep(30);
  }
  rows.save3Files = stats(saves);

  sc.part = "open3Files";
  const paths = tabsOf(club).map((tab) => tab.path);
  if (paths.length < 3) throw new Error(`the Open step found ${paths.length} files, wanted at least 3`);
  const openings = [];
  for (let n = 1; n <= 10; n++) {
    sc.part = `open ${n}`;
    for (const path of paths) {
      const tab = S.tabs.find((one) => one.path === path);
      if (!tab) continue;
      markSaved(tab);
      await flows.closeTabFlow(path);
    }
    if (paths.some((path) => S.tabs.some((tab) => tab.path === path))) sc.problem("a tab did not close before the Open");
    const start = now();
    await flows.__openList(paths);
    await waitForLive();
    openings.push((await painted()) - start);
    const names = paths.map((path) => baseName(path));
    const all = paths.every((path) => S.tabs.some((tab) => tab.path === path));
    if (!all || !P.showing || !names.includes(baseName(P.showing))) sc.problem("the files did not open and show");
  }
  sc.part = "open3Files";
  rows.open3Files = stats(openings);
  if (isDialogOpen()) cancelDialog();
}

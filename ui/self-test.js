// The self-test run: drives the real page, records one row per test, writes
// selftest-latest.json into the log folder and quits the program.
import { invoke, listen } from "./api.js";
import { S } from "./state.js";
import { cancelDialog, isDialogOpen } from "./dialogs.js";
import { assert, createRunner, eq, filterOf, makeReport, makeSettle, until, wait } from "./tests/runner.js";
import { shellTests } from "./tests/shell-tests.js";
import { frontendTests } from "./tests/frontend-tests.js";
import { editorTests } from "./tests/editor-tests.js";
import { commandsTests } from "./tests/commands-tests.js";
import { flowsTests } from "./tests/flows-tests.js";
import { renameTests } from "./tests/rename-tests.js";
import { flowsBench } from "./tests/flows-bench.js";
import { engineTests } from "./tests/engine-tests.js";
import { helpTests } from "./tests/help-tests.js";
import { previewTests } from "./tests/preview-tests.js";

export { MIN_TESTS } from "./tests/runner.js";

const REPORT_NAME = "selftest-latest.json";
const QUIT_DELAY_MS = 200;

const yieldOnce = () => wait(0);

// Brings the page back to its clean state between tests: no dialog, no tab,
// no hand-made side choice, auto-save off, My page shown.
function cleanUpWith(ctx) {
  return async () => {
    if (isDialogOpen()) cancelDialog();
    await yieldOnce();
    ctx.flows?.__closeAllNow();
    S.sideManual = null;
    if (S.prefs) S.prefs.autosave = false;
    ctx.showRight("page");
    if (!S.sideShown) throw new Error("the My page side did not come back");
    await yieldOnce();
  };
}

export async function run(ctx) {
  const filter = filterOf(ctx.selfTest);
  const errors = globalThis.__quillbayErrors ?? [];

  await ctx.whenEditor();
  if (HOLDS.has(ctx.selfTest) && ctx.flows) {
    await hold(ctx.selfTest, ctx.flows);
    return;
  }
  ctx.flows?.__closeAllNow();

  const parent = await invoke("test_temp_folder", { name: "selftest" });
  if (S.prefs) S.prefs.savePlace = parent;

  const settle = makeSettle(ctx.preview);

  const runState = { lastCopied: null };
  const { results, t } = createRunner({ filter, errors, cleanUp: cleanUpWith(ctx) });
  let folders = 0;
  const freshFolder = () => `P${++folders}`;
  const dialogRoot = () => document.getElementById("dialog-root");
  const buttons = () => [...dialogRoot().querySelectorAll("button")];
  const helpers = {
    t,
    assert,
    eq,
    until,
    settle,
    wait,
    $: (id) => document.getElementById(id),
    S,
    invoke,
    listen,
    parent,
    freshFolder,
    dialogRoot,
    // A new project folder under the run's folder, from pairs of name and text.
    disk: (files) =>
      invoke("save_project", { parent, name: freshFolder(), files: files.map(([name, text]) => ({ name, text })) }),
    readDisk: async (path) => (await invoke("read_files", { paths: [path] }))[0]?.text ?? null,
    openContent: async (name, files, kind = "new") => {
      const content = { id: "test", name, files: files.map(([file, code]) => ({ name: file, code, hidden: false })) };
      const project = await ctx.flows.__openContent(content, kind);
      ctx.showRight("page");
      await settle();
      return project;
    },
    waitDialog: (label) =>
      until(() => isDialogOpen() && (label == null || dialogRoot().textContent.includes(label)), `dialog ${label ?? ""} to open`),
    click: (text) => {
      const all = buttons();
      const found = all.find((b) => b.textContent.trim().includes(text));
      if (!found) throw new Error(`no button "${text}" among: ${all.map((b) => b.textContent.trim()).join(" | ")}`);
      if (found.disabled) throw new Error(`button "${text}" is disabled`);
      found.click();
    },
    setField: (selector, value) => {
      const field = dialogRoot().querySelector(selector);
      if (!field) throw new Error(`no field ${selector}`);
      field.value = value;
      field.dispatchEvent(new Event("input", { bubbles: true }));
    },
    dialogGone: () => until(() => !isDialogOpen(), "dialog to close"),
    isDialogOpen,
    showRight: ctx.showRight,
    runCommand: ctx.runCommand,
    flows: ctx.flows,
    preview: ctx.preview,
    divider: ctx.divider,
    runState,
    ...ctx.helpers,
  };

  await shellTests(helpers);
  await frontendTests(helpers);
  await editorTests(helpers);
  await commandsTests(helpers);
  await flowsTests(helpers);
  await engineTests(helpers);
  await renameTests(helpers);
  await previewTests(helpers);
  if (filter === "bench-flows" && ctx.flows) await flowsBench(helpers, results);
  await helpTests(helpers);

  await finish({ results, filter, runState, preview: ctx.preview, parent, errors });
}

// Runs for the window checks of tools/window-tests.sh, which stop the
// program from outside: they keep the tabs the boot opened (the session or
// the command line), turn auto-save on, say in a log file what they hold and
// when they changed it, and never end by themselves.
const HOLDS = new Set(["hold-change", "hold-churn"]);
const HOLD_FILE = "window-hold.json";

async function hold(kind, flows) {
  await until(() => S.tabs.length > 0, "the boot to open a tab", 10000);
  const paths = S.tabs.map((tab) => tab.path);
  const note = (fields) => invoke("write_log_file", { name: HOLD_FILE, text: JSON.stringify({ tabs: paths, ...fields }) });
  S.prefs.autosave = true;
  const view = S.ed.view;
  const base = view.state.doc.length;
  const change = (n) => {
    const doc = view.state.doc;
    view.dispatch({ changes: { from: Math.min(base, doc.length), to: doc.length, insert: `<!-- change ${n} -->\n` }, userEvent: "input.type" });
    flows.noteChangeForAutosave();
  };
  await note({ changed: 0 });
  if (kind === "hold-change") {
    change(1);
    await note({ changed: 1 });
    return;
  }
  for (let n = 1; ; n++) {
    change(n);
    await flows.onWindowBlurred();
    await wait(5);
  }
}

async function finish({ results, filter, runState, preview, parent, errors }) {
  const P = preview?.state;
  const lostLoads = P?.lostLoads ?? 0;
  const report = makeReport({
    results,
    filter,
    ua: navigator.userAgent,
    lastCopied: runState.lastCopied,
    lostLoads,
    lostTraces: P?.lostTraces ?? [],
    hostTrace: lostLoads !== 0 ? await invoke("test_preview_trace") : [],
    errors,
  });

  // The run leaves no tried topics and no saved session behind. Failures of
  // these last calls change nothing about the report.
  if (S.prefs) S.prefs.tried = [];
  invoke("set_prefs", { patch: { tried: [], session: null } }).catch(() => {});
  await invoke("test_delete_tree", { path: parent }).catch(() => {});
  await invoke("write_log_file", { name: REPORT_NAME, text: JSON.stringify(report, null, 2) }).catch(() => {});
  await wait(QUIT_DELAY_MS);
  invoke("test_quit").catch(() => {});
}

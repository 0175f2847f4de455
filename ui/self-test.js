// The self-test run: drives the real page, records one row per test, writes
// selftest-latest.json into the log folder and quits the program.
import { invoke } from "./api.js";
import { S } from "./state.js";
import { cancelDialog, isDialogOpen } from "./dialogs.js";
import { createRunner, filterOf, freshFolders, makeReport, runGuarded, until, wait } from "./tests/runner.js";
import { makeHelpers } from "./tests/helpers.js";
import { throwTestFault } from "./test-start.js";
import { shellTests } from "./tests/shell-tests.js";
import { frontendTests } from "./tests/frontend-tests.js";
import { editorTests } from "./tests/editor-tests.js";
import { typingTests } from "./tests/typing-tests.js";
import { commandsTests } from "./tests/commands-tests.js";
import { flowsTests } from "./tests/flows-tests.js";
import { engineTests } from "./tests/engine-tests.js";
import { renameTests as renamePageTests } from "./tests/rename-tests.js";
import { flowsBench } from "./tests/flows-bench.js";
import { helpTests as helpPanelTests } from "./tests/help-tests.js";
import { previewTests } from "./tests/preview-tests.js";
import { coreTests } from "./tests/core-tests.js";
import { MEASURES } from "./tests/measures.js";

export { MIN_TESTS } from "./tests/runner.js";

const REPORT_NAME = "selftest-latest.json";
const QUIT_DELAY_MS = 200;

// The test modules after this module's own tests, in run order: file, entry
// and count constant.
export const MODULES = [
  ["./self-test-see.js", "seeTests", "SEE_TESTS"],
  ["./self-test-files.js", "fileTests", "FILE_TESTS"],
  ["./self-test-langs.js", "langTests", "LANG_TESTS"],
  ["./self-test-side.js", "sideTests", "SIDE_TESTS"],
  ["./self-test-newfile.js", "newFileTests", "NEWFILE_TESTS"],
  ["./self-test-rename.js", "renameTests", "RENAME_TESTS"],
  ["./self-test-hints-code.js", "codeHintTests", "CODE_HINT_TESTS"],
];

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

// A module that cannot load, or that runs fewer tests than it holds in a
// full run, fails rows instead of leaving them out.
async function runModule([file, entry, count], h, results, filter) {
  let module;
  try {
    module = await import(file);
  } catch (error) {
    results.push({ name: `${file} did not load`, ok: false, error: String(error?.message ?? error) });
    return;
  }
  if (typeof module[entry] !== "function") {
    results.push({ name: `${file} has no ${entry}`, ok: false, error: `no ${entry} in ${file}` });
    return;
  }
  const before = results.length;
  await module[entry](h);
  const ran = results.slice(before).filter((row) => !row.name.endsWith(" (cleanup)")).length;
  const wanted = module[count];
  if (filter === null && typeof wanted === "number" && ran < wanted) {
    results.push({ name: `${file}: ${ran} of its ${wanted} tests ran`, ok: false, error: `${wanted - ran} tests are missing` });
  }
}

export async function run(ctx) {
  const filter = filterOf(ctx.selfTest);
  const errors = globalThis.__quillbayErrors ?? [];

  if (HOLDS.has(ctx.selfTest) && ctx.flows) {
    await ctx.whenEditor();
    await hold(ctx.selfTest, ctx.flows);
    return;
  }
  // The typing benchmark keeps the page the command line opened and is
  // stopped from outside, like the holds.
  if (String(ctx.selfTest).startsWith("bench-style")) {
    const { styleBench } = await import("./tests/style-bench.js");
    await styleBench(ctx);
    return;
  }
  if (ctx.selfTest === "bench-typing") {
    const { typingBench } = await import("./tests/typing-bench.js");
    await typingBench(ctx);
    return;
  }

  const runState = { lastCopied: null, helpIndex: null };
  const measuring = Object.hasOwn(MEASURES, filter ?? "");
  const { results, t } = createRunner({ filter, errors, cleanUp: cleanUpWith(ctx), measuring });
  let parent = null;

  await runGuarded(
    async () => {
      throwTestFault(S.flags, "start");
      await ctx.whenEditor();
      ctx.flows?.__closeAllNow();
      parent = await invoke("test_temp_folder", { name: "selftest" });
      if (S.prefs) S.prefs.savePlace = parent;
      const h = makeHelpers({ ctx, t, parent, freshFolder: freshFolders(), runState });

      await shellTests(h);
      await frontendTests(h);
      await editorTests(h);
      await typingTests(h);
      await commandsTests(h);
      await flowsTests(h);
      await engineTests(h);
      await renamePageTests(h);
      await previewTests(h);
      if (filter === "bench-flows" && ctx.flows) await flowsBench(h, results);
      await helpPanelTests(h);

      await coreTests(h);
      for (const module of MODULES) await runModule(module, h, results, filter);
      if (measuring) await MEASURES[filter](h, results);
    },
    {
      results,
      report: (bare) => writeReport({ results, filter, runState, preview: bare ? null : ctx.preview, errors }),
      quit: () => endRun(parent),
    },
  );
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

async function writeReport({ results, filter, runState, preview, errors }) {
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
  await invoke("write_log_file", { name: REPORT_NAME, text: JSON.stringify(report, null, 2) });
}

// The run leaves no tried topics and no saved session behind (a test run's
// host keeps its preferences in memory, so prefs.json stays as it was) and
// no folders. Failures of these last calls change nothing about the report.
async function endRun(parent) {
  if (S.prefs) S.prefs.tried = [];
  await invoke("set_prefs", { patch: { tried: [], session: null } }).catch(() => {});
  if (parent) await invoke("test_delete_tree", { path: parent }).catch(() => {});
  await wait(QUIT_DELAY_MS);
  invoke("test_quit").catch(() => {});
}

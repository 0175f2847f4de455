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
import { helpTests } from "./tests/help-tests.js";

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
  ctx.flows?.__closeAllNow();

  const parent = await invoke("test_temp_folder", { name: "selftest" });
  if (S.prefs) S.prefs.savePlace = parent;

  const runState = { lastCopied: null };
  const { results, t } = createRunner({ filter, errors, cleanUp: cleanUpWith(ctx) });
  let folders = 0;
  const helpers = {
    t,
    assert,
    eq,
    until,
    settle: makeSettle(ctx.preview),
    wait,
    $: (id) => document.getElementById(id),
    S,
    invoke,
    listen,
    parent,
    freshFolder: () => `P${++folders}`,
    dialogRoot: () => document.getElementById("dialog-root"),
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
  await helpTests(helpers);

  await finish({ results, filter, runState, preview: ctx.preview, parent, errors });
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

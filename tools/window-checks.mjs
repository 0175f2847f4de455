// Checks of the real program stopped from outside, each with fresh XDG
// folders (run under xvfb-run; the hand-over check also under
// dbus-run-session):
//   node tools/window-checks.mjs PROGRAM sigterm   a SIGTERM right after a change, with auto-save on,
//                                                  exits 0 with the text on disk
//   node tools/window-checks.mjs PROGRAM sigkill   a SIGKILL the moment an auto-save's temporary file
//                                                  appears, 20 starts on a 4 MB page restored from a
//                                                  seeded session: the page is exactly one whole
//                                                  version, and prefs.json is byte for byte the seed
//                                                  (a test run never writes it)
//   node tools/window-checks.mjs PROGRAM handover  a second start's path opens in the first
import { spawn } from "node:child_process";
import { existsSync, mkdtempSync, mkdirSync, readFileSync, rmSync, watch, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

const [program, check] = process.argv.slice(2);
const APP = "app.marrowfen.quillbay";
const ROUNDS = 20;

function fail(message) {
  console.error(`window-checks (${check}): ${message}`);
  process.exit(1);
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function until(fn, what, ms = 30000) {
  const start = Date.now();
  while (Date.now() - start < ms) {
    const value = fn();
    if (value) return value;
    await sleep(10);
  }
  fail(`timed out waiting for ${what}`);
}

function readJson(path) {
  try {
    return JSON.parse(readFileSync(path, "utf8"));
  } catch {
    return null;
  }
}

// Fresh configuration, state and temporary folders; the learner's files live
// in the temporary folder, where a test run's sandbox allows them.
function freshRoot() {
  const root = mkdtempSync(join(tmpdir(), "qb-window-"));
  const env = { ...process.env, TMPDIR: root, XDG_CONFIG_HOME: join(root, "config"), XDG_STATE_HOME: join(root, "state"), GDK_BACKEND: "x11" };
  for (const key of ["GTK_THEME"]) delete env[key];
  mkdirSync(env.XDG_CONFIG_HOME);
  mkdirSync(env.XDG_STATE_HOME);
  const site = join(root, "quillbay-site");
  mkdirSync(site);
  return {
    root,
    env,
    site,
    prefs: join(env.XDG_CONFIG_HOME, APP, "prefs.json"),
    holdNote: join(env.XDG_STATE_HOME, APP, "logs", "window-hold.json"),
  };
}

function start(env, args) {
  const child = spawn(program, args, { env, stdio: ["ignore", "ignore", "inherit"] });
  child.done = new Promise((resolve) => child.on("exit", (code, signal) => resolve({ code, signal })));
  return child;
}

async function ended(child, what, ms = 20000) {
  const timer = setTimeout(() => {
    child.kill("SIGKILL");
    fail(`${what}: the program did not end`);
  }, ms);
  const result = await child.done;
  clearTimeout(timer);
  return result;
}

const page = (body) => `<!doctype html>\n<html>\n<head>\n  <title>Check</title>\n</head>\n<body>\n${body}</body>\n</html>\n`;

async function sigterm() {
  const f = freshRoot();
  const path = join(f.site, "index.html");
  const original = page("  <h1>Hello</h1>\n");
  writeFileSync(path, original);
  const child = start(f.env, ["--self-test=hold-change", path]);
  await until(() => readJson(f.holdNote)?.changed === 1, "the change");
  child.kill("SIGTERM");
  const { code, signal } = await ended(child, "SIGTERM");
  if (code !== 0) fail(`exited with ${code ?? signal}, not 0`);
  const text = readFileSync(path, "utf8");
  if (text !== `${original}<!-- change 1 -->\n`) fail(`the change is not on disk: ${JSON.stringify(text.slice(-60))}`);
  rmSync(f.root, { recursive: true, force: true });
  console.log("window-checks: SIGTERM right after a change keeps it");
}

async function sigkill() {
  const f = freshRoot();
  const name = "big.html";
  const path = join(f.site, name);
  const original = page(`<p>${"a".repeat(4 * 1024 * 1024)}</p>\n`);
  writeFileSync(path, original);
  const versions = /^<!-- change (\d+) -->\n$/;
  // Every start gets the page back from the saved session.
  const seeded = JSON.stringify({ session: { tabs: [path], active: path, side: null } }, null, 2);
  mkdirSync(join(f.env.XDG_CONFIG_HOME, APP), { recursive: true });
  writeFileSync(f.prefs, seeded);
  for (let round = 1; round <= ROUNDS; round++) {
    rmSync(f.holdNote, { force: true });
    const child = start(f.env, ["--self-test=hold-churn"]);
    const temp = `.${name}.quillbay-tmp`;
    let killed = false;
    const watcher = watch(f.site, (event, file) => {
      if (!killed && file === temp && existsSync(join(f.site, temp))) {
        killed = true;
        child.kill("SIGKILL");
      }
    });
    const note = await until(() => readJson(f.holdNote), `round ${round}: the run to start`);
    if (!note.tabs?.includes(path)) fail(`round ${round}: the start did not restore the page (it held ${JSON.stringify(note.tabs)})`);
    const { signal } = await ended(child, `round ${round}`, 30000);
    watcher.close();
    if (!killed || signal !== "SIGKILL") fail(`round ${round}: no auto-save temporary file appeared before the end`);
    const text = readFileSync(path, "utf8");
    if (text !== original && !(text.startsWith(original) && versions.test(text.slice(original.length)))) {
      fail(`round ${round}: the page is neither an old nor a new whole version (${text.length} characters)`);
    }
    if (readFileSync(f.prefs, "utf8") !== seeded) fail(`round ${round}: the test run changed prefs.json`);
  }
  rmSync(f.root, { recursive: true, force: true });
  console.log(`window-checks: ${ROUNDS} SIGKILLs during a 4 MB auto-save left whole files and the session as it was`);
}

async function handover() {
  const f = freshRoot();
  const path = join(f.site, "second.html");
  writeFileSync(path, page("  <h1>Second</h1>\n"));
  const first = start(f.env, []);
  // The first start owns the application's bus name once its window is up.
  await sleep(4000);
  if (first.exitCode !== null) fail(`the first start ended with ${first.exitCode}`);
  const second = start(f.env, [path]);
  const { code } = await ended(second, "the second start");
  if (code !== 0) fail(`the second start exited with ${code}`);
  await until(() => readJson(f.prefs)?.session?.tabs?.includes(path), "the path to open in the first start");
  first.kill("SIGTERM");
  const end = await ended(first, "the first start");
  if (end.code !== 0) fail(`the first start exited with ${end.code ?? end.signal} after SIGTERM`);
  rmSync(f.root, { recursive: true, force: true });
  console.log("window-checks: a second start's path opens in the first");
}

const checks = { sigterm, sigkill, handover };
if (!program || !checks[check]) fail("usage: node tools/window-checks.mjs PROGRAM sigterm|sigkill|handover");
await checks[check]();

import { test } from "node:test";
import assert from "node:assert/strict";
import { fakeTimer, tick } from "./fake-timer.js";
import {
  createRunner, eq, assert as check, filterOf, makeReport, makeSettle, until, MIN_TESTS, RunStopped, TEST_LIMIT_MS, runGuarded,
  freshFolders, modKeyFor, keyInit, placeAfter, pickButton, forwarding, nthSorted, round1, round2,
} from "../../ui/tests/runner.js";

test("the filter: all and an empty or missing value mean none", () => {
  const cases = [["all", null], [null, null], [undefined, null], ["", null], ["bridge", "bridge"], ["All", "All"]];
  for (const [value, wanted] of cases) assert.equal(filterOf(value), wanted, String(value));
});

test("t keeps the tests whose names hold the filter, case-sensitively", async () => {
  const ran = [];
  const { results, t } = createRunner({ filter: "bridge" });
  await t("the bridge refuses", () => ran.push(1));
  await t("the Bridge refuses", () => ran.push(2));
  await t("window state", () => ran.push(3));
  assert.deepEqual(ran, [1]);
  assert.deepEqual(results.map((r) => r.name), ["the bridge refuses"]);
});

test("a measurement run runs no ordinary test, not even one whose name holds its word", async () => {
  const names = ["a key during a full load is not lost", "a divider drag width is ignored while the side is hidden"];
  for (const [filter, measuring, wanted] of [["lost", true, []], ["drag", true, []], ["lost", false, [names[0]]]]) {
    let cleanups = 0;
    const { results, t } = createRunner({ filter, measuring, cleanUp: async () => { cleanups += 1; } });
    for (const name of names) await t(name, () => {});
    assert.deepEqual(results.map((r) => r.name), wanted, `${filter}, measuring ${measuring}`);
    assert.equal(cleanups, wanted.length, "no clean-up for a skipped test");
  }
});

test("t records passes, details, failures and thrown values", async () => {
  let clock = 0;
  const { results, t } = createRunner({ now: () => clock });
  await t("passes", () => { clock += 12.6; });
  await t("says something", async () => "3 lines");
  await t("fails", () => eq(1, 2, "count"));
  await t("throws a text", () => { throw "plain"; });
  await t("asserts", () => check(false));
  assert.deepEqual(results, [
    { name: "passes", ok: true, ms: 13 },
    { name: "says something", ok: true, ms: 0, detail: "3 lines" },
    { name: "fails", ok: false, error: "count: got 1, wanted 2" },
    { name: "throws a text", ok: false, error: "plain" },
    { name: "asserts", ok: false, error: "assertion failed" },
  ]);
  assert.deepEqual(Object.keys(results[1]), ["name", "ok", "ms", "detail"]);
});

test("a page error during a test fails it, keeping an earlier error first", async () => {
  const errors = ["old line"];
  const long = `2026-01-01T00:00:00.000Z error: ${"x".repeat(400)}`;
  const { results, t } = createRunner({ errors });
  await t("clean but noisy", () => { errors.push(long, "second"); });
  await t("failing and noisy", () => { errors.push("2026 promise: late"); throw new Error("bad"); });
  await t("quiet", () => {});
  assert.equal(results[0].ok, false);
  assert.equal(results[0].ms, results[0].ms | 0);
  assert.equal(results[0].error, `script error: ${long.slice(0, 300)}`);
  assert.equal(results[1].error, "bad; script error: 2026 promise: late");
  assert.equal(results[2].ok, true);
});

test("a failing clean-up adds its own row and the run goes on", async () => {
  let cleanups = 0;
  const { results, t } = createRunner({
    cleanUp: async () => {
      cleanups += 1;
      if (cleanups === 1) throw new Error("the My page side did not come back");
    },
  });
  await t("first", () => {});
  await t("second", () => {});
  assert.deepEqual(results.map((r) => [r.name, r.ok, r.error]), [
    ["first", true, undefined],
    ["first (cleanup)", false, "Error: the My page side did not come back"],
    ["second", true, undefined],
  ]);
});

test("eq shows both values as JSON", () => {
  assert.throws(() => eq("a", ["a"]), { message: 'expected equal: got "a", wanted ["a"]' });
  assert.throws(() => eq(undefined, null, "m"), { message: "m: got undefined, wanted null" });
  eq(NaN === NaN, false);
});

test("until answers the first truthy value and times out with the state at the end", async () => {
  let n = 0;
  assert.equal(await until(() => (++n >= 3 ? "done" : 0), "never"), "done");

  let phase = "start";
  setTimeout(() => { phase = "end"; }, 20);
  await assert.rejects(until(() => false, () => `phase ${phase}`, 120), { message: "timed out: phase end" });
  await assert.rejects(until(async () => null, "a text", 10), { message: "timed out: a text" });
});

test("settle ends on a live quiet panel, or an empty one when the project has no page", async () => {
  const live = { phase: "live", out: null, pendingHtml: false, pendingCss: new Set(), loadWanted: false };
  const empty = { ...live, phase: "none" };
  // A clock that jumps a second at each reading, so a wait that never ends
  // times out after a few polls.
  const jumping = () => {
    let clock = 0;
    return () => (clock += 1000);
  };
  const settles = (state, nothingToShow) =>
    makeSettle({ state }, { nothingToShow: () => nothingToShow, now: jumping() })().then(() => true, (error) => error.message);
  const cases = [
    ["live and quiet", live, false, true],
    ["live and quiet, no page", live, true, true],
    ["empty, no page", empty, true, true],
    ["empty, the project has a page", empty, false, false],
    ["empty, a load wanted", { ...empty, loadWanted: true }, true, false],
    ["empty, a message out", { ...empty, out: 4 }, true, false],
    ["empty, page text waiting", { ...empty, pendingHtml: true }, true, false],
    ["empty, a style waiting", { ...empty, pendingCss: new Set(["a.css"]) }, true, false],
    ["loading, no page", { ...empty, phase: "loading" }, true, false],
    ["live, a message out", { ...live, out: 7 }, false, false],
    ["live, a style waiting", { ...live, pendingCss: ["a.css"] }, false, false],
  ];
  for (const [name, state, nothingToShow, ends] of cases) {
    const answer = await settles(state, nothingToShow);
    if (ends) assert.equal(answer, true, name);
    else assert.match(String(answer), /^timed out: preview to settle \(phase \w+, out /, name);
  }

  const P = { ...empty, pv: 3, out: 2, pendingCss: new Set(["a.css", "b.css"]), lastMsg: null };
  await assert.rejects(makeSettle({ state: P }, { nothingToShow: () => true, now: jumping() })(), {
    message: "timed out: preview to settle (phase none, out 2, pv 3, html waiting false, css waiting 2, last message none)",
  });
  // No panel, nothing to wait for; and the old call without a page question still waits for live.
  assert.equal(await makeSettle(null)(), undefined);
  assert.match(String(await makeSettle({ state: empty }, { now: jumping() })().catch((error) => error.message)), /^timed out/);
});

test("the report counts every row and keeps its key order", () => {
  const results = [
    { name: "a", ok: true, ms: 1 },
    { name: "b", ok: false, error: "x" },
    { name: "b (cleanup)", ok: false, error: "Error: y" },
  ];
  const report = makeReport({ results, filter: null, ua: "UA", errors: ["e1"], createdAt: new Date(0), hostTrace: ["ignored"] });
  assert.deepEqual(Object.keys(report), [
    "createdAt", "ua", "lastCopied", "total", "passed", "failed", "lostLoads", "lostTraces", "hostTrace",
    "filter", "minTests", "errors", "results",
  ]);
  assert.equal(report.createdAt, "1970-01-01T00:00:00.000Z");
  assert.equal(report.total, 3);
  assert.equal(report.failed, 2);
  assert.equal(report.passed, 1);
  assert.equal(report.filter, "all");
  assert.equal(report.minTests, MIN_TESTS);
  assert.deepEqual(report.hostTrace, []);
  assert.deepEqual(report.errors, ["e1"]);

  const withSkip = makeReport({ results: [...results, { name: "c", ok: true, skipped: "no window manager" }], filter: "c", ua: "UA" });
  assert.deepEqual([withSkip.total, withSkip.passed, withSkip.failed, withSkip.skipped], [4, 1, 2, 1]);
  assert.equal(Object.keys(withSkip).indexOf("skipped"), Object.keys(withSkip).indexOf("failed") + 1);
  assert.equal("skipped" in report, false, "no skipped key without a skipped row");

  const none = makeReport({ results: [], filter: "zzz", ua: "UA", lostLoads: 2, hostTrace: ["l"] });
  assert.equal(none.total, 0);
  assert.equal(none.filter, "zzz");
  assert.deepEqual(none.hostTrace, ["l"]);
});

test("a test past its time limit fails, and the run stops with the rows so far", async () => {
  const timer = fakeTimer();
  let cleanups = 0;
  const { results, t } = createRunner({ timer, cleanUp: async () => { cleanups += 1; } });
  await t("quick", () => "fine");
  assert.equal(timer.size, 0, "a finished test leaves no timer behind");
  const hanging = t("hangs", () => new Promise(() => {}));
  await tick();
  timer.fire();
  await assert.rejects(hanging, RunStopped);
  assert.deepEqual(results, [
    { name: "quick", ok: true, ms: results[0].ms, detail: "fine" },
    { name: "hangs", ok: false, error: "did not finish within 300 s" },
  ]);
  assert.equal(cleanups, 1, "no clean-up after the stop");
  assert.equal(TEST_LIMIT_MS, 300000);
});

test("runGuarded: an error outside the tests, or in the report, still ends with a row, a report and the quit", async () => {
  const cases = [
    { body: async () => {}, reportFails: false, rows: [], reports: [false] },
    { body: async () => { throw new Error("help_index went away"); }, reportFails: false,
      rows: ["the self-test stopped: help_index went away"], reports: [false] },
    { body: async () => { throw "plain"; }, reportFails: false, rows: ["the self-test stopped: plain"], reports: [false] },
    { body: async () => { throw new RunStopped("x"); }, reportFails: false, rows: [], reports: [false] },
    { body: async () => {}, reportFails: true, rows: ["the self-test stopped: no trace"], reports: [false, true] },
  ];
  for (const c of cases) {
    const results = [];
    const reports = [];
    let quits = 0;
    await runGuarded(c.body, {
      results,
      report: async (bare) => {
        reports.push(bare);
        if (c.reportFails && !bare) throw new Error("no trace");
      },
      quit: async () => { quits += 1; },
    });
    assert.deepEqual(results.map((row) => row.name), c.rows);
    for (const row of results) assert.equal(row.ok, false);
    assert.deepEqual(reports, c.reports);
    assert.equal(quits, 1);
  }
});

test("the page helpers' pure parts: folder names, key modifier, places, buttons, forwarding, sorting", () => {
  const fresh = freshFolders();
  assert.deepEqual([fresh(), fresh(), fresh()], ["P1", "P2", "P3"]);
  assert.equal(freshFolders()(), "P1", "every run counts from its own start");

  assert.equal(modKeyFor("Linux x86_64"), "Control");
  assert.equal(modKeyFor("MacIntel"), "Meta");
  assert.deepEqual(
    [keyInit("/", { mod: true }).ctrlKey, keyInit("/", { mod: true }).metaKey, keyInit("l", { mod: true, modKey: "Meta", shift: true }).metaKey],
    [true, false, true],
  );
  assert.equal(keyInit("Tab").ctrlKey, false);

  assert.equal(placeAfter("<p>Hi</p>", "Hi"), 5);
  assert.equal(placeAfter("aXa", "a"), 1, "the first occurrence");
  assert.throws(() => placeAfter("<p></p>", "Hi"), { message: '"Hi" not in the doc' });

  const b = (text, disabled = false) => ({ textContent: text, disabled });
  const list = [b(" Cancel "), b("Save my project", true), b("Keep working")];
  assert.equal(pickButton(list, "Keep"), list[2]);
  assert.throws(() => pickButton(list, "OK"), { message: 'no button "OK" among: Cancel | Save my project | Keep working' });
  assert.throws(() => pickButton(list, "Save"), { message: 'button "Save" is disabled' });

  let current = { n: 1, twice() { return this.n * 2; } };
  const view = forwarding(() => current);
  const twice = view.twice;
  assert.equal(twice(), 2);
  current = { n: 5, twice() { return this.n * 2; } };
  assert.equal(view.n, 5);
  assert.equal(view.twice(), 10);
  view.n = 7;
  assert.equal(current.n, 7);

  const times = [5, 1, 4, 2, 3];
  assert.deepEqual([nthSorted(times, 1), nthSorted(times, 3), nthSorted(times, 5), nthSorted(times, 9)], [1, 3, 5, 5]);
  assert.deepEqual(times, [5, 1, 4, 2, 3], "the times stay in their order");
  assert.deepEqual([round1(1.25), round1(3), round2(0.125)], [1.3, 3, 0.13]);
});

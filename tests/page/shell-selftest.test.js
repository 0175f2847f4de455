import { test } from "node:test";
import assert from "node:assert/strict";
import { createRunner, eq, assert as check, filterOf, makeReport, until, MIN_TESTS } from "../../ui/tests/runner.js";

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

  const none = makeReport({ results: [], filter: "zzz", ua: "UA", lostLoads: 2, hostTrace: ["l"] });
  assert.equal(none.total, 0);
  assert.equal(none.filter, "zzz");
  assert.deepEqual(none.hostTrace, ["l"]);
});

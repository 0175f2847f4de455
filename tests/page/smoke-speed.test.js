// The smoke test's and the speed check's pure parts: descriptions, picture
// names, the step record, the waits, the stats, the stamped name, the
// divider's path, the reports and the report of a run that did not start.
import { describe as group, test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { createStepper, describe, makeSmokeReport, MIN_STEPS, pictureName, STEP_LIMIT_MS, until } from "../../ui/smoke-core.js";
import { fakeTimer, tick } from "./fake-timer.js";
import {
  addLaunchRows, dividerX, features, finishReport, frameRow, percentOver20, reportText, scenario, stampName, startReport, stats,
} from "../../ui/speed-core.js";
import { startFailureFile, startFailureReport } from "../../ui/test-start.js";

const el = (tagName, { id = "", classes = [], text = "" } = {}) => ({ tagName, id, classList: classes, textContent: text });

group("describe", () => {
  test("names the tag, id, classes and the start of the text", () => {
    const cases = [
      [null, "nothing"],
      [el("BUTTON"), "button"],
      [el("BUTTON", { id: "btn-new" }), "button#btn-new"],
      [el("DIV", { classes: ["dlg-scrim", "open"] }), "div.dlg-scrim.open"],
      [el("A", { id: "x", classes: ["quiet"], text: "  Back\n\n  to   Help  " }), 'a#x.quiet "Back to Help"'],
      [el("P", { text: "a".repeat(50) }), `p "${"a".repeat(40)}"`],
      [el("SPAN", { text: "   " }), "span"],
    ];
    for (const [element, words] of cases) assert.equal(describe(element), words);
  });
});

group("picture names", () => {
  test("pad the number to two digits and slug the step name", () => {
    assert.equal(pictureName(1, "Welcome screen"), "smoke-01-welcome-screen.png");
    assert.equal(pictureName(9, "Help home"), "smoke-09-help-home.png");
    assert.equal(pictureName(10, "A Help topic opens"), "smoke-10-a-help-topic-opens.png");
    assert.equal(
      pictureName(44, "Change Name: a click on the name of the active tab opens the field"),
      "smoke-44-change-name-a-click-on-the-name-of-the-active-tab-opens-the-field.png",
    );
    assert.equal(pictureName(49, "No script errors"), "smoke-49-no-script-errors.png");
  });
});

group("the step record", () => {
  const clock = () => {
    let t = 0;
    return () => (t += 10.4);
  };

  test("a passing step, a throw, a page error alone, and both", async () => {
    const errors = [];
    const { results, step } = createStepper({ errors, now: clock() });
    await step("passes", async () => {});
    await step("throws", async () => {
      throw new Error("the New dialog: not on the page");
    });
    await step("page error", async () => {
      errors.push(`2026-01-02T03:04:05.678Z error: ${"x".repeat(400)}`);
    });
    await step("both", async () => {
      errors.push("first new line");
      errors.push("second new line");
      throw "plain text";
    });
    assert.deepEqual(results[0], { name: "passes", ok: true, ms: 10, shot: null });
    assert.deepEqual(Object.keys(results[1]), ["name", "ok", "error", "ms", "shot"]);
    assert.equal(results[1].error, "the New dialog: not on the page");
    assert.equal(results[2].ok, false);
    assert.equal(results[2].error, `script error: ${`2026-01-02T03:04:05.678Z error: ${"x".repeat(400)}`.slice(0, 300)}`);
    assert.equal(results[3].error, "plain text; script error: first new line");
  });

  test("a failed step never stops the next", async () => {
    const { results, step } = createStepper();
    await step("one", () => {
      throw new Error("no");
    });
    await step("two", () => {});
    assert.deepEqual(results.map((row) => [row.name, row.ok]), [["one", false], ["two", true]]);
  });

  test("a step past its time limit fails and the run goes on; a finished step leaves no timer", async () => {
    const timer = fakeTimer();
    const errors = [];
    const { results, step } = createStepper({ errors, timer });
    await step("quick", () => {});
    assert.equal(timer.size, 0, "a finished step leaves no timer behind");
    const hanging = step("hangs", () => new Promise(() => {}));
    await tick();
    assert.equal(timer.size, 1);
    timer.fire();
    await hanging;
    await step("next", () => {});
    assert.deepEqual(results.map(({ name, ok, error }) => ({ name, ok, error })), [
      { name: "quick", ok: true, error: undefined },
      { name: "hangs", ok: false, error: "did not finish within 300 s" },
      { name: "next", ok: true, error: undefined },
    ]);
    assert.equal(STEP_LIMIT_MS, 300000);
  });

  test("the picture is named only when the host says it stored it", async () => {
    const asked = [];
    const answers = [() => false, () => true, () => true, () => {
      throw new Error("gone");
    }];
    const snapshot = async (name) => {
      asked.push(name);
      return answers.shift()();
    };
    const { results, step, picture } = createStepper({ snapshot });
    await step("Welcome screen", () => {});
    await picture("make-a-new-file-dialog");
    await step("Help from Welcome", () => {});
    await step("Back", () => {});
    assert.deepEqual(asked, ["smoke-01-welcome-screen.png", "smoke-02-make-a-new-file-dialog.png", "smoke-02-help-from-welcome.png", "smoke-03-back.png"]);
    assert.deepEqual(results.map((row) => row.shot), [null, "smoke-02-help-from-welcome.png", null]);
  });
});

group("until", () => {
  test("a throw counts as not yet, and a label function is read at the end", async () => {
    let tries = 0;
    const value = await until(() => {
      tries += 1;
      if (tries < 3) throw new Error("not yet");
      return "there";
    }, "it", 2000);
    assert.equal(value, "there");
    let seen = 0;
    await assert.rejects(
      until(() => {
        seen += 1;
        return false;
      }, () => `the thing (tried ${seen} times)`, 100),
      (error) => /^waited 100 ms for the thing \(tried \d+ times\)$/.test(error.message) && seen > 1,
    );
  });
});

group("the smoke report", () => {
  test("keys in order, hostTrace only with lost loads", () => {
    const results = [{ name: "a", ok: true, ms: 1, shot: null }, { name: "b", ok: false, error: "x", ms: 2, shot: null }];
    const report = makeSmokeReport({ results, ua: "UA", hostTrace: ["line"], errors: ["e"], createdAt: new Date(Date.UTC(2026, 0, 2, 3, 4, 5, 678)) });
    assert.deepEqual(Object.keys(report), [
      "createdAt", "ua", "total", "passed", "failed", "lostLoads", "lostTraces", "hostTrace", "keyWindow", "errors", "minSteps", "results",
    ]);
    assert.equal(report.createdAt, "2026-01-02T03:04:05.678Z");
    assert.deepEqual([report.total, report.passed, report.failed, report.minSteps], [2, 1, 1, MIN_STEPS]);
    assert.deepEqual(report.hostTrace, []);
    assert.deepEqual(makeSmokeReport({ results, ua: "UA", lostLoads: 2, hostTrace: ["line"] }).hostTrace, ["line"]);
  });
});

group("the step names", () => {
  // The list window-tests.sh checks the report against.
  const names = readFileSync(new URL("../../tools/smoke-steps.txt", import.meta.url), "utf8").trim().split("\n");
  const stepsOf = (file) => [...readFileSync(new URL(`../../ui/${file}`, import.meta.url), "utf8").matchAll(/\bstep\("([^"]+)"/g)].map((m) => m[1]);

  test("the runner's 42 and the see module's 7 run in the listed order", () => {
    assert.equal(names.length, MIN_STEPS);
    const main = stepsOf("smoke-test.js");
    const see = stepsOf("smoke-test-see.js");
    assert.equal(main.length, 42);
    assert.equal(see.length, 7);
    assert.deepEqual([...main.slice(0, 31), ...see, ...main.slice(31)], names);
  });
});

group("speed stats", () => {
  test("60 values give the 31st as median and the 58th as p95", () => {
    const values = Array.from({ length: 60 }, (_, i) => 60 - i + 0.04);  // 1.04 .. 60.04, shuffled by reversal
    assert.deepEqual(stats(values), { n: 60, median: 31, p95: 58, max: 60 });
  });

  test("one value, none, and rounding to one place", () => {
    assert.deepEqual(stats([12.345]), { n: 1, median: 12.3, p95: 12.3, max: 12.3 });
    assert.equal(stats([]), null);
    assert.equal(frameRow([]), null);
  });

  test("percentOver20 and the frame row", () => {
    assert.equal(percentOver20([16, 17, 21, 40, 20, 16]), 33.33);
    assert.equal(percentOver20([]), 0);
    const row = frameRow([16.7, 16.6, 33.4]);
    assert.deepEqual(Object.keys(row), ["frames", "percentOver20", "n", "median", "p95", "max"]);
    assert.deepEqual(row, { frames: 3, percentOver20: 33.33, n: 3, median: 16.7, p95: 33.4, max: 33.4 });
  });

  test("the stamped file name", () => {
    assert.equal(stampName(new Date(Date.UTC(2026, 0, 2, 3, 4, 5, 678))), "speed-2026-01-02T03-04-05-678Z.json");
  });

  test("the divider sweeps back and forth across the room", () => {
    // #main 1280 wide at x 0: room 580, so x runs from 330 + 580 down to 330 and up again.
    const xs = [0, 1, 145, 290, 435, 580].map((i) => dividerX(0, 1280, i));
    assert.deepEqual(xs, [910, 906, 330, 910, 330, 910]);
    assert.equal(dividerX(10, 1280, 37), 10 + 330 + Math.abs(148 - 580));
  });

  test("features answer false without a support test", () => {
    const found = features((test) => test === "display: flex");
    assert.equal(found.flexbox, true);
    assert.equal(found.grid, false);
    assert.equal(Object.keys(found).length, 9);
    assert.equal(Object.values(features(undefined)).some(Boolean), false);
    assert.equal(features(() => {
      throw new Error("no");
    }).has, false);
  });
});

group("the speed report", () => {
  const createdAt = new Date(Date.UTC(2026, 0, 2, 3, 4, 5, 678));
  const launch = { timeOrigin: 1000, firstPaint: 250.4, openTabs: 1, savedTabs: 3 };

  test("without a speed start: no launch rows, speedStart null", () => {
    const report = startReport({ createdAt, ua: "UA", features: {} });
    addLaunchRows(report, launch, scenario(report));
    assert.deepEqual(Object.keys(report), ["createdAt", "speedStart", "ua", "features", "rows", "errors"]);
    assert.equal(report.speedStart, null);
    assert.deepEqual(report.rows, {});
    assert.deepEqual(report.errors, []);
  });

  test("with a speed start: the launch rows, and a short session noted once", () => {
    const report = startReport({ createdAt, speedStart: 900, ua: "UA", features: {} });
    const sc = scenario(report);
    sc.part = "launch";
    addLaunchRows(report, launch, sc);
    sc.problem("1 of the 3 last tabs reopened");
    assert.deepEqual(report.rows, { launchToFirstPaint: 350, reopenedTabs: 1 });
    assert.deepEqual(report.errors, ["launch: 1 of the 3 last tabs reopened"]);
  });

  test("the finish adds hostTrace only with lost loads, then the page errors go last", () => {
    const finish = { boot: { boot: 1 }, lostTraces: [], hostTrace: ["t"], finishedAt: createdAt, idleStartsAt: 5 };
    const clean = finishReport(startReport({ createdAt, ua: "UA", features: {} }), finish);
    assert.deepEqual(Object.keys(clean).slice(6), ["boot", "lostLoads", "lostTraces", "finishedAt", "idleStartsAt"]);
    const lost = finishReport(startReport({ createdAt, ua: "UA", features: {} }), { ...finish, lostLoads: 2 });
    assert.deepEqual(Object.keys(lost).slice(6), ["boot", "lostLoads", "lostTraces", "hostTrace", "finishedAt", "idleStartsAt"]);
    const written = JSON.parse(reportText(clean, ["oops"]));
    assert.deepEqual(Object.keys(written).slice(-1), ["pageErrors"]);
    assert.deepEqual(written.pageErrors, ["oops"]);
    assert.equal(reportText(clean).split("\n")[1], '  "createdAt": "2026-01-02T03:04:05.678Z",');
  });
});

group("a test run that did not start", () => {
  const error = new TypeError("'text/html' is not a valid JavaScript MIME type.");

  test("writes the run's own report with one failing row", () => {
    assert.deepEqual(["selftest", "smoke", "speed"].map(startFailureFile), ["selftest-latest.json", "smoke-latest.json", "speed-latest.json"]);
    const smoke = startFailureReport("smoke", error, { ua: "UA", errors: ["e"] });
    assert.deepEqual(Object.keys(smoke), Object.keys(makeSmokeReport({ results: [], ua: "UA" })));
    assert.deepEqual([smoke.total, smoke.failed, smoke.results[0].name, smoke.results[0].ok], [1, 1, "the smoke test did not start", false]);
    assert.match(smoke.results[0].error, /not a valid JavaScript MIME type/);
    assert.deepEqual(smoke.errors, ["e"]);

    const self = startFailureReport("selftest", "the editor did not load", { selfTest: "Tidy" });
    assert.deepEqual([self.failed, self.filter, self.results[0].name, self.results[0].error], [1, "Tidy", "the self-test did not start", "the editor did not load"]);

    const speed = startFailureReport("speed", error, { speedStart: 12 });
    assert.equal(speed.speedStart, 12);
    assert.deepEqual(speed.rows, {});
    assert.match(speed.errors[0], /^the speed check did not start: /);
    assert.deepEqual(speed.pageErrors, []);
  });
});

// The My page side rule and the divider's limits.
import { test } from "node:test";
import assert from "node:assert/strict";
import { S } from "../../ui/state.js";
import { SIDE_MIN, dividerBasis, dividerWidth, sideWanted } from "../../ui/panels.js";

const HTML = { id: "html", isPage: true, previewMode: "morph" };
const CSS = { id: "css", isPage: false, previewMode: "swap" };
const CODE = { id: "code", isPage: false, previewMode: "none" };
S.config = { kinds: [HTML, CSS], codeKind: CODE, languages: [] };
S.kinds = { html: HTML, css: CSS, code: CODE };

test("the side rule for each active tab and each learner's choice", () => {
  const page = { path: "/w/index.html", kind: "html" };
  const style = { path: "/w/style.css", kind: "css" };
  const other = { path: "/w/game.py", kind: "code" };
  const cases = [
    // tabs, active, sideManual, shown
    [[], null, null, true],
    [[], null, "hidden", true],
    [[], null, "shown", true],
    [[page], page, null, true],
    [[page], page, "hidden", false],
    [[page], page, "shown", true],
    [[page, style], style, null, true],
    [[page, style], style, "hidden", false],
    [[page, other], other, null, false],
    [[page, other], other, "hidden", false],
    [[page, other], other, "shown", true],
    [[page, other], null, null, true],
  ];
  for (const [tabs, active, manual, want] of cases) {
    S.tabs = tabs;
    S.activePath = active?.path ?? null;
    S.sideManual = manual;
    assert.equal(sideWanted(), want, `${tabs.length} tabs, active ${active?.kind ?? "none"}, choice ${manual}`);
  }
  S.tabs = [];
  S.activePath = null;
  S.sideManual = null;
});

test("a divider drag keeps both sides at least 320 px", () => {
  // main at x 0, 12 px padding, a 16 px divider: 960 - 24 - 16 = 920 shared.
  const drag = { box: { left: 0 }, padding: 12, half: 8, room: 920 };
  const cases = [
    ["far left", -500, SIDE_MIN],
    ["just inside the left limit", 12 + 8 + 321, 321],
    ["middle", 12 + 8 + 460, 460],
    ["far right", 5000, 920 - SIDE_MIN],
    ["right limit", 12 + 8 + 600, 600],
  ];
  for (const [name, x, want] of cases) assert.equal(dividerWidth(drag, x), want, name);
  // A room too small for two minimum sides: the right side's limit wins.
  assert.equal(dividerWidth({ ...drag, room: 600 }, 5000), 280);
  assert.equal(dividerWidth({ ...drag, room: 600 }, -5000), 280);
  // Measured from main's own left edge, not the window's.
  assert.equal(dividerWidth({ ...drag, box: { left: 100 } }, 100 + 12 + 8 + 400), 400);
});

test("the dragged width is clamped again by the layout when the window shrinks", () => {
  assert.equal(dividerBasis(600.4, 16), "clamp(320px, 600px, calc(100% - 336px))");
});

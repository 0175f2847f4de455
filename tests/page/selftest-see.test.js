// The seeing self-tests' pure helpers: the id reader, the small texts and
// pages, and the line-up check, one case per message it can give.
import { test } from "node:test";
import assert from "node:assert/strict";
import { __seePure, SEE_TESTS } from "../../ui/self-test-see.js";

const { PAGE, foldedText, nthIndex, escapeRe, holdsId, crumbsOf, longDoc, lineUpProblems } = __seePure;

test("holdsId reads the id attribute in every written form, and no other attribute", () => {
  const cases = [
    ['<p id="a">', true],
    ["<p id='a'>", true],
    ["<p ID = a>", true],
    ["<p id=a/>", true],
    ["<p id=a", true],
    ["<p id=a class=b>", true],
    ['<p data-id="a">', false],
    ['<p id="ab">', false],
    ["<p id=ab>", false],
    ['<p title="id=a">', false],
  ];
  for (const [tag, want] of cases) assert.equal(holdsId(tag, "a"), want, tag);
  assert.equal(holdsId('<p id="a.b">', "a.b"), true);
  assert.equal(holdsId('<p id="axb">', "a.b"), false, "a dot in the id is not a wildcard");
});

test("the small texts and pages", () => {
  assert.equal(SEE_TESTS, 49);
  assert.equal(foldedText(1), "1 line folded");
  assert.equal(foldedText(2), "2 lines folded");
  assert.equal(nthIndex(["p", "b", "p", "p"], "p", 1), 2);
  assert.equal(nthIndex(["p", "b"], "p", 1), -1);
  assert.equal(nthIndex(["p"], "i", 0), -1);
  assert.equal(escapeRe("a.b*(c)[d]$^+?{}|\\"), "a\\.b\\*\\(c\\)\\[d\\]\\$\\^\\+\\?\\{\\}\\|\\\\");
  assert.ok(new RegExp(`^${escapeRe("1+1=2?")}$`).test("1+1=2?"));
  assert.equal(crumbsOf(["html", "body", "p"]), "html › body › p");
  assert.equal(PAGE("<p>x</p>"), "<!doctype html>\n<html>\n<body>\n<p>x</p>\n</body>\n</html>\n");
  assert.equal(
    longDoc(2),
    PAGE("<p>Line 0 of a long page about planets, stars and comets.</p>\n<p>Line 1 of a long page about planets, stars and comets.</p>"),
  );
});

// A hand-made page: html, body, p#a, b; the code's elements at made-up places.
const CODE = '<html><body><p id="a"><b>x</b></p></body></html>';
const el = (name, from, openTo) => ({ name, from, openTo });
const ELS = [el("html", 0, 6), el("body", 6, 12), el("p", 12, 22), el("b", 22, 25)];
const NAMES = ["html", "body", "p", "b"];
const IDS = ["", "", "a", ""];
const slice = (a, b) => CODE.slice(a, b);
const check = (names, ids, els, al, strict = false) => lineUpProblems("s/x.html", names, ids, els, al, slice, strict);

test("lineUpProblems passes a sound line-up and counts its ids", () => {
  const al = { pageToCode: [0, 1, 2, 3], codeToPage: [0, 1, 2, 3] };
  assert.deepEqual(check(NAMES, IDS, ELS, al, true), { problems: [], ids: 1 });
});

test("lineUpProblems gives one message per fault", () => {
  const cases = [
    [
      "sizes",
      [NAMES, IDS, ELS, { pageToCode: [0, 1], codeToPage: [0, 1, 2, 3] }],
      ["s/x.html: line-up sizes 2/4 for 4 page and 4 code elements"],
    ],
    ["no line-up", [NAMES, IDS, ELS, null], ["s/x.html: line-up sizes none/none for 4 page and 4 code elements"]],
    [
      "past the end",
      [NAMES, ["", "", "", ""], ELS, { pageToCode: [0, 1, 2, 9], codeToPage: [0, 1, 2, -1] }],
      ["s/x.html: page 3 goes to code 9, past the end"],
    ],
    [
      "no way back",
      [NAMES, ["", "", "", ""], ELS, { pageToCode: [0, 1, 2, 3], codeToPage: [0, 1, 2, -1] }],
      ["s/x.html: page 3 goes to code 3, which goes back to page -1"],
    ],
    [
      "wrong name",
      [["html", "body", "p", "i"], ["", "", "", ""], ELS, { pageToCode: [0, 1, 2, 3], codeToPage: [0, 1, 2, 3] }],
      ["s/x.html: page 3 <i> paired with code <b>"],
    ],
    [
      "crossing",
      [NAMES, ["", "", "", ""], ELS, { pageToCode: [0, 1, 3, 2], codeToPage: [0, 1, 3, 2] }],
      ["s/x.html: page 2 <p> paired with code <b>", "s/x.html: page 3 <b> paired with code <p>", "s/x.html: pairs cross at page 3"],
    ],
    [
      "code not coming back",
      [NAMES, ["", "", "", ""], ELS, { pageToCode: [0, 1, 2, -1], codeToPage: [0, 1, 2, 2] }],
      ["s/x.html: code 3 goes to page 2, which does not come back"],
    ],
    [
      "id without partner",
      [NAMES, IDS, ELS, { pageToCode: [0, 1, -1, 3], codeToPage: [0, 1, -1, 3] }],
      ['s/x.html: <p id="a"> has no code partner'],
    ],
    [
      "id not in the tag",
      [NAMES, ["", "", "", "z"], ELS, { pageToCode: [0, 1, 2, 3], codeToPage: [0, 1, 2, 3] }],
      ['s/x.html: <b id="z"> paired with <b>'],
    ],
  ];
  for (const [label, args, want] of cases) assert.deepEqual(check(...args).problems, want, label);
});

test("lineUpProblems in strict mode names a lone code element, but lets link, style and script be", () => {
  const els = [...ELS, el("link", 40, 46), el("style", 46, 53), el("script", 53, 61), el("em", 61, 65)];
  const al = { pageToCode: [0, 1, 2, 3], codeToPage: [0, 1, 2, 3, -1, -1, -1, -1] };
  assert.deepEqual(check(NAMES, IDS, els, al, true).problems, ["s/x.html: code <em> at 61 has no page partner"]);
  assert.deepEqual(check(NAMES, IDS, els, al, false).problems, []);
});

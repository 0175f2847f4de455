// The Help panel's rules that need no page: marked text, legend marks, the
// index fields, the search, the word look-up, the labels and the view cache.
import { test } from "node:test";
import assert from "node:assert/strict";
import { __pure } from "../../ui/help.js";

const {
  cssColor, indexTopic, topicForWord, searchOrder, matchesSearch, resultLine, topicCount, nextLink,
  richParts, findWord, legendRanges, cutRuns, touchOrder, resultAddress, readMoreAddress, TILE_TOKENS, COLOR_TOKENS,
} = __pure;

test("richParts makes every second piece between ** code; a lone ** codes the rest", () => {
  const cases = [
    ["plain", [[false, "plain"]]],
    ["Use **color** here", [[false, "Use "], [true, "color"], [false, " here"]]],
    ["a ** b", [[false, "a "], [true, " b"]]],
    ["**x****y**", [[true, "x"], [true, "y"]]],
    ["", []],
    [undefined, []],
  ];
  for (const [given, want] of cases) {
    assert.deepEqual(richParts(given).map((p) => [p.code, p.text]), want, String(given));
  }
});

test("findWord takes clean edges first, skips taken places and falls back to the first free one", () => {
  const cases = [
    ["clean place after one inside a word", "<h1>h1</h1>", "h1", [], 1],
    ["inside a longer word, then on its own", "color: bgcolor color", "color", [{ start: 0, end: 5 }], 15],
    ["no clean place: the first free one", "xcolorx ycolory", "color", [], 1],
    ["a taken place is skipped", "p p", "p", [{ start: 0, end: 1 }], 2],
    ["overlapping finds are each tried", "aaa", "aa", [{ start: 0, end: 1 }], 1],
    ["a word edge that is not a word character is always clean", "a<p>b", "<p>", [], 1],
    ["nowhere", "abc", "z", [], -1],
    ["empty word", "abc", "", [], -1],
  ];
  for (const [name, code, word, taken, want] of cases) assert.equal(findWord(code, word, taken), want, name);
});

test("legendRanges marks one place per item, the first block that holds it, sorted by start", () => {
  const codes = ["<p style=\"color: red\">red</p>", "p { color: red; }"];
  const legend = [
    { word: "red", tint: "a" },
    { word: "red", tint: "b" },
    { word: "{", tint: "a" },
    { word: "", tint: "b" },
    { word: "nowhere", tint: "a" },
  ];
  const ranges = legendRanges(codes, legend);
  assert.deepEqual(
    ranges.map((list) => list.map(({ start, end, tint, index }) => [start, end, tint, index])),
    [
      [
        [17, 20, "a", 0],
        [22, 25, "b", 1],
      ],
      [[2, 3, "a", 2]],
    ],
  );
});

test("cutRuns cuts highlight runs at range edges and keeps each run's class", () => {
  const runs = [
    { text: "<h1", cls: "tag" },
    { text: ">Hi", cls: "" },
  ];
  const range = { start: 1, end: 4 };
  const pieces = cutRuns(runs, [range]);
  assert.deepEqual(
    pieces.map((p) => [p.text, p.cls, p.range === range]),
    [
      ["<", "tag", false],
      ["h1", "tag", true],
      [">", "", true],
      ["Hi", "", false],
    ],
  );
  assert.equal(pieces.map((p) => p.text).join(""), "<h1>Hi");
});

test("cssColor maps the known colours to tokens, keeps other # values and names the rest as tokens", () => {
  const cases = [
    ["", TILE_TOKENS, "transparent"],
    [undefined, TILE_TOKENS, "transparent"],
    ["#DCF1EF", TILE_TOKENS, "var(--tile-brand)"],
    ["#fef3c7", TILE_TOKENS, "var(--tile-amber)"],
    ["#0B6E69", COLOR_TOKENS, "var(--brand)"],
    ["#FCE7F3", TILE_TOKENS, "#FCE7F3"],
    ["#0B6E69", TILE_TOKENS, "#0B6E69"],
    ["ink", COLOR_TOKENS, "var(--ink)"],
  ];
  for (const [value, tokens, want] of cases) assert.equal(cssColor(value, tokens), want, String(value));
});

test("the index fields: hay lower-cased, pieces split at anything but a-z, 0-9 and -", () => {
  const topic = indexTopic({ id: "box", title: "The Box Model", keywords: "margin-top padding, BORDER" });
  assert.equal(topic.hay, "the box model margin-top padding, border");
  assert.deepEqual([...topic.words], ["the", "box", "model", "margin-top", "padding", "border"]);
  assert.deepEqual([...topic.keywordSet], ["margin-top", "padding", "border"]);
  const bare = indexTopic({ id: "x", title: "Only a title" });
  assert.equal(bare.hay, "only a title ");
  assert.equal(bare.keywordSet.size, 0);
});

test("a word finds a lesson by keyword first, then a lesson, a recipe, a list by title or keyword", () => {
  const topics = [
    { id: "list-h1", kind: "list", title: "h1 tags", keywords: "" },
    { id: "recipe-h1", kind: "recipe", title: "Make an h1", keywords: "" },
    { id: "lesson-title", kind: "lesson", title: "All about h1", keywords: "" },
    { id: "lesson-key", kind: "lesson", title: "Headings", keywords: "h1 h2" },
    { id: "recipe-only", kind: "recipe", title: "Spin", keywords: "turn" },
    { id: "list-only", kind: "list", title: "Colors", keywords: "swatch" },
  ].map(indexTopic);
  const cases = [
    ["h1", "lesson-key"],
    ["about", "lesson-title"],
    ["turn", "recipe-only"],
    ["swatch", "list-only"],
    ["nothing", null],
  ];
  for (const [word, want] of cases) assert.equal(topicForWord(topics, word)?.id ?? null, want, word);
});

test("the search lists recipes first, matches substrings of the hay, and counts in words", () => {
  const topics = [
    { id: "a", kind: "lesson", title: "Colors", keywords: "" },
    { id: "b", kind: "recipe", title: "I want red text", keywords: "color" },
    { id: "c", kind: "list", title: "Color names", keywords: "" },
    { id: "d", kind: "recipe", title: "Fade in", keywords: "" },
  ].map(indexTopic);
  assert.deepEqual(searchOrder(topics).map((t) => t.id), ["b", "d", "a", "c"]);
  const search = "COLOR ".trim().toLowerCase();
  assert.deepEqual(topics.filter((t) => matchesSearch(t, search)).map((t) => t.id), ["a", "b", "c"]);
  assert.deepEqual(topics.filter((t) => matchesSearch(t, "olo")).map((t) => t.id), ["a", "b", "c"]);
  assert.equal(resultLine(1, "x"), "1 topic found");
  assert.equal(resultLine(3, "x"), "3 topics found");
  assert.equal(resultLine(0, "COLOR x"), 'No topics found for "COLOR x"');
  assert.equal(topicCount(1), "1 topic");
  assert.equal(topicCount(0), "0 topics");
  assert.equal(topicCount(41), "41 topics");
});

test("the Next link names the next topic's short name; the last goes back to the first", () => {
  const members = [
    { id: "web-page", short: "Web page" },
    { id: "bones", short: "Bones" },
    { id: "using-the-app", short: "The app" },
  ];
  assert.deepEqual(nextLink(members, "web-page"), { label: "Next: Bones", target: "bones" });
  assert.deepEqual(nextLink(members, "using-the-app"), { label: "Back to the first topic", target: "web-page" });
  assert.deepEqual(nextLink([members[0]], "web-page"), { label: "Back to the first topic", target: "web-page" });
  assert.equal(nextLink(members, "elsewhere"), null);
});

test("the view cache keeps the eight last shown and drops the least recent other one", () => {
  const cache = new Map();
  const dropped = [];
  for (let i = 1; i <= 9; i++) {
    const out = touchOrder(cache, `t${i}`, { n: i }, 8);
    if (out) dropped.push(out.n);
  }
  assert.deepEqual(dropped, [1]);
  assert.deepEqual([...cache.keys()], ["t2", "t3", "t4", "t5", "t6", "t7", "t8", "t9"]);
  // Showing a kept one again moves it last and drops nothing.
  assert.equal(touchOrder(cache, "t2", cache.get("t2"), 8), null);
  assert.deepEqual([...cache.keys()].slice(-2), ["t9", "t2"]);
  // The first one, built again, drops the least recent: now t3.
  assert.deepEqual(touchOrder(cache, "t1", { n: 1 }, 8), { n: 3 });
});

test("result frame addresses encode the topic id and file name; only https reads more", () => {
  assert.equal(resultAddress("preview://localhost/", "bones", "my page.html"), "preview://localhost/__help/bones/my%20page.html");
  assert.equal(resultAddress("preview://localhost/", "a/b?", "#.html"), "preview://localhost/__help/a%2Fb%3F/%23.html");
  const cases = [
    ["https://developer.mozilla.org/", "https://developer.mozilla.org/"],
    ["http://example.com/", null],
    ["javascript:alert(1)", null],
    [undefined, null],
  ];
  for (const [more, want] of cases) assert.equal(readMoreAddress(more), want, String(more));
});

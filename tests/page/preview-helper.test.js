// The page helper's pure parts: selector widening, label placement and the
// style-name rule.
import { test } from "node:test";
import assert from "node:assert/strict";
import { widenSelector } from "../../app/src/preview/helper/select.js";
import { BandGrid, labelCandidates, overlaps, placeLabel } from "../../app/src/preview/helper/place.js";
import { loadVersion, safeDecode, styleName } from "../../app/src/preview/helper/names.js";
import { escapeLabel } from "../../app/src/preview/helper/overlay.js";

test("selectors are widened to the elements a state or pseudo-element belongs to", () => {
  const cases = [
    ["a:hover", "a"],
    ["li::before", "li"],
    ["::selection", "*"],
    ["nav > :focus", "nav > *"],
    [":not(:hover)", ":not(:hover)"],
    ["p:first-child", "p:first-child"],
    ["a:hover, .card:focus-within,li:before", "a, .card, li"],
    ["  .card:HOVER  ", ".card"],
    [":hover:focus", "*"],
    ["ul li:hover::after", "ul li"],
    ["a\\:hover", "a\\:hover"],
    ['[title=":hover"]', '[title=":hover"]'],
    ['a[title=":hover, :focus"]:hover', 'a[title=":hover, :focus"]'],
    [":is(a:hover)", ":is(a:hover)"],
    ["p::slotted(span)", "p"],
    ["div + ::after", "div + *"],
    ["a:visited ~ :target", "a ~ *"],
    ["p:nth-child(2n+1)", "p:nth-child(2n+1)"],
    ["button:hover(x)", "button:hover(x)"],
    ["p[", "p["],
    [".a\\31 23:hover", ".a\\31 23"],
  ];
  for (const [selector, wanted] of cases) assert.equal(widenSelector(selector), wanted, selector);
});

function box(left, top, width, height) {
  return { left, top, right: left + width, bottom: top + height, width, height };
}

test("label candidates come above, then inside; left, then right; only right near the edge", () => {
  const order = (b, docWidth) => labelCandidates(b, "div", docWidth).map((r) => `${r.top - b.top}:${r.side}`);
  assert.deepEqual(order(box(100, 100, 200, 50), 1000), ["-18:left", "-18:right", "0:left", "0:right"]);
  assert.deepEqual(order(box(100, 17, 200, 50), 1000), ["0:left", "0:right"]);
  assert.deepEqual(order(box(100, 18, 200, 50), 1000), ["-18:left", "-18:right", "0:left", "0:right"]);
  assert.deepEqual(order(box(881, 100, 100, 50), 1000), ["-18:right", "0:right"]);
  assert.deepEqual(order(box(880, 100, 100, 50), 1000), ["-18:left", "-18:right", "0:left", "0:right"]);
  const [left, right] = labelCandidates(box(100, 100, 200, 50), "section", 1000);
  assert.deepEqual([left.left, left.right, left.bottom - left.top], [98, 98 + 7 * 7 + 8, 16]);
  assert.deepEqual([right.left, right.right], [300 - 57, 300]);
});

test("a label avoids text first, then other labels, else takes the first place", () => {
  const cases = [
    // name, text rectangles, earlier labels, wanted top offset and side, over text
    ["nothing in the way", [], [], "-18:left", false],
    ["text above on the left", [box(90, 80, 40, 20)], [], "-18:right", false],
    ["text all along the top", [box(0, 80, 1000, 20)], [], "0:left", false],
    ["text everywhere", [box(0, 0, 1000, 1000)], [], "-18:left", true],
    ["a label above, text inside", [box(0, 100, 1000, 16)], [box(0, 82, 1000, 16)], "-18:left", false],
    ["labels everywhere, text nowhere", [], [box(0, 0, 1000, 1000)], "-18:left", false],
    ["a 1 px touch is no overlap", [box(0, 81, 1000, 1)], [], "-18:left", false],
  ];
  for (const [name, texts, earlier, wanted, overText] of cases) {
    const text = new BandGrid();
    for (const r of texts) text.add(r);
    const labels = new BandGrid();
    for (const r of earlier) labels.add(r);
    const b = box(100, 100, 200, 50);
    const placed = placeLabel(b, "div", 1000, text, labels);
    assert.equal(`${placed.rect.top - b.top}:${placed.rect.side}`, wanted, name);
    assert.equal(placed.overText, overText, `${name}: over text`);
    assert.ok(labels.hits(placed.rect), `${name}: the label is remembered`);
  }
  assert.equal(overlaps(box(0, 0, 10, 10), box(9, 9, 10, 10)), false);
  assert.equal(overlaps(box(0, 0, 10, 10), box(8, 8, 10, 10)), true);
});

test("label text is escaped", () => {
  assert.equal(escapeLabel("a&b<c>"), "a&amp;b&lt;c>");
});

test("style names: only stylesheets of the page's own folder and origin", () => {
  const page = "preview://localhost/home/ana/site/index.html?v=3";
  const cases = [
    ["stylesheet", "style.css", "style.css"],
    ["StyleSheet", "./style.css?x=1#top", "style.css"],
    ["alternate stylesheet", "alt.css", "alt.css"],
    ["preload", "style.css", null],
    [null, "style.css", null],
    ["stylesheet", "css/site.css", null],
    ["stylesheet", "../style.css", null],
    ["stylesheet", "https://example.com/home/ana/site/style.css", null],
    ["stylesheet", "//other/home/ana/site/style.css", null],
    ["stylesheet", "/home/ana/site/style.css", "style.css"],
    ["stylesheet", "my%20style.css", "my style.css"],
    ["stylesheet", "100%.css", "100%.css"],
    ["stylesheet", "50%25%zz.css", "50%%zz.css"],
    ["stylesheet", "./", null],
    ["stylesheet", "http://[bad", null],
  ];
  for (const [rel, href, wanted] of cases) assert.equal(styleName(rel, href, page, page), wanted, `${rel} ${href}`);
  const spaced = "preview://localhost/home/ana/my%20site/index.html";
  assert.equal(styleName("stylesheet", "/home/ana/my site/a.css", spaced, spaced), "a.css", "folders compare decoded");
});

test("safe decoding keeps stray escapes; the load version is a number or 0", () => {
  const cases = [
    ["a%20b", "a b"],
    ["100%", "100%"],
    ["%E2%82%AC 5%", "€ 5%"],
    ["%zz%41", "%zzA"],
    ["%C3", "%C3"],
  ];
  for (const [text, wanted] of cases) assert.equal(safeDecode(text), wanted, text);
  const versions = [
    ["preview://localhost/a.html?v=12", 12],
    ["preview://localhost/a.html?v=12&again=1", 12],
    ["preview://localhost/a.html", 0],
    ["preview://localhost/a.html?v=x", 0],
    ["preview://localhost/a.html?v=", 0],
    ["not an address", 0],
  ];
  for (const [href, wanted] of versions) assert.equal(loadVersion(href), wanted, href);
});

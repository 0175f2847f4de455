// The My page panel's pure parts: page addresses and link targets, the
// header's hint order and label, widths, practice words and the
// related-page search's reading of links.
import { test } from "node:test";
import assert from "node:assert/strict";
import {
  SCRIPT_HINT, fitWidth, navTarget, pageHint, pageLabel, pageUses, practiceParts, resolvePath, safeDecode, urlFor,
} from "../../ui/preview.js";

test("page addresses drop the leading '/' and encode each segment", () => {
  const cases = [
    ["/home/ana/site/index.html", 3, "preview://localhost/home/ana/site/index.html?v=3"],
    ["__new/p2/index.html", 0, "preview://localhost/__new/p2/index.html?v=0"],
    ["/home/ana/my site/a#b?.html", 7, "preview://localhost/home/ana/my%20site/a%23b%3F.html?v=7"],
    ["//srv/100%/ü.html", 1, "preview://localhost/srv/100%25/%C3%BC.html?v=1"],
    ["/home/ana/back\\slash.html", 2, "preview://localhost/home/ana/back%5Cslash.html?v=2"],
  ];
  for (const [path, version, wanted] of cases) assert.equal(urlFor(path, version), wanted, path);
});

test("link targets keep the leading '/' except under __new; anchors come along", () => {
  const cases = [
    ["preview://localhost/home/ana/site/about.html", false, "/home/ana/site/about.html", null],
    ["preview://localhost/home/ana/site/about.html#team", false, "/home/ana/site/about.html", "#team"],
    ["preview://localhost/home/ana/site/about.html#", false, "/home/ana/site/about.html", null],
    ["preview://localhost/__new/p3/two.html?x=1", false, "__new/p3/two.html", null],
    ["preview://localhost/C:/a.html", false, "/C:/a.html", null],
    ["http://preview.localhost/C:/site/a.html", true, "C:/site/a.html", null],
    ["preview://localhost/home/ana/my%20site/%C3%BC.html", false, "/home/ana/my site/ü.html", null],
    ["preview://localhost/home/ana/100%.html", false, "/home/ana/100%.html", null],
  ];
  for (const [href, windows, path, hash] of cases) assert.deepEqual(navTarget(href, windows), { path, hash }, href);
  assert.equal(navTarget("not an address"), null);
  assert.equal(safeDecode("50%"), "50%");
});

test("the hint is the first that applies; the script hint beats all but a refused folder", () => {
  const all = {
    refused: true,
    hasScript: true,
    how: "folder",
    practice: true,
    mistake: true,
    linkHint: "This rule styles 2 things on this page",
    styleTab: { name: "site.css", linked: false },
    newPage: true,
    linkedStyle: "style.css",
    hasStyle: true,
  };
  const order = [
    ["refused", "The computer said no to this folder, so other files may be missing."],
    ["hasScript", SCRIPT_HINT],
    ["how", "A page from this folder"],
    ["practice", "This is a practice copy"],
    ["mistake", "The mistake changes your page too"],
    ["linkHint", "This rule styles 2 things on this page"],
    ["styleTab", "This page does not use site.css yet"],
    ["newPage", "A new tab shows a new page"],
    ["linkedStyle", "The style comes from style.css"],
    ["hasStyle", "The style is inside this page"],
  ];
  const facts = { ...all };
  for (const [field, wanted] of order) {
    assert.equal(pageHint(facts), wanted, `with ${field} the first that holds`);
    facts[field] = field === "how" ? null : field === "styleTab" || field === "linkHint" || field === "linkedStyle" ? null : false;
  }
  assert.equal(pageHint(facts), "Changes as you type");
  assert.equal(pageHint({ styleTab: { name: "site.css", linked: true } }), "site.css changes how this page looks");
  assert.equal(pageHint({ how: "uses", hasStyle: true }), "The style is inside this page", "a page that uses the file says nothing of it");
  assert.equal(SCRIPT_HINT, "Scripts do not run here. Open in your browser to see them work.");
});

test("the label names the page shown and how it relates to the tab", () => {
  assert.equal(pageLabel({ shown: "index.html", how: null, tabName: "index.html" }), "Showing index.html");
  assert.equal(pageLabel({ shown: "index.html", how: "uses", tabName: "cat.png" }), "Showing index.html, which uses cat.png");
  assert.equal(pageLabel({ shown: "index.html", how: "folder", tabName: "notes.txt" }), "Showing index.html");
  assert.equal(pageLabel({ shown: "index.html", how: null, tabName: "index.html", practiceAlone: true }), "Showing the practice page");
});

test("a phone or tablet width is centred when it fits and scaled down when not", () => {
  assert.deepEqual(fitWidth(375, 500, 600), { scale: 1, height: null });
  assert.deepEqual(fitWidth(768, 768, 600), { scale: 1, height: null });
  const tablet = fitWidth(768, 500, 600);
  assert.equal(tablet.scale, 500 / 768);
  assert.equal(tablet.height, 600 / (500 / 768));
});

test("practice words between double asterisks become bold words", () => {
  assert.deepEqual(practiceParts("Make the title **red** and **big**."), [
    { text: "Make the title " },
    { bold: "red" },
    { text: " and " },
    { bold: "big" },
    { text: "." },
  ]);
  assert.deepEqual(practiceParts("No stars"), [{ text: "No stars" }]);
  assert.deepEqual(practiceParts("a **b"), [{ text: "a **b" }]);
});

test("a page uses a file when a src or href of it resolves to the file's path", () => {
  const page = "/home/ana/site/index.html";
  const cases = [
    ['<img src="cat.png">', "/home/ana/site/cat.png", true],
    ["<img src='./pics/cat.png'>", "/home/ana/site/pics/cat.png", true],
    ["<img SRC = pics/cat.png>", "/home/ana/site/pics/cat.png", true],
    ['<a href="../up.txt">', "/home/ana/up.txt", true],
    ['<img src="my%20cat.png?x#y">', "/home/ana/site/my cat.png", true],
    ['<img src="/home/ana/site/cat.png">', "/home/ana/site/cat.png", true],
    ['<img src="Cat.png">', "/home/ana/site/cat.png", false],
    ['<img src="//cdn/cat.png">', "/home/ana/site/cat.png", false],
    ['<img src="https://x/home/ana/site/cat.png">', "/home/ana/site/cat.png", false],
    ['<img src="  ">', "/home/ana/site/", false],
    ["<img data-src=cat.png>", "/home/ana/site/cat.png", false],
  ];
  for (const [text, file, wanted] of cases) assert.equal(pageUses(text, page, file), wanted, text);
  assert.equal(pageUses('<img src="cat.png">', "__new/p1/index.html", "__new/p1/cat.png"), true);
  assert.equal(resolvePath("__new/p1", "../../x.png"), "__new/x.png");
});

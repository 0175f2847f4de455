// The markup builders: escaping, the letters icon and one tab.
import { test } from "node:test";
import assert from "node:assert/strict";
import { escapeHtml, icon, lettersIcon, tabHtml } from "../../ui/views.js";

test("escapeHtml replaces every one of the five characters", () => {
  const cases = [
    ["<a href=\"x\">'&'</a>", "&lt;a href=&quot;x&quot;&gt;&#39;&amp;&#39;&lt;/a&gt;"],
    ["&amp;", "&amp;amp;"],
    ["<<>>", "&lt;&lt;&gt;&gt;"],
    [5, "5"],
    [null, "null"],
    ["plain", "plain"],
  ];
  for (const [value, want] of cases) assert.equal(escapeHtml(value), want, String(value));
});

test("lettersIcon sizes its letters by their count and escapes them", () => {
  const cases = [["JS", 7], ["C", 7], ["CSS", 6], ["JSON", 5], ["SWFT", 5]];
  for (const [letters, size] of cases) {
    const svg = lettersIcon(letters, "ink2");
    assert.match(svg, new RegExp(`font-size="${size}"`), letters);
    assert.match(svg, new RegExp(`>${letters}</text>`), letters);
    assert.match(svg, /class="icon s24 tab-letters" style="color:var\(--ink2\)"/);
  }
  assert.match(lettersIcon("C#", "ink2"), />C#<\/text>/);
  assert.match(lettersIcon("<&>", "ink2"), />&lt;&amp;&gt;<\/text>/);
});

test("icon writes the class, colour and symbol", () => {
  assert.equal(icon("x-bold", "s14"), '<svg class="icon s14" aria-hidden="true"><use href="#i-x-bold"/></svg>');
  assert.equal(icon("app"), '<svg class="icon" aria-hidden="true"><use href="#i-app"/></svg>');
  assert.match(icon("html-file", "s24", "html"), /style="color:var\(--html\)"/);
});

const base = {
  path: "/home/a/site/index.html", name: "index.html", label: "", kind: "html", kindIcon: "html-file",
  kindColor: "html", letters: "", dirty: false, active: false, tooltip: "",
};

test("a tab shows its label, else its name, and falls back to its path as tooltip", () => {
  const plain = tabHtml(base);
  assert.match(plain, /^<div class="tab" data-path="\/home\/a\/site\/index.html" data-kind="html" title="\/home\/a\/site\/index.html">/);
  assert.match(plain, /<span class="tab-name">index.html<\/span>/);
  assert.match(plain, /aria-label="Close index.html"/);
  assert.doesNotMatch(plain, /tab-dot/);
  const labelled = tabHtml({ ...base, label: "index.html (blog)", active: true, dirty: true, tooltip: "index.html, not saved yet" });
  assert.match(labelled, /class="tab active dirty"/);
  assert.match(labelled, /<span class="tab-name">index.html \(blog\)<\/span>/);
  assert.match(labelled, /<span class="tab-dot" role="img" aria-label="Not saved yet"><\/span>/);
  assert.match(labelled, /title="index.html, not saved yet"/);
  assert.doesNotMatch(tabHtml({ ...base, kind: "" }), /data-kind/);
  assert.match(tabHtml({ ...base, kind: "code", letters: "PY", kindColor: "ink2" }), /tab-letters/);
});

test("a file name full of markup stays text everywhere in a tab", () => {
  const name = `a"><img src=x onerror=alert(1)>&'.html`;
  const path = `/home/a/<b>/${name}`;
  for (const row of [{ ...base, path, name }, { ...base, path, name, tooltip: `${name}, not saved yet` }, { ...base, path, name, label: name }]) {
    const html = tabHtml(row);
    assert.doesNotMatch(html, /<img|<b>/, "raw markup");
    assert.equal((html.match(/"/g) ?? []).length % 2, 0, "quotes pair up");
    for (const attr of html.matchAll(/ (data-path|title|aria-label)="([^"]*)"/g)) assert.doesNotMatch(attr[2], /[<>']/, attr[1]);
  }
});

// The shared state's lookups: kinds, languages, Tidy words, styles, stamps.
import { test } from "node:test";
import assert from "node:assert/strict";
import {
  S, activeTab, extOf, extensionOf, isChanged, isOnDisk, kindForName, kindOrCode, languageForName, languageIdFor,
  newProjectId, plainStyle, sameFile, stampArgs, tabByPath, tidyAllowed, tidyOffText, writeStyle,
} from "../../ui/state.js";

// A slice of the host's tables, in the host's order.
const HTML = { id: "html", extensions: ["html", "htm"], language: "html", isPage: true, previewMode: "morph", teaching: true };
const CSS = { id: "css", extensions: ["css"], language: "css", isPage: false, previewMode: "swap", teaching: true };
const CODE = { id: "code", extensions: [], language: "text", isPage: false, previewMode: "none", teaching: false };
const row = (id, label, extensions, names, tidy, letters) => ({ id, label, extensions, names, tidy, letters });
S.config = {
  kinds: [HTML, CSS],
  codeKind: CODE,
  languages: [
    row("javascript", "JavaScript", ["js", "mjs"], [], "on", "JS"),
    row("typescript", "TypeScript", ["ts", "tsx"], [], "on", "TS"),
    row("markdown", "Markdown", ["md"], [], "off-meaning", "MD"),
    row("python", "Python", ["py"], [], "off-meaning", "PY"),
    row("lua", "Lua", ["lua"], [], "off-no-rules", "LUA"),
    row("shell", "Shell", ["sh"], [".bashrc", ".profile"], "off-no-rules", "SH"),
    row("ruby", "Ruby", ["rb"], ["Gemfile"], "off-meaning", "RB"),
    row("ini", "Settings", ["ini", "env"], [".env"], "off-no-rules", "INI"),
    row("text", "Text", ["txt"], [], "off-no-rules", "TXT"),
  ],
};
S.kinds = { html: HTML, css: CSS, code: CODE };

test("extensionOf follows the host's rule for a path's last component", () => {
  const cases = [
    ["page.html", "html"], ["a/b/Index.HTM", "HTM"], ["archive.tar.gz", "gz"], ["page.", ""], [".env", null],
    [".bashrc", null], ["README", null], ["..", null], ["a/..", null], ["", null], ["/", null], ["dir/", null],
    ["dir.d/", "d"], ["a.b/c", null], [".a.b", "b"], ["x/./", null], ["x\\y.css", "css"], ["b.\u00e9", "\u00e9"],
    ["a.\ud800", null],
  ];
  for (const [name, want] of cases) assert.equal(extensionOf(name), want, name);
  const folded = [["index.HTML", "html"], [".css", ""], ["README", ""], ["a.b.Tar", "tar"], ["trailing.", ""], ["ÄB.ÉX", "Éx"]];
  for (const [name, want] of folded) assert.equal(extOf(name), want, name);
});

test("the kind of a name is the host's: teaching kinds only, never for a dot file", () => {
  const cases = [
    ["style.CSS", "css"], ["a.CSS", "css"], ["Index.HTM", "html"], ["site/page.html", "html"], ["page.htm", "html"],
    [".css", null], [".html", null], ["page.", null], ["README", null], ["notes.txt", null], ["page.html.txt", null],
    ["a.htmlx", null], ["dir.css/", "css"], ["dir/.css", null],
  ];
  for (const [name, want] of cases) assert.equal(kindForName(name)?.id ?? null, want, name);
  assert.equal(kindOrCode("notes.txt"), CODE);
  assert.equal(kindOrCode(".css"), CODE);
});

test("languageForName: whole names first, then the ending, never a leading dot", () => {
  const cases = [
    ["Gemfile", "ruby"], ["GEMFILE", "ruby"], [".env", "ini"], [".hidden", "text"], [".profile", "shell"],
    ["app.TSX", "typescript"], ["archive", "text"], ["x.env", "ini"], ["notes.MD", "markdown"], ["odd.", "text"],
  ];
  for (const [name, want] of cases) assert.equal(languageForName(name).id, want, name);
});

test("a teaching kind keeps its own language", () => {
  const cases = [["index.htm", "html"], ["page.HTML", "html"], ["site.css", "css"], ["game.py", "python"], ["notes.MD", "markdown"]];
  for (const [name, want] of cases) assert.equal(languageIdFor(name), want, name);
});

test("Tidy is on for teaching kinds and 'on' languages, and says why when it is off", () => {
  const cases = [
    [{ kind: "code", language: "python" }, "Tidy is off for Python files, because spaces change what the code means."],
    [{ kind: "code", language: "lua" }, "Tidy does not know how to tidy Lua files yet."],
    [{ kind: "code", language: "nosuch" }, "Tidy does not know how to tidy Text files yet."],
  ];
  for (const [tab, want] of cases) {
    assert.equal(tidyAllowed(tab), false, tab.language);
    assert.equal(tidyOffText(tab), want, tab.language);
  }
  assert.equal(tidyAllowed({ kind: "css", language: "css" }), true, "no language row css, still on");
  assert.equal(tidyAllowed({ kind: "code", language: "javascript" }), true);
});

test("plain and write styles", () => {
  assert.equal(plainStyle(HTML).indent.width, 2);
  assert.equal(plainStyle(CODE).indent.width, 4);
  assert.equal(plainStyle().indent.width, 4);
  assert.deepEqual(writeStyle(null), { bom: false, encoding: "utf8", eol: "lf" });
  assert.deepEqual(writeStyle({ bom: true, encoding: "utf16le", eol: "crlf", indent: {} }), { bom: true, encoding: "utf16le", eol: "crlf" });
});

test("project ids count up and never come back", () => {
  const first = newProjectId();
  const second = newProjectId();
  assert.match(first, /^p\d+$/);
  assert.equal(Number(second.slice(1)), Number(first.slice(1)) + 1);
});

// An editor document stand-in: equal by content, like the editor's own.
const doc = (text) => ({ text, eq: (other) => other.text === text });

test("tabs are found by their exact path; sameFile is exact too on Linux", () => {
  const tab = { path: "/home/a/Site/index.html", name: "index.html", projectId: "px" };
  S.tabs = [tab];
  S.activePath = null;
  assert.equal(activeTab(), null, "no active path");
  S.activePath = "/home/a/site/index.html";
  assert.equal(activeTab(), null, "a path no tab has");
  assert.equal(tabByPath("/home/a/Site/index.html"), tab);
  assert.equal(tabByPath("/home/a/site/index.html"), null);
  assert.equal(sameFile("/home/a/Index.html", "/home/a/index.html"), false, "two files on Linux");
  assert.equal(sameFile("/home/a/index.html", "/home/a/index.html"), true);
  S.tabs = [];
  S.activePath = null;
});

test("changed and on-disk follow the saved document and the folder", () => {
  S.projects = new Map([
    ["pa", { id: "pa", folder: "/home/a/site", lone: true }],
    ["pb", { id: "pb", folder: null }],
  ]);
  const same = doc("x");
  const cases = [
    ["fresh file in a saved project", { projectId: "pa", savedDoc: null, state: { doc: doc("") } }, true, false],
    ["same object", { projectId: "pa", savedDoc: same, state: { doc: same } }, false, true],
    ["same content", { projectId: "pa", savedDoc: doc("x"), state: { doc: doc("x") } }, false, true],
    ["edited", { projectId: "pa", savedDoc: doc("x"), state: { doc: doc("y") } }, true, true],
    ["unsaved project", { projectId: "pb", savedDoc: doc(""), state: { doc: doc("") } }, false, false],
  ];
  for (const [name, tab, changed, onDisk] of cases) {
    assert.equal(isChanged(tab), changed, `${name}: changed`);
    assert.equal(isOnDisk(tab), onDisk, `${name}: on disk`);
  }
  S.projects = new Map();
});

test("stampArgs lists a lone project's written files", () => {
  const lone = { id: "pl", folder: "/big", lone: true };
  const whole = { id: "pw", folder: "/site", lone: false };
  S.tabs = [
    { path: "/big/a.txt", projectId: "pl", savedDoc: doc("") },
    { path: "/big/new.txt", projectId: "pl", savedDoc: null },
    { path: "/site/index.html", projectId: "pw", savedDoc: doc("") },
  ];
  assert.deepEqual(stampArgs(lone), { folder: "/big", files: ["/big/a.txt"] });
  assert.deepEqual(stampArgs(whole), { folder: "/site" });
  S.tabs = [{ path: "/big/new.txt", projectId: "pl", savedDoc: null }];
  assert.deepEqual(stampArgs(lone), { folder: "/big" }, "never written: the folder alone");
  S.tabs = [];
});

import { test } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, mkdirSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

import { checkPreloads, modulePreloads } from "../../tools/check-imports.mjs";

const UI = join(dirname(fileURLToPath(import.meta.url)), "..", "..", "ui");

// A page folder made of the given files (key -> text).
function pageFolder(files) {
  const dir = mkdtempSync(join(tmpdir(), "qb-preload-"));
  for (const [key, text] of Object.entries(files)) {
    mkdirSync(dirname(join(dir, key)), { recursive: true });
    writeFileSync(join(dir, key), text);
  }
  return dir;
}

test("the page preloads exactly the boot's static module graph", async () => {
  assert.deepEqual(await checkPreloads([{ dir: UI, exclude: ["test", "editor/src", "CMakeLists.txt"] }]), []);
});

test("a preload list that has drifted from the imports is named", async () => {
  const modules = {
    "app.js": 'import "./a.js";\nimport("./late.js");\n',
    "a.js": 'import { b } from "./lib/b.js";\nexport const a = b;\n',
    "lib/b.js": "export const b = 1;\n",
    "late.js": "export {};\n",
    "gone.js": "export {};\n",
  };
  const cases = [
    ["every static import listed", ["a.js", "lib/b.js"], []],
    ["a second-level import left out", ["a.js"], ["index.html: app.js imports lib/b.js, which has no modulepreload link"]],
    ["a module the boot no longer imports", ["a.js", "lib/b.js", "gone.js"], ["index.html: preloads gone.js, which app.js does not import"]],
    ["a dynamic import is not the boot's", ["a.js", "lib/b.js", "late.js"], ["index.html: preloads late.js, which app.js does not import"]],
    ["a link given twice", ["a.js", "lib/b.js", "a.js"], ["index.html: preloads a.js twice"]],
  ];
  for (const [name, listed, expected] of cases) {
    const links = listed.map((key) => `<link rel="modulepreload" href="${key}">`).join("\n");
    const dir = pageFolder({ ...modules, "index.html": `<head><script type="module" src="app.js"></script>\n${links}</head>` });
    try {
      assert.deepEqual(await checkPreloads([{ dir }]), expected, name);
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  }
});

test("modulepreload links are read whatever their spelling; other links are not", () => {
  const html = [
    '<link rel="preload" href="fonts/a.woff2" as="font">',
    '<link rel="stylesheet" href="style.css">',
    '<link rel="modulepreload" href="api.js">',
    "<link href='./state.js' rel='modulepreload'>",
    "<LINK REL=ModulePreload HREF=editor/x.js>",
  ].join("\n");
  assert.deepEqual(modulePreloads(html), ["api.js", "state.js", "editor/x.js"]);
});

// Self-tests of the languages of other text files: every row of the language
// table, Typing Helpers, the inside row, the teaching-only features and Tidy.
export const LANG_TESTS = 7;

const LANGUAGE_ROWS = 26;

// One small file per language row: its name, the start of a line that opens
// a foldable block (or null) and a few lines whose indentation is wrong.
export const SAMPLES = {
  javascript: ["game.js", "function jump", "function jump(height) {\nif (height > 3) {\nreturn true;\n}\nreturn false;\n}\n"],
  typescript: ["game.ts", "class Player", "class Player {\nlives: number = 3;\njump(): void {\nthis.lives -= 1;\n}\n}\n"],
  json: ["levels.json", '"levels"', '{\n"levels": [\n{ "coins": 1 },\n{ "coins": 2 }\n]\n}\n'],
  markdown: ["notes.md", "# My game", "# My game\n\nSome notes.\n\n## Levels\n\n  - one\n  - two\n"],
  xml: ["game.xml", "<game>", "<game>\n<level>\n<coin/>\n</level>\n</game>\n"],
  scss: ["game.scss", ".player", ".player {\ncolor: red;\n&:hover {\ncolor: blue;\n}\n}\n"],
  sass: ["game.sass", ".player", ".player\n  color: red\n  &:hover\n    color: blue\n"],
  less: ["game.less", ".player", ".player {\ncolor: red;\n.hat {\ncolor: blue;\n}\n}\n"],
  yaml: ["game.yaml", "player:", "player:\n  name: Ada\n  lives: 3\nlevels:\n  - one\n"],
  python: ["game.py", "class Player", "class Player:\n    def jump(self):\n        return True\n\n\nprint(Player())\n"],
  php: ["game.php", "function jump", "<?php\nfunction jump($height) {\nif ($height > 3) {\nreturn true;\n}\nreturn false;\n}\n"],
  sql: ["game.sql", "CREATE TABLE", "CREATE TABLE players (\nid INTEGER,\nname TEXT\n);\n"],
  cpp: ["game.c", "int jump", "int jump(int height) {\nif (height > 3) {\nreturn 1;\n}\nreturn 0;\n}\n"],
  java: ["Game.java", "class Player", "class Player {\nint lives = 3;\nvoid jump() {\nlives -= 1;\n}\n}\n"],
  go: ["game.go", "func jump", "package main\n\nfunc jump(height int) bool {\nif height > 3 {\nreturn true\n}\nreturn false\n}\n"],
  rust: ["game.rs", "fn jump", "fn jump(height: i32) -> bool {\nif height > 3 {\nreturn true;\n}\nfalse\n}\n"],
  csharp: ["Game.cs", null, "class Player {\nint lives = 3;\n}\n"],
  kotlin: ["Game.kt", null, "class Player {\nval lives = 3\n}\n"],
  swift: ["Game.swift", "class Player", "class Player {\n    var lives = 3\n    func jump() {\n        lives -= 1\n    }\n}\n"],
  lua: ["game.lua", "function jump", "function jump(height)\n  if height > 3 then\n    return true\n  end\n  return false\nend\n"],
  shell: ["run.sh", "jump()", "jump() {\n  echo jump\n  echo again\n}\njump\n"],
  powershell: ["run.ps1", "function Jump", "function Jump {\n  Write-Output 'jump'\n  Write-Output 'again'\n}\nJump\n"],
  ruby: ["game.rb", "def jump", "def jump(height)\n  if height > 3\n    true\n  end\nend\n"],
  toml: ["game.toml", "levels = [", "title = \"Game\"\nlevels = [\n  1,\n  2,\n]\n"],
  ini: ["game.ini", "colors =", "[game]\ncolors =\n  red\n  blue\nname = Ada\n"],
  text: ["notes.txt", null, "Some notes\n  about the game\n"],
};

export function tidySentence(row) {
  if (row.tidy === "off-meaning") return `Tidy is off for ${row.label} files, because spaces change what the code means.`;
  return `Tidy does not know how to tidy ${row.label} files yet.`;
}

const starts = (text) => text.split("\n").map((line) => line.replace(/^[ \t]+/, ""));

function page(title, body) {
  return `<!doctype html>\n<html>\n<head>\n  <title>${title}</title>\n</head>\n<body>\n${body}</body>\n</html>\n`;
}

export async function langTests(h) {
  const { t, assert, eq, until, wait, S, E, flows, runCommand, activeTab, showRight, view, doc, invoke, parent, freshFolder, $ } = h;

  const utf8 = (text) => [...new TextEncoder().encode(text)];
  // Writes one file into a fresh folder and opens it.
  const openFile = async (name, text) => {
    const dir = `${parent}/${freshFolder()}`;
    if (!(await invoke("test_make_folder", { path: dir }).catch(() => false))) throw new Error(`the folder ${dir} was not made`);
    const path = `${dir}/${name}`;
    if (!(await invoke("test_write_bytes", { path, bytes: utf8(text) }).catch(() => false))) throw new Error(`${path} was not written`);
    await flows.__openList([path]);
    return until(() => (activeTab()?.path === path ? activeTab() : null), `${name} to open`);
  };
  const completions = () => document.querySelector(".cm-tooltip-autocomplete");
  const tooltips = () => document.querySelector(".cm-tooltip-hover, .cm-tooltip:not(.cm-tooltip-autocomplete)");
  const insideText = () => {
    const row = $("inside-line");
    if (!row || row.hidden) return null;
    const crumbs = [...row.querySelectorAll(".inside-crumb")].filter((crumb) => crumb.offsetParent !== null).map((crumb) => crumb.textContent);
    const lead = row.querySelector(".inside-lead")?.textContent ?? "";
    return crumbs.length ? `${lead} ${crumbs.join(" › ")}` : row.textContent;
  };
  const caretAfter = (needle, extra = 0) => {
    const at = doc().indexOf(needle);
    if (at < 0) throw new Error(`"${needle}" not in the doc`);
    view.dispatch({ selection: { anchor: at + needle.length + extra } });
    view.focus();
  };
  const insideSays = (text) => until(() => insideText() === text, () => `the inside row to say "${text}", not "${insideText()}"`, 2000);
  // Rests the mouse on the first place of `needle`.
  const rest = (needle) => {
    const at = doc().indexOf(needle) + 1;
    const box = view.coordsAtPos(at);
    if (!box) throw new Error(`"${needle}" is not on the screen`);
    const init = { bubbles: true, clientX: box.left + 2, clientY: (box.top + box.bottom) / 2 };
    view.contentDOM.dispatchEvent(new MouseEvent("mousemove", init));
  };
  const tidyButton = () => $("btn-tidy");
  const tidyBy = async (how) => {
    const before = doc();
    if (how === "click") tidyButton().click();
    else runCommand("tidy");
    return until(() => doc() !== before, "Tidy to change the text", 2000);
  };

  // Within 3,000 ms, a fold arrow on the line that starts with `start`.
  const foldArrowOn = async (start) => {
    const line = view.state.doc.toString().split("\n").findIndex((text) => text.trimStart().startsWith(start));
    if (line < 0) throw new Error(`no line starts with ${start}`);
    const block = view.lineBlockAt(view.state.doc.line(line + 1).from);
    const top = view.documentTop + block.top;
    const bottom = view.documentTop + block.bottom;
    return until(() => [...view.dom.querySelectorAll(".fold-mark")].some((mark) => {
      const rect = mark.getBoundingClientRect();
      const middle = (rect.top + rect.bottom) / 2;
      return middle >= top - 1 && middle <= bottom + 1;
    }), `a fold arrow on the line ${start}`, 3000);
  };

  await t("every language opens with its label, letters, folding and Tidy rule (C21)", async () => {
    const rows = S.config?.languages ?? [];
    const problems = [];
    const seen = new Set();
    for (const row of rows) {
      flows.__closeAllNow();
      const sample = SAMPLES[row.id];
      if (!sample) {
        problems.push(`${row.id}: no sample`);
        continue;
      }
      seen.add(row.id);
      const [name, foldLine, text] = sample;
      try {
        await openFile(name, text);
        await until(() => $("lang-label")?.textContent === row.label && !$("lang-label").hidden,
          () => `the label ${row.label}, not "${$("lang-label")?.textContent}"`, 3000);
        const letters = document.querySelector("#tab-list .tab.active .tab-letters text")?.textContent ?? null;
        eq(letters, row.letters, "the tab's letters");
        if (foldLine) await foldArrowOn(foldLine);
        const button = tidyButton();
        if (row.tidy === "on") {
          assert(button.getAttribute("aria-disabled") !== "true", "Tidy is marked disabled");
          const before = doc();
          await tidyBy("click");
          const after = doc();
          eq(JSON.stringify(starts(after)), JSON.stringify(starts(before)), "Tidy changed more than the starts of lines");
          await wait(50);
          button.click();
          await wait(100);
          eq(doc(), after, "a second Tidy changed the text");
        } else {
          eq(button.getAttribute("aria-disabled"), "true", "aria-disabled");
          assert(!button.hasAttribute("disabled"), "Tidy is disabled and takes no focus");
          const sentence = tidySentence(row);
          eq(button.title, sentence, "the Tidy title");
          eq($(button.getAttribute("aria-describedby") ?? "")?.textContent, sentence, "the Tidy description");
          const before = doc();
          button.click();
          runCommand("tidy");
          await wait(100);
          eq(doc(), before, "an off Tidy changed the text");
        }
      } catch (error) {
        problems.push(`${row.id}: ${error.message}`);
      }
    }
    flows.__closeAllNow();
    for (const id of Object.keys(SAMPLES)) if (!rows.some((row) => row.id === id)) problems.push(`${id}: not in the language table`);
    if (problems.length) throw new Error(problems.join("; "));
    eq(seen.size, rows.length, "rows seen");
    eq(rows.length, LANGUAGE_ROWS, "language rows");
  });

  await t('Typing Helpers off and on with a .py tab: "pri" gives no suggestions (C47)', async () => {
    await h.openContent("Helpers", [["index.html", page("Helpers", "  <h1>Hi</h1>\n\n")], ["game.py", ""]]);
    assert(S.prefs.typingHelpers, "Typing Helpers are off at the start");
    caretAfter("</h1>\n");
    h.typeAfter("</h1>\n", "<di");
    await until(completions, "the completion list for <di", 2000);
    const py = S.tabs.find((tab) => tab.name === "game.py");
    h.switchTo(py.path);
    runCommand("typing-helpers");
    eq(S.prefs.typingHelpers, false, "the preference after the first toggle");
    runCommand("typing-helpers");
    eq(S.prefs.typingHelpers, true, "the preference after the second toggle");
    view.focus();
    h.setDoc("pri");
    await wait(700);
    eq(completions(), null, "a completion list for pri");
    view.dispatch({ selection: { anchor: 3 } });
    view.focus();
    document.execCommand("insertText", false, "(");
    await until(() => doc() === "pri()", () => `the bracket to close ("${doc()}")`, 2000);
  });

  await t("You are inside: function names in JS, a key path in JSON, defs in Python, no row for YAML", async () => {
    await openFile("game.js", "class Player {\n  jump() {\n    if (this.up) {\n      this.y += 1;\n    }\n  }\n}\nfunction fall() {\n  return 1;\n}\n");
    caretAfter("this.y");
    await insideSays("You are inside: class Player › method jump › if");
    caretAfter("return 1");
    await insideSays("You are inside: function fall");
    await openFile("levels.json", '{"levels": [{"coins": 1}, {"coins": 2}]}\n');
    caretAfter('{"coins": 2', -1);
    await insideSays("You are inside: levels › 1 › coins");
    await openFile("game.py", "class Player:\n    def jump(self):\n        if self.up:\n            self.y += 1\n");
    caretAfter("self.y");
    await insideSays("You are inside: class Player › def jump › if");
    assert(!$("inside-line").hidden, "the row is hidden in Python");
    await openFile("game.yaml", "player:\n  name: Ada\n");
    caretAfter("Ada");
    await until(() => $("inside-line").hidden, "the row to hide for YAML", 2000);
  });

  await t("Hover explanations, Help on This Word and the tag row do nothing outside HTML and CSS (C47)", async () => {
    const own = Object.hasOwn(document, "hasFocus");
    const before = document.hasFocus;
    document.hasFocus = () => true;
    try {
      const TABLE = "<table>\n  <tr><td>1</td></tr>\n</table>\n";
      await h.openContent("Table", [["index.html", page("Table", TABLE)]]);
      caretAfter("<tab");
      runCommand("help-word");
      await until(() => S.rightView === "help", "Help to open on <table", 3000);
      rest("<table");
      await until(tooltips, "an explanation on <table", 3000);
      showRight("page");
      flows.__closeAllNow();

      await openFile("table.php", `<?php echo 1; ?>\n${TABLE}`);
      rest("<table");
      await wait(1200);
      eq(tooltips(), null, "a tooltip in PHP");

      await openFile("table.js", "const table = 1;\nfunction show() {\n  return table;\n}\n");
      caretAfter("return tab");
      runCommand("help-word");
      await wait(400);
      eq(S.rightView, "page", "the right side after Help on This Word in a script");
      rest("table;");
      await wait(1200);
      eq(tooltips(), null, "a tooltip in a script");
      caretAfter("cons");
      await wait(100);
      eq($("inside-line").querySelectorAll(".inside-crumb").length, 0, "crumbs outside every function");
    } finally {
      if (own) document.hasFocus = before;
      else delete document.hasFocus;
    }
  });

  await t("Tidy in a JS file re-indents only the selected lines, with the file's own tab", async () => {
    const HEAD = "function zero() {\n\tlet a = 0;\n\treturn a;\n}\nfunction one() {\n      return 1;\n}\n";
    await openFile("tabs.js", `${HEAD}function two() {\nreturn 2;\n}\n`);
    const from = doc().indexOf("function two");
    view.dispatch({ selection: { anchor: from, head: doc().length } });
    await tidyBy("click");
    assert(doc().startsWith(HEAD), `the lines before the selection changed: ${JSON.stringify(doc().slice(0, HEAD.length))}`);
    assert(doc().slice(HEAD.length).startsWith("function two() {\n\treturn 2;\n}"), `the selection: ${JSON.stringify(doc().slice(HEAD.length))}`);
  });

  await t("Tidy leaves the lines inside a Java text block, a PHP heredoc and a JS template literal alone", async () => {
    const cases = [
      ["Greeter.java", 'class Greeter {\nvoid hello() {\n        String s = """\n    kept   line\n  another\n        """;\n    }\n}\n',
        "void hello() {", ["    kept   line", "  another"]],
      ["hello.php", "<?php\nfunction hello() {\n$s = <<<EOT\n   kept line\n another\nEOT;\nreturn $s;\n}\n", "$s = <<<EOT", ["   kept line", " another"]],
      ["hello.js", "function hello() {\nconst s = `first\n   kept line\n another`;\nreturn s;\n}\n", "const s = `first", ["   kept line", " another`;"]],
    ];
    for (const [name, text, ordinary, kept] of cases) {
      flows.__closeAllNow();
      await openFile(name, text);
      await tidyBy("click");
      const lines = doc().split("\n");
      const line = lines.find((each) => each.trimStart() === ordinary);
      assert(line && line !== ordinary, `${name}: "${ordinary}" was not indented`);
      for (const keep of kept) assert(lines.includes(keep), `${name}: "${keep}" inside the string changed`);
    }
  });

  await t("Tidy leaves <pre> alone in a PHP file", async () => {
    await openFile("page.php", '<?php $title = "Hi"; ?>\n<div>\n<p>Para</p>\n<pre>\n  keep   this\n as is\n</pre>\n</div>\n');
    await tidyBy("click");
    const lines = doc().split("\n");
    const para = lines.find((line) => line.trim() === "<p>Para</p>");
    assert(para && /^\s+<p>/.test(para), `the paragraph was not indented: ${JSON.stringify(para)}`);
    assert(lines.includes("  keep   this") && lines.includes(" as is"), `the lines inside <pre> changed: ${JSON.stringify(doc())}`);
  });
}

// The smoke test: walks the real window the way a learner first meets it, in
// named steps, one row each, writes smoke-latest.json into the log folder and
// quits the program. The seven steps of Show the Boxes and Point live in
// smoke-test-see.js.
import { invoke } from "./api.js";
import { S, activeProject, activeTab, baseName, tabsOf } from "./state.js";
import { assert, createStepper, eq, makeSmokeReport, MIN_TEMPLATES, until, wait, wordsOf } from "./smoke-core.js";
import {
  $, byText, clickAfter, clickOn, code, dialog, frames, hoverOn, key, lineWith, makePanelWaits, must, need, newFrom,
  nextTopic, present, shown, typeText, visibleLines,
} from "./smoke-page.js";
import { seeSteps } from "./smoke-test-see.js";
import { throwTestFault } from "./test-start.js";
import { droppedFiles } from "./flows.js";
import { SIDE_HIDE, SIDE_SHOW } from "./panels.js";

export { MIN_STEPS } from "./smoke-core.js";

const REPORT_NAME = "smoke-latest.json";
const QUIT_DELAY_MS = 200;
const PICTURE_PAUSE_MS = 150;

const firstShown = (selector, scope = document) => [...scope.querySelectorAll(selector)].find(shown) ?? null;
const anyShown = (selector, scope = document) => firstShown(selector, scope) !== null;
const activeName = () => (S.activePath == null ? null : baseName(S.activePath));
const helpPanel = () => must($("help-panel"), "the Help panel");

// The Help search field, found by its label.
function searchField() {
  const panel = $("help-panel");
  if (!panel) return null;
  const labelled = [...panel.querySelectorAll("input")].find(
    (input) => input.getAttribute("aria-label") === "Search help" || input.labels?.[0]?.textContent.trim() === "Search help",
  );
  return labelled ?? null;
}

// The file names of the template the gallery's second row opens, by the host's
// own list.
async function secondTemplateNames() {
  const samples = await invoke("samples");
  const templates = (Array.isArray(samples) ? samples : []).filter((record) => record.group === "template");
  const second = templates[1];
  if (!second) throw new Error(`the samples list has ${templates.length} templates, wanted at least 2`);
  const content = await invoke("open_sample", { id: second.id });
  return (content?.files ?? []).map((file) => file.name);
}

export async function run({ preview }) {
  const errors = globalThis.__quillbayErrors ?? [];
  const P = preview?.state ?? null;
  const pause = async () => {
    await wait(PICTURE_PAUSE_MS);
    await frames(2);
  };
  const snapshot = (name) => invoke("test_snapshot", { name });
  const { results, step, picture } = createStepper({ errors, snapshot, pause });
  const { settled, probe } = makePanelWaits(preview);
  throwTestFault(S.flags, "start");
  const panel = () => need(preview, "the My page panel");

  const folder = await invoke("test_temp_folder", { name: "smoke" }).catch(() => null);
  const runFolder = (what) => {
    if (!folder) throw new Error(`no temp folder for ${what}`);
    return folder;
  };

  // Saves the active project into the run folder by the Save dialog.
  async function saveAs(name, label) {
    const place = runFolder("the save");
    S.prefs.savePlace = place;
    const project = activeProject();
    await clickOn($("btn-save"), `${label}: the Save button`);
    await until(dialog, `${label}: the Save dialog`);
    const field = $("dlg-name");
    await clickOn(field, `${label}: the name field`);
    field.select();
    typeText(name);
    await clickOn(dialog()?.querySelector("[data-primary]"), `${label}: the Save button of the dialog`);
    await until(() => !dialog() && project?.folder, `${label}: the dialog to close and the project to have a folder`, 8000);
    return invoke("test_list_folder", { path: project.folder });
  }

  // --- the first 31 steps ---------------------------------------------------

  await step("Welcome screen", async () => {
    for (const id of ["welcome-start", "w-new", "w-open", "w-sample", "btn-new", "seg-help"]) must($(id), `#${id}`);
  });

  await step("Help from Welcome", async () => {
    await clickOn($("seg-help"), "the Help switch");
    const help = helpPanel();
    await until(() => anyShown(".help-group, .help-row", help), "a Help group or row");
  });

  await step("Back to My page on Welcome", async () => {
    await clickOn($("seg-page"), "the My page switch");
    must($("welcome-start"), "the start screen");
  });

  await step("Welcome sample button", async () => {
    await clickOn($("w-sample"), "the sample button");
    await until(dialog, "the dialog");
    must(byText("Space club website", dialog()), "Space club website");
    await clickOn(byText("Cancel", dialog()), "Cancel");
    await until(() => !dialog(), "the dialog to close");
    must($("welcome-start"), "the start screen");
  });

  await step("New dialog", async () => {
    await clickOn($("btn-new"), "the New button");
    await until(dialog, "the New dialog");
    for (const words of ["Style inside the page", "Style in a separate file", "Space poster", "Photo gallery"]) {
      must(byText(words, dialog()), words);
    }
  });

  await step("Style inside the page opens", async () => {
    await clickOn(byText("Style inside the page", dialog() ?? document), "Style inside the page");
    await until(() => !dialog(), "the dialog to close");
    await until(() => S.tabs.length === 1, () => `one tab (${S.tabs.length} open)`);
    must($("code-panel"), "the code panel");
    await until(() => lineWith("<h1"), "a code line with <h1");
    must($("preview"), "the page panel");
    assert((await probe("h1")).found, "the page panel shows no h1");
  });

  await step("Typing changes the page", async () => {
    await clickAfter('teal;">My new page', "the heading");
    typeText(" and more");
    await until(async () => (await probe("h1")).text?.includes("and more"), "the page's heading to say and more");
    must(document.querySelector(".tab.active .tab-dot"), "the not-saved dot");
  });

  await step("Mistake hint for an unfinished tag", async () => {
    await clickAfter("and more", "the heading");
    key("Enter");
    typeText("<h2>Unfinished");
    await until(() => anyShown(".hint-box"), "a mistake hint", 4000);
  });

  await step("Help home", async () => {
    await clickOn($("seg-help"), "the Help switch");
    const help = helpPanel();
    await until(() => anyShown(".help-group, .help-row", help), "Help groups or rows");
  });

  await step("A Help topic opens", async () => {
    const help = helpPanel();
    let row = firstShown(".help-row", help);
    if (!row) {
      await clickOn(firstShown(".help-group", help), "the first Help group");
      row = await until(() => firstShown(".help-row", help), "a Help row");
    }
    await clickOn(row, "the first Help row");
    await until(() => anyShown(".btn-try", help), "the Try it button");
  });

  await step("Try it opens a practice page", async () => {
    const before = S.tabs.length;
    await clickOn(firstShown(".btn-try", helpPanel()), "Try it");
    await until(() => S.tabs.length === before + 1 && shown($("practice-bar")), "one more tab and the practice bar");
    must($("preview"), "the page panel");
    await settled();
  });

  await step("Back to the topic", async () => {
    await clickOn($("btn-back-help"), "Back to the topic");
    await until(() => anyShown(".btn-try", $("help-panel") ?? document), "the topic's Try it button");
  });

  await step("Next topic", async () => {
    await nextTopic("Next topic");
  });

  await step("Add to my code", async () => {
    const help = helpPanel();
    let add = [...help.querySelectorAll(".btn-add")].find(present);
    for (let i = 0; i < 6 && !add; i++) {
      await nextTopic(`Add to my code, topic ${i + 2}`);
      add = [...help.querySelectorAll(".btn-add")].find(present);
    }
    if (!add) throw new Error("no topic with Add to my code in the first seven");
    const before = code();
    await clickOn(add, "Add to my code");
    await until(() => code() !== before || dialog(), "the code to change or a dialog to open");
    const doctype = /^\s*<!doctype/i;
    if (doctype.test(before) && !doctype.test(code())) throw new Error(`the block went in front of <!doctype>: ${code().slice(0, 60)}`);
    const box = dialog();
    if (box) {
      const answer = byText("Cancel", box) ?? byText("OK", box) ?? box.querySelector("[data-primary]");
      await clickOn(answer, "the dialog's answer");
      await until(() => !dialog(), "the dialog to close");
    }
  });

  await step("Tidy", async () => {
    await clickOn($("seg-page"), "the My page switch");
    const before = code();
    await clickOn($("btn-tidy"), "Tidy");
    await frames(3);
    const after = code();
    assert(after !== "", "Tidy left no code");
    const bare = (text) => text.replace(/\s+/g, "");
    assert(bare(after) === bare(before), "Tidy changed more than spaces");
  });

  await step("Help search", async () => {
    await clickOn($("seg-help"), "the Help switch");
    const help = helpPanel();
    if (!shown(searchField())) {
      const home = [...help.querySelectorAll("button.quiet")].find((b) => shown(b) && !b.matches(".next, .more"));
      await clickOn(home, "the way back to Help's home");
      await until(() => shown(searchField()), "the Search help field");
    }
    await clickOn(searchField(), "the Search help field");
    typeText("color");
    const result = await until(() => firstShown(".help-row.result", help), "a search result");
    await clickOn(result, "the first search result");
    await until(() => anyShown(".topic-body", help) && !shown(searchField()), "the topic of the result");
  });

  await step("My page again", async () => {
    await clickOn($("seg-page"), "the My page switch");
    must($("page-panel"), "the My page panel");
    must($("preview"), "the page");
  });

  await step("Style in a separate file opens two tabs", async () => {
    const before = S.tabs.length;
    await newFrom("Style in a separate file", "Style in a separate file");
    await until(() => S.tabs.length === before + 2, () => `two more tabs (${S.tabs.length - before} more)`);
    await until(async () => (await probe("h1", "color")).value === "rgb(0, 128, 128)", "the heading to be teal");
  });

  await step("Editing style.css changes the page", async () => {
    const tab = [...document.querySelectorAll('#tab-list .tab[data-kind="css"]')].find(shown);
    await clickOn(tab?.querySelector(".tab-main"), "the style.css tab");
    await until(() => activeName() === "style.css" && lineWith("teal"), "style.css with a line with teal");
    const text = lineWith("teal").textContent;
    await clickAfter(text.slice(0, text.indexOf("teal") + 4), "the teal line");
    for (let i = 0; i < 4; i++) key("Backspace");
    typeText("red");
    await until(async () => (await probe("h1", "color")).value === "rgb(255, 0, 0)", "the heading to be red");
  });

  await step("A sample opens", async () => {
    await newFrom("Space club website", "Space club website");
    await until(() => activeProject()?.kind === "sample", "a sample project");
    assert((await probe("h1")).found, "the sample page shows no h1");
  });

  await step("Photo gallery shows its pictures", async () => {
    await newFrom("Photo gallery", "Photo gallery");
    await until(async () => (await probe("img")).natural > 0, "the first picture to load");
  });

  await step("Width buttons", async () => {
    await clickOn($("w-phone"), "the phone width");
    const phone = await until(async () => {
      const w = (await probe("body")).w;
      return w < 500 ? w : 0;
    }, "the page to be phone wide");
    await clickOn($("w-full"), "the full width");
    await until(async () => (await probe("body")).w > phone + 50, "the page to be wide again");
  });

  await step("Text size", async () => {
    const size = S.prefs.textSize;
    await clickOn($("size-plus"), "the bigger text button");
    await until(() => {
      const line = lineWith("<body>");
      const tall = line?.getBoundingClientRect().height;
      return S.prefs.textSize === size + 1 && line && Math.abs(tall - S.ed.view.defaultLineHeight) <= 1.5;
    }, "the text to grow by one with lines as tall as the editor's");
    await clickAfter("<body>", "the body line");
    await clickOn($("size-minus"), "the smaller text button");
    await until(() => S.prefs.textSize === size, "the old text size");
  });

  await step("Template gallery shows a preview under the mouse", async () => {
    await clickOn($("btn-new"), "the New button");
    await until(dialog, "the New dialog");
    await clickOn(dialog().querySelector(".row-templates"), "the templates row");
    const list = await until(() => document.querySelector(".tpl-list"), "the template gallery");
    const all = document.querySelector('.tpl-chip[data-filter="all"]');
    if (all && all.getAttribute("aria-pressed") !== "true") await clickOn(all, "the All chip");
    const rows = [...list.querySelectorAll(".tpl-row")];
    if (rows.length < MIN_TEMPLATES) throw new Error(`only ${rows.length} templates in the gallery`);
    const loaded = (img) => img && img.complete && img.naturalWidth > 0;
    for (const [i, row] of rows.entries()) {
      await hoverOn(row, `template row ${i + 1}`);
      await until(() => loaded(row.querySelector(".tpl-thumb")), `the picture of template row ${i + 1}`);
      await until(() => {
        const big = document.querySelector(`.tpl-big[data-index="${i}"]`);
        return big && loaded(big.tagName === "IMG" ? big : big.querySelector("img"));
      }, `the big preview of template row ${i + 1}`);
      const shownName = $("tpl-name")?.textContent ?? "";
      const title = row.querySelector(".row-title")?.textContent ?? "";
      if (shownName !== title) throw new Error(`the name says "${shownName}", not "${title}"`);
    }
    for (const chip of [...document.querySelectorAll(".tpl-chip")]) {
      await clickOn(chip, `the ${chip.dataset.filter} chip`);
      const visible = [...list.querySelectorAll(".tpl-row")].filter(present).length;
      const count = Number(chip.querySelector(".tpl-count")?.textContent ?? NaN);
      if (visible !== count) throw new Error(`the ${chip.dataset.filter} filter shows ${visible} rows, its number says ${count}`);
    }
    await clickOn(document.querySelector('.tpl-chip[data-filter="all"]'), "the All chip");
    await hoverOn(list.querySelectorAll(".tpl-row")[1], "the second template row");
  });

  await step("Back from the gallery, then a template opens", async () => {
    await clickOn(document.querySelector(".tpl-back"), "the gallery's Back");
    await until(() => dialog() && document.activeElement?.matches(".row-templates"), "the New dialog with the templates row focused");
    await clickOn(dialog().querySelector(".row-templates"), "the templates row");
    await until(() => document.querySelector(".tpl-list"), "the template gallery");
    await clickOn(document.querySelectorAll(".tpl-row")[1], "the second template");
    await until(() => !dialog() && activeProject()?.kind === "sample" && activeName() === "index.html", "the template's index.html");
    must(document.querySelector(".tab.active"), "the active tab");
    assert((await probe("[aria-current=page]")).found, "the page shows no menu");
    if ((await probe("img")).found) await until(async () => (await probe("img")).natural > 0, "the page's picture to load");
  });

  await step("The template menu opens each page in its tab, and the home link goes back", async () => {
    const names = tabsOf(activeProject()).map((tab) => tab.name).filter((name) => name.endsWith(".html"));
    if (names.length < 3 || names[0] !== "index.html") throw new Error(`the page tabs are ${names.join(", ")}`);
    for (const name of names.slice(1)) {
      await settled();
      assert((await panel().__click(`a[href="${name}"]`))?.found, `no menu link to ${name}`);
      await until(() => activeName() === name, `${name} to be the active tab`);
      assert((await probe(`a[aria-current="page"][href="${name}"]`)).found, `${name} is not marked in its menu`);
      await settled();
      await panel().__click('a[href="index.html"]');
      await until(() => activeName() === "index.html", "index.html to be active again");
      assert((await probe('a[aria-current="page"][href="index.html"]')).found, "index.html is not marked in its menu");
    }
  });

  await step("Change the template and save it", async () => {
    const names = await secondTemplateNames();
    const css = tabsOf(activeProject()).find((tab) => tab.name === "style.css");
    const tab = css && document.querySelector(`#tab-list .tab[data-path="${CSS.escape(css.path)}"] .tab-main`);
    await clickOn(tab, "the style.css tab");
    const declaration = /--[\w-]+\s*:\s*([^;]+);/;
    const line = await until(
      () => activeName() === "style.css" && visibleLines().find((l) => declaration.test(l.textContent)),
      "a custom property line",
    );
    const [whole, value] = line.textContent.match(declaration);
    const property = whole.match(/--[\w-]+/)[0];
    const upToValue = line.textContent.slice(0, line.textContent.indexOf(whole) + whole.length - 1);
    await clickAfter(upToValue, "the custom property");
    for (let i = 0; i < value.length; i++) key("Backspace");
    typeText("#123456");
    await until(async () => (await probe("html", property)).value?.trim() === "#123456", `${property} to be #123456`);
    const saved = await saveAs("Smoke template", "the template's save");
    const missing = names.filter((name) => !saved.includes(name));
    if (missing.length > 0) throw new Error(`the saved template has no ${missing.join(", ")}`);
  });

  await step("Make a new file from the +", async () => {
    await newFrom("Style inside the page", "Style inside the page");
    await until(() => activeProject()?.kind === "new", "a new project");
    await clickOn($("tab-add"), "the + button");
    await until(() => dialog()?.textContent.includes("Make a new file"), "the new-file dialog");
    const field = $("dlg-file");
    await clickOn(field, "the file name field");
    field.select();
    typeText("about");
    await until(() => dialog()?.textContent.includes("You will get about.html."), "the dialog to say about.html");
    await picture("make-a-new-file-dialog");
    await clickOn(byText("Make the file", dialog()), "Make the file");
    await until(() => !dialog() && activeName() === "about.html", "about.html to be the active tab");
  });

  await step("Many tabs stay readable", async () => {
    const list = must($("tab-list"), "the tab list");
    const tabs = [...list.querySelectorAll(".tab")];
    if (tabs.length < 5) throw new Error(`only ${tabs.length} tabs open, the check needs 5`);
    const box = list.getBoundingClientRect();
    for (const tab of tabs) {
      const r = tab.getBoundingClientRect();
      if (r.left < box.left - 1 || r.right > box.right + 1) continue;
      const name = tab.querySelector(".tab-name");
      const width = name ? name.getBoundingClientRect().width : 0;
      if (width < 40) throw new Error(`the tab "${wordsOf(tab).trim()}" shows only ${Math.round(width)} px of its name`);
    }
    const active = list.querySelector(".tab.active");
    const r = active?.getBoundingClientRect();
    if (!r || r.left < box.left - 1 || r.right > box.right + 1) throw new Error("the active tab is cut off at the edge");
  });

  await step("Save the project", async () => {
    const saved = await saveAs("Smoke club", "the save");
    if (!saved.includes("about.html")) throw new Error(`the saved folder holds ${saved.join(", ")}`);
  });

  await step("Closing a changed tab asks first", async () => {
    await clickAfter("</h1>", "the heading");
    typeText(" ");
    await frames(3);
    await clickOn(document.querySelector(".tab.active .tab-close"), "the active tab's close button");
    await until(dialog, "the close question");
    await clickOn(byText("Keep working", dialog()), "Keep working");
    await until(() => !dialog(), "the question to close");
    assert(activeTab(), "the tab went away");
  });

  // --- Show the Boxes and Point -------------------------------------------------

  await seeSteps({ step, clickOn, clickAfter, lineWith, key, wait, until, assert, eq, S, E: S.E, P, preview, $ });

  // --- the last 11 steps --------------------------------------------------------

  await lastSteps({ step, picture, runFolder, settled, probe, panel, preview, errors });

  // --- the report and the end ---------------------------------------------------

  const lostLoads = P?.lostLoads ?? 0;
  const report = makeSmokeReport({
    results,
    ua: navigator.userAgent,
    lostLoads,
    lostTraces: P?.lostTraces ?? [],
    hostTrace: lostLoads !== 0 ? await invoke("test_preview_trace").catch(() => []) : [],
    keyWindow: document.hasFocus(),
    errors,
  });
  await invoke("set_prefs", { patch: { session: null, tried: [], savePlace: null } }).catch(() => {});
  if (folder) await invoke("test_delete_tree", { path: folder }).catch(() => {});
  await invoke("write_log_file", { name: REPORT_NAME, text: JSON.stringify(report, null, 2) }).catch(() => {});
  await wait(QUIT_DELAY_MS);
  invoke("test_quit").catch(() => {});
}

// --- the files the last steps drop on the window -----------------------------

const GAME_PY = `# A tiny jumping game
import random

GRAVITY = 0.5
JUMP = -9


class Player:
    def __init__(self, name):
        self.name = name
        self.y = 0
        self.speed = 0

    def jump(self):
        if self.y == 0:
            self.speed = JUMP
            print(self.name, "jumps")

    def fall(self):
        self.speed += GRAVITY
        self.y += self.speed
`;

const LEVELS_JSON = `{
"levels": [
      { "coins": 3 },
  { "coins": 5 }
  ]
}
`;

const FROG_INDEX = `<!doctype html>
<html>
<head>
  <title>Frog Jump</title>
</head>
<body>
  <h1>Frog Jump</h1>
  <p>Press a key to make the frog jump.</p>
  <div id="frog"></div>
  <script src="game.js"></script>
</body>
</html>
`;

const FROG_GAME = `const frog = document.getElementById("frog");
document.addEventListener("keydown", () => {
  frog.classList.add("jump");
  setTimeout(() => frog.classList.remove("jump"), 400);
});
`;

const CLUB_INDEX = `<!doctype html>
<html>
<head>
  <title>Club</title>
</head>
<body>
  <nav><a href="about.html">About</a></nav>
  <h1>Our club</h1>
  <p>Read <a href="about.html">about us</a>.</p>
</body>
</html>
`;

const CLUB_ABOUT = `<!doctype html>
<html>
<head>
  <title>About</title>
</head>
<body>
  <h1>About us</h1>
  <p><a href="index.html">Back home</a></p>
</body>
</html>
`;

const PYTHON_TIDY_OFF = "Tidy is off for Python files, because spaces change what the code means.";
const NO_PAGE_LINE = "game.py is not a web page. My page shows web pages made with HTML, and this folder has none.";
const RENAME_TIP = "Type a new name. Press Enter to change it, or Esc to stop.";

const utf8 = (text) => [...new TextEncoder().encode(text)];

async function writeFiles(dir, files) {
  assert(await invoke("test_make_folder", { path: dir }), `could not make ${dir}`);
  for (const [name, text] of files) {
    assert(await invoke("test_write_bytes", { path: `${dir}/${name}`, bytes: utf8(text) }), `could not write ${name}`);
  }
}

// A folder for one dropped file: language- and the name with every other
// character than a letter, digit or underscore made a dash.
const languageFolder = (name) => `language-${name.replace(/[^A-Za-z0-9_]/g, "-")}`;

const crumbs = () => [...($("inside-line")?.querySelectorAll(".inside-crumb") ?? [])].map((c) => c.textContent.trim()).join(" › ");
// The tab of a file by its name, inside a folder when one is given: several
// projects of the run have a tab of that name.
function tabElement(name, folder = null) {
  return (
    [...document.querySelectorAll("#tab-list .tab")].find((tab) => {
      const path = tab.dataset.path ?? "";
      return baseName(path) === name && (folder == null || path === `${folder}/${name}`);
    }) ?? null
  );
}
const textOf = (id) => $(id)?.textContent.trim() ?? "";
const ticked = (el) => el?.checked === true || el?.getAttribute("aria-checked") === "true";
const indentOf = (line) => line.match(/^[ \t]*/)[0].length;

function codeGap() {
  const main = $("main").getBoundingClientRect();
  const left = $("left").getBoundingClientRect();
  return main.right - left.right;
}

function codeReachesTheEdge() {
  const gap = codeGap();
  if (gap > 13) throw new Error(`the code ends ${Math.round(gap)} px before the window edge`);
}

async function showSideAgain() {
  if (!S.sideShown) await clickOn($("btn-side"), "the side button").catch(() => {});
}

async function lastSteps({ step, picture, runFolder, settled, probe, panel, errors }) {
  await step("The side button hides My page and brings it back", async () => {
    try {
      const button = must($("btn-side"), "the side button");
      if (button.title !== SIDE_HIDE) throw new Error(`the tooltip says ${button.title}`);
      const leftBefore = Math.round(button.getBoundingClientRect().left);
      await clickOn(button, "the side button");
      assert(!present($("right")) && S.sideShown === false, "the side did not hide");
      assert(!present(document.querySelector(".segs")), "the My page and Help switch still shows");
      must(document.querySelector(".brand"), "the name of the program");
      codeReachesTheEdge();
      if (button.title !== SIDE_SHOW) throw new Error(`the tooltip says ${button.title}`);
      assert(Math.round(button.getBoundingClientRect().left) === leftBefore, "the side button moved");
      await picture("side-hidden-by-hand");
      await clickOn(button, "the side button");
      await until(() => S.sideShown && present($("right")), "the side to come back");
      await settled();
      must($("preview"), "the page");
    } finally {
      await showSideAgain();
    }
  });

  await step("A Python file shows its language, and Tidy says why it is off", async () => {
    try {
      const dir = `${runFolder("the language files")}/${languageFolder("game.py")}`;
      await writeFiles(dir, [["game.py", GAME_PY]]);
      await droppedFiles([`${dir}/game.py`]);
      await until(() => activeName() === "game.py", "game.py to be the active tab");
      await clickOn(tabElement("game.py", dir)?.querySelector(".tab-main"), "the game.py tab");
      assert(!S.sideShown, "the side did not hide by itself for a Python file");
      codeReachesTheEdge();
      eq(document.querySelector(".tab.active .tab-letters text")?.textContent, "PY", "the tab's letters");
      eq(textOf("lang-label"), "Python", "the language label");
      const tidy = must($("btn-tidy"), "Tidy");
      eq(tidy.getAttribute("aria-disabled"), "true", "Tidy's aria-disabled");
      eq(tidy.title, PYTHON_TIDY_OFF, "Tidy's title");
      assert($("lang-label").getBoundingClientRect().right <= tidy.getBoundingClientRect().left + 1, "the language label runs into Tidy");
      await clickAfter("if self.y == 0:", "the if line");
      await until(() => crumbs() === "class Player › def jump › if", () => `the inside row to read class Player › def jump › if (it reads ${crumbs()})`, 3000);
      const before = code();
      await clickOn(tidy, "the greyed Tidy");
      eq(code(), before, "the code after a click on the greyed Tidy");
      await picture("python-side-hidden-by-itself");
    } finally {
      await showSideAgain();
    }
  });

  await step("With no page in its folder, the side says so, and Hide this side hides it", async () => {
    try {
      eq(activeName(), "game.py", "the active tab");
      await showSideAgain();
      await until(() => present($("page-none")), "the no-page note", 4000);
      eq(document.querySelector("#page-none .none-title")?.textContent.trim(), "This file has no page to show.", "the note's title");
      eq(textOf("page-none-line"), NO_PAGE_LINE, "the note's line");
      must($("page-none-help"), "the note's help");
      await clickOn($("btn-hide-side"), "Hide this side");
      await until(() => !S.sideShown, "the side to hide");
      await clickOn($("btn-side"), "the side button");
      await until(() => present($("page-none")), "the no-page note again", 4000);
    } finally {
      await showSideAgain();
    }
  });

  await step("A JSON file shows its key path, and Tidy fixes its indents", async () => {
    const dir = `${runFolder("the language files")}/${languageFolder("levels.json")}`;
    await writeFiles(dir, [["levels.json", LEVELS_JSON]]);
    await droppedFiles([`${dir}/levels.json`]);
    await until(() => activeName() === "levels.json", "levels.json to be the active tab");
    eq(document.querySelector(".tab.active .tab-letters text")?.textContent, "JSON", "the tab's letters");
    eq(textOf("lang-label"), "JSON", "the language label");
    await clickAfter('{ "coins": 5', "the second level");
    await until(() => crumbs() === "levels › 1 › coins", () => `the inside row to read levels › 1 › coins (it reads ${crumbs()})`, 3000);
    const tidy = must($("btn-tidy"), "Tidy");
    assert(tidy.getAttribute("aria-disabled") !== "true", "Tidy is greyed for JSON");
    const before = code();
    await clickOn(tidy, "Tidy");
    await until(() => code() !== before, "Tidy to change the code", 3000);
    const after = code();
    const unindented = (text) => text.split("\n").map((line) => line.replace(/^[ \t]+/, "")).join("\n");
    if (unindented(after) !== unindented(before)) throw new Error(`Tidy changed more than indents: ${JSON.stringify(after)}`);
    const lines = after.split("\n");
    const coins = lines.filter((line) => line.includes('"coins"'));
    const levels = lines.find((line) => line.includes('"levels"')) ?? "";
    if (coins.length !== 2 || indentOf(coins[0]) !== indentOf(coins[1]) || indentOf(coins[0]) <= indentOf(levels)) {
      throw new Error(`the coins lines are not lined up inside levels: ${JSON.stringify(after)}`);
    }
  });

  await step("A script file shows the page that uses it, with the script note", async () => {
    try {
      const dir = `${runFolder("the frog files")}/frog-jump`;
      await writeFiles(dir, [["index.html", FROG_INDEX], ["game.js", FROG_GAME]]);
      await droppedFiles([`${dir}/game.js`]);
      await until(() => activeName() === "game.js", "game.js to be the active tab");
      assert(!S.tabs.some((tab) => tab.path === `${dir}/index.html`), "index.html opened as a tab");
      if (S.sideShown) await clickOn($("btn-side"), "the side button");
      await clickOn($("btn-side"), "the side button");
      await until(() => textOf("page-label") === "Showing index.html, which uses game.js", () => `the page label to name index.html (it says "${textOf("page-label")}")`, 6000);
      await settled();
      const hint = panel().SCRIPT_HINT;
      await until(() => textOf("page-hint") === hint, () => `the script note (the hint says "${textOf("page-hint")}")`, 4000);
      eq((await probe("h1")).text, "Frog Jump", "the page's heading");
    } finally {
      await showSideAgain();
    }
  });

  let clubFolder = null;
  const field = () => document.querySelector("#tab-list .tab-rename");
  const listClub = () => invoke("test_list_folder", { path: clubFolder });

  await step("Change Name: a click on the name of the active tab opens the field", async () => {
    clubFolder = `${runFolder("the rename files")}/rename-club`;
    await writeFiles(clubFolder, [["index.html", CLUB_INDEX], ["about.html", CLUB_ABOUT]]);
    await droppedFiles([`${clubFolder}/index.html`, `${clubFolder}/about.html`]);
    const about = () => tabElement("about.html", clubFolder);
    await until(about, "the about.html tab");
    await clickOn(about().querySelector(".tab-main"), "the about.html tab");
    await until(() => S.activePath === `${clubFolder}/about.html`, "about.html to be active");
    await wait(700);
    await clickOn(about().querySelector(".tab-name"), "the name of the about.html tab");
    await until(() => present(field()) && document.activeElement === field(), "the Change Name field with the focus");
    eq(field().value, "about.html", "the field");
    must($("rename-tip"), "the Change Name tip");
    eq(textOf("rename-tip"), RENAME_TIP, "the tip");
  });

  await step("Change Name: a new name and Enter show the places that use it", async () => {
    const input = must(field(), "the Change Name field");
    assert(input.selectionStart === 0 && input.selectionEnd === 5, "the part before the dot is not chosen");
    typeText("team");
    eq(input.value, "team.html", "the field");
    eq(textOf("rename-tip"), RENAME_TIP, "the tip");
    key("Enter");
    await until(() => dialog()?.textContent.includes("Change the name to team.html?"), "the Change Name dialog");
    const places = dialog().querySelectorAll(".rn-place").length;
    if (places !== 2) throw new Error(`the dialog lists ${places} places`);
    const tick = dialog().querySelector("[data-tick]");
    assert(tick, "the dialog has no tick");
    assert(ticked(tick), "the tick is off at first");
    must(byText("Change the name", dialog()), "Change the name");
  });

  await step("Change Name: unticked, the amber warning and Change only the file name show", async () => {
    const box = dialog();
    assert(box, "the Change Name dialog is not open");
    const tick = box.querySelector("[data-tick]");
    await clickOn(tick, "the tick");
    const warn = must(box.querySelector("[data-warn]"), "the warning");
    assert(warn.textContent.includes("Are you sure? The 2 places will still say about.html"), `the warning says ${warn.textContent.trim()}`);
    must(byText("Change only the file name", box), "Change only the file name");
    assert(!present(box.querySelector("[data-go]")), "the Change the name button still shows");
    assert(document.activeElement === tick || tick.contains(document.activeElement), "the focus is not on the tick");
  });

  await step("Change Name: Change the name gives the toast with Undo", async () => {
    const box = dialog();
    assert(box, "the Change Name dialog is not open");
    await clickOn(box.querySelector("[data-tick]"), "the tick");
    await clickOn(byText("Change the name", box), "Change the name");
    await until(() => !dialog(), "the dialog to close", 8000);
    must($("rename-toast"), "the toast");
    eq(textOf("rename-toast-text"), "Name changed. 2 places now say team.html, in 1 file.", "the toast");
    must($("rename-undo"), "Undo");
    const names = await listClub();
    if (!names.includes("team.html") || names.includes("about.html")) throw new Error(`the folder holds ${names.join(", ")}`);
    eq(activeName(), "team.html", "the active tab");
  });

  await step("Change Name: Undo puts the old name back", async () => {
    await clickOn($("rename-undo"), "Undo");
    await until(() => textOf("rename-toast-text") === "The old name is back.", () => `the toast to say The old name is back. (it says "${textOf("rename-toast-text")}")`);
    const names = await listClub();
    if (!names.includes("about.html") || names.includes("team.html")) throw new Error(`the folder holds ${names.join(", ")}`);
    eq(activeName(), "about.html", "the active tab");
  });

  await step("No script errors", async () => {
    if (errors.length > 0) throw new Error(errors.join("\n").slice(0, 600));
  });
}

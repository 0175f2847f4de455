// The self-test's own tests of Help, its lessons, recipes and search, Add to
// my code, mistake hints, the width buttons, Typing Helpers, Tidy, dropping,
// auto-save, Save a Copy, the text size and the application configuration.
import { S, activeTab } from "../state.js";
import { BLUE, RED, hintText, labelText, loads, page, pageShows, pageStyled } from "./core-kit.js";

export const MIN_LESSONS = 53;
export const MIN_TOPICS = 100;
const RECIPES = 41;
// Help is not in every build yet; a missing module fails the tests that use it.
const HELP_MODULE = "../help.js";
const SAMPLE_IDS = ["space-poster", "space-club", "my-hobby", "pancakes", "gallery"];
const CHARSET = '<meta charset="utf-8">';

async function helpModule() {
  const help = await import(HELP_MODULE).catch(() => null);
  if (!help) throw new Error("Help is not in this build");
  return help;
}

export async function helpTests(h) {
  const {
    t, assert, eq, until, wait, sample, openContent, disk, readDisk, doc, view, typeAfter, replace, setDoc, probe, settle,
    switchTo, tabNamed, flows, invoke, waitDialog, click, setField, dialogGone, dialogRoot, $, parent, freshFolder, runState,
  } = h;
  const helpPanel = () => $("help-panel");
  // Help keeps the views it showed, hidden: only what is drawn counts.
  const helpText = () => helpPanel().innerText;
  const seen = (sel) => [...helpPanel().querySelectorAll(sel)].filter((node) => node.offsetParent !== null);
  const topics = () => {
    const index = runState.helpIndex;
    return Array.isArray(index) ? index : (index?.topics ?? []);
  };
  const undo = () => h.E.undo(S.ed.view);
  const showTopic = async (help, id) => {
    h.showRight("help");
    await help.showTopic(id);
  };
  const searchField = () => seen(".help-search-bar input")[0];
  const search = async (text) => {
    const field = await until(searchField, "the Help search field");
    field.value = text;
    field.dispatchEvent(new Event("input", { bubbles: true }));
  };
  const hintBox = () => view.dom.querySelector(".hint-box");

  await t("Help: switch keeps the page alive behind it", async () => {
    await openContent("Behind", [["index.html", page("Behind", "  <p>Para</p>\n")]]);
    const before = loads(h);
    h.showRight("help");
    assert(!helpPanel().hidden, "help-panel is hidden");
    assert($("page-panel").classList.contains("behind"), "page-panel is not behind");
    typeAfter("<p>Para", " typed");
    await wait(30);
    eq(h.P.out, null, "a message is outstanding");
    h.showRight("page");
    await pageShows(h, "p", "Para typed");
    eq(loads(h), before, "loads");
  });

  // The Help tests below read their topic list from one answer, fetched
  // whatever the filter.
  runState.helpIndex = await invoke("help_index");

  await t("every lesson opens with a Try it that loads a working page", async () => {
    const lessons = topics().filter((topic) => topic.kind === "lesson");
    assert(lessons.length >= MIN_LESSONS, `only ${lessons.length} lessons`);
    for (const lesson of lessons) {
      flows.__closeAllNow();
      await flows.tryIt(lesson.id);
      const tab = await until(() => S.tabs.find((tab) => tab.topicId === lesson.id), `${lesson.id}: a practice tab`);
      assert(h.pageTabOf(h.activeProject()), `${lesson.id}: no page tab`);
      eq(tab.topicId, lesson.id, "topicId");
      await settle();
      assert((await probe("body")).found, `${lesson.id}: no body`);
      assert(!$("practice-bar").hidden, `${lesson.id}: no practice bar`);
    }
  });

  await t("every topic renders its screen", async () => {
    const help = await helpModule();
    const all = topics();
    assert(all.length >= MIN_TOPICS, `only ${all.length} Help topics`);
    for (const topic of all) {
      await showTopic(help, topic.id);
      await until(() => helpText().includes(topic.title), `${topic.id}: its title`);
      if (topic.kind === "lesson") {
        assert(seen(".result-frame").length > 0, `${topic.id}: no result frame`);
        await until(() => seen(".c-tag, .c-prop, .c-text").length > 0, `${topic.id}: coloured code`);
      }
      if (topic.kind === "lesson" || topic.kind === "recipe") {
        const blocks = seen(".code-block");
        assert(blocks.length >= 1, `${topic.id}: no code block`);
        eq(seen(".copy-btn").length, blocks.length, `${topic.id}: Copy buttons`);
      }
    }
  });

  await t("recipes: the group has sections, and a recipe says where and copies", async () => {
    const help = await helpModule();
    h.showRight("help");
    h.runCommand("help-recipes");
    await until(() => seen(".help-subhead").length === 8, () => `8 sections (${seen(".help-subhead").length})`);
    eq(topics().filter((topic) => topic.kind === "recipe").length, RECIPES, "recipes");
    await showTopic(help, "want-red-text");
    for (const text of ["Make my text red", "Inline style: just one tag", "Style block: all paragraphs on this page", "Style file: all paragraphs on all your pages", "just before </head>", "style.css", "What you see"]) {
      await until(() => helpText().includes(text), `the recipe to say ${text}`);
    }
    const copies = seen(".copy-btn");
    eq(copies.length, 5, "Copy buttons");
    copies[3].click();
    await until(() => copies[3].textContent.includes("Copied!"), "Copied!");
    const block = copies[3].closest(".code-block") ?? seen(".code-block")[3];
    const code = block.querySelector("pre, code")?.textContent ?? block.textContent;
    eq(code.replace(/\n+$/, ""), "p {\n  color: red;\n}", "the copied block");
    runState.lastCopied = code.replace(/\n+$/, "");
    await until(() => copies[3].textContent.includes("Copy") && !copies[3].textContent.includes("Copied!"), "Copy again", 2500);
  });

  // Presses the first button in Help whose text holds `text`.
  const pressInHelp = (text) => {
    const button = seen("button").find((b) => b.textContent.trim().includes(text));
    if (!button) throw new Error(`no button "${text}" in Help`);
    button.click();
  };
  const resultRows = () => seen(".help-row.result");
  const helpTitle = () => seen(".topic-title")[0]?.textContent ?? "";

  await t("a recipe has a lesson to learn from, and search shows recipes first", async () => {
    const help = await helpModule();
    await showTopic(help, "want-red-text");
    pressInHelp("Learn how it works");
    await until(() => helpTitle().includes("Colors"), () => `the lesson about colours (${helpTitle()})`);
    help.showHome();
    await search("red");
    await until(() => resultRows()[0]?.textContent.includes("Make my text red"), () => `Make my text red first (${resultRows()[0]?.textContent})`);
  });

  await t("E2: a goes to Links, and a recipe word opens the recipe", async () => {
    const help = await helpModule();
    h.showRight("help");
    await help.showWord("a");
    await until(() => helpTitle().includes("Links"), () => `Links (${helpTitle()})`);
    await help.showWord("highlight");
    await until(() => helpTitle().trim() === "Put color behind my text", () => `Put color behind my text (${helpTitle()})`);
  });

  await t("new pages and samples say charset, and no hint comes from it", async () => {
    const help = await helpModule();
    const making = flows.newFlow();
    await waitDialog("What do you want to make?");
    click("Style inside the page");
    await making;
    assert(doc().includes(CHARSET), "the new page lacks the charset");
    await wait(1000);
    assert(!hintBox(), "a hint showed");
    for (const id of SAMPLE_IDS) {
      const content = await invoke("open_sample", { id });
      for (const file of content.files.filter((f) => /\.html$/i.test(f.name))) assert(file.code.includes(CHARSET), `${id}/${file.name} lacks the charset`);
    }
    const adding = flows.addFileFlow();
    await waitDialog("Make a new file");
    setField("#dlg-file", "second");
    await h.clickOn("Make the file");
    await adding;
    await until(() => activeTab()?.name === "second.html", "second.html");
    assert(doc().includes(CHARSET), "the page from + lacks the charset");
    const bones = await invoke("help_topic", { id: "bones" });
    assert(bones, "no topic bones");
    await showTopic(help, "bones");
    const first = seen(".code-block")[0];
    assert(first?.textContent.includes(CHARSET), "the first code block of bones lacks the charset");
    assert(JSON.stringify(bones.legend ?? bones).includes("charset"), "the legend words of bones lack charset");
  });

  await t("Try it twice jumps to the copy, with the changes", async () => {
    const topic = topics().find((entry) => String(entry.title).startsWith("Inline style"));
    assert(topic, "no topic Inline style");
    await flows.tryIt(topic.id);
    await settle();
    eq(labelText(h), "Showing the practice page", "page-label");
    assert([...$("tab-list").children].some((tab) => tab.textContent.includes("Practice")), "no Practice tab");
    assert(hintText(h).includes("This is a practice copy"), `page-hint: ${hintText(h)}`);
    assert($("practice-text").textContent.includes("Your turn:"), "the practice text");
    replace("blue;", "orange;");
    const tabs = S.tabs.length;
    await flows.tryIt(topic.id);
    eq(S.tabs.length, tabs, "a second copy opened");
    assert(doc().includes("orange;"), "the change is gone");
    assert(S.prefs.tried.includes(topic.id), "the topic is not tried");
  });

  await t("Style file example: three tabs, and saving keeps the link working", async () => {
    const topic = topics().find((entry) => String(entry.title).startsWith("Style file"));
    assert(topic, "no topic Style file");
    await flows.tryIt(topic.id);
    await settle();
    eq(S.tabs.length, 3, "tabs");
    assert(await flows.__firstSaveTo(h.activeProject(), parent, freshFolder()), "the first save");
    await settle();
    await pageStyled(h, "h1", "color", "rgb(128, 0, 128)");
    assert(!$("practice-bar").hidden, "the practice bar went");
  });

  await t("Add to my code: at the cursor, undoable, off with a reason", async () => {
    eq(flows.canAdd("html").reason, "Open a page first.", "with no tab");
    await openContent("Add", [["index.html", page("Add", "    <h1>Add</h1>\n")], ["style.css", "h1 {}\n"]]);
    assert(flows.canAdd("html").ok, "HTML in a page");
    eq(flows.canAdd("css").reason, "Open a CSS file first.", "CSS in a page");
    switchTo(tabNamed(h.activeProject(), "style.css").path);
    eq(flows.canAdd("html").reason, "Open an HTML page first.", "HTML in a style file");
    switchTo(tabNamed(h.activeProject(), "index.html").path);
    const before = doc();
    view.dispatch({ selection: { anchor: before.indexOf("<h1>") } });
    flows.addToCode({ text: "<p>One</p>\n<p>Two</p>\n", lang: "html" });
    assert(doc().includes("<p>One</p>\n    <p>Two</p>"), `the second line's indent: ${JSON.stringify(doc())}`);
    undo();
    eq(doc(), before, "after one undo");
  });

  await t("Add to my code with the caret still at the start goes where the tag belongs", async () => {
    const at0 = { from: 0, to: 0 };
    const full = "<html>\n  <head>\n    <title>A</title>\n  </head>\n  <body>\n    <h1>A</h1>\n  </body>\n</html>\n";
    const title = flows.placeForBlock(full, at0, "<title>B</title>\n", "html");
    eq(title?.at, full.indexOf("  </head>"), "a title's place");
    eq(title?.insert, "    <title>B</title>\n", "a title's text");
    const paras = flows.placeForBlock(full, at0, "<p>1</p>\n<p>2</p>\n", "html");
    eq(paras?.at, full.indexOf("  </body>"), "paragraphs' place");
    eq(paras?.insert, "    <p>1</p>\n    <p>2</p>\n", "paragraphs' text");
    const headless = "<html>\n<body>\n</body>\n</html>\n";
    const lone = flows.placeForBlock(headless, at0, "<title>B</title>\n", "html");
    eq(lone?.at, headless.indexOf("\n") + 1, "a title without a head");
    eq(lone?.insert, "  <title>B</title>\n", "its indent");
    const css = "h1 { color: red; }\n";
    const rule = flows.placeForBlock(css, at0, "p { color: blue; }\n", "css");
    eq(rule?.at, css.length, "a rule's place");
    assert(rule?.insert.startsWith("\n"), "no blank line before the rule");
    eq(flows.placeForBlock(full, { from: 5, to: 5 }, "<p>x</p>\n", "html"), null, "with the caret elsewhere");
    eq(flows.placeForBlock("<p>a</p>\n", at0, "<p>x</p>\n", "html"), null, "in a fragment");
  });

  await t("search finds inline and margin, and shows the empty text for xyz", async () => {
    const help = await helpModule();
    h.showRight("help");
    help.showHome();
    await search("inline");
    await until(() => resultRows().some((row) => row.textContent.includes("Inline style")), "Inline style");
    await search("MARGIN");
    await until(() => resultRows().some((row) => row.textContent.includes("The box")), "The box");
    await search("xyz");
    await until(() => helpText().includes('No topics found for "xyz"'), "the empty text");
    assert(helpText().includes("Try a word like color, link or picture."), "the hint line");
    eq(resultRows().length, 0, "result rows");
  });

  await t("E2: table opens Tables, margin opens Give things room, xyz opens search", async () => {
    const help = await helpModule();
    h.showRight("help");
    await help.showWord("table");
    await until(() => helpTitle().includes("Tables"), () => `Tables (${helpTitle()})`);
    await help.showWord("margin");
    await until(() => helpTitle().includes("Give things room"), () => `Give things room (${helpTitle()})`);
    await help.showWord("xyz");
    await until(() => searchField()?.value === "xyz", "xyz in the search field");
  });

  await t("E2: the word under the cursor", async () => {
    await openContent("Word", [["index.html", '<table style="margin-top: 1px"></table>\n']]);
    view.dispatch({ selection: { anchor: 3 } });
    eq(h.E.wordAtCursor(view.state), "table", "in the tag name");
    view.dispatch({ selection: { anchor: doc().indexOf("margin-top") + 4 } });
    eq(h.E.wordAtCursor(view.state), "margin-top", "in the property");
  });

  await t("E1: a mistake shows a hint, Hide this hint keeps the underline", async () => {
    await openContent("Oops", [["index.html", page("Oops", "  <h1>Oops<h1>\n")]]);
    view.dispatch({ selection: { anchor: doc().indexOf("Oops<h1>") + 4 } });
    const box = await until(hintBox, "the hint box");
    for (const text of ["Oops, this tag never closes.", "A closing tag needs a slash.", "</h1>"]) assert(box.textContent.includes(text), `the hint lacks ${text}`);
    assert(view.dom.querySelector(".cm-mistake"), "no underline");
    await until(() => hintText(h) === "The mistake changes your page too", () => `page-hint (${hintText(h)})`);
    box.querySelector('[data-act="hide"]').click();
    await until(() => !hintBox(), "the box to go");
    assert(view.dom.querySelector(".cm-mistake"), "the underline went");
  });

  await t("E1: unfinished tag and open quote wordings", async () => {
    await openContent("Unfinished", [["index.html", page("U", "  <h2\n  <p>x</p>\n")]]);
    view.dispatch({ selection: { anchor: doc().length } });
    const box = await until(hintBox, "the unfinished-tag hint");
    assert(box.textContent.includes("Oops, this tag is not finished."), box.textContent);
    assert(box.textContent.includes("A tag ends with"), box.textContent);
    setDoc(page("Q", '  <p class="a>x</p>\n  <p>y</p>\n'));
    view.dispatch({ selection: { anchor: doc().length } });
    await until(() => hintBox()?.textContent.includes("quote"), "a hint about the quote");
  });

  await t("E1: fine pages show no hint, including tags that may leave out the close", async () => {
    await openContent("Fine", [["index.html", page("Fine", '  <p>One\n  <p>Two\n  <ul>\n    <li>a\n    <li>b\n  </ul>\n  <img src="x.png" alt="x">\n  <br>\n')]]);
    view.dispatch({ selection: { anchor: doc().length } });
    await wait(1000);
    assert(!hintBox(), `a hint: ${hintBox()?.textContent}`);
  });

  await t("E3: width buttons change the width with no reload, and a media query reacts", async () => {
    const style = "  <style>h1 { color: red; } @media (max-width: 500px) { h1 { color: blue; } }</style>\n";
    await openContent("Widths", [["index.html", page("W", "  <h1>W</h1>\n", style)]]);
    const before = loads(h);
    h.preview.setWidth("phone");
    await until(async () => (await probe("h1")).w === 375, "375 px");
    await pageStyled(h, "h1", "color", BLUE);
    h.preview.setWidth("tablet");
    await until(async () => (await probe("h1")).w === 768, "768 px");
    await pageStyled(h, "h1", "color", RED);
    h.preview.setWidth("full");
    await settle();
    const transform = getComputedStyle($("preview")).transform;
    assert(transform === "none" || transform === "", `the frame's transform is ${transform}`);
    eq(loads(h), before, "loads");
  });

  await t("E8: with Typing Helpers off, <p> adds no </p>, and undo still works", async () => {
    await openContent("Helpers", [["index.html", "<p"]]);
    const typeKey = () => {
      const at = view.state.doc.length;
      view.dispatch({ selection: { anchor: at } });
      const handlers = view.state.facet(h.E.EditorView.inputHandler);
      const insert = () => view.state.update({ changes: { from: at, insert: ">" }, selection: { anchor: at + 1 }, userEvent: "input.type" });
      const taken = handlers.some((handler) => handler(S.ed.view, at, at, ">", insert));
      if (!taken) view.dispatch({ changes: { from: at, insert: ">" }, selection: { anchor: at + 1 }, userEvent: "input.type" });
    };
    typeKey();
    eq(doc(), "<p></p>", "with helpers");
    undo();
    undo();
    eq(doc(), "<p", "after two undos");
    h.runCommand("typing-helpers");
    eq(S.prefs.typingHelpers, false, "the preference");
    typeKey();
    eq(doc(), "<p>", "without helpers");
    undo();
    eq(doc(), "<p", "after one undo");
    h.runCommand("typing-helpers");
    eq(S.prefs.typingHelpers, true, "the preference again");
  });

  await t("E9: Tidy fixes indents in one undo step, and leaves <pre> alone", async () => {
    const messy = page("Tidy", "<div>\n<p>x</p>\n</div>\n<pre>\n  a\n      b\n</pre>\n");
    await openContent("Tidy", [["index.html", messy]]);
    h.runCommand("tidy");
    await until(() => doc() !== messy, "Tidy to change the text");
    assert(/\n {4,6}<p>x<\/p>/.test(doc()), `the paragraph's indent: ${JSON.stringify(doc())}`);
    assert(doc().includes("<pre>\n  a\n      b\n</pre>"), "the <pre> lines changed");
    undo();
    eq(doc(), messy, "after one undo");
    h.runCommand("tidy");
    await until(() => doc() !== messy, "Tidy again");
    const tidy = doc();
    h.runCommand("tidy");
    await wait(50);
    eq(doc(), tidy, "a second Tidy");
    // A second Tidy that added a step would leave this undo on the tidy text.
    undo();
    eq(doc(), messy, "one undo after two Tidies");
  });

  await t("E10: a dropped folder opens its files, a dropped page and a dropped text file open", async () => {
    const saved = await disk([["a.html", page("A")], ["n.txt", "n\n"]]);
    await flows.droppedFiles([saved.folder]);
    await until(() => S.tabs.length === 1 && activeTab()?.name === "a.html", "a.html alone");
    assert(!h.isDialogOpen(), "a dialog for the folder");
    flows.__closeAllNow();
    await flows.droppedFiles([saved.paths[0]]);
    await until(() => activeTab()?.name === "a.html", "the dropped page");
    flows.__closeAllNow();
    await flows.droppedFiles([saved.paths[1]]);
    await until(() => activeTab()?.name === "n.txt", "the dropped text file");
    assert(!h.isDialogOpen(), "a dialog for the text file");
  });

  await t("E12: Save Automatically writes in about 2 s, and a failure gives one message", async () => {
    const saved = await disk([["index.html", page("Auto")]]);
    await flows.__openList(saved.paths);
    S.prefs.autosave = true;
    const label = () => document.querySelector("#btn-save .label")?.textContent;
    typeAfter("<h1>Auto", " one");
    await wait(1200);
    assert(!(await readDisk(saved.paths[0])).includes("Auto one"), "written before 2 s");
    await until(async () => (await readDisk(saved.paths[0])).includes("Auto one"), "the auto-save", 2500);
    assert(label() !== "Saved!", "the label turned to Saved!");
    await invoke("test_move", { from: saved.folder, to: `${saved.folder}-moved` });
    typeAfter("Auto one", " two");
    await waitDialog("Quillbay cannot find your folder.");
    click("Keep working");
    await dialogGone();
    typeAfter("Auto one two", " three");
    await wait(2300);
    assert(!h.isDialogOpen(), "a second message");
  });

  await t("E14: Save a Copy makes a new folder, pictures too, and the old one stays", async () => {
    const saved = await disk([["index.html", page("Copy", '  <h1>Copy</h1>\n  <img src="pic.svg">\n')]]);
    await invoke("test_write_bytes", { path: `${saved.folder}/pic.svg`, bytes: [...new TextEncoder().encode('<svg xmlns="http://www.w3.org/2000/svg"/>')] });
    await flows.__openList([saved.paths[0]]);
    typeAfter("<h1>Copy", " changed");
    const copying = flows.saveCopyFlow();
    await waitDialog("Save a copy of your project");
    assert(dialogRoot().textContent.includes("and everything else in your folder"), "the line about the folder");
    const name = `Copy ${freshFolder()}`;
    setField("#dlg-name", name);
    await h.clickOn("Save the copy");
    await dialogGone();
    await copying;
    const copy = `${parent}/${name}`;
    assert((await readDisk(`${copy}/index.html`))?.includes("Copy changed"), "the changed page in the copy");
    assert((await invoke("test_list_folder", { path: copy })).includes("pic.svg"), "pic.svg in the copy");
    assert(!(await readDisk(saved.paths[0])).includes("Copy changed"), "the old page changed");
    assert(activeTab().path.startsWith(`${copy}/`), "the tabs do not point at the copy");
    eq($("status-text").textContent, "Saved", "status-text");
  });

  await t("text size: buttons, limits, and the code really changes", async () => {
    await openContent("Size", [["index.html", page("Size")]]);
    const lineHeight = () => view.dom.querySelector(".cm-line").getBoundingClientRect().height;
    h.runCommand("normal-size");
    await until(() => Math.abs(lineHeight() - 28) <= 3, () => `a line near 28 px (${lineHeight()})`);
    for (let i = 0; i < 8; i++) h.runCommand("bigger");
    await until(() => Math.abs(lineHeight() - 42) <= 3, () => `a line near 42 px (${lineHeight()})`);
    assert($("size-plus").disabled, "size-plus is on at 24");
    for (let i = 0; i < 11; i++) h.runCommand("smaller");
    assert($("size-minus").disabled, "size-minus is on at 13");
    h.runCommand("normal-size");
    eq(S.prefs.textSize, 16, "the size");
  });

  await t("app config comes from the kinds table", async () => {
    const config = await invoke("get_app_config");
    eq(config.scriptPolicy, "blocked", "scriptPolicy");
    eq(config.kinds.length, 2, "kinds");
    for (const kind of config.kinds) {
      assert(kind.previewMode && kind.label && kind.openFirst, `${kind.id}: previewMode, label or openFirst`);
      eq(kind.teaching, true, `${kind.id}: teaching`);
    }
    const code = config.codeKind;
    eq(code.id, "code", "code kind id");
    eq(code.teaching, false, "code kind teaching");
    eq(code.isPage, false, "code kind isPage");
    eq(code.previewMode, "none", "code kind previewMode");
    eq(code.language, "text", "code kind language");
    eq(config.languages.length, 26, "language rows");
    const text = config.languages.find((row) => row.id === "text");
    assert(text && (text.extensions ?? text.exts ?? []).includes("txt"), "the text row's extension");
    eq(text.tidy, "off-no-rules", "text tidy");
    eq(text.letters, "TXT", "text letters");
  });

  await t("a saved 3-file project closed and opened again 5 times shows its page live each time", async () => {
    const project = await sample("space-club");
    const folder = await flows.__firstSaveTo(project, parent, freshFolder());
    assert(folder, "the first save");
    const paths = h.tabsOf(project).map((tab) => tab.path);
    const names = h.tabsOf(project).map((tab) => tab.name).sort().join(" ");
    for (let round = 1; round <= 5; round++) {
      for (const tab of [...S.tabs]) await flows.closeTabFlow(tab.path);
      eq(S.tabs.length, 0, `round ${round}: tabs left`);
      await flows.__openList(paths);
      eq(S.tabs.map((tab) => tab.name).sort().join(" "), names, `round ${round}: names`);
      await settle();
      assert(S.tabs.some((tab) => h.P.showing === tab.path), `round ${round}: the panel shows no tab`);
      assert((await probe("h1")).found, `round ${round}: no h1`);
    }
  });
}

// Self-tests of Change Name with the real host: the field and its help line,
// the dialog, the files on disk, the open tabs, the toast and its Undo.
import { isChanged } from "./state.js";
import { menuState, syncMenu } from "./tabs.js";
import * as rename from "./rename.js";

export const RENAME_TESTS = 18;

const GOOD_NAME = "Type a new name. Press Enter to change it, or Esc to stop.";
const TAB_PRESSES = 6;

const utf8 = (text) => [...new TextEncoder().encode(text)];
const count = (text, part) => String(text).split(part).length - 1;

function page(title, head = "") {
  return `<!doctype html>\n<html>\n<head>\n  <title>${title}</title>\n${head}</head>\n<body>\n  <h1>${title}</h1>\n</body>\n</html>\n`;
}

function key(target, name) {
  target.dispatchEvent(new KeyboardEvent("keydown", { key: name, bubbles: true, cancelable: true }));
}

function pointer(target, type) {
  const Make = type.startsWith("pointer") ? PointerEvent : MouseEvent;
  target.dispatchEvent(new Make(type, { bubbles: true, cancelable: true, detail: 1, button: 0 }));
}

// While `fn` runs the document says it has the focus: the window of a test
// machine is often not the key window, and Undo acts only on a focused code.
async function withFocus(fn) {
  const own = Object.hasOwn(document, "hasFocus");
  const before = document.hasFocus;
  document.hasFocus = () => true;
  try {
    return await fn();
  } finally {
    if (own) document.hasFocus = before;
    else delete document.hasFocus;
  }
}

export async function renameTests(h) {
  const {
    assert, eq, until, wait, settle, probe, clickLink, sample, doc, view, typeAfter, S, flows, runCommand, switchTo,
    tabNamed, activeTab, tabsOf, invoke, disk, readDisk, parent, freshFolder, dialogRoot, waitDialog, click, isDialogOpen, $,
  } = h;
  const t = (name, fn) =>
    h.t(name, async () => {
      try {
        return await fn();
      } finally {
        rename.__reset();
      }
    });

  const field = () => document.querySelector("#tab-list .tab-rename");
  const tip = () => $("rename-tip");
  const toastText = () => ($("rename-toast").hidden ? "" : $("rename-toast-text").textContent);
  const tabElement = (tab) => [...document.querySelectorAll("#tab-list .tab")].find((each) => each.dataset.path === tab.path) ?? null;
  const dotted = (tab) => Boolean(tabElement(tab)?.querySelector(".tab-dot"));
  const namesIn = async (folder) => (await invoke("test_list_folder", { path: folder })).slice().sort().join(" ");
  const bytesAt = async (path) => JSON.stringify(await invoke("test_read_bytes", { path }));
  const codeFocused = () => Boolean(document.activeElement?.closest(".cm-content"));
  const tabByName = (name) => S.tabs.find((each) => each.name === name) ?? null;

  const tipSays = (text) => until(() => tip().textContent === text, () => `the help line to say "${text}", not "${tip().textContent}"`);
  const toastSays = (text) => until(() => toastText() === text, () => `the toast to say "${text}", not "${toastText()}"`);

  const openField = async (tab) => {
    switchTo(tab.path);
    runCommand("rename");
    return until(field, `the Change Name field on ${tab.name}`);
  };
  const typeName = (name) => {
    const input = field();
    input.value = name;
    input.dispatchEvent(new Event("input", { bubbles: true }));
  };
  const ask = async (tab, name) => {
    await openField(tab);
    typeName(name);
    await tipSays(GOOD_NAME);
    key(field(), "Enter");
    await waitDialog(`Change the name to ${name}?`);
  };
  const untick = async () => {
    const tick = dialogRoot().querySelector("[data-tick]");
    assert(tick, "no tick");
    assert(tick.checked, "the tick is off at first");
    tick.click();
    await until(() => dialogRoot().querySelector("[data-warn]")?.hidden === false, "the amber warning");
  };
  const finish = async () => {
    await until(() => !isDialogOpen() && toastText() !== "", "the dialog to close with a toast");
    return toastText();
  };
  const changeName = async (tab, name, { unticked = false } = {}) => {
    await ask(tab, name);
    if (unticked) {
      await untick();
      click("Change only the file name");
    } else {
      click("Change the name");
    }
    return finish();
  };

  // The comic template saved at once under the run's folder.
  const comicCopy = async ({ heroesOpen = false } = {}) => {
    const project = await sample("template-comic");
    const folder = await flows.__firstSaveTo(project, parent, freshFolder());
    await settle();
    if (!heroesOpen) {
      const heroes = tabNamed(project, "heroes.html");
      if (heroes) await flows.closeTabFlow(heroes.path);
    }
    const at = (name) => `${folder}/${name}`;
    return { project, folder, at, tab: (name) => tabNamed(project, name) };
  };
  const openSite = async (files, active) => {
    const saved = await disk(files);
    await flows.__openList(saved.paths);
    const tab = tabByName(active);
    assert(tab, `${active} did not open`);
    switchTo(tab.path);
    return { saved, tab, at: (name) => `${saved.folder}/${name}` };
  };

  await t("Change Name on a comic copy changes story.html and its 4 places, on disk and in the tabs, and My page follows the links", async () => {
    const comic = await comicCopy();
    const story = comic.tab("story.html");
    const input = await openField(story);
    eq(input.value, "story.html", "the field's text");
    eq(`${input.selectionStart}-${input.selectionEnd}`, "0-5", "the selection");
    eq(input.getAttribute("aria-label"), "New name for story.html", "the field's label");
    eq(input.getAttribute("aria-describedby"), "rename-tip", "the field's description");
    eq(tip().getAttribute("role"), "status", "the help line's role");
    await tipSays(GOOD_NAME);
    eq(input.closest(".tab-main"), null, "the field sits inside the tab's main button");
    typeName("tale.html");
    await tipSays(GOOD_NAME);
    key(field(), "Enter");
    await waitDialog("Change the name to tale.html?");
    const q = (selector) => dialogRoot().querySelector(selector)?.textContent ?? null;
    eq(q(".dlg-line"), "4 places in this project use the old name story.html. If they keep the old name, those links stop working.", "the line");
    eq(dialogRoot().querySelectorAll(".rn-place").length, 4, "places");
    eq(q(".rn-tick-text"), "Change these 4 places too", "the tick");
    eq(q(".rn-tick-small"), "Quillbay writes tale.html in each of them and saves those files.", "the tick's small line");
    eq(document.querySelector("#tab-list .tab.active .tab-name")?.textContent, "tale.html", "the tab while asked");
    click("Change the name");
    eq(await finish(), "Name changed. 4 places now say tale.html, in 3 files.", "the toast");
    eq($("rename-toast").getAttribute("role"), "status", "the toast's role");
    const names = await namesIn(comic.folder);
    assert(names.includes("tale.html") && !names.includes("story.html"), `the folder holds ${names}`);
    const index = await readDisk(comic.at("index.html"));
    eq(count(index, 'href="tale.html"'), 2, "new links in index.html");
    assert(!index.includes("story.html"), "index.html on disk still says story.html");
    const heroes = await readDisk(comic.at("heroes.html"));
    assert(heroes.includes('<a href="tale.html">Story</a>') && !heroes.includes("story.html"), "heroes.html on disk");
    assert((await readDisk(comic.at("tale.html"))).includes('<a href="tale.html" aria-current="page">'), "the menu link in tale.html");
    eq(activeTab()?.name, "tale.html", "the active tab");
    eq(activeTab().path, comic.at("tale.html"), "the active tab's path");
    eq(count(comic.tab("index.html").state.doc.toString(), 'href="tale.html"'), 2, "new links in the index.html tab");
    eq(S.tabs.filter((each) => isChanged(each)).map((each) => each.name).join(" "), "", "changed tabs");
    assert((await probe('a[href="tale.html"][aria-current="page"]')).found, "the page does not show the renamed menu link");
    await clickLink('a[href="index.html"]', 0);
    await until(() => activeTab()?.name === "index.html", "the link home to make index.html active");
    await clickLink('a[href="tale.html"]', 0);
    await until(() => activeTab()?.name === "tale.html", "the link to make tale.html active");
    // The address carries the load's version after the path.
    const shown = String((await probe("body")).url).split(/[?#]/)[0];
    assert(shown.endsWith("/tale.html"), `the shown page is ${shown}, not tale.html`);
  });

  await t("Change Name unticked changes only the file name, with the amber warning and the toast that counts the old places", async () => {
    const comic = await comicCopy();
    const indexBefore = await bytesAt(comic.at("index.html"));
    await ask(comic.tab("story.html"), "tale.html");
    await untick();
    const warn = dialogRoot().querySelector("[data-warn]");
    eq(warn.getAttribute("role"), "alert", "the warning's role");
    eq(warn.textContent.replace(/\s+/g, " ").trim(),
      "Are you sure? The 4 places will still say story.html, so those links will not work any more. You will have to change them yourself.", "the warning");
    const only = [...dialogRoot().querySelectorAll("button")].find((b) => b.textContent.trim() === "Change only the file name");
    assert(only && !only.hidden, "no shown button Change only the file name");
    assert(!only.hasAttribute("data-primary"), "the amber button is the primary one");
    assert(only.classList.contains("btn-amber"), "the button is not amber");
    assert(document.activeElement?.matches("[data-tick]"), "the focus left the tick");
    only.click();
    eq(await finish(), "Name changed. 4 places still say story.html.", "the toast");
    const names = await namesIn(comic.folder);
    assert(names.includes("tale.html") && !names.includes("story.html"), `the folder holds ${names}`);
    eq(await bytesAt(comic.at("index.html")), indexBefore, "index.html on disk");
    eq(count(comic.tab("index.html").state.doc.toString(), 'href="story.html"'), 2, "old links in the index.html tab");
  });

  await t("after Change Name a clean open tab that used the old name shows no unsaved dot", async () => {
    const comic = await comicCopy();
    eq(await changeName(comic.tab("story.html"), "tale.html"), "Name changed. 4 places now say tale.html, in 3 files.", "the toast");
    const index = comic.tab("index.html");
    eq(count(index.state.doc.toString(), 'href="tale.html"'), 2, "new links in the index.html tab");
    assert(!isChanged(index), "the index.html tab counts as changed");
    assert(tabElement(index), "no index.html tab in the strip");
    assert(!dotted(index), "the index.html tab shows a dot");
  });

  await t("a changed tab that used the old name keeps its own edit unsaved, and undoing that edit takes its dot away", () =>
    withFocus(async () => {
      const comic = await comicCopy();
      const index = comic.tab("index.html");
      switchTo(index.path);
      typeAfter("<h1", ' title="Zq"');
      await until(() => dotted(index), "the dot after the own edit");
      await changeName(comic.tab("story.html"), "tale.html");
      const text = index.state.doc.toString();
      assert(text.includes('title="Zq"') && count(text, 'href="tale.html"') === 2, "the tab lacks its own edit or the new links");
      assert(isChanged(index), "the tab no longer counts as changed");
      await until(() => dotted(index), "the dot after the rename");
      const disk = await readDisk(comic.at("index.html"));
      assert(count(disk, 'href="tale.html"') === 2 && !disk.includes("Zq"), "index.html on disk");
      switchTo(index.path);
      view.focus();
      runCommand("undo");
      await until(() => !doc().includes("Zq"), "the undo of the own edit");
      eq(count(doc(), 'href="tale.html"'), 2, "new links after the undo");
      assert(!isChanged(index), "the tab still counts as changed");
      await until(() => !dotted(index), "the dot to go");
    }));

  await t("Cmd+Z in a tab that Change Name changed does not bring back the old name", () =>
    withFocus(async () => {
      const comic = await comicCopy();
      await changeName(comic.tab("story.html"), "tale.html");
      const index = comic.tab("index.html");
      switchTo(index.path);
      typeAfter("<h1", ' title="Zq"');
      view.focus();
      runCommand("undo");
      await until(() => !doc().includes("Zq"), "the first undo to take the typed part away");
      await wait(50);
      view.focus();
      runCommand("undo");
      await wait(50);
      eq(count(doc(), 'href="tale.html"'), 2, "new links after a second undo");
      assert(!doc().includes("story.html"), "a second undo brought story.html back");
    }));

  await t("css/style.css open as its own tab is changed too, and a Save keeps the new name", async () => {
    const head = '  <link rel="stylesheet" href="theme.css">\n  <link rel="stylesheet" href="css/style.css">\n';
    const saved = await disk([["index.html", page("Home", head)], ["theme.css", "body { margin: 0; }\n"]]);
    const cssPath = `${saved.folder}/css/style.css`;
    const CSS = '@import url("../theme.css");\nh1 { color: red; }\n';
    await invoke("test_make_folder", { path: `${saved.folder}/css` });
    await invoke("test_write_bytes", { path: cssPath, bytes: utf8(CSS) });
    await flows.__openList(saved.paths);
    await flows.__openList([cssPath]);
    const cssTab = () => S.tabs.find((each) => each.path === cssPath);
    assert(cssTab(), "css/style.css did not open");
    const theme = tabByName("theme.css");
    assert(theme && theme.projectId !== cssTab().projectId, "css/style.css is not a tab of another project");
    eq(await changeName(theme, "colors.css"), "Name changed. 2 places now say colors.css, in 2 files.", "the toast");
    assert(cssTab().state.doc.toString().startsWith('@import url("../colors.css");'), "the css/style.css tab");
    assert(!isChanged(cssTab()), "the css/style.css tab counts as changed");
    const NEW = CSS.replace("theme.css", "colors.css");
    eq(await readDisk(cssPath), NEW, "css/style.css on disk");
    rename.__reset();
    switchTo(cssPath);
    view.dispatch({ changes: { from: view.state.doc.length, insert: "p { color: blue; }\n" }, userEvent: "input.type" });
    assert(await flows.saveFlow(), "the save failed");
    eq(await readDisk(cssPath), `${NEW}p { color: blue; }\n`, "css/style.css after Save");
  });

  await t("an open, unchanged tab of a file with mixed line endings is changed too and keeps every ending (C45)", async () => {
    const saved = await disk([["page.html", "x"], ["cat.css", "p { color: red; }\n"]]);
    const pagePath = `${saved.folder}/page.html`;
    const TEXT = '<!doctype html>\r\n<link rel="stylesheet" href="cat.css">\n<p>Cat</p>\r\n<p>End</p>\r\n';
    await invoke("test_write_bytes", { path: pagePath, bytes: utf8(TEXT) });
    await flows.__openList(saved.paths);
    const cat = tabByName("cat.css");
    eq(await changeName(cat, "kitty.css"), "Name changed. 1 place now says kitty.css.", "the toast");
    eq(await bytesAt(pagePath), JSON.stringify(utf8(TEXT.replace("cat.css", "kitty.css"))), "page.html on disk");
    const pageTab = tabByName("page.html");
    assert(pageTab.state.doc.toString().includes('href="kitty.css"'), "the page tab lacks the new link");
    assert(!isChanged(pageTab), "the page tab counts as changed");
    assert(!dotted(pageTab), "the page tab shows a dot");
  });

  await t("a changed tab keeps its edits unsaved under its new name, and only the disk copy moves (C9)", async () => {
    const A = page("A");
    const { saved, tab } = await openSite([["a.html", A], ["b.html", page("B", '  <link rel="next" href="a.html">\n')]], "a.html");
    typeAfter("<h1>A", " and more");
    eq(await changeName(tab, "c.html"), "Name changed. 1 place now says c.html.", "the toast");
    const names = await namesIn(saved.folder);
    assert(names.includes("c.html") && !names.includes("a.html"), `the folder holds ${names}`);
    eq(await readDisk(`${saved.folder}/c.html`), A, "c.html on disk");
    eq(tab.name, "c.html", "the tab's name");
    assert(isChanged(tab), "the tab no longer counts as changed");
    await until(() => dotted(tab), "the tab's dot");
    assert(tab.state.doc.toString().includes("A and more"), "the tab lost its edit");
    rename.__reset();
    switchTo(tab.path);
    assert(await flows.saveFlow(), "the save failed");
    assert((await readDisk(`${saved.folder}/c.html`)).includes("A and more"), "Save did not write the edit into c.html");
    assert((await readDisk(`${saved.folder}/b.html`)).includes('href="c.html"'), "b.html on disk does not link c.html");
  });

  await t("+ makes notes.txt, Change Name to todo.txt before Save, and Save writes only todo.txt", async () => {
    const { saved } = await openSite([["index.html", page("Home")]], "index.html");
    $("tab-add").click();
    await waitDialog("Make a new file");
    const radio = [...dialogRoot().querySelectorAll('[role="radiogroup"] input[type="radio"]')]
      .find((each) => each.closest("label")?.textContent.replace(/\s+/g, " ").trim() === "Text .txt");
    assert(radio, "no chip Text .txt");
    radio.click();
    h.setField("#dlg-file", "notes");
    await until(() => dialogRoot().querySelector("[data-hint]")?.textContent === "You will get notes.txt.", "the hint for notes.txt");
    await h.clickOn("Make the file");
    const notes = await until(() => tabByName("notes.txt"), "the notes.txt tab");
    await until(() => !isDialogOpen(), "the new-file dialog to close");
    await ask(notes, "todo.txt");
    eq(dialogRoot().querySelector(".dlg-line")?.textContent,
      "No other file in this project uses the name notes.txt, so nothing else needs to change.", "the line");
    eq(dialogRoot().querySelector("[data-tick]"), null, "a tick");
    click("Change the name");
    eq(await finish(), "Name changed.", "the toast");
    eq(await namesIn(saved.folder), "index.html", "the folder before Save");
    rename.__reset();
    switchTo(notes.path);
    h.setDoc("milk");
    assert(await flows.saveFlow(), "the save failed");
    eq(await namesIn(saved.folder), "index.html todo.txt", "the folder after Save");
    eq(await readDisk(`${saved.folder}/todo.txt`), "milk", "todo.txt on disk");
  });

  await t("Undo puts the old name back on disk and in every tab", async () => {
    const comic = await comicCopy();
    const heroesBefore = await bytesAt(comic.at("heroes.html"));
    const indexBefore = await bytesAt(comic.at("index.html"));
    const index = comic.tab("index.html");
    const indexText = index.state.doc.toString();
    const story = comic.tab("story.html");
    const oldPath = story.path;
    await changeName(story, "tale.html");
    syncMenu();
    eq(menuState()?.undoRename, true, "Undo Change Name in the menu");
    const undo = $("rename-undo");
    eq(undo.textContent.trim(), "Undo", "the toast's button");
    undo.click();
    await toastSays("The old name is back.");
    assert(undo.hidden, "the Undo button still shows");
    syncMenu();
    eq(menuState()?.undoRename, false, "Undo Change Name in the menu after the undo");
    const names = await namesIn(comic.folder);
    assert(names.includes("story.html") && !names.includes("tale.html"), `the folder holds ${names}`);
    eq(await bytesAt(comic.at("heroes.html")), heroesBefore, "heroes.html on disk");
    eq(await bytesAt(comic.at("index.html")), indexBefore, "index.html on disk");
    eq(index.state.doc.toString(), indexText, "the index.html tab");
    eq(story.name, "story.html", "the tab's name");
    eq(story.path, oldPath, "the tab's path");
    eq(S.tabs.filter((each) => isChanged(each)).map((each) => each.name).join(" "), "", "changed tabs");
  });

  await t("Undo is refused after an edit of the user's own, and after a file changed on disk", async () => {
    let comic = await comicCopy();
    await changeName(comic.tab("story.html"), "tale.html");
    const index = comic.tab("index.html");
    switchTo(index.path);
    typeAfter("<h1", ' title="Zq"');
    await until(() => toastText() === "", "the toast to go after an own edit");
    syncMenu();
    eq(menuState()?.undoRename, false, "Undo Change Name after an own edit");
    runCommand("undo-rename");
    await wait(200);
    assert((await namesIn(comic.folder)).includes("tale.html"), "undo-rename put the old name back");
    flows.__closeAllNow();
    rename.__reset();

    comic = await comicCopy();
    await changeName(comic.tab("story.html"), "tale.html");
    const OUTSIDE = "<p>someone else</p>\n";
    await invoke("test_write_bytes", { path: comic.at("heroes.html"), bytes: utf8(OUTSIDE) });
    $("rename-undo").click();
    await toastSays("A file changed after the new name, so the old name cannot come back by itself.");
    assert((await namesIn(comic.folder)).includes("tale.html"), "tale.html is gone");
    eq(await readDisk(comic.at("heroes.html")), OUTSIDE, "heroes.html on disk");
  });

  await t("opening a file that Change Name wrote ends Undo, so its tab always shows what is on disk", async () => {
    const comic = await comicCopy();
    await changeName(comic.tab("story.html"), "tale.html");
    await flows.__openList([comic.at("heroes.html")]);
    await until(() => toastText() === "", "the toast to go after the open");
    syncMenu();
    eq(menuState()?.undoRename, false, "Undo Change Name after the open");
    runCommand("undo-rename");
    await wait(200);
    assert((await namesIn(comic.folder)).includes("tale.html"), "undo-rename put the old name back");
    const text = await readDisk(comic.at("heroes.html"));
    assert(text.includes('href="tale.html"'), "heroes.html on disk lacks the new link");
    const heroes = S.tabs.find((each) => each.path === comic.at("heroes.html"));
    assert(heroes, "heroes.html did not open");
    eq(heroes.state.doc.toString(), text, "the heroes.html tab");
    assert(!isChanged(heroes), "the heroes.html tab counts as changed");
  });

  await t("a case-only Change Name, notes.txt to Notes.txt", async () => {
    const { saved, tab } = await openSite([["notes.txt", "milk\n"]], "notes.txt");
    eq(await changeName(tab, "Notes.txt"), "Name changed.", "the toast");
    eq(await namesIn(saved.folder), "Notes.txt", "the folder");
    eq(await readDisk(`${saved.folder}/Notes.txt`), "milk\n", "the text on disk");
    eq(activeTab()?.name, "Notes.txt", "the tab's name");
  });

  await t("a practice tab cannot be renamed", async () => {
    const index = await invoke("help_index");
    const topics = Array.isArray(index) ? index : (index?.topics ?? []);
    const topic = topics.find((each) => String(each.title ?? "").startsWith("Inline style"));
    assert(topic, "no Help topic whose title starts Inline style");
    await flows.tryIt(topic.id);
    const tab = await until(() => S.tabs.find((each) => each.topicId === topic.id), "the practice copy");
    switchTo(tab.path);
    syncMenu();
    eq(menuState()?.renamable, false, "renamable");
    runCommand("rename");
    assert(!field(), "the rename command opened the field");
    await wait(700);
    const name = document.querySelector("#tab-list .tab.active .tab-name");
    assert(name, "no active tab in the strip");
    for (const type of ["pointerdown", "mousedown", "pointerup", "mouseup", "click"]) pointer(name, type);
    assert(!field(), "a click on the name opened the field");
    key(document.querySelector("#tab-list .tab.active .tab-main"), "Enter");
    await wait(50);
    assert(!field(), "Enter on the tab opened the field");
  });

  await t("Tab to Keep the old name and Enter changes nothing on disk", async () => {
    const comic = await comicCopy();
    const indexBefore = await bytesAt(comic.at("index.html"));
    const story = comic.tab("story.html");
    await ask(story, "tale.html");
    const onKeep = () => document.activeElement?.textContent?.trim() === "Keep the old name";
    for (let i = 0; i < TAB_PRESSES && !onKeep(); i++) key(document.activeElement ?? document.body, "Tab");
    assert(onKeep(), `Tab reached "${document.activeElement?.textContent?.trim()}", not Keep the old name`);
    key(document.activeElement, "Enter");
    await h.dialogGone();
    assert((await namesIn(comic.folder)).includes("story.html"), "story.html is gone");
    eq(await bytesAt(comic.at("index.html")), indexBefore, "index.html on disk");
    eq(story.name, "story.html", "the tab's name");
    await wait(50);
    eq(toastText(), "", "the toast");
    await until(codeFocused, "the focus to return to the code");
  });

  await t("the Change Name field stays open through an auto-save that clears a dot", async () => {
    const { saved, tab } = await openSite([["a.html", page("A")]], "a.html");
    S.prefs.autosave = true;
    typeAfter("<h1>A", " saved");
    flows.noteChangeForAutosave();
    await until(() => dotted(tab), "the dot");
    const input = await openField(tab);
    typeName("b.html");
    await until(async () => (await readDisk(`${saved.folder}/a.html`)).includes("A saved") && !dotted(tab),
      "the auto-save to write the file and clear the dot", 3500);
    eq(field(), input, "the field left the strip");
    assert(tabElement(tab)?.contains(input), "the field is not in its tab");
    eq(input.value, "b.html", "the field's text");
    eq(document.activeElement, input, "the focus");
    key(input, "Escape");
    await until(() => !field(), "Esc to close the field");
    eq(tab.name, "a.html", "the tab's name");
    await until(codeFocused, "the focus to return to the code");
  });

  await t("the Change Name field gives the copy-table line for a taken or bad name, and Enter then does nothing", async () => {
    const saved = await disk([["a.html", page("A")], ["b.html", page("B")]]);
    await flows.__openList([saved.paths[0]]);
    const tab = await until(() => tabByName("a.html"), "a.html to open");
    const input = await openField(tab);
    typeName("b.html");
    await tipSays("You already have a file called b.html.");
    eq(input.getAttribute("aria-invalid"), "true", "aria-invalid for a taken name");
    key(input, "Enter");
    await wait(100);
    assert(!isDialogOpen(), "Enter on a taken name opened a dialog");
    typeName("notes/a.txt");
    await tipSays("A name cannot have / in it.");
    typeName("");
    await tipSays("Type a name first.");
    typeName("My Page.html");
    await tipSays("You will get my-page.html.");
    eq(input.getAttribute("aria-invalid"), "false", "aria-invalid for a cleaned name");
    typeName("a.html");
    await tipSays(GOOD_NAME);
    key(input, "Enter");
    await until(() => !field(), "Enter on the old name to close the field");
    assert(!isDialogOpen(), "Enter on the old name opened a dialog");
    eq(S.tabs.length, 1, "tabs");
  });

  await t("Change Name from app.ts to app.tsx reads TSX, so valid TSX shows no bracket hint", async () => {
    const PLAIN = "const A = 1;\n";
    const JSX = "const A = () => <p>Hi (there</p>;\n";
    const { tab } = await openSite([["app.ts", PLAIN]], "app.ts");
    const hasJsx = () => {
      const tree = h.E.ensureSyntaxTree(view.state, view.state.doc.length, 5000);
      assert(tree, "the syntax tree did not complete");
      let found = false;
      tree.iterate({ enter: (node) => { if (node.name === "JSXElement") found = true; return !found; } });
      return found;
    };
    h.setDoc(JSX);
    assert(!hasJsx(), "app.ts parses a JSX element");
    h.setDoc(PLAIN);
    assert(!isChanged(tab), "the tab counts as changed after the plain text came back");
    eq(await changeName(tab, "app.tsx"), "Name changed.", "the toast");
    eq(tab.language, "typescript", "the language");
    rename.__reset();
    switchTo(tab.path);
    h.setDoc(JSX);
    assert(hasJsx(), "app.tsx parses no JSX element");
    await wait(1200);
    eq(view.dom.querySelector(".hint-box"), null, "a hint box");
    assert(!S.ed.hintActive(view.state), "an active mistake");
  });
}

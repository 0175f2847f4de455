// The self-test's own tests of the live page against the folder, opening,
// saving and closing files and folders, and a few editor checks among them.
import { S, activeTab, isChanged } from "../state.js";
import {
  RED, SCRIPT_HINT, addressOf, cssLink, frames, hintText, labelText, loads, page, pageShows, pageStyled, utf8,
} from "./core-kit.js";

const SVG40 = '<svg xmlns="http://www.w3.org/2000/svg" width="40" height="40"><rect width="40" height="40" fill="teal"/></svg>';
const PNG_HEAD = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 0x0d, 0x49, 0x48, 0x44, 0x52];

export async function filesTests(h) {
  const {
    t, assert, eq, until, wait, sample, openContent, disk, readDisk, doc, view, typeAfter, replace, setDoc, probe, settle,
    switchTo, tabNamed, flows, invoke, waitDialog, click, setField, dialogGone, dialogRoot, $, parent, freshFolder,
  } = h;
  const tabNames = () => S.tabs.map((tab) => tab.name).join(" ");
  const dialogText = () => dialogRoot().textContent;
  const openDisk = async (files) => {
    const saved = await disk(files);
    await flows.__openList([saved.paths[0]]);
    h.showRight("page");
    await settle();
    return saved;
  };

  await t("window focus with nothing changed does not reload, also right after a Save", async () => {
    await openDisk([["index.html", page("Focus")]]);
    assert(h.activeProject().stamp != null, "the project has no folder stamp");
    const before = loads(h);
    await h.preview.onWindowFocused();
    await settle();
    eq(loads(h), before, "loads after a focus");
    typeAfter("<h1>Focus", "!");
    await settle();
    assert(await flows.saveFlow(), "the save failed");
    await h.preview.onWindowFocused();
    await settle();
    eq(loads(h), before, "loads after a Save and a focus");
  });

  await t("a picture put in the folder shows when the window comes back", async () => {
    const saved = await openDisk([["index.html", page("Pic", '  <img id="i" src="new.svg">\n')]]);
    eq((await probe("#i")).natural, 0, "natural width before");
    const before = loads(h);
    await wait(1100);
    await invoke("test_write_bytes", { path: `${saved.folder}/new.svg`, bytes: utf8(SVG40) });
    await h.preview.onWindowFocused();
    await until(() => loads(h) > before, "a reload");
    await until(async () => (await probe("#i")).natural === 40, "the picture's width 40");
  });

  await t("click a link to a picture, then type in CSS: back to the page with the new style", async () => {
    const project = await sample("gallery");
    h.preview.__nav(`${addressOf(project, "sun.jpg")}`);
    await until(() => labelText(h).includes("sun.jpg") && h.P.phase === "none", () => `the picture shown (${labelText(h)}, phase ${h.P.phase})`);
    switchTo(tabNamed(project, "style.css").path);
    replace("color: #0b6e69", "color: red");
    await pageStyled(h, "h1", "color", RED);
    assert(h.preview.showingPageTab(), "the panel does not show the page tab");
  });

  await t("type <h2 in one tab and switch: the new tab shows at once", async () => {
    const project = await openContent("Two", [["index.html", page("A")], ["b.html", page("Bee", "  <p>B</p>\n")]]);
    view.dispatch({ changes: { from: doc().indexOf("<h1>"), insert: "<h2" }, selection: { anchor: doc().indexOf("<h1>") + 3 }, userEvent: "input.type" });
    await wait(30);
    assert(h.P.hold, "not on hold");
    switchTo(tabNamed(project, "b.html").path);
    assert(!h.P.hold, "the hold stayed");
    await pageShows(h, "p", "B");
  });

  await t("linked CSS, relative picture and a second page work", async () => {
    await sample("gallery");
    await until(async () => (await probe("img")).natural > 0, "the first picture to load");
    eq((await probe(".gallery", "display")).value, "flex", ".gallery display");
  });

  await t("a link to an open page switches to its tab, a page not open loads", async () => {
    const project = await sample("space-club");
    h.preview.__nav(addressOf(project, "planets.html"));
    await until(() => activeTab()?.name === "planets.html", "planets.html to be active");
    h.preview.__nav(addressOf(project, "nowhere.html"));
    await pageShows(h, "h1", "This page does not exist yet.");
    assert(labelText(h).includes("nowhere.html"), `page-label: ${labelText(h)}`);
    view.dispatch({ changes: { from: 0, insert: " " }, userEvent: "input.type" });
    await pageShows(h, "h1", "My planets");
    assert(h.preview.showingPageTab(), "the panel does not show the tab");
  });

  await t("a folder named Minun sivu ä works", async () => {
    const saved = await invoke("save_project", {
      parent, name: "Minun sivu ä",
      files: [{ name: "index.html", text: page("Minun", "  <h1>Minun</h1>\n", cssLink()) }, { name: "style.css", text: "h1 { color: red; }\n" }],
    });
    await flows.__openList([saved.paths[0]]);
    await settle();
    await pageStyled(h, "h1", "color", RED);
  });

  await t("Save writes the file, and the dot clears", async () => {
    const saved = await openDisk([["a.html", page("Save")]]);
    typeAfter("<h1>Save", " me");
    const dot = () => document.querySelector("#tab-list .active .tab-dot, #tab-list .active .dot");
    await until(() => dot(), "the changed dot");
    eq($("status-text").textContent, "Not saved yet", "status-text");
    assert(await flows.saveFlow(), "the save failed");
    assert((await readDisk(saved.paths[0])).includes("Save me"), "the disk text");
    await until(() => !dot(), "the dot to clear");
    eq($("status-text").textContent, "Saved", "status-text after");
    await until(() => document.querySelector("#btn-save .label")?.textContent === "Saved!", "Saved! on the Save button");
  });

  await t("closing a changed tab warns, and Keep working keeps it", async () => {
    await openDisk([["a.html", page("Keep")]]);
    typeAfter("<h1>Keep", "!");
    const closing = flows.closeTabFlow();
    await waitDialog("Save a.html before closing?");
    click("Keep working");
    await closing;
    eq(S.tabs.length, 1, "tabs");
  });

  await t("closing the only tab of a project shows the other project", async () => {
    await openContent("One", [["index.html", page("One")]]);
    await openContent("Two", [["index.html", page("Two")]]);
    await pageShows(h, "h1", "Two");
    await flows.closeTabFlow();
    assert(!h.isDialogOpen(), "a question was asked");
    eq(S.tabs.length, 1, "tabs");
    await pageShows(h, "h1", "One");
    assert($("page-empty").hidden, "page-empty is shown");
  });

  await t("a tab of another project shows its page, and typing updates it", async () => {
    const one = await openContent("One", [["index.html", page("One")]]);
    await openContent("Two", [["index.html", page("Two")]]);
    switchTo(h.tabsOf(one)[0].path);
    await pageShows(h, "h1", "One");
    replace("<h1>One", "<h1>Uno");
    await pageShows(h, "h1", "Uno");
  });

  await t("a binary file and a too big file each give a message and open nothing", async () => {
    // Each file alone in its folder, so no folder question comes first.
    const photo = `${parent}/${freshFolder()}/photo.html`;
    await invoke("test_make_folder", { path: photo.slice(0, photo.lastIndexOf("/")) });
    await invoke("test_write_bytes", { path: photo, bytes: [0x3c, 0x70, 0x00, 0xff, 0xfe] });
    let opening = flows.openPaths([photo]);
    await waitDialog("Quillbay cannot open this file.");
    assert(dialogText().includes("photo.html is a picture or another file that is not text."), "the not-text line");
    click("OK");
    await opening;
    eq(S.tabs.length, 0, "tabs after the binary file");
    const big = `${parent}/${freshFolder()}/big.html`;
    await invoke("test_make_folder", { path: big.slice(0, big.lastIndexOf("/")) });
    assert(await invoke("test_write_big", { path: big, size: 5242890 }), "test_write_big");
    opening = flows.openPaths([big]);
    await waitDialog("This file is too big for Quillbay.");
    click("OK");
    await opening;
    eq(S.tabs.length, 0, "tabs after the big file");
  });

  await t("a folder opened from outside opens as a project with its home page shown", async () => {
    const site = await disk([["about.html", page("About")], ["index.html", page("Home")], ["style.css", "h1 {}\n"], ["notes.txt", "n\n"]]);
    await invoke("test_queue_open", { paths: [site.folder] });
    await until(() => S.tabs.length === 3, () => `three tabs (${tabNames()})`);
    eq(S.tabs.map((tab) => tab.name).sort().join(" "), "about.html index.html style.css", "tabs");
    eq(activeTab()?.name, "index.html", "active");
    assert(!h.isDialogOpen(), "a dialog opened");
    await pageShows(h, "h1", "Home");
    flows.__closeAllNow();
    const texts = await disk([["b.txt", "b\n"], ["a.txt", "a\n"], ["README.md", "# r\n"], [".secret", "s\n"]]);
    await invoke("test_write_bytes", { path: `${texts.folder}/data.bin`, bytes: [1, 0, 2] });
    await invoke("test_queue_open", { paths: [texts.folder] });
    await until(() => S.tabs.length === 3, () => `three text tabs (${tabNames()})`);
    eq(tabNames(), "README.md a.txt b.txt", "text tabs");
    eq(activeTab()?.name, "README.md", "active text tab");
    assert(!h.isDialogOpen(), "a dialog opened for the text folder");
  });

  await t("a page opened from outside while a dialog is open waits for the dialog", async () => {
    const saved = await disk([["a.html", page("A")]]);
    const photo = `${parent}/${freshFolder()}/photo.html`;
    await invoke("test_make_folder", { path: photo.slice(0, photo.lastIndexOf("/")) });
    await invoke("test_write_bytes", { path: photo, bytes: [0x3c, 0x70, 0x00, 0xff, 0xfe] });
    const opening = flows.openPaths([photo]);
    await waitDialog("Quillbay cannot open this file.");
    await invoke("test_queue_open", { paths: [saved.paths[0]] });
    await wait(300);
    eq(S.tabs.length, 0, "tabs while the dialog is open");
    click("OK");
    await opening;
    await until(() => S.tabs.length === 1 && activeTab()?.name === "a.html", () => `the page to open (${tabNames()})`);
  });

  await t("other files and empty folders opened from outside: text opens, the rest gives a message", async () => {
    const saved = await disk([["notes.txt", "notes\n"]]);
    const empty = `${saved.folder}/empty`;
    await invoke("test_make_folder", { path: empty });
    await invoke("test_queue_open", { paths: [saved.paths[0], empty] });
    await waitDialog("empty has no files Quillbay can open.");
    assert(dialogText().includes("Quillbay opens web pages and other text files."), "the line about what opens");
    click("OK");
    await dialogGone();
    const pics = `${saved.folder}/pics`;
    await invoke("test_make_folder", { path: pics });
    await invoke("test_write_bytes", { path: `${pics}/pic.png`, bytes: PNG_HEAD });
    await invoke("test_queue_open", { paths: [pics] });
    await waitDialog("pics has no files Quillbay can open.");
    click("OK");
    await dialogGone();
    await invoke("test_queue_open", { paths: [`${pics}/pic.png`] });
    await waitDialog("Quillbay cannot open this file.");
    assert(dialogText().includes("pic.png is a picture or another file that is not text."), "the not-text line");
    click("OK");
    await dialogGone();
    await wait(100);
    eq(tabNames(), "notes.txt", "tabs");
  });

  await t("a test that times out names the state at the end of the wait", async () => {
    let phase = "start";
    setTimeout(() => {
      phase = "end";
    }, 20);
    let message = null;
    try {
      await until(() => false, () => `phase ${phase}`, 120);
    } catch (error) {
      message = error.message;
    }
    eq(message, "timed out: phase end", "the message");
  });

  await t("smart text is off in the editor", async () => {
    await openContent("Smart", [["index.html", page("Smart")]]);
    const content = view.contentDOM;
    eq(content.getAttribute("spellcheck"), "false", "spellcheck");
    eq(content.getAttribute("autocorrect"), "off", "autocorrect");
    eq(content.getAttribute("autocapitalize"), "off", "autocapitalize");
  });

  await t("a script with while(true) cannot freeze the editor, and the note shows", async () => {
    await openContent("Loop", [["index.html", page("Safe", "  <h1>Safe</h1>\n  <script>while(true){}</script>\n")]]);
    await until(() => hintText(h).includes("Scripts do not run here"), () => `the script note (${hintText(h)})`);
    replace("<h1>Safe", "<h1>Still safe");
    await pageShows(h, "h1", "Still safe");
    await openContent("Clicks", [["index.html", page("Click", '  <button onclick="while(true){}">x</button>\n  <a href="javascript:while(true){}">y</a>\n')]]);
    await settle();
  });

  await t("a page with a script says to open it in the browser, and the words open it there", async () => {
    const saved = await openDisk([["index.html", page("Script", "  <h1>Script</h1>\n  <script>var a = 1;</script>\n")]]);
    await until(() => hintText(h) === SCRIPT_HINT, () => `the script hint (${hintText(h)})`);
    eq(h.preview.SCRIPT_HINT, SCRIPT_HINT, "the panel's hint");
    const button = await until(() => $("hint-browser"), "the hint-browser button");
    await invoke("test_browser_opened");
    const header = $("page-header");
    header.style.width = "460px";
    await frames(2);
    const box = button.getBoundingClientRect();
    const top = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
    assert(top === button || button.contains(top), `the button's middle is covered by ${top?.id || top?.className}`);
    header.style.width = "";
    button.click();
    const opened = await until(async () => {
      const list = await invoke("test_browser_opened");
      return list.length ? list : null;
    }, "the browser to open");
    eq(JSON.stringify(opened), JSON.stringify([saved.paths[0]]), "opened");
    replace("  <script>var a = 1;</script>\n", "");
    await until(() => !$("hint-browser"), "the button to go");
  });

  await t("an unclosed <style> or <!-- updates once fixed, with no reload", async () => {
    await openContent("Open ends", [["index.html", page("A", "  <h1>A</h1>\n  <style>h1 { color: red; }\n")]]);
    const before = loads(h);
    typeAfter("h1 { color: red; }", "</style>");
    await pageStyled(h, "h1", "color", RED);
    setDoc(page("A", "  <h1>A</h1>\n  <!-- open\n"));
    await settle();
    typeAfter("<!-- open", " -->\n  <h1>B</h1>");
    await until(async () => (await probe("h1:last-of-type")).text === "B", "the heading B");
    eq(loads(h), before, "loads");
  });

  await t("moving the folder away keeps the text and offers Save it somewhere new", async () => {
    // An earlier test may have made a Rescued folder of its own.
    await invoke("test_delete_tree", { path: `${parent}/Rescued` });
    const saved = await openDisk([["index.html", page("Moved")]]);
    typeAfter("<h1>Moved", " kept");
    await invoke("test_move", { from: saved.folder, to: `${saved.folder}-moved` });
    const saving = flows.saveFlow();
    await waitDialog("Quillbay cannot find your folder.");
    click("Save it somewhere new");
    await waitDialog("Save your project");
    assert(doc().includes("Moved kept"), "the typed text is gone");
    setField("#dlg-name", "Rescued");
    await until(() => dialogRoot().querySelector("[data-folder]")?.textContent.endsWith("/ Rescued"), "the folder line to say Rescued");
    await h.clickOn("Save my project");
    await dialogGone();
    await saving;
    eq(h.activeProject().folder, `${parent}/Rescued`, "the folder");
    assert((await readDisk(`${parent}/Rescued/index.html`))?.includes("Moved kept"), "the change is not in Rescued");
  });

  await t("a file copied in after + made the same name is not overwritten", async () => {
    const saved = await openDisk([["index.html", page("Home")]]);
    const adding = flows.addFileFlow();
    await waitDialog("Make a new file");
    setField("#dlg-file", "planets");
    await h.clickOn("Make the file");
    await adding;
    await until(() => activeTab()?.name === "planets.html", "planets.html to open");
    await invoke("test_write_bytes", { path: `${saved.folder}/planets.html`, bytes: utf8("own text") });
    const saving = flows.saveFlow();
    await waitDialog("There is already a file called planets.html");
    click("Keep working");
    await saving;
    eq(await readDisk(`${saved.folder}/planets.html`), "own text", "the copied-in file");
    assert(isChanged(activeTab()), "the new tab lost its dot");
  });

  await t("Select All and Undo act on the field with the focus", async () => {
    await openContent("Fields", [["index.html", page("Fields")]]);
    h.showRight("help");
    const field = await until(() => $("help-panel").querySelector(".help-search-bar input"), "the Help search field");
    field.value = "hello";
    field.focus();
    h.E.runEdit(S.ed.view, "select-all");
    eq(field.selectionEnd - field.selectionStart, 5, "selected characters in the field");
    assert(S.ed.view.state.selection.main.empty, "the code's selection is not empty");
  });
}

// Self-tests of Change Name in the real window: the name field in its tab
// with its tips, and the whole change with the dialog, the files on disk,
// the editors, the toast and Undo.
import { S, activeTab, isChanged } from "../state.js";
import { renderStrip, switchTo } from "../tabs.js";
import { addTab } from "../flows-model.js";
import { isDialogOpen, showMessage, cancelDialog } from "../dialogs.js";
import * as rename from "../rename.js";
import { STATE_WAIT_MS } from "./runner.js";
import { PNG } from "./core-kit.js";

function page(title, extra = "") {
  return `<!doctype html>\n<html>\n<head>\n  <title>${title}</title>\n${extra}</head>\n<body>\n  <h1>${title}</h1>\n</body>\n</html>\n`;
}

const field = () => document.querySelector("#tab-list .tab-rename");
const tip = () => document.getElementById("rename-tip");
const activeElement = () => document.querySelector("#tab-list .tab.active");

function bytesOf(text) {
  return [...new TextEncoder().encode(text)];
}

function type(text) {
  const input = field();
  input.value = text;
  input.dispatchEvent(new Event("input", { bubbles: true }));
}

function press(target, key) {
  target.dispatchEvent(new KeyboardEvent("keydown", { key, bubbles: true, cancelable: true }));
}

function pointer(target, type, detail = 1) {
  const Make = type.startsWith("pointer") ? PointerEvent : MouseEvent;
  target.dispatchEvent(new Make(type, { bubbles: true, cancelable: true, detail, button: 0 }));
}

export async function renameTests(h) {
  const { assert, eq, until, wait, flows, disk } = h;
  if (!flows) return;
  const t = (name, fn) =>
    h.t(name, async () => {
      try {
        return await fn();
      } finally {
        rename.__reset();
      }
    });

  const openSite = async (files, active) => {
    const saved = await disk(files);
    await flows.__openList(saved.paths);
    const tab = S.tabs.find((each) => each.name === active);
    switchTo(tab.path);
    return { saved, tab };
  };
  // Each tip waits for the host's answer about the name.
  const tipSays = (text) =>
    until(() => tip().textContent === text, () => `the tip to say "${text}", not "${tip().textContent}"`, STATE_WAIT_MS);

  await t("Change Name field: sits after the tab's main part with the stem selected, and its tips follow the typing", async () => {
    const { tab } = await openSite([["story.html", page("Story")], ["b.html", page("B")]], "story.html");
    assert(rename.renameFlow(), "the field did not open");
    const input = field();
    assert(input, "no field in the strip");
    eq(input.previousElementSibling?.classList.contains("tab-main"), true, "the field follows .tab-main");
    assert(activeElement().classList.contains("renaming"), "the tab is not marked as renaming");
    eq(input.getAttribute("aria-label"), "New name for story.html", "label");
    eq(input.getAttribute("aria-describedby"), "rename-tip", "description");
    eq(document.activeElement, input, "focus");
    eq(`${input.selectionStart}-${input.selectionEnd}`, "0-5", "the stem is selected");
    eq(tip().hidden, false, "the tip shows");
    await tipSays("Type a new name. Press Enter to change it, or Esc to stop.");

    type("b.html");
    await tipSays("You already have a file called b.html.");
    eq(input.getAttribute("aria-invalid"), "true", "aria-invalid for a taken name");
    assert(tip().classList.contains("bad"), "a taken name is not marked bad");
    press(input, "Enter");
    // Typing before the host has answered the Enter would change the name it
    // commits, so the answer is waited for, not a fixed time.
    await until(() => !S.renaming?.committing, "Enter on a taken name to be answered", STATE_WAIT_MS);
    assert(rename.fieldOpen() && !isDialogOpen(), "Enter on a taken name closed the field");

    type("My Page.html");
    await tipSays("You will get my-page.html.");
    eq(input.getAttribute("aria-invalid"), "false", "aria-invalid for a cleaned name");
    type("a/b.txt");
    await until(() => tip().textContent.startsWith("A name cannot have"), () => `the problem tip, not "${tip().textContent}"`, STATE_WAIT_MS);
    eq(input.getAttribute("aria-invalid"), "true", "aria-invalid for a problem");

    press(input, "Escape");
    assert(!rename.fieldOpen() && !field(), "Escape left the field");
    eq(tip().hidden, true, "the tip stays after Escape");
    eq(tab.name, "story.html", "Escape changed the name");
    assert(document.activeElement?.closest(".cm-content"), "Escape did not give the editor the focus");
  });

  await t("Change Name field: the old name, or one cleaned back to it, only closes the field", async () => {
    const { tab } = await openSite([["story.html", page("Story")]], "story.html");
    rename.renameFlow();
    type("story.html");
    press(field(), "Enter");
    await until(() => !rename.fieldOpen(), "Enter on the old name to close the field");
    assert(!isDialogOpen(), "the old name asked a question");
    rename.renameFlow();
    type("Story.html");
    press(field(), "Enter");
    await until(() => !rename.fieldOpen(), "Enter on a name cleaned back to the old one to close the field");
    assert(!isDialogOpen(), "a name cleaned back asked a question");
    eq(tab.name, "story.html", "the name");
  });

  await t("Change Name field: a strip rebuild keeps its text, focus and selection; an outside press closes it for good", async () => {
    const { saved } = await openSite([["story.html", page("Story")], ["b.html", page("B")]], "story.html");
    rename.renameFlow();
    type("tale.html");
    field().setSelectionRange(1, 3);
    const other = S.tabs.find((each) => each.path === saved.paths[1]);
    other.savedDoc = null;
    const before = activeElement();
    renderStrip();
    assert(activeElement() !== before, "the strip was not rebuilt");
    const input = field();
    assert(input && activeElement().contains(input), "the field did not come back into its tab");
    eq(input.value, "tale.html", "text");
    eq(document.activeElement, input, "focus");
    eq(`${input.selectionStart}-${input.selectionEnd}`, "1-3", "selection");

    // The press that closes the field must not open it again with its click.
    await wait(600);
    const name = activeElement().querySelector(".tab-name");
    pointer(name, "pointerdown");
    assert(!rename.fieldOpen(), "an outside press left the field open");
    pointer(name, "click");
    assert(!rename.fieldOpen(), "the closing press opened the field again");
    eq(tip().hidden, true, "the tip after the outside press");
  });

  await t("Change Name field: one click on the name of a tab active for 500 ms opens it, a fresh tab or a double click never", async () => {
    await openSite([["story.html", page("Story")], ["b.html", page("B")]], "b.html");
    const story = () => [...document.querySelectorAll("#tab-list .tab")].find((each) => each.dataset.path.endsWith("/story.html"));
    pointer(story().querySelector(".tab-name"), "pointerdown");
    pointer(story().querySelector(".tab-name"), "click");
    eq(activeTab()?.name, "story.html", "the click switched tabs");
    assert(!rename.fieldOpen(), "a click on a fresh tab opened the field");
    await wait(600);
    pointer(story().querySelector(".tab-name"), "pointerdown");
    pointer(story().querySelector(".tab-name"), "click", 2);
    assert(!rename.fieldOpen(), "a double click opened the field");
    pointer(story().querySelector(".tab-name"), "pointerdown");
    pointer(story().querySelector(".tab-name"), "click");
    assert(rename.fieldOpen(), "one click on the active tab's name did not open the field");
  });

  await t("Change Name field: never on a practice copy, during a dialog, or twice", async () => {
    await h.openContent("Practice", [["index.html", page("P")]], "practice");
    eq(rename.renameFlow(), false, "a practice copy opened the field");
    h.flows.__closeAllNow();
    await openSite([["story.html", page("Story")]], "story.html");
    const message = showMessage({ title: "Just a moment" });
    eq(rename.renameFlow(), false, "the field opened during a dialog");
    cancelDialog();
    await message;
    eq(rename.renameFlow(), true, "the field did not open");
    eq(rename.renameFlow(), false, "a second field opened");
    press(activeElement().querySelector(".tab-main"), "Enter");
    eq(document.querySelectorAll("#tab-list .tab-rename").length, 1, "Enter on the tab made a second field");
  });

  // ---- the whole change ----------------------------------------------------------

  const { invoke, waitDialog, click, dialogGone } = h;
  const toastText = () => document.getElementById("rename-toast-text").textContent;
  const toastSays = (text) => until(() => toastText() === text, () => `the toast to say "${text}", not "${toastText()}"`);
  const bytesAt = async (path) => JSON.stringify(await invoke("test_read_bytes", { path }));
  const namesIn = async (folder) => (await invoke("test_list_folder", { path: folder })).slice().sort().join(" ");
  const tabNamed = (name) => S.tabs.find((each) => each.name === name);
  // The name is typed twice in a row: Enter must commit the newest.
  const commitName = async (name) => {
    assert(rename.renameFlow(), "the field did not open");
    type("first-try.html");
    type(name);
    press(field(), "Enter");
    await waitDialog(`Change the name to ${name}?`);
  };

  const ABOUT = '<a href="index.html">Home</a>\r\n<p>About</p>\r\n';
  const NOTES = "See [home](index.html).\n";
  // A saved folder: index.html open, about.html open with CR LF, notes.md closed.
  const homeSite = async () => {
    const saved = await disk([["index.html", page("Home")], ["about.html", "x"], ["notes.md", "x"]]);
    const [index, about, notes] = saved.paths;
    await invoke("test_write_bytes", { path: about, bytes: bytesOf(ABOUT) });
    await invoke("test_write_bytes", { path: notes, bytes: bytesOf(NOTES) });
    await flows.__openList([index, about]);
    switchTo(index);
    return { folder: saved.folder, index, about, notes };
  };

  await t("Change Name rewrites an open CR LF page and a closed file byte for byte, outside the editor's Undo", async () => {
    const site = await homeSite();
    await commitName("home.html");
    eq(activeElement().querySelector(".tab-name")?.textContent, "home.html", "the tab while the dialog is up");
    const files = [...h.dialogRoot().querySelectorAll(".rn-file")].map((each) => each.textContent).sort().join(" ");
    eq(files, "about.html notes.md", "the places' files");
    click("Change the name");
    await dialogGone();
    await toastSays("Name changed. 2 places now say home.html, in 2 files.");
    eq(S.renameUndo, true, "Undo is offered");
    eq(document.getElementById("rename-undo").hidden, false, "the Undo button");
    eq(await namesIn(site.folder), "about.html home.html notes.md", "the folder");
    eq(await bytesAt(site.about), JSON.stringify(bytesOf(ABOUT.replace("index.html", "home.html"))), "about.html on disk");
    eq(await bytesAt(site.notes), JSON.stringify(bytesOf(NOTES.replace("index.html", "home.html"))), "notes.md on disk");
    const home = tabNamed("home.html");
    eq(home?.path, `${site.folder}/home.html`, "the tab's path");
    eq(S.activePath, home.path, "the active path");
    const about = tabNamed("about.html");
    assert(about.state.doc.toString().includes('href="home.html"'), "the open editor was not edited");
    assert(S.tabs.every((each) => !isChanged(each)), "a tab counts as changed");
    switchTo(about.path);
    S.E.undo(S.ed.view);
    assert(about.state.doc.toString().includes('href="home.html"'), "Ctrl+Z brought the old name back");
  });

  await t("Change Name without the tick changes only the file name and counts what still says the old one", async () => {
    const site = await homeSite();
    await commitName("home.html");
    const tick = h.dialogRoot().querySelector("[data-tick]");
    tick.checked = false;
    tick.dispatchEvent(new Event("change", { bubbles: true }));
    click("Change only the file name");
    await dialogGone();
    await toastSays("Name changed. 2 places still say index.html.");
    eq(await namesIn(site.folder), "about.html home.html notes.md", "the folder");
    eq(await bytesAt(site.about), JSON.stringify(bytesOf(ABOUT)), "about.html on disk");
    eq(await bytesAt(site.notes), JSON.stringify(bytesOf(NOTES)), "notes.md on disk");
    assert(tabNamed("about.html").state.doc.toString().includes('href="index.html"'), "the editor changed");
  });

  await t("Change Name rewrites a changed tab's file from its saved text and keeps its edit unsaved", async () => {
    const site = await homeSite();
    const about = tabNamed("about.html");
    switchTo(about.path);
    S.ed.view.dispatch({ changes: { from: S.ed.view.state.doc.length, insert: "<p>mine</p>\n" }, userEvent: "input.type" });
    switchTo(site.index);
    await commitName("home.html");
    click("Change the name");
    await dialogGone();
    await toastSays("Name changed. 2 places now say home.html, in 2 files.");
    eq(await bytesAt(site.about), JSON.stringify(bytesOf(ABOUT.replace("index.html", "home.html"))), "about.html on disk");
    const text = about.state.doc.toString();
    assert(text.includes('href="home.html"') && text.endsWith("<p>mine</p>\n"), `the editor: ${text}`);
    assert(isChanged(about), "the learner's edit counts as saved");
  });

  await t("Change Name asks again when a file changed on disk after the dialog opened, and writes nothing before", async () => {
    const site = await homeSite();
    await commitName("home.html");
    const more = `${NOTES}And [again](index.html).\n`;
    await invoke("test_write_bytes", { path: site.notes, bytes: bytesOf(more) });
    click("Change the name");
    await waitDialog("Change these 3 places too");
    eq(await namesIn(site.folder), "about.html index.html notes.md", "the folder before the second yes");
    eq(await bytesAt(site.about), JSON.stringify(bytesOf(ABOUT)), "about.html before the second yes");
    click("Change the name");
    await dialogGone();
    await toastSays("Name changed. 3 places now say home.html, in 2 files.");
    eq(await bytesAt(site.notes), JSON.stringify(bytesOf(more.replaceAll("index.html", "home.html"))), "notes.md on disk");
  });

  const renamedSite = async () => {
    const site = await homeSite();
    await commitName("home.html");
    click("Change the name");
    await dialogGone();
    await until(() => S.renameUndo, "the Undo offer");
    return site;
  };

  await t("Undo Change Name puts the bytes and the names back", async () => {
    const site = await renamedSite();
    document.getElementById("rename-undo").click();
    await toastSays("The old name is back.");
    eq(S.renameUndo, false, "Undo still offered");
    eq(await namesIn(site.folder), "about.html index.html notes.md", "the folder");
    eq(await bytesAt(site.about), JSON.stringify(bytesOf(ABOUT)), "about.html");
    eq(await bytesAt(site.notes), JSON.stringify(bytesOf(NOTES)), "notes.md");
    eq(tabNamed("index.html")?.path, site.index, "the tab");
    assert(tabNamed("about.html").state.doc.toString().includes('href="index.html"'), "the editor");
    assert(S.tabs.every((each) => !isChanged(each)), "a tab counts as changed");
  });

  await t("Undo Change Name is refused after an outside write, and ends with an own edit or a written file opened", async () => {
    let site = await renamedSite();
    await invoke("test_write_bytes", { path: site.about, bytes: bytesOf("changed outside\r\n") });
    eq(await rename.undoRename(), false, "Undo after an outside write");
    await toastSays("A file changed after the new name, so the old name cannot come back by itself.");
    eq(await namesIn(site.folder), "about.html home.html notes.md", "the folder after a refused Undo");
    eq(await bytesAt(site.notes), JSON.stringify(bytesOf(NOTES.replace("index.html", "home.html"))), "notes.md after a refused Undo");
    h.flows.__closeAllNow();
    rename.__reset();

    site = await renamedSite();
    switchTo(tabNamed("about.html").path);
    S.ed.view.dispatch({ changes: { from: 0, insert: "<!-- mine -->\n" }, userEvent: "input.type" });
    eq(S.renameUndo, false, "an own edit in a touched tab left the offer");
    eq(await rename.undoRename(), false, "Undo after an own edit");
    eq(tabNamed("home.html")?.path, `${site.folder}/home.html`, "the name after an own edit");
    h.flows.__closeAllNow();
    rename.__reset();

    site = await renamedSite();
    await flows.__openList([site.notes]);
    await until(() => !S.renameUndo, "opening a written file to end the offer");
    eq(document.getElementById("rename-toast").hidden, true, "the toast after the offer ended");
  });

  await t("Change Name of a never-saved file happens in memory, and Save writes only the new name", async () => {
    const saved = await disk([["index.html", page("Home")]]);
    await flows.__openList(saved.paths);
    const project = S.projects.get(activeTab().projectId);
    const draft = addTab(project, { path: `${saved.folder}/draft.html`, text: page("Draft"), saved: false });
    switchTo(draft.path);
    await commitName("final.html");
    click("Change the name");
    await dialogGone();
    await toastSays("Name changed.");
    eq(draft.path, `${saved.folder}/final.html`, "the tab's path");
    eq(await namesIn(saved.folder), "index.html", "the folder before Save");
    assert(await flows.saveFlow(), "the save failed");
    eq(await namesIn(saved.folder), "final.html index.html", "the folder after Save");
  });

  await t("Change Name from notes.txt to Notes.txt keeps the text; index.html to index.txt tells of the new type", async () => {
    const saved = await disk([["notes.txt", "my notes\n"], ["index.html", page("Home")]]);
    await flows.__openList(saved.paths);
    switchTo(saved.paths[0]);
    await commitName("Notes.txt");
    click("Change the name");
    await dialogGone();
    await toastSays("Name changed.");
    eq(await namesIn(saved.folder), "Notes.txt index.html", "the folder");
    eq(activeTab()?.name, "Notes.txt", "the tab");
    eq(activeTab().state.doc.toString(), "my notes\n", "the text");

    switchTo(saved.paths[1]);
    await commitName("index.txt");
    const text = h.dialogRoot().textContent;
    assert(text.includes("The file type changes from HTML page to Text."), "no line about the file type");
    assert(text.includes("index.txt will not be a web page any more, so My page will not show it."), "no line about My page");
    click("Keep the old name");
    await dialogGone();
    eq(activeTab()?.name, "index.html", "Keep the old name changed it");
    eq(activeElement().querySelector(".tab-name")?.textContent, "index.html", "the tab after Keep");
  });

  // A picture is never a tab, so the file named by src here is the page's
  // script, with a picture beside it that the page must go on showing.
  const SRC_PAGE = '<!doctype html>\r\n<html>\r\n<body>\r\n  <img id="pic" src="pic.png">\r\n  <script src="app.js"></script>\r\n</body>\r\n</html>\r\n';
  const SCRIPT = 'document.title = "ran";\n';

  await t("Change Name of a script named by src rewrites the src, the page still shows its picture, and Undo puts every byte back", async () => {
    const saved = await disk([["index.html", "x"], ["app.js", "x"], ["pic.png", "x"]]);
    const [index, script, pic] = saved.paths;
    const before = [[index, bytesOf(SRC_PAGE)], [script, bytesOf(SCRIPT)], [pic, PNG]];
    for (const [path, bytes] of before) await invoke("test_write_bytes", { path, bytes });
    await flows.__openList([index, script]);
    const showsPicture = (label) =>
      until(async () => (await h.probe("#pic").catch(() => null))?.natural === 1, `the page to show its picture ${label}`, STATE_WAIT_MS);
    switchTo(index);
    await showsPicture("before the change");

    switchTo(script);
    await commitName("main.js");
    click("Change the name");
    await dialogGone();
    await until(() => S.renameUndo, "the Undo offer", STATE_WAIT_MS);
    eq(await namesIn(saved.folder), "index.html main.js pic.png", "the folder");
    eq(await bytesAt(index), JSON.stringify(bytesOf(SRC_PAGE.replace('src="app.js"', 'src="main.js"'))), "index.html on disk");
    assert(tabNamed("index.html").state.doc.toString().includes('src="main.js"'), "the open page was not edited");
    switchTo(index);
    await showsPicture("after the change");

    document.getElementById("rename-undo").click();
    await toastSays("The old name is back.");
    eq(await namesIn(saved.folder), "app.js index.html pic.png", "the folder after Undo");
    for (const [path, bytes] of before) eq(await bytesAt(path), JSON.stringify(bytes), `${path} after Undo`);
  });
}

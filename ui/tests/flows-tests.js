// Self-tests of the project flows in the real window: the open questions,
// outside opens, saving byte for byte, the write queue, auto-save, the close
// and quit questions, the save and Change Name dialogs, and the session.
import { S, activeTab, isChanged, tabsOf } from "../state.js";
import { switchTo } from "../tabs.js";
import { cancelDialog, isDialogOpen, showMessage, showRenameDialog, showSaveDialog } from "../dialogs.js";
import { STATE_WAIT_MS } from "./runner.js";

const BIG = 4 * 1024 * 1024;

function bytesOf(text) {
  return [...new TextEncoder().encode(text)];
}

function typeAtEnd(text) {
  const view = S.ed.view;
  view.dispatch({ changes: { from: view.state.doc.length, insert: text }, userEvent: "input.type" });
}

function setText(text) {
  const view = S.ed.view;
  view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: text }, userEvent: "input.type" });
}

function key(name) {
  const target = document.activeElement ?? document.body;
  target.dispatchEvent(new KeyboardEvent("keydown", { key: name, bubbles: true, cancelable: true }));
}

function page(title, extra = "") {
  return `<!doctype html>\n<html>\n<head>\n  <title>${title}</title>\n${extra}</head>\n<body>\n  <h1>${title}</h1>\n</body>\n</html>\n`;
}

export async function flowsTests(h) {
  const { t, assert, eq, until, wait, invoke, flows, disk, readDisk, openContent, waitDialog, click, setField, dialogGone } = h;
  if (!flows) return;

  const tabNames = () => S.tabs.map((tab) => tab.name).join(" ");
  const folderGone = async (folder) => {
    const parent = folder.slice(0, folder.lastIndexOf("/"));
    const names = await invoke("test_list_folder", { path: parent });
    return !names.includes(folder.slice(folder.lastIndexOf("/") + 1));
  };

  await t("a page from a folder of web files asks to open them all; Just this file opens only the page", async () => {
    const saved = await disk([["index.html", page("Home")], ["style.css", "h1 { color: teal; }\n"], ["about.html", page("About")]]);
    let opening = flows.openPaths([saved.paths[0]]);
    await waitDialog("Open all the files in this folder?");
    assert(h.dialogRoot().textContent.includes("You picked this"), "the picked file is not marked");
    click("Just this file");
    await opening;
    eq(tabNames(), "index.html", "tabs after Just this file");
    flows.__closeAllNow();
    opening = flows.openPaths([saved.paths[0]]);
    await waitDialog("Open all 3 files");
    click("Open all 3 files");
    await opening;
    eq(S.tabs.length, 3, "tabs after Open all");
    eq(activeTab()?.name, "index.html", "the picked page is active");
  });

  await t("a lone page asks to open the style files it uses, page first", async () => {
    const files = [["index.html", page("Home", '  <link rel="stylesheet" href="style.css">\n  <link rel="stylesheet" href="theme.css">\n')],
      ["style.css", "h1 {}\n"], ["theme.css", "p {}\n"]];
    for (let i = 0; i < 20; i++) files.push([`p${i}.html`, page(`P${i}`)]);
    const saved = await disk(files);
    const opening = flows.openPaths([saved.paths[0]]);
    await waitDialog("Open its style files too?");
    click("Open 2 files too");
    await opening;
    eq(tabNames(), "index.html style.css theme.css", "tabs");
    eq(activeTab()?.name, "index.html", "the page is shown");
    assert(S.projects.get(S.tabs[0].projectId).lone, "a file of a big folder makes a lone project");
  });

  await t("Index.html and index.html open as two tabs, and an open file only switches", async () => {
    const saved = await disk([["Index.html", page("Big")], ["index.html", page("small")]]);
    await flows.__openList(saved.paths);
    eq(tabNames(), "Index.html index.html", "two tabs");
    await flows.openPaths([saved.paths[1]]);
    eq(S.tabs.length, 2, "opening an open file made another tab");
    eq(activeTab()?.path, saved.paths[1], "the open file is active");
  });

  await t("drops and outside opens during a dialog wait for it to close", async () => {
    const saved = await disk([["a.html", page("A")], ["b.txt", "notes\n"]]);
    const message = showMessage({ title: "Just a moment" });
    await flows.droppedFiles([saved.paths[0]]);
    await invoke("test_queue_open", { paths: [saved.paths[0]] });
    await invoke("test_queue_open", { paths: [saved.paths[1]] });
    await wait(100);
    eq(S.tabs.length, 0, "something opened while the dialog was up");
    key("Enter");
    await message;
    await until(() => S.tabs.length === 2, () => `both outside opens after the dialog (tabs: ${tabNames()})`);
  });

  await t("Save writes a BOM and CRLF file back byte for byte", async () => {
    const saved = await disk([["keep.txt", "x"]]);
    const path = saved.paths[0];
    const original = [0xef, 0xbb, 0xbf, ...bytesOf("one\r\ntwo\r\n")];
    await invoke("test_write_bytes", { path, bytes: original });
    await flows.__openList([path]);
    typeAtEnd("three\n");
    assert(await flows.saveFlow(), "the save failed");
    eq(JSON.stringify(await invoke("test_read_bytes", { path })), JSON.stringify([...original, ...bytesOf("three\r\n")]), "bytes on disk");
    assert(!isChanged(activeTab()), "the tab is still changed after saving");
    await until(() => document.querySelector("#btn-save .label")?.textContent === "Saved!", "Saved! on the Save button");
  });

  await t("typing during a 4 MB write stays changed", async () => {
    const body = "<p>" + "a".repeat(BIG) + "</p>\n";
    const saved = await disk([["big.html", page("Big")]]);
    const path = saved.paths[0];
    await flows.__openList([path]);
    setText(body);
    const saving = flows.saveFlow();
    // The write is under way once its job has sent the text.
    await wait(0);
    typeAtEnd("<p>late</p>\n");
    assert(await saving, "the save failed");
    assert(isChanged(activeTab()), "the text typed during the write counts as saved");
    eq((await readDisk(path))?.length, body.length, "the written text");
  });

  await t("a project whose folder was moved away is saved somewhere new as Rescued", async () => {
    const saved = await disk([["index.html", page("Lost")]]);
    await flows.__openList([saved.paths[0]]);
    typeAtEnd("<!-- kept -->\n");
    await invoke("test_move", { from: saved.folder, to: `${saved.folder}-moved` });
    const saving = flows.saveFlow();
    await waitDialog("Quillbay cannot find your folder.");
    click("Save it somewhere new");
    await waitDialog("Save your project");
    setField("#dlg-name", "Rescued");
    const folderLine = () => h.dialogRoot().querySelector("[data-folder]")?.textContent.endsWith("/ Rescued");
    await until(folderLine, "the folder line to say Rescued", STATE_WAIT_MS);
    click("Save my project");
    assert(await saving, "the rescue save answered false");
    await dialogGone();
    const project = S.projects.get(activeTab().projectId);
    eq(project.folder, `${h.parent}/Rescued`, "the new folder");
    assert((await readDisk(`${h.parent}/Rescued/index.html`))?.includes("<!-- kept -->"), "the text is not in the new folder");
    assert(!isChanged(activeTab()), "the tab is changed after the rescue");
  });

  await t("auto-save writes after 2 s, on a window blur and after a dialog, and says a failure once", async () => {
    const saved = await disk([["index.html", page("Auto")]]);
    const path = saved.paths[0];
    await flows.__openList([path]);
    S.prefs.autosave = true;
    typeAtEnd("<!-- one -->\n");
    flows.noteChangeForAutosave();
    await wait(1200);
    assert(!(await readDisk(path)).includes("one"), "written before 2 s");
    await until(async () => (await readDisk(path)).includes("one"), "the timed auto-save", 3000);

    typeAtEnd("<!-- two -->\n");
    flows.noteChangeForAutosave();
    await flows.onWindowBlurred();
    assert((await readDisk(path)).includes("two"), "a blur did not save at once");

    const message = showMessage({ title: "Wait" });
    typeAtEnd("<!-- three -->\n");
    flows.noteChangeForAutosave();
    await wait(2300);
    assert(!(await readDisk(path)).includes("three"), "written while a dialog was open");
    key("Enter");
    await message;
    await until(async () => (await readDisk(path)).includes("three"), "the auto-save after the dialog");

    // A folder where the file was: the next write cannot replace it.
    await invoke("test_move", { from: path, to: `${path}.away` });
    await invoke("test_make_folder", { path });
    typeAtEnd("<!-- four -->\n");
    flows.noteChangeForAutosave();
    await waitDialog("Some of your work was not saved.");
    click("Keep working");
    await dialogGone();
    typeAtEnd("<!-- five -->\n");
    flows.noteChangeForAutosave();
    await wait(2500);
    assert(!isDialogOpen(), "a second message for the same failure");
    assert(isChanged(activeTab()), "the unsaved text counts as saved");
  });

  await t("a text with a lone surrogate saves and never hangs the write queue", async () => {
    const saved = await disk([["odd.txt", "start\n"]]);
    await flows.__openList([saved.paths[0]]);
    typeAtEnd("half \ud800 here\n");
    const answer = await Promise.race([flows.saveFlow(), wait(3000).then(() => "hung")]);
    eq(answer, true, "the save");
    eq(await readDisk(saved.paths[0]), "start\nhalf \ufffd here\n", "the text on disk");
    typeAtEnd("more\n");
    eq(await Promise.race([flows.saveFlow(), wait(3000).then(() => "hung")]), true, "the next save");
  });

  await t("a copy of a project of 600 files makes nothing and says it is too big", async () => {
    const saved = await disk([["index.html", page("Many")]]);
    await invoke("test_make_tree", { path: `${saved.folder}/many`, count: 600, ext: "txt" });
    await flows.__openList([saved.paths[0]]);
    const copying = flows.saveCopyFlow();
    await waitDialog("Save a copy of your project");
    await until(() => !h.dialogRoot().querySelector("[data-ok]")?.disabled, "the copy button to turn on");
    click("Save the copy");
    await waitDialog("This project is too big to copy here.");
    click("OK");
    eq(await copying, false, "the copy answer");
    assert(await folderGone(`${h.parent}/${saved.folder.slice(saved.folder.lastIndexOf("/") + 1)} copy`), "a copy folder was made");
    eq(S.projects.get(activeTab().projectId).folder, saved.folder, "the project moved");
  });

  async function withQuit(fn) {
    let quits = 0;
    const before = flows.__quitWith(() => {
      quits += 1;
    });
    try {
      await fn(() => quits);
    } finally {
      flows.__quitWith(before);
    }
  }

  await t("quitting with 3 changes in 2 projects asks once, saves both, then quits", () =>
    withQuit(async (quits) => {
      const one = await disk([["a.html", page("A")], ["b.css", "a {}\n"]]);
      const two = await disk([["c.txt", "c\n"]]);
      await flows.__openList(one.paths);
      for (const path of one.paths) {
        switchTo(path);
        typeAtEnd("/* x */\n");
      }
      await flows.__openList(two.paths);
      typeAtEnd("x\n");
      eq(S.tabs.filter((tab) => isChanged(tab)).length, 3, "changed tabs");
      const quitting = flows.onCloseRequested();
      await waitDialog("You changed 3 files.");
      flows.onCloseRequested();
      click("Save my work");
      await quitting;
      eq(quits(), 1, "quit calls");
      assert((await readDisk(two.paths[0])).endsWith("x\n"), "the second project was not saved");
      assert((await readDisk(one.paths[1])).includes("/* x */"), "the first project was not saved");
    }));

  await t("Enter on the quit question saves even with the focus on Don't save; Keep working asks again next time", () =>
    withQuit(async (quits) => {
      const saved = await disk([["a.html", page("A")]]);
      await flows.__openList(saved.paths);
      typeAtEnd("<!-- a -->\n");
      let quitting = flows.onCloseRequested();
      await waitDialog("Save a.html before closing?");
      click("Keep working");
      await quitting;
      eq(quits(), 0, "quit after Keep working");
      quitting = flows.onCloseRequested();
      await waitDialog("Save a.html before closing?");
      [...h.dialogRoot().querySelectorAll("button")].find((b) => b.textContent === "Don't save").focus();
      key("Enter");
      await quitting;
      eq(quits(), 1, "quit after Enter");
      assert((await readDisk(saved.paths[0])).includes("<!-- a -->"), "Enter did not save");
    }));

  await t("the quit question names a changed practice copy as its tab does", () =>
    withQuit(async (quits) => {
      await flows.__openContent({ id: "test", name: "Practice set", files: [{ name: "my-page.html", code: page("P"), hidden: false }] }, "practice");
      const names = () => [...document.querySelectorAll(".tab-name")].map((node) => node.textContent);
      eq(names().join(" "), "Practice", "the strip's name");
      typeAtEnd("<!-- mine -->\n");
      const quitting = flows.onCloseRequested();
      await waitDialog("before closing?");
      const title = h.dialogRoot().querySelector("#dlg-title")?.textContent ?? "";
      eq(title, "Save Practice before closing?", "the question");
      click("Keep working");
      await quitting;
      eq(quits(), 0, "quit after Keep working");
    }));

  await t("an unchanged tab of a deleted folder asks before it closes", async () => {
    const saved = await disk([["index.html", page("Gone")]]);
    await flows.__openList(saved.paths);
    await invoke("test_delete_tree", { path: saved.folder });
    const closing = flows.closeTabFlow();
    await waitDialog("Save index.html before closing?");
    click("Don't save");
    await closing;
    eq(S.tabs.length, 0, "the tab stayed");
  });

  await t("a first save from the close question still closes the tab", async () => {
    const project = await openContent("Fresh start", [["index.html", page("Fresh")], ["style.css", "h1 {}\n"]]);
    typeAtEnd("<!-- new -->\n");
    const tab = activeTab();
    const closing = flows.closeTabFlow();
    await waitDialog("Save index.html before closing?");
    assert(h.dialogRoot().textContent.includes("the whole file will be gone"), "not the whole-file words");
    click("Save my work");
    await waitDialog("Save your project");
    await until(() => !h.dialogRoot().querySelector("[data-ok]")?.disabled, "the save button to turn on");
    click("Save my project");
    await closing;
    assert(!S.tabs.includes(tab), "the tab is still open");
    assert(project.folder, "the project has no folder");
    assert((await readDisk(`${project.folder}/index.html`)).includes("<!-- new -->"), "the page is not on disk");
  });

  await t("cancelDialog during a slow save answers the saved name and place", async () => {
    let release;
    const answer = showSaveDialog({
      name: "Slow one",
      placePath: "/somewhere",
      place: "somewhere",
      cleanName: async (text) => text.trim().toLowerCase().replace(/\s+/g, "-"),
      choosePlace: async () => null,
      submit: () => new Promise((resolve) => { release = resolve; }),
    });
    await until(() => !h.dialogRoot().querySelector("[data-ok]")?.disabled, "the save button to turn on");
    click("Save my project");
    await until(() => release, "the submit to start");
    key("Escape");
    assert(isDialogOpen(), "Escape closed a busy dialog");
    cancelDialog();
    assert(!isDialogOpen(), "cancelDialog left it up");
    release(null);
    eq(JSON.stringify(await answer), JSON.stringify({ name: "slow-one", parent: "/somewhere" }), "the answer");
  });

  await t("Change Name shows a new list from submit, closes with its value, turns a throw into cannot_write", async () => {
    const place = (file, line) => ({ file, line, lineText: `<a href="old.html">${line}</a>`, lineFrom: 9, lineTo: 17 });
    let calls = [];
    let step = null;
    const submit = (tick) => {
      calls.push(tick);
      return step(tick);
    };
    step = async () => ({ places: [place("a.html", 1), place("b.html", 2)], capped: false });
    let answer = showRenameDialog({ oldName: "old.html", newName: "new.html", places: [place("a.html", 1)], saved: true, submit });
    await waitDialog("Change the name to new.html?");
    click("Change the name");
    await waitDialog("Change these 2 places too");
    eq(h.dialogRoot().querySelectorAll(".rn-place").length, 2, "places shown");
    eq(document.activeElement?.textContent, "Change the name", "focus after a new list");
    const tick = h.dialogRoot().querySelector("[data-tick]");
    tick.checked = false;
    tick.dispatchEvent(new Event("change", { bubbles: true }));
    assert(h.dialogRoot().querySelector("[data-warn]").textContent.includes("The 2 places will still say old.html"), "the warning");
    step = async (on) => ({ value: { done: true, on } });
    click("Change only the file name");
    eq(JSON.stringify(await answer), JSON.stringify({ done: true, on: false }), "the value");
    eq(calls.join(" "), "true false", "ticks given to submit");

    step = async () => {
      throw new Error("disk");
    };
    answer = showRenameDialog({ oldName: "a", newName: "b", submit });
    key("Enter");
    eq(JSON.stringify(await answer), JSON.stringify({ fail: "cannot_write" }), "a throwing submit");

    let release;
    step = () => new Promise((resolve) => { release = resolve; });
    answer = showRenameDialog({ oldName: "a", newName: "b", submit });
    click("Change the name");
    await until(() => release, "the submit to start");
    assert(h.dialogRoot().querySelector(".dlg").classList.contains("busy"), "not busy");
    cancelDialog();
    release({ value: "renamed" });
    eq(await answer, "renamed", "the outcome after a cancel while busy");
  });

  await t("Change Name's place rows show the old name whole at the end of a long line, file names on one line", async () => {
    const lineText = '<link rel="stylesheet" type="text/css" href="bbv-manual.css">';
    const from = lineText.indexOf("bbv-manual.css");
    const places = [
      { file: "bbv-manual.html", line: 7, lineText, lineFrom: from, lineTo: from + 14 },
      { file: "chapters/one/the-longest-chapter.html", line: 12, lineText: `        ${lineText} <!-- ours -->`, lineFrom: from + 8, lineTo: from + 22 },
      ...Array.from({ length: 8 }, (_, i) => ({ file: `page-${i}.html`, line: i + 1, lineText, lineFrom: from, lineTo: from + 14 })),
    ];
    const answer = showRenameDialog({ oldName: "bbv-manual.css", newName: "b.css", places, saved: true, submit: async () => null });
    await waitDialog("Change the name to b.css?");
    try {
      const rows = [...h.dialogRoot().querySelectorAll(".rn-place")];
      eq(rows.length, places.length, "rows");
      for (const row of rows) {
        const code = row.querySelector(".rn-code").getBoundingClientRect();
        const mark = row.querySelector(".rn-old").getBoundingClientRect();
        assert(mark.width > 0 && mark.left >= code.left - 0.5 && mark.right <= code.right + 0.5, `the old name is cut in "${row.textContent}"`);
        const file = row.querySelector(".rn-file");
        const lineHeight = parseFloat(getComputedStyle(file).lineHeight) || 24;
        assert(file.getBoundingClientRect().height < lineHeight * 1.5, `"${file.textContent}" takes more than one line`);
        assert(file.scrollWidth <= file.clientWidth + 1, `"${file.textContent}" is cut`);
      }
    } finally {
      cancelDialog();
      await answer;
    }
  });

  await t("a session with one file deleted opens the other and stores itself without it", async () => {
    const saved = await disk([["a.html", page("A")], ["b.html", page("B")]]);
    await invoke("test_move", { from: saved.paths[1], to: `${saved.folder}-b.html` });
    const opened = await flows.restoreSession({ tabs: saved.paths, active: saved.paths[1], side: "hidden" });
    eq(opened, true, "restoreSession");
    eq(tabNames(), "a.html", "tabs");
    eq(activeTab()?.path, saved.paths[0], "the active tab");
    eq(JSON.stringify(S.prefs.session), JSON.stringify({ tabs: [saved.paths[0]], active: saved.paths[0], side: null }), "the stored session");
    eq(tabsOf(S.projects.get(activeTab().projectId)).length, 1, "tabs of the project");
  });

  await t("Open all leaves out a link to a file outside the folder, and its folder is never a root", async () => {
    const dir = `${h.parent}/${h.freshFolder()}`;
    const site = `${dir}/site`;
    const away = `${dir}/private`;
    for (const folder of [site, away]) await invoke("test_make_folder", { path: folder });
    const written = await invoke("write_files", { files: [
      { path: `${site}/index.html`, text: page("Home", '  <link rel="stylesheet" href="style.css">\n') },
      { path: `${site}/about.html`, text: page("About") },
      { path: `${away}/notes.css`, text: "h1 { color: red; }\n" },
      { path: `${away}/secret.html`, text: page("Secret") },
    ] });
    assert(written.every((row) => row.ok), `writing the folders: ${JSON.stringify(written)}`);
    eq(await invoke("test_move", { from: `${away}/notes.css`, to: `${site}/style.css`, link: true }), true, "making the link");
    try {
      const opening = flows.openPaths([`${site}/index.html`]);
      await waitDialog("Open all 2 files");
      click("Open all 2 files");
      await opening;
      eq(tabNames(), "index.html about.html", "tabs after Open all");
      const folders = [...S.projects.values()].map((project) => project.folder);
      assert(folders.every((folder) => !folder?.includes("/private")), `a project of the outside folder: ${folders.join(", ")}`);
      await h.settle();
      const trace = await invoke("test_preview_trace");
      assert(trace.some((line) => line.includes(`${site}/index.html`)), "the page was never loaded");
      const outside = trace.filter((line) => line.includes("/private/"));
      eq(outside.length, 0, `the outside folder in the preview trace: ${outside.join(" | ")}`);
      // A rename to the same name answers the path inside a root and changes nothing.
      const renamed = await invoke("rename_file", { from: `${away}/secret.html`, to: `${away}/secret.html` }).catch((code) => code);
      eq(renamed, "cannot_write", "the outside folder is a root");
    } finally {
      flows.__closeAllNow();
    }
  });

  await t("the speed check reports a lost tab of three against the session read at start", async () => {
    const before = S.sessionRead;
    try {
      const saved = await disk([["a.html", page("A")], ["b.html", page("B")], ["c.html", page("C")]]);
      await invoke("test_move", { from: saved.paths[2], to: `${saved.folder}-c.html` });
      eq(await flows.restoreSession({ tabs: saved.paths, active: saved.paths[0], side: null }), true, "restoreSession");
      eq(S.prefs.session?.tabs?.length, 2, "tabs in the stored session");
      const { launchRows } = await import("../speed-check.js");
      const { scenario, startReport } = await import("../speed-core.js");
      const report = startReport({ createdAt: new Date(), speedStart: Date.now(), ua: "", features: {} });
      const sc = scenario(report);
      sc.part = "launch";
      launchRows(report, sc);
      eq(report.rows.reopenedTabs, 2, "reopenedTabs");
      eq(JSON.stringify(report.errors), JSON.stringify(["launch: 2 of the 3 last tabs reopened"]), "the report's problems");
    } finally {
      S.sessionRead = before;
    }
  });

  await t("Save a Copy keeps an unchanged file's mixed line endings byte for byte and writes the changed one", async () => {
    const saved = await disk([["index.html", page("Copy")], ["notes.txt", "x"]]);
    const mixed = bytesOf("one\r\ntwo\nthree\rfour\r\n");
    await invoke("test_write_bytes", { path: saved.paths[1], bytes: mixed });
    await flows.__openList(saved.paths);
    switchTo(saved.paths[0]);
    typeAtEnd("<!-- changed -->\n");
    switchTo(saved.paths[1]);
    assert(!isChanged(activeTab()), "the mixed file counts as changed before any key");
    const copying = flows.saveCopyFlow();
    await waitDialog("Save a copy of your project");
    const name = `Copy ${h.freshFolder()}`;
    setField("#dlg-name", name);
    await h.clickOn("Save the copy");
    await dialogGone();
    await copying;
    const copy = `${h.parent}/${name}`;
    eq(JSON.stringify(await invoke("test_read_bytes", { path: `${copy}/notes.txt` })), JSON.stringify(mixed), "the unchanged file's bytes");
    assert((await readDisk(`${copy}/index.html`))?.includes("<!-- changed -->"), "the changed page in the copy");
    eq(activeTab()?.path, `${copy}/notes.txt`, "the tab moved to the copy");
    assert(!S.tabs.some((tab) => isChanged(tab)), "a tab still counts as changed after the copy");
  });

  await t("auto-save of a 4 MB page with My page shown sends its text 2 s after the key, not behind the page's update", async () => {
    const body = Array.from({ length: 80000 }, (_, i) => `  <p>Line ${i}: some <b>words</b> to read on a big page.</p>\n`).join("");
    const saved = await disk([["big.html", page("Big", "")]]);
    const path = saved.paths[0];
    await invoke("test_write_bytes", { path, bytes: bytesOf(page("Big").replace("</body>", `${body}</body>`)) });
    await flows.__openList([path]);
    h.showRight("page");
    // A page this big takes a while to load on a busy machine.
    const shown = () => h.P?.phase === "live" && h.P.out == null && !h.P.pendingHtml;
    await until(shown, () => `the big page to show (phase ${h.P?.phase})`, 60000);
    assert(S.sideShown, "My page is not shown");
    assert(S.ed.view.state.doc.length > BIG, `the page is only ${S.ed.view.state.doc.length} long`);
    S.prefs.autosave = true;
    h.typeAfter("<h1>Big", "!");
    await until(async () => (await readDisk(path))?.includes("<h1>Big!"), "the auto-save", 15000);
    const clock = flows.__autosaveClock();
    const after = Math.round(clock.sentAt - clock.changedAt);
    const fired = Math.round(clock.firedAt - clock.changedAt);
    assert(after >= 2000 && after <= 2300, `the text went ${after} ms after the key (the timer fired at ${fired} ms)`);
    await until(shown, "the page to take the key", 60000);
    return `timer ${fired} ms, text sent ${after} ms after the key; the page's update took ${Math.round(h.P.lastMs)} ms`;
  });

  await t("a session of a.html and b.html with b.html active comes back with b.html active, and typing lands in b.html", async () => {
    const saved = await disk([["a.html", page("A")], ["b.html", page("B")]]);
    const [a, b] = saved.paths;
    eq(await flows.restoreSession({ tabs: [a, b], active: b, side: "shown" }), true, "restoreSession");
    eq(tabNames(), "a.html b.html", "tabs");
    eq(activeTab()?.path, b, "the active tab");
    eq(document.querySelector("#tab-list .tab.active .tab-name")?.textContent, "b.html", "the tab marked active");
    typeAtEnd("<!-- typed -->\n");
    const textOf = (path) => S.tabs.find((tab) => tab.path === path).state.doc.toString();
    assert(textOf(b).endsWith("<!-- typed -->\n"), "the typing is not in b.html");
    assert(!textOf(a).includes("typed"), "the typing went into a.html");
    assert(isChanged(S.tabs.find((tab) => tab.path === b)), "b.html does not count as changed");
  });
}

// Self-tests of files: any text file saved exactly as it was (line endings,
// byte-order marks, UTF-16), folders far too big to scan, text in another
// encoding, and what a text file does to the page.
export const FILE_TESTS = 10;

const BIG_FOLDER = 20000;
const MOST_ENTRIES = 2000;

// The character codes of a text of plain ASCII letters.
export function ascii(text) {
  return [...String(text)].map((c) => {
    const code = c.codePointAt(0);
    if (code > 127) throw new Error(`not ASCII: ${c}`);
    return code;
  });
}

export function hex(bytes) {
  return [...(bytes ?? [])].map((b) => b.toString(16).padStart(2, "0")).join(" ");
}

const utf8 = (text) => [...new TextEncoder().encode(text)];
const CRLF = [13, 10];

function utf16le(text) {
  const out = [];
  for (let i = 0; i < text.length; i++) {
    const unit = text.charCodeAt(i);
    out.push(unit & 0xff, unit >> 8);
  }
  return out;
}

function page(title, body = `  <h1>${title}</h1>\n`, head = "") {
  return `<!doctype html>\n<html>\n<head>\n  <title>${title}</title>\n${head}</head>\n<body>\n${body}</body>\n</html>\n`;
}

const crlf = (text) => text.replace(/\n/g, "\r\n");

export async function fileTests(h) {
  const {
    t, assert, eq, until, wait, probe, doc, typeAfter, view, S, E, P, preview, flows, switchTo, activeTab, tabsOf, parent,
    freshFolder, invoke, dialogRoot, waitDialog, click, clickLink, setField,
  } = h;

  // A fresh folder under the run's folder, with files written byte for byte.
  const folderWith = async (files) => {
    const dir = `${parent}/${freshFolder()}`;
    if (!(await invoke("test_make_folder", { path: dir }).catch(() => false))) throw new Error(`the folder ${dir} was not made`);
    const paths = [];
    for (const [name, bytes] of files) {
      const path = `${dir}/${name}`;
      if (!(await invoke("test_write_bytes", { path, bytes }).catch(() => false))) throw new Error(`${path} was not written`);
      paths.push(path);
    }
    return { dir, paths };
  };
  const sameBytes = async (label, path, wanted) => {
    const got = await invoke("test_read_bytes", { path });
    if (!Array.isArray(got)) throw new Error(`${label}: no bytes read from ${path}`);
    if (hex(got) !== hex(wanted)) throw new Error(`${label}: got ${hex(got)}, wanted ${hex(wanted)}`);
  };
  const tabNames = () => S.tabs.map((tab) => tab.name).join(" ");

  await t("a CRLF file opened with Open keeps its CRLF endings when saved (C43)", async () => {
    const { paths } = await folderWith([["a.html", ascii("<!doctype html>\r\n<p>x</p>\r\n")]]);
    await flows.openPaths(paths);
    await until(() => activeTab()?.name === "a.html", "a.html to open");
    typeAfter("<p>x", "y");
    assert(await flows.saveFlow(), "the save failed");
    await sameBytes("a.html", paths[0], ascii("<!doctype html>\r\n<p>xy</p>\r\n"));
  });

  await t("a CRLF page opened by a link keeps its CRLF endings when saved (C43)", async () => {
    const INDEX = crlf(page("Home", '  <a href="b.html">Bee page</a>\n'));
    const B = crlf(page("Bee"));
    const { paths } = await folderWith([["index.html", ascii(INDEX)], ["b.html", ascii(B)]]);
    await flows.__openList([paths[0]]);
    await clickLink('a[href="b.html"]', 0);
    await until(() => activeTab()?.name === "b.html", "b.html to open from the link");
    typeAfter("<h1>Bee", "s");
    assert(await flows.saveFlow(), "the save failed");
    await sameBytes("b.html", paths[1], ascii(B.replace("<h1>Bee", "<h1>Bees")));
    await sameBytes("index.html", paths[0], ascii(INDEX));
  });

  await t("a CRLF file from a restored session keeps its CRLF endings when saved (C43)", async () => {
    const R = crlf(page("Restored"));
    const { paths } = await folderWith([["r.html", ascii(R)]]);
    eq(await flows.restoreSession({ tabs: [paths[0]], active: paths[0] }), true, "the restore");
    await until(() => activeTab()?.name === "r.html", "r.html to open");
    typeAfter("<h1>Restored", "!");
    assert(await flows.saveFlow(), "the save failed");
    await sameBytes("r.html", paths[0], ascii(R.replace("<h1>Restored", "<h1>Restored!")));
  });

  await t("Save a Copy keeps a CRLF file with a BOM and a UTF-16 LE file as they were (C43)", async () => {
    const PAGE = [0xef, 0xbb, 0xbf, ...utf8("<p>ä</p>\r\n<p>y</p>\r\n")];
    const NOTES = [0xff, 0xfe, ...utf16le("äb\r\ncd\r\n")];
    const { paths } = await folderWith([["page.html", PAGE], ["notes.txt", NOTES]]);
    await flows.__openList(paths);
    eq(tabNames(), "page.html notes.txt", "the tabs");
    const notes = S.tabs.find((tab) => tab.name === "notes.txt");
    eq(notes.state.doc.toString(), "äb\ncd\n", "notes.txt in the editor");
    switchTo(S.tabs.find((tab) => tab.name === "page.html").path);
    typeAfter("<p>ä", "z");
    switchTo(notes.path);
    typeAfter("äb", "z");
    const copying = flows.saveCopyFlow();
    await waitDialog("Save a copy of your project");
    setField("#dlg-name", `Copy ${freshFolder()}`);
    const line = () => dialogRoot().querySelector("[data-folder]")?.textContent ?? "";
    await until(() => /\/ Copy/.test(line()), () => `the folder line to name the copy, not "${line()}"`);
    const name = line().slice(line().lastIndexOf(" / ") + 3);
    await until(() => !dialogRoot().querySelector("[data-ok]")?.disabled, "the copy button to turn on");
    click("Save the copy");
    assert(await copying, "the copy failed");
    const dir = `${parent}/${name}`;
    await sameBytes("page.html in the copy", `${dir}/page.html`, [0xef, 0xbb, 0xbf, ...utf8("<p>äz</p>\r\n<p>y</p>\r\n")]);
    await sameBytes("notes.txt in the copy", `${dir}/notes.txt`, [0xff, 0xfe, ...utf16le("äbz\r\ncd\r\n")]);
    await sameBytes("page.html", paths[0], PAGE);
    await sameBytes("notes.txt", paths[1], NOTES);
  });

  // Opens a.html from a folder of 20,000 more files and answers the detail.
  const hugeFolder = async (ext) => {
    const { dir } = await folderWith([]);
    try {
      await invoke("test_make_tree", { path: `${dir}/many`, count: BIG_FOLDER, ext });
      const many = `${dir}/many`;
      const pagePath = `${many}/a.html`;
      await invoke("test_write_bytes", { path: pagePath, bytes: ascii(page("A")) });
      await invoke("test_fs_counts", { reset: true });
      let start = performance.now();
      await flows.openPaths([pagePath]);
      if (h.isDialogOpen()) throw new Error(`opening a.html asked: ${dialogRoot().textContent.slice(0, 120)}`);
      const openMs = Math.round(performance.now() - start);
      eq(S.tabs.length, 1, "tabs");
      const opened = await invoke("test_fs_counts", { reset: true });
      eq(opened.readDirs, 1, "folder listings on open");
      assert(opened.entriesRead <= MOST_ENTRIES, `the open read ${opened.entriesRead} entries`);
      assert(preview, "no My page panel to take the window focus");
      start = performance.now();
      await preview.onWindowFocused();
      const focusMs = Math.round(performance.now() - start);
      const focused = await invoke("test_fs_counts", { reset: true });
      eq(focused.readDirs, 0, "folder listings on a focus");
      assert(focused.stats <= MOST_ENTRIES, `the focus queried ${focused.stats} files`);
      return `information only: open ${openMs} ms (${opened.readDirs} folder read, ${opened.entriesRead} entries, ${opened.stats} stats); focus ${focusMs} ms (${focused.stats} stats)`;
    } finally {
      flows.__closeAllNow();
      await invoke("test_delete_tree", { path: dir }).catch(() => {});
    }
  };

  await t("a file in a folder of 20,000 files: one read of at most 2,000 entries, and a focus stats at most 2,000 (C48)", () => hugeFolder("txt"));

  await t("a page in a folder of 20,000 web files: the scan stops early and the folder is read once (C48)", () => hugeFolder("html"));

  await t("a file in another encoding gives its own message and opens nothing", async () => {
    const { paths } = await folderWith([["latin.txt", [...ascii("caf"), 0xe9, 10]]]);
    const opening = flows.openPaths(paths);
    await waitDialog("Quillbay cannot read this file.");
    const line = dialogRoot().querySelector(".dlg-line");
    assert(line, "no .dlg-line");
    eq(line.textContent, "Quillbay can only open text saved as UTF-8 or UTF-16, so it does not open latin.txt.", "the line");
    eq(line.querySelector("code")?.textContent, "latin.txt", "the name in a code element");
    click("OK");
    await opening;
    eq(S.tabs.length, 0, "tabs");
  });

  await t("a page with style.css and notes.txt beside it opens as a two-file project", async () => {
    const { paths } = await folderWith([
      ["a.html", ascii(page("A", "  <h1>Red</h1>\n", '  <link rel="stylesheet" href="style.css">\n'))],
      ["style.css", ascii("h1 { color: red; }\n")],
      ["notes.txt", ascii("some notes\n")],
    ]);
    const opening = flows.openPaths([paths[0]]);
    await waitDialog("Open all the files in this folder?");
    const rows = [...dialogRoot().querySelectorAll(".file-row")].map((row) => row.textContent);
    eq(rows.length, 2, "file rows");
    assert(!rows.some((row) => row.includes("notes.txt")), "notes.txt is offered");
    click("Open all 2 files");
    await opening;
    eq(tabNames(), "a.html style.css", "the tabs");
    eq((await probe("h1", "color")).value, "rgb(255, 0, 0)", "the heading's colour");
  });

  await t("each file indents its own way: a tab, 4 spaces, and 2 spaces for a new page", async () => {
    const tabKey = () => E.runScopeHandlers(S.ed.view, new KeyboardEvent("keydown", h.keyInit("Tab")), "editor");
    const startWith = async (name, bytes, wanted) => {
      flows.__closeAllNow();
      const { paths } = await folderWith([[name, bytes]]);
      await flows.__openList(paths);
      await until(() => activeTab()?.name === name, `${name} to open`);
      view.dispatch({ selection: { anchor: 0 } });
      view.focus();
      assert(tabKey(), `Tab did nothing in ${name}`);
      assert(doc().startsWith(`${wanted}function`), `${name} after Tab starts ${JSON.stringify(doc().slice(0, 12))}`);
    };
    await startWith("tabbed.js", ascii("function a() {\n\treturn 1;\n}\n"), "\t");
    await startWith("spaced.js", ascii("function a() {\n    return 1;\n}\n"), "    ");
    flows.__closeAllNow();
    await h.openContent("New page", [["index.html", page("New")]]);
    view.dispatch({ selection: { anchor: 0 } });
    view.focus();
    assert(tabKey(), "Tab did nothing in the new page");
    assert(doc().startsWith("  <!doctype"), `the new page after Tab starts ${JSON.stringify(doc().slice(0, 12))}`);
  });

  await t("typing in a text file leaves the page alone", async () => {
    const project = await h.openContent("Page and notes", [["index.html", page("Page")], ["notes.txt", "<h1>Notes</h1>\n"]]);
    const notes = tabsOf(project).find((tab) => tab.name === "notes.txt");
    switchTo(notes.path);
    assert(P, "no My page panel");
    await h.settle();
    const loads = P.loadId;
    const sent = P.pv;
    typeAfter("<h1>Notes", " typed");
    await wait(300);
    eq(P.out, null, "a message is outstanding");
    eq(P.pv, sent, "the page version");
    eq(P.loadId, loads, "loads");
    eq((await probe("h1")).text, "Page", "the page's h1");
    eq(tabsOf(project).length, 2, "tabs");
  });
}

// The self-test's own tests of the New dialog, the samples and the template
// gallery, the engine check of all content, and the save and open flows.
import { S, activeTab, isChanged } from "../state.js";
import * as check from "../engine-check.js";
import { RED, cssLink, page, pageShows, pageStyled } from "./core-kit.js";

export const MIN_TEMPLATES = 42;
export const MIN_SAMPLES = 47;
export const MIN_TOPICS = 100;
export const MIN_ENGINE = [["pages", 112], ["sheets", 11], ["snippets", 259]];
const SAMPLE_IDS = ["space-poster", "space-club", "my-hobby", "pancakes", "gallery"];

const squeeze = (text) => String(text ?? "").replace(/\s+/g, " ").trim();
const isPicture = (name) => /\.(png|jpe?g|gif|svg|webp|bmp|ico|avif)$/i.test(name);
const pictureSources = (html) =>
  [...html.matchAll(/<img\b[^>]*\bsrc\s*=\s*["']([^"']+)["']/gi)].map((m) => m[1]).filter((src) => !/^(https?:|data:)/i.test(src));

function firstCustomProperty(css) {
  const root = /:root\s*\{([^}]*)\}/.exec(css);
  const decl = root && /(--[\w-]+)\s*:\s*([^;]+);/.exec(root[1]);
  return decl ? { name: decl[1], value: squeeze(decl[2]) } : null;
}

export async function galleryTests(h) {
  const {
    t, assert, eq, until, wait, sample, openContent, disk, readDisk, doc, typeAfter, replace, probe, settle, switchTo,
    tabNamed, flows, invoke, waitDialog, click, setField, dialogGone, dialogRoot, clickLink, $, parent, freshFolder,
  } = h;
  const tabNames = () => S.tabs.map((tab) => tab.name).join(" ");
  const dialogText = () => dialogRoot().textContent;
  const all = async () => {
    const list = await invoke("samples");
    return Array.isArray(list) ? list : [];
  };
  const templates = async () => (await all()).filter((item) => item.group === "template" && flows.shownHere(item));
  const enough = (list) => assert(list.length >= MIN_TEMPLATES, `only ${list.length} templates`);
  const openSample = async (id) => sample(id);
  const pagesOf = (project) => h.tabsOf(project).filter((tab) => /\.html?$/i.test(tab.name));
  const pictureLoads = async (src) =>
    until(async () => (await probe(`img[src="${src}"]`)).natural > 0, `the picture ${src} to load`);

  await t("New shows both ways and five samples, each with a working page", async () => {
    const making = flows.newFlow();
    await waitDialog("What do you want to make?");
    for (const text of ["Style inside the page", "Style in a separate file", "Space poster", "Space club website", "My hobby page", "Pancake recipe", "Photo gallery"]) {
      assert(dialogText().includes(text), `the New dialog lacks ${text}`);
    }
    click("Cancel");
    await making;
    for (const id of SAMPLE_IDS) {
      flows.__closeAllNow();
      const project = await openSample(id);
      eq(project?.kind, "sample", `${id}: kind`);
      assert((await probe("h1")).found, `${id}: no h1`);
      if (id === "gallery") await until(async () => (await probe("img")).natural > 0, "the gallery's picture");
    }
  });

  await t("a template that needs CSS this Mac lacks stays out of the gallery (D11)", async () => {
    assert(flows.shownHere({ id: "a" }), "a template without needs is hidden");
    assert(flows.shownHere({ id: "b", needs: ["(display: grid)", "selector(:hover)"] }), "a template with common needs is hidden");
    assert(!flows.shownHere({ id: "c", needs: ["(display: no-such-display)"] }), "an unknown display is shown");
    assert(!flows.shownHere({ id: "d", needs: ["not a condition ((("] }), "an unreadable need is shown");
  });

  const openGallery = async () => {
    const making = flows.newFlow();
    await waitDialog("What do you want to make?");
    click("Template gallery");
    await until(() => dialogRoot().querySelector(".tpl-list"), "the gallery");
    // Wrapped: an async function's answer that is a promise would be waited for.
    return { making };
  };

  await t("the template gallery: hover shows each preview fast, Back returns to New", async () => {
    const list = await templates();
    enough(list);
    const { making } = await openGallery();
    dialogRoot().querySelector('.tpl-chip[data-filter="all"]').click();
    const rows = [...dialogRoot().querySelectorAll(".tpl-row")];
    eq(rows.length, list.length, "rows");
    let slowest = 0;
    for (let i = rows.length - 1; i >= 0; i--) {
      const row = rows[i];
      const template = list[Number(row.dataset.index)];
      const thumb = row.querySelector(".tpl-thumb");
      row.scrollIntoView({ block: "nearest" });
      await until(() => thumb.complete && thumb.naturalWidth > 0, `the small picture of ${template.title}`);
      const start = performance.now();
      row.dispatchEvent(new PointerEvent("pointerover", { bubbles: true }));
      eq($("tpl-name").textContent, template.title, "tpl-name");
      eq($("tpl-layout").textContent, template.layout, "tpl-layout");
      eq($("tpl-shows").children.length, (template.shows ?? []).length, "tpl-shows");
      eq(row.tabIndex, 0, `${template.title}: the Tab stop`);
      const big = dialogRoot().querySelector(".tpl-big");
      await until(() => big.dataset.index === row.dataset.index && big.complete && big.naturalWidth > 0, `the preview of ${template.title}`);
      slowest = Math.max(slowest, performance.now() - start);
    }
    eq(rows.filter((row) => row.tabIndex === 0).length, 1, "Tab stops");
    assert(slowest < 400, `a preview took ${Math.round(slowest)} ms to show`);
    dialogRoot().querySelector(".tpl-back").click();
    await waitDialog("What do you want to make?");
    await until(() => document.activeElement?.classList.contains("row-templates"), "the focus on the gallery row");
    click("Cancel");
    await making;
  });

  await t("the template gallery filters by kind, and keeps the filter after Back", async () => {
    const list = await templates();
    enough(list);
    const { making } = await openGallery();
    const chips = [...dialogRoot().querySelectorAll(".tpl-chip")];
    eq(chips[0].dataset.filter, "all", "first chip");
    eq(Number(chips[0].querySelector(".tpl-count").textContent), list.length, "all count");
    const categories = new Set(list.map((item) => item.category));
    for (const chip of chips) {
      chip.click();
      const id = chip.dataset.filter;
      const wanted = list.filter((item) => id === "all" || item.category === id).map((item) => item.title);
      const shown = [...dialogRoot().querySelectorAll(".tpl-row")].filter((row) => !row.hidden);
      eq(shown.map((row) => row.querySelector(".row-title").textContent).join("|"), wanted.join("|"), `${id}: templates`);
      eq(Number(chip.querySelector(".tpl-count").textContent), wanted.length, `${id}: count`);
      eq(chips.filter((c) => c.getAttribute("aria-pressed") === "true").length, 1, `${id}: pressed chips`);
      const heads = [...dialogRoot().querySelectorAll(".tpl-cat")].filter((head) => !head.hidden);
      eq(heads.length, id === "all" ? categories.size : 0, `${id}: headings`);
      eq($("tpl-name").textContent, wanted[0], `${id}: the title under the preview`);
      eq(shown[0].tabIndex, 0, `${id}: the first row is the Tab stop`);
    }
    const picked = chips[chips.length - 1];
    picked.click();
    dialogRoot().querySelector(".tpl-back").click();
    await waitDialog("What do you want to make?");
    click("Template gallery");
    await until(() => dialogRoot().querySelector(".tpl-list"), "the gallery again");
    const pressed = dialogRoot().querySelector('.tpl-chip[aria-pressed="true"]');
    eq(pressed?.dataset.filter, picked.dataset.filter, "the chip after Back");
    const first = [...dialogRoot().querySelectorAll(".tpl-row")].find((row) => !row.hidden);
    await until(() => document.activeElement === first, "the focus on the first row of the category");
    click("Cancel");
    await making;
  });

  await t("every template opens, and all its pages, pictures and style load", async () => {
    const list = await templates();
    assert(list.length >= MIN_TEMPLATES, `the gallery holds ${list.length} templates`);
    for (const template of list) {
      flows.__closeAllNow();
      const content = await invoke("open_sample", { id: template.id });
      const project = await openSample(template.id);
      eq(project.kind, "sample", `${template.id}: kind`);
      eq(activeTab()?.name, "index.html", `${template.id}: active`);
      const prop = firstCustomProperty(content.files.find((file) => file.name === "style.css")?.code ?? "");
      assert(prop, `${template.id}: no custom property in :root`);
      for (const file of content.files.filter((f) => /\.html$/i.test(f.name))) {
        h.preview.__nav(h.preview.urlFor(h.tabNamed(project, file.name).path, 0));
        await until(() => h.P.showing?.endsWith(file.name), `${template.id}: ${file.name} shown`);
        await settle();
        assert((await probe('[aria-current="page"]')).found, `${template.id}/${file.name}: the menu does not mark the page`);
        eq(squeeze((await probe("html", prop.name)).value), prop.value, `${template.id}/${file.name}: ${prop.name}`);
        for (const src of pictureSources(file.code)) await pictureLoads(src);
      }
    }
  });

  await t("every template works as a site: each page is a tab, its menu goes there and home again, and each page takes the typing", async () => {
    const list = await templates();
    enough(list);
    for (const template of list) {
      flows.__closeAllNow();
      const content = await invoke("open_sample", { id: template.id });
      const project = await openSample(template.id);
      const others = content.files.filter((f) => /\.html$/i.test(f.name) && f.name !== "index.html").map((f) => f.name);
      eq(h.tabsOf(project).map((tab) => tab.name).join(" "), ["index.html", "style.css", ...others].join(" "), `${template.id}: tabs`);
      for (const name of others) {
        await clickLink(`a[href="${name}"]`);
        await until(() => activeTab()?.name === name, `${template.id}: ${name} active`);
        assert((await probe(`a[aria-current="page"][href="${name}"]`)).found, `${template.id}: ${name} not marked`);
        const at = h.doc().search(/<h1[^>]*>/);
        const open = /<h1[^>]*>/.exec(h.doc())[0];
        h.view.dispatch({ changes: { from: at + open.length, insert: "Zq " }, userEvent: "input.type" });
        await pageShows(h, "h1", (text) => String(text).startsWith("Zq "));
        await clickLink('a[href="index.html"]');
        await until(() => activeTab()?.name === "index.html", `${template.id}: home again`);
      }
      if (others.length > 0) {
        switchTo(tabNamed(project, "style.css").path);
        await settle();
        await clickLink(`a[href="${others[0]}"]`);
        await until(() => h.P.showing?.endsWith(others[0]), `${template.id}: ${others[0]} shown behind style.css`);
        eq(activeTab()?.name, "style.css", `${template.id}: the active tab`);
        await clickLink('a[href="index.html"]');
        await until(() => h.P.showing?.endsWith("index.html"), `${template.id}: home behind style.css`);
      }
    }
  });

  await t("a saved site opened by one page: a link opens the next page as a tab, and home again", async () => {
    const saved = await disk([["index.html", page("Home", '  <h1>Home</h1>\n  <a href="b.html">B</a>\n')], ["b.html", page("Bee", '  <h1>Bee</h1>\n  <a href="index.html">Home</a>\n')]]);
    await flows.__openList([saved.paths[0]]);
    await settle();
    eq(S.tabs.length, 1, "tabs");
    await clickLink('a[href="b.html"]');
    await until(() => activeTab()?.name === "b.html", "b.html as a tab");
    await pageShows(h, "h1", "Bee");
    await clickLink('a[href="index.html"]');
    await until(() => activeTab()?.name === "index.html", "the index tab");
    await pageShows(h, "h1", "Home");
  });

  await t("a link to a place on another page opens that page and goes to the place", async () => {
    const paragraphs = (n) => Array.from({ length: n }, (_, i) => `  <p>Filler ${i}</p>\n`).join("");
    const saved = await disk([
      ["index.html", page("Home", '  <h1>Home</h1>\n  <a href="b.html#far">Far</a>\n')],
      ["b.html", page("Bee", `${paragraphs(120)}  <h2 id="far">Far</h2>\n${paragraphs(120)}`)],
    ]);
    await flows.__openList([saved.paths[0]]);
    await settle();
    await clickLink('a[href="b.html#far"]');
    await until(() => activeTab()?.name === "b.html", "b.html as a tab");
    await until(async () => String((await probe("body")).url).endsWith("#far"), "the address to end with #far");
  });

  await t("every template can be changed and saved, and opens again from its folder with its pictures", async () => {
    const list = await templates();
    enough(list);
    let most = null;
    for (const template of list) {
      flows.__closeAllNow();
      const content = await invoke("open_sample", { id: template.id });
      const project = await openSample(template.id);
      const css = content.files.find((f) => f.name === "style.css").code;
      const prop = firstCustomProperty(css);
      assert(prop, `${template.id}: no custom property`);
      switchTo(tabNamed(project, "style.css").path);
      const decl = new RegExp(`${prop.name}\\s*:\\s*[^;]+;`).exec(h.doc())[0];
      replace(decl, `${prop.name}: #123456;`);
      for (const tab of pagesOf(project)) {
        switchTo(tab.path);
        await settle();
        eq(squeeze((await probe("html", prop.name)).value), "#123456", `${template.id}/${tab.name}: the changed value`);
      }
      const folder = await flows.__firstSaveTo(project, parent, `${template.title} ${freshFolder()}`);
      assert(folder, `${template.id}: the save answered no folder`);
      const names = await invoke("test_list_folder", { path: folder });
      for (const file of content.files) assert(names.includes(file.name.split("/")[0]), `${template.id}: ${file.name} is not in the folder`);
      assert((await readDisk(`${folder}/style.css`)).includes(`${prop.name}: #123456;`), `${template.id}: style.css on disk`);
      const pictures = content.files.filter((f) => isPicture(f.name)).length;
      if (!most || pictures > most.pictures) most = { folder, pictures, content };
    }
    flows.__closeAllNow();
    await flows.__openList([`${most.folder}/index.html`]);
    await settle();
    eq(h.activeProject()?.folder, most.folder, "the project's folder");
    let loaded = 0;
    for (const file of most.content.files.filter((f) => /\.html$/i.test(f.name))) {
      h.preview.__nav(h.preview.urlFor(`${most.folder}/${file.name}`, 0));
      await until(() => h.P.showing?.endsWith(file.name), `${file.name} shown`);
      for (const src of pictureSources(file.code)) {
        await pictureLoads(src);
        loaded += 1;
      }
    }
    assert(loaded >= 1, "no picture loaded from disk");
  });

  await t("every template, sample and Help topic uses only CSS and HTML this WebKit understands", async () => {
    check.resetCounted();
    const problems = [];
    const items = (await all()).filter((item) => item.group !== "template" || flows.shownHere(item));
    for (const item of items) {
      const content = await invoke("open_sample", { id: item.id });
      problems.push(...(check.checkFiles(content.files.filter((f) => !isPicture(f.name) && !f.picture), item.id) ?? []));
    }
    const index = await invoke("help_index");
    const entries = Array.isArray(index) ? index : (index?.topics ?? []);
    for (const entry of entries) problems.push(...(check.checkTopic(await invoke("help_topic", { id: entry.id })) ?? []));
    if (problems.length) throw new Error(`${problems.length} problems:\n${problems.slice(0, 25).join("\n")}`);
    assert(items.length >= MIN_SAMPLES, `checked ${items.length} samples and templates, wanted at least ${MIN_SAMPLES}`);
    assert(entries.length >= MIN_TOPICS, `checked ${entries.length} Help topics, wanted at least ${MIN_TOPICS}`);
    for (const [what, least] of MIN_ENGINE) {
      assert(check.counted[what] >= least, `checked ${check.counted[what]} ${what}, wanted at least ${least}`);
    }
    const unread = check.counted.unread ?? [];
    if (unread.length) throw new Error(`${unread.length} snippets this check cannot read:\n${unread.slice(0, 10).join("\n")}`);
  });

  await t("New project cards work: one file, then two files", async () => {
    let making = flows.newFlow();
    await waitDialog("What do you want to make?");
    click("Style inside the page");
    await making;
    eq(S.tabs.length, 1, "one tab");
    eq(h.activeProject().kind, "new", "kind");
    assert(document.querySelector("#tab-list .active .tab-dot"), "no changed dot");
    eq($("status-text").textContent, "Not saved yet", "status-text");
    flows.__closeAllNow();
    making = flows.newFlow();
    await waitDialog("What do you want to make?");
    click("Style in a separate file");
    await making;
    eq(S.tabs.length, 2, "two tabs");
    await pageStyled(h, "h1", "color", "rgb(0, 128, 128)");
  });

  await t("editing style.css changes both pages", async () => {
    const project = await sample("space-club");
    switchTo(tabNamed(project, "style.css").path);
    replace("gold", "red");
    switchTo(tabNamed(project, "planets.html").path);
    await pageStyled(h, "h1", "color", RED);
    switchTo(tabNamed(project, "my-page.html").path);
    await pageStyled(h, "h1", "color", RED);
  });

  await t("+ adds a page and a CSS file, and the tick adds a working link", async () => {
    const project = await sample("space-club");
    let adding = flows.addFileFlow();
    await waitDialog("Make a new file");
    setField("#dlg-file", "My Moon");
    await until(() => dialogText().includes("my-moon.html"), "my-moon.html in the dialog");
    await h.clickOn("Make the file");
    await adding;
    await until(() => activeTab()?.name === "my-moon.html", "my-moon.html to open");
    assert(/<title>My [Mm]oon<\/title>/.test(doc()), "the title");
    await pageShows(h, "h1", (text) => String(text).toLowerCase() === "my moon");
    switchTo(tabNamed(project, "my-page.html").path);
    adding = flows.addFileFlow();
    await waitDialog("Make a new file");
    dialogRoot().querySelector('[data-chip="style"]').click();
    setField("#dlg-file", "extra");
    await h.clickOn("Make the file");
    await adding;
    await until(() => activeTab()?.name === "extra.css", "extra.css to open");
    assert(h.tabNamed(project, "my-page.html").state.doc.toString().includes('href="extra.css"'), "no link to extra.css");
    replace("color: teal", "color: red");
    await pageStyled(h, "h1", "color", RED);
    assert(h.P.lastLinks.includes("extra.css"), `linked files: ${h.P.lastLinks}`);
  });

  await t("a taken name is refused with a reason", async () => {
    const saved = await disk([["a.html", page("A")], ["on-disk.txt", "x\n"]]);
    await flows.__openList([saved.paths[0]]);
    const adding = flows.addFileFlow();
    await waitDialog("Make a new file");
    setField("#dlg-file", "a");
    await until(() => dialogText().includes("You already have a file called a.html."), "the taken-name reason");
    const make = [...dialogRoot().querySelectorAll("button")].find((b) => b.textContent.includes("Make the file"));
    assert(make?.disabled, "Make the file is not disabled");
    click("Cancel");
    await adding;
  });

  await t("first Save makes one folder with all files, and tabs stay", async () => {
    const project = await sample("gallery");
    const before = doc();
    const name = `Gallery ${freshFolder()}`;
    const saving = flows.saveFlow();
    await waitDialog("Save your project");
    assert(dialogText().includes("sun.jpg"), "the dialog does not list sun.jpg");
    setField("#dlg-name", name);
    await until(() => dialogText().includes(name), "the typed folder name");
    await h.clickOn("Save my project");
    await dialogGone();
    await saving;
    eq(h.baseName(project.folder), name, "the folder's name");
    const names = await invoke("test_list_folder", { path: project.folder });
    for (const file of ["gallery.html", "style.css", "sun.jpg", "tree.jpg", "boat.jpg"]) assert(names.includes(file), `${file} is not in the folder`);
    eq(project.kind, "saved", "kind");
    eq(doc(), before, "the text");
    eq($("status-text").textContent, "Saved", "status-text");
    assert(activeTab().path.startsWith(`${project.folder}/`), "the tab's path");
    await until(async () => (await probe("img")).natural > 0, "the picture from disk");
    assert(String((await probe("img")).url).includes(encodeURIComponent(name)), "the address lacks the folder name");
  });

  await t("later Saves write every changed file, without asking", async () => {
    const saved = await disk([["index.html", page("A", "  <h1>A</h1>\n", cssLink())], ["style.css", "h1 { color: teal; }\n"]]);
    await flows.__openList(saved.paths);
    switchTo(saved.paths[0]);
    typeAfter("<h1>A", "1");
    switchTo(saved.paths[1]);
    replace("teal", "navy");
    assert(await flows.saveFlow(), "the save");
    assert(!h.isDialogOpen(), "a question was asked");
    assert((await readDisk(saved.paths[0])).includes("<h1>A1"), "index.html not written");
    assert((await readDisk(saved.paths[1])).includes("navy"), "style.css not written");
  });

  await t("Save where a folder of that name exists asks for another name", async () => {
    await invoke("save_project", { parent, name: "Taken", files: [{ name: "keep.txt", text: "keep\n" }] });
    const project = await openContent("Fresh", [["index.html", page("Fresh")]]);
    const saving = flows.saveFlow();
    await waitDialog("Save your project");
    setField("#dlg-name", "Taken");
    await h.clickOn("Save my project");
    await until(() => dialogText().includes("You already have a folder called Taken here. Pick another name."), "the taken-folder line");
    eq(JSON.stringify(await invoke("test_list_folder", { path: `${parent}/Taken` })), JSON.stringify(["keep.txt"]), "Taken");
    click("Cancel");
    await saving;
    eq(project.kind, "new", "kind");
  });

  await t("Open asks about a project folder, and both answers work", async () => {
    const saved = await disk([["a.html", page("A")], ["b.html", page("B")], ["style.css", "h1 {}\n"]]);
    await invoke("test_write_bytes", { path: `${saved.folder}/pic.png`, bytes: [0x89, 0x50, 0x4e, 0x47] });
    const b = saved.paths[1];
    let opening = flows.openPaths([b]);
    await waitDialog("Open all the files in this folder?");
    assert(dialogText().includes("You picked this"), "the picked tag");
    click("Just this file");
    await opening;
    eq(tabNames(), "b.html", "tabs after Just this file");
    flows.__closeAllNow();
    opening = flows.openPaths([b]);
    await waitDialog("Open all 3 files");
    click("Open all 3 files");
    await opening;
    eq(tabNames(), "b.html a.html style.css", "tabs after Open all");
    eq(activeTab()?.name, "b.html", "active");
    eq(h.activeProject().kind, "saved", "kind");
  });

  await t("an open file jumps to its tab with no question", async () => {
    const saved = await disk([["a.html", page("A")], ["b.html", page("B")]]);
    await flows.__openList(saved.paths);
    switchTo(saved.paths[1]);
    await flows.openPaths([saved.paths[0]]);
    assert(!h.isDialogOpen(), "a question was asked");
    eq(activeTab()?.path, saved.paths[0], "active");
    eq(S.tabs.length, 2, "tabs");
  });

  await t("a folder with other kinds asks nothing, and offers linked CSS (E6)", async () => {
    const files = [["a.html", page("A", "  <h1>A</h1>\n", cssLink())], ["style.css", "h1 { color: red; }\n"]];
    for (let i = 1; i <= 19; i++) files.push([`p${String(i).padStart(2, "0")}.html`, page(`P${i}`)]);
    files.push(["notes.txt", "n\n"]);
    const saved = await disk(files);
    let opening = flows.openPaths([saved.paths[0]]);
    await waitDialog("Open style.css too?");
    click("Just this page");
    await opening;
    eq(S.tabs.length, 1, "tabs after Just this page");
    await pageStyled(h, "h1", "color", RED);
    flows.__closeAllNow();
    opening = flows.openPaths([saved.paths[0]]);
    await waitDialog("Open style.css too?");
    click("Open style.css too");
    await opening;
    eq(S.tabs.length, 2, "tabs after Open style.css too");
  });

  await t("a page that links a missing style file still shows at once", async () => {
    const start = performance.now();
    const lost = h.P?.lostLoads;
    await openContent("Missing", [["index.html", page("Missing", "  <p>Here</p>\n", cssLink("nope.css"))]]);
    await pageShows(h, "p", "Here");
    const ms = performance.now() - start;
    assert(ms < 1500, `the paragraph took ${Math.round(ms)} ms`);
    eq(h.P.lostLoads, lost, "lost loads");
  });

  await t("editing and saving a sample leaves the one in the app unchanged", async () => {
    const original = await invoke("open_sample", { id: "space-poster" });
    const project = await sample("space-poster");
    typeAfter(/<h1[^>]*>/.exec(doc())?.[0] ?? "<h1>", "Changed ");
    assert(await flows.__firstSaveTo(project, parent, freshFolder()), "the first save");
    const again = await invoke("open_sample", { id: "space-poster" });
    eq(again.files[0].code, original.files[0].code, "the sample's first file");
  });

  await t("Save on an untouched sample opens the dialog", async () => {
    await sample("space-club");
    const label = () => document.querySelector("#btn-save .label")?.textContent;
    await until(() => label() === "Save", "the Save label");
    let claimed = false;
    const watch = new MutationObserver(() => {
      if (label() === "Saved!") claimed = true;
    });
    watch.observe($("btn-save"), { subtree: true, childList: true, characterData: true });
    const saving = flows.saveFlow();
    await waitDialog("Save your project");
    click("Cancel");
    await saving;
    await wait(50);
    watch.disconnect();
    assert(!claimed, "the label read Saved!");
  });

  await t("closing untouched style.css in an unsaved project asks, Keep it keeps it", async () => {
    const project = await sample("space-club");
    const closing = flows.closeTabFlow(tabNamed(project, "style.css").path);
    await waitDialog("Take style.css out of your project?");
    click("Keep it");
    await closing;
    eq(h.tabsOf(project).length, 3, "tabs");
  });

  await t("+ CSS with the tick in a saved project styles the page at once", async () => {
    const saved = await disk([["index.html", page("Look")]]);
    await flows.__openList(saved.paths);
    await settle();
    const adding = flows.addFileFlow();
    await waitDialog("Make a new file");
    dialogRoot().querySelector('[data-chip="style"]').click();
    setField("#dlg-file", "look");
    await h.clickOn("Make the file");
    await adding;
    await until(() => activeTab()?.name === "look.css", "look.css to open");
    assert(isChanged(activeTab()), "the new file counts as saved");
    assert(!(await invoke("test_list_folder", { path: saved.folder })).includes("look.css"), "look.css is on disk already");
    replace("teal", "red");
    await pageStyled(h, "h1", "color", RED);
    assert(await flows.saveFlow(), "the save");
    assert((await readDisk(`${saved.folder}/look.css`)).includes("color: red"), "look.css on disk");
  });
}

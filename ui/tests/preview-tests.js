// Self-tests of the My page panel, the page helper and page-code linking in
// the real window: projects are made here from files written into the test
// folder, so the rows depend only on the preview scheme and the editor.
import { layout, toggleSide } from "../panels.js";
import { renderStrip, switchTo, syncMenu } from "../tabs.js";
import { activeTab, kindOrCode, languageIdFor, sameFile } from "../state.js";
import { SCRIPT_HINT } from "../preview.js";
import * as link from "../link.js";
import { STATE_WAIT_MS } from "./runner.js";
import { PNG } from "./core-kit.js";

const DOCTYPE = "<!doctype html>\n";

function pageText(body, head = "") {
  return `${DOCTYPE}<html lang="en">\n<head>\n<meta charset="utf-8">\n<title>Test</title>\n${head}</head>\n<body>\n${body}\n</body>\n</html>\n`;
}

export async function previewTests(h) {
  const { t, assert, eq, until, wait, invoke, S, $ } = h;
  const preview = h.preview;
  if (!preview) return;
  const P = preview.state;

  let sites = 0;

  async function openSite(files, { open = null, page = "index.html" } = {}) {
    const id = `pvt-${++sites}`;
    const dir = `${h.parent}/${h.freshFolder()}`;
    await invoke("test_make_folder", { path: dir });
    const texts = Object.entries(files).filter(([, value]) => typeof value === "string");
    const written = await invoke("write_files", { files: texts.map(([name, text]) => ({ path: `${dir}/${name}`, text })) });
    assert(written.every((row) => row.ok), `writing the site: ${JSON.stringify(written)}`);
    for (const [name, bytes] of Object.entries(files)) {
      if (Array.isArray(bytes)) await invoke("test_write_bytes", { path: `${dir}/${name}`, bytes });
    }
    const project = {
      id, name: id, kind: "saved", folder: dir, pageTab: page ? `${dir}/${page}` : null, hiddenFiles: [], stamp: 0, lone: false,
      bigFolder: false, fromFolder: true, writing: Promise.resolve(), autosaveOff: false, folderRefused: false,
    };
    S.projects.set(id, project);
    await S.ed.loadLanguages([...new Set(texts.map(([name]) => languageIdFor(name)))]);
    const tabs = {};
    for (const [name, text] of texts) {
      if (open && !open.includes(name)) continue;
      const kind = kindOrCode(name);
      const language = languageIdFor(name);
      const state = S.ed.newState(text, language, null, { teaching: Boolean(kind?.teaching), fileName: name });
      const tab = {
        path: `${dir}/${name}`, name, projectId: id, kind: kind?.id ?? "code", language, style: null, state,
        savedDoc: state.doc, pageY: 0, topicId: null, bar: null, typed: false, dotShown: false,
      };
      tabs[name] = tab;
      S.tabs.push(tab);
    }
    renderStrip();
    layout();
    if (page) {
      switchTo(project.pageTab);
      await live(project.pageTab);
    } else {
      switchTo(Object.values(tabs)[0].path);
    }
    return {
      dir,
      project,
      tab: (name) => tabs[name],
      close() {
        for (const tab of S.tabs.filter((one) => one.projectId === id)) S.ed.drop(tab);
        S.tabs = S.tabs.filter((one) => one.projectId !== id);
        S.projects.delete(id);
        S.activePath = null;
        preview.reset();
        renderStrip();
        layout();
        syncMenu();
      },
    };
  }

  async function live(path, ms = 6000) {
    await until(
      () => P.phase === "live" && sameFile(P.showing, path),
      () => `${path} to go live (phase ${P.phase}, showing ${P.showing}, load ${P.loadId})`,
      ms,
    );
    await h.settle();
  }

  function type(tab, text, at = null) {
    const view = tab.view;
    const from = at ?? view.state.selection.main.head;
    view.dispatch({ changes: { from, insert: text }, selection: { anchor: from + text.length }, userEvent: "input.type" });
  }

  function erase(tab, from, to) {
    tab.view.dispatch({ changes: { from, to }, selection: { anchor: from }, userEvent: "delete" });
  }

  function offsetOf(tab, marker) {
    const at = tab.view.state.doc.toString().indexOf(marker);
    assert(at >= 0, `no ${marker} in ${tab.name}`);
    return at;
  }

  // Everything the page posts to the panel, as the panel receives it.
  function record() {
    const seen = [];
    const frame = $("preview");
    const on = (event) => {
      if (event.source === frame.contentWindow && event.data) seen.push(event.data);
    };
    window.addEventListener("message", on);
    return { seen, stop: () => window.removeEventListener("message", on) };
  }

  async function probe(sel, prop = null, extra = {}) {
    const reply = await preview.__probe(sel, prop, extra);
    assert(reply, `no answer to the probe of ${sel}`);
    return reply;
  }

  const hint = () => $("page-hint").textContent;

  // Every update the panel sends, marked at the moment it sends it (it sets
  // the kind of its outstanding message), with what still waited then: times
  // and orders between the program's own steps, not where a poll looked.
  // `afterNext(fn)` runs fn right after the next send, before any answer
  // from the page can arrive.
  function markSends() {
    const marks = [];
    let kind = P.outKind;
    let after = null;
    Object.defineProperty(P, "outKind", {
      configurable: true,
      enumerable: true,
      get: () => kind,
      set: (value) => {
        if (value != null) marks.push({ id: P.out, kind: value, at: performance.now(), htmlWaiting: Boolean(P.pendingHtml) });
        kind = value;
        if (value != null && after) {
          queueMicrotask(after);
          after = null;
        }
      },
    });
    return {
      marks,
      afterNext(fn) {
        after = fn;
      },
      stop() {
        delete P.outKind;
        P.outKind = kind;
      },
    };
  }

  function cursorAt(tab, at) {
    tab.view.dispatch({ selection: { anchor: at } });
  }

  await t("typing: a burst of keys sends two page updates and no load; an unfinished tag holds 3 s; a style edit goes first", async () => {
    const site = await openSite({ "index.html": pageText('<p id="x">Hello</p>\n<h1>Title</h1>', '<link rel="stylesheet" href="style.css">\n'), "style.css": "p { color: red; }\n" });
    const sends = markSends();
    try {
      const page = site.tab("index.html");
      const css = site.tab("style.css");
      const loads = P.loadId;
      let at = offsetOf(page, "Hello") + 5;
      // One update first, so the pace follows this light page and not the
      // one an earlier test left behind.
      type(page, "a", at++);
      await h.settle();
      const ids = P.nextId;
      // The first key of the burst goes out at once, or after one painted
      // frame on a page the pace calls slow (a loaded machine); the other
      // four come while it is in flight, however quick the page's answer,
      // and make one more update.
      let rest = null;
      sends.afterNext(() => {
        rest = { inFlight: P.out != null };
        for (const letter of "cdef") type(page, letter, at++);
      });
      type(page, "b", at++);
      await until(() => rest, "the first update of the burst to go out", STATE_WAIT_MS);
      assert(rest.inFlight, "the first update of the burst is in flight");
      await h.settle();
      eq(P.nextId - ids, 2, "updates sent for five quick keys");
      eq(P.loadId, loads, "a load while typing");
      eq((await probe("#x")).text, "Helloabcdef", "the page text");

      const before = P.nextId;
      const started = performance.now();
      type(page, "<di", offsetOf(page, "</p>"));
      assert(P.hold, "no hold inside <di");
      await until(() => P.nextId > before, "the held update", STATE_WAIT_MS);
      const held = sends.marks.find((mark) => mark.id >= before).at - started;
      assert(held >= 2900, `an update went out inside an unfinished tag, ${Math.round(held)} ms after the key`);
      await h.settle();
      const tag = offsetOf(page, "<di");
      erase(page, tag, tag + 3);
      await h.settle();

      S.rightView = "help";
      try {
        type(page, "!", offsetOf(page, "</h1>"));
        css.state = css.state.update({ changes: { from: 0, insert: "h1 { color: blue; }\n" } }).state;
        preview.onKey(css);
        eq(P.out, null, "an update went out while Help covers the page");
      } finally {
        S.rightView = "page";
      }
      const sent = sends.marks.length;
      // A page the pace calls slow (a busy machine) goes out a little later.
      preview.pump();
      await until(() => sends.marks.length > sent, "an update after Help", STATE_WAIT_MS);
      const first = sends.marks[sent];
      eq(first.kind, "css", "the kind sent first");
      assert(first.htmlWaiting, "the page text was sent before the style");
      await h.settle();
      eq((await probe("h1", "color")).value, "rgb(0, 0, 255)", "the edited style");
      eq((await probe("h1")).text, "Title!", "the page edit");
      eq(P.loadId, loads, "a load for a style edit");
    } finally {
      sends.stop();
      site.close();
    }
  });

  await t("loads: a doctype change reloads; a stale ready sets the address again once; a lost ready is retried, then the panel empties", async () => {
    const site = await openSite({ "index.html": pageText("<p>Standards</p>"), "notes.txt": "no page here\n" });
    const saved = { lost: P.lostLoads, traces: P.lostTraces.length };
    try {
      const page = site.tab("index.html");
      const loads = P.loadId;
      erase(page, 0, DOCTYPE.length);
      await until(() => P.loadId === loads + 1, "a load after the doctype went");
      await live(page.path);
      eq((await probe("p")).found, true, "the page after the reload");

      const frame = $("preview");
      const fakeReady = (v) => window.dispatchEvent(new MessageEvent("message", { data: { t: "ready", v }, source: frame.contentWindow }));
      await preview.load();
      const id = P.loadId;
      eq(P.srcFor, id, "the address of the load");
      fakeReady(id - 1);
      assert(frame.src.endsWith(`?v=${id}&again=1`), `not set again: ${frame.src}`);
      eq(P.againFor, id, "againFor");
      const again = frame.src;
      fakeReady(id - 2);
      eq(frame.src, again, "the address was set a second time");
      await live(page.path);
      eq(P.loadId, id, "the load that went live");

      P.showing = `${site.dir}/notes.txt`;
      preview.load();
      await until(() => P.lostLoads === saved.lost + 1, "the first lost load", 4500);
      eq(P.phase, "loading", "phase after the first loss");
      await until(() => P.phase === "none", "the panel to empty after the second loss", 11500);
      assert(frame.hidden && !$("page-empty").hidden, "the frame still shows");
      eq(P.lostLoads, saved.lost + 1, "lost loads");
    } finally {
      // The report counts only losses no test asked for.
      P.lostLoads = saved.lost;
      P.lostTraces.length = saved.traces;
      site.close();
    }
  });

  await t("links in the page: mail does nothing, the web goes out, #top scrolls, a page is followed, a picture shows alone", async () => {
    const body = [
      '<a id="to-mail" href="mailto:ana@example.com">Mail</a>',
      '<a id="to-web" href="https://example.invalid/page">Web</a>',
      '<a id="to-about" href="about.html">About</a>',
      '<div style="height: 3000px"></div>',
      '<a id="to-top" href="#top">Top</a>',
    ].join("\n");
    const about = pageText('<p id="about">About</p>\n<a id="to-cat" href="cat.png">Cat</a>');
    const site = await openSite({ "index.html": pageText(body), "about.html": about, "cat.png": PNG }, { open: ["index.html"] });
    const seen = record();
    try {
      const loads = P.loadId;
      const start = (await probe("")).url;
      eq((await preview.__click("#to-mail"))?.found, true, "mail link");
      await wait(100);
      eq((await probe("")).url, start, "the address after the mail link");
      eq(P.loadId, loads, "a load for the mail link");

      await preview.__click("#to-web");
      await until(() => seen.seen.some((m) => m.t === "ext" && m.url === "https://example.invalid/page"), "the ext message");
      eq(P.loadId, loads, "a load for the web link");

      preview.postToPage({ t: "scroll", y: 2000 });
      await until(async () => (await probe("")).y > 1000, "the page to scroll down");
      await preview.__click("#to-top");
      await until(async () => (await probe("")).y === 0, "#top to scroll to the top");
      eq(P.loadId, loads, "a load for #top");

      await preview.__click("#to-about");
      await until(() => seen.seen.some((m) => m.t === "nav"), "the nav message");
      const aboutPath = `${site.dir}/about.html`;
      await live(aboutPath);
      eq((await probe("#about")).text, "About", "the linked page");

      await preview.__click("#to-cat");
      await until(() => P.showing === `${site.dir}/cat.png`, "the picture to show");
      eq(P.phase, "none", "phase of a picture");
      assert($("preview").src.includes("/cat.png?v="), `picture address ${$("preview").src}`);
    } finally {
      seen.stop();
      site.close();
    }
  });

  await t("a saved project's unsaved page reaches a full load: a link followed to it shows the editor's text", async () => {
    const site = await openSite({
      "index.html": pageText('<a id="to-about" href="about.html">About</a>', '<link rel="stylesheet" href="style.css">\n'),
      "about.html": pageText('<p id="about">As saved</p>'),
      "style.css": "p { color: red; }\n",
    });
    const sends = markSends();
    try {
      const about = site.tab("about.html");
      const from = about.state.doc.toString().indexOf("As saved");
      about.state = about.state.update({ changes: { from, to: from + "As saved".length, insert: "Not saved yet" } }).state;
      // From a style tab the link loads the page in full, as a new page would.
      switchTo(site.tab("style.css").path);
      await h.settle();
      const loads = P.loadId;
      const sent = sends.marks.length;
      eq((await preview.__click("#to-about"))?.found, true, "the link to about.html");
      await until(() => P.loadId > loads && P.phase === "live" && sameFile(P.showing, about.path), "a full load of about.html", STATE_WAIT_MS);
      await h.settle();
      eq((await probe("#about")).text, "Not saved yet", "the text in the frame");
      eq(sends.marks.slice(sent).filter((mark) => mark.kind === "html").length, 0, "page updates after the load");
      assert((await h.readDisk(about.path)).includes("As saved"), "the file on disk changed");
    } finally {
      sends.stop();
      site.close();
    }
  });

  await t("the overlay: 601 boxes on a 700-element page; a:hover and ::selection count their elements; p[ is refused", async () => {
    const paras = Array.from({ length: 700 }, (_, i) => `<p>Line ${i}</p>`).join("\n");
    const site = await openSite({ "index.html": pageText(`<a href="#a">a</a> <a href="#b">b</a> <a href="#c">c</a>\n${paras}`) });
    const seen = record();
    try {
      link.toggleBoxes();
      await until(async () => (await probe("")).inspect.boxCount === 601, "601 boxes counted");
      await until(() => hint() === "Showing the first 600 boxes", () => `the box hint (now ${hint()})`);
      const rules = [
        ["a:hover", null, true],
        ["::selection", "all", true],
        ["p[", 0, false],
      ];
      const all = (await probe("", null, { names: true })).names.length;
      for (const [sel, wanted, ok] of rules) {
        const from = seen.seen.length;
        assert(preview.postToPage({ t: "rule", sel, show: true }), "the rule was dropped");
        const reply = await until(() => seen.seen.slice(from).find((m) => m.t === "ruled"), `the count of ${sel}`);
        eq(reply.ok, ok, `${sel} accepted`);
        eq(reply.count, wanted === "all" ? all : wanted ?? 3, `${sel} count`);
      }
      preview.postToPage({ t: "rule", sel: null });
    } finally {
      seen.stop();
      if (link.boxesOn()) link.toggleBoxes();
      site.close();
    }
  });

  await t("names leave the overlay out; hovering lights code only in sync; a tablet on a 500 px side is scaled; the style hint follows the link", async () => {
    const site = await openSite({ "index.html": pageText('<p id="x">Hello</p>'), "site.css": "p { color: green; }\n" });
    const left = $("left");
    try {
      const page = site.tab("index.html");
      link.toggleBoxes();
      const named = await until(async () => {
        const reply = await probe("", null, { names: true });
        return reply.inspect.layer ? reply : null;
      }, "the overlay to be attached");
      assert(!named.names.includes("qb-layer"), `names: ${named.names.join(" ")}`);
      assert(!named.html.includes("<qb-layer"), "the overlay host in the page's html");
      link.toggleBoxes();

      type(page, "<di", offsetOf(page, "</p>"));
      await preview.__hover("#x");
      await wait(150);
      eq(page.view.dom.querySelector(".cm-lit"), null, "code lit while the page is behind");
      const tag = offsetOf(page, "<di");
      erase(page, tag, tag + 3);
      await h.settle();
      assert(preview.inSync(), "not in sync after the update");
      await preview.__hover("#x");
      await until(() => page.view.dom.querySelector(".cm-lit"), "the paragraph's code to light up");

      const wrap = $("page-frame-wrap");
      const room = wrap.getBoundingClientRect().width;
      left.style.flex = `0 0 ${left.getBoundingClientRect().width + room - 500}px`;
      await until(() => Math.abs(wrap.getBoundingClientRect().width - 500) < 0.5, () => `a 500 px side (now ${wrap.getBoundingClientRect().width})`);
      preview.setWidth("tablet");
      const frame = $("preview");
      eq(frame.style.width, "768px", "tablet width");
      const scale = Number(/scale\(([^)]+)\)/.exec(frame.style.transform)?.[1]);
      assert(Math.abs(scale - 500 / 768) < 1e-4, `tablet scale ${frame.style.transform}`);
      eq($("w-tablet").getAttribute("aria-pressed"), "true", "tablet pressed");
      assert(Math.abs(frame.getBoundingClientRect().width - 500) < 1, `drawn width ${frame.getBoundingClientRect().width}`);
      preview.setWidth("full");
      eq(frame.style.transform, "", "full size keeps a transform");

      switchTo(site.tab("site.css").path);
      await until(() => hint() === "This page does not use site.css yet", () => `the unlinked hint (now ${hint()})`);
      switchTo(page.path);
      type(page, '<link rel="stylesheet" href="site.css">\n', offsetOf(page, "</head>"));
      await h.settle();
      // The new link loads its file after the update is done.
      await until(async () => (await probe("#x", "color")).value === "rgb(0, 128, 0)", "the linked style to apply");
      switchTo(site.tab("site.css").path);
      await until(() => hint() === "site.css changes how this page looks", () => `the linked hint (now ${hint()})`);
    } finally {
      preview.setWidth("full");
      left.style.removeProperty("flex");
      if (link.boxesOn()) link.toggleBoxes();
      site.close();
    }
  });

  await t("a page that declares no colours shows black text on white in either theme", async () => {
    const site = await openSite({ "index.html": pageText("<p>Plain</p>") });
    try {
      eq((await probe("body", "color")).value, "rgb(0, 0, 0)", "body colour");
      eq((await probe("body", "background-color")).value, "rgba(0, 0, 0, 0)", "body background");
      eq(getComputedStyle($("preview")).backgroundColor, "rgb(255, 255, 255)", "frame background");
    } finally {
      site.close();
    }
  });

  await t("the learner's own inline script changes nothing and brings the script hint", async () => {
    const body = '<p id="s">same</p>\n<script>document.getElementById("s").textContent = "changed";</script>';
    const site = await openSite({ "index.html": pageText(body) });
    try {
      eq((await probe("#s")).text, "same", "the text the script would change");
      eq(P.hasScript, true, "hasScript");
      await until(() => hint() === SCRIPT_HINT, () => `the script hint (now ${hint()})`);
      assert($("page-hint").classList.contains("with-link") && $("hint-browser"), "the hint's button");
    } finally {
      site.close();
    }
  });
  await t("Point and marks: a pick made from a style tab selects the tag in the page; a resting cursor flashes a paragraph, never the title", async () => {
    const site = await openSite({
      "index.html": pageText('<p id="a">One</p>\n<p id="b">Two</p>', '<link rel="stylesheet" href="style.css">\n'),
      "style.css": "p { margin: 4px; }\n",
    });
    try {
      const page = site.tab("index.html");
      switchTo(site.tab("style.css").path);
      await h.settle();
      link.togglePoint();
      assert(link.pointOn(), "Point did not turn on from the style tab");
      eq((await probe("")).inspect.point, true, "Point on the page");
      const picked = await preview.__pickAt("#b");
      eq(picked?.picked, true, "the pick");
      await until(() => activeTab() === page, "the page tab to come forward");
      await until(() => {
        const sel = page.view.state.selection.main;
        return !sel.empty && page.view.state.doc.sliceString(sel.from, sel.to) === "p" && sel.from > offsetOf(page, "One");
      }, "the second paragraph's tag name to be selected");
      assert(!link.pointOn(), "Point stayed on after the pick");

      const named = await probe("", null, { names: true });
      cursorAt(page, offsetOf(page, "Two") + 1);
      await until(async () => (await probe("")).inspect.mark === named.ids.indexOf("b"), "the paragraph to flash");
      await until(async () => (await probe("")).inspect.mark === null, "the flash to end", 3500);
      cursorAt(page, offsetOf(page, "<title>") + 8);
      await wait(400);
      eq((await probe("")).inspect.mark, null, "the title was marked");
    } finally {
      if (link.pointOn()) link.togglePoint();
      site.close();
    }
  });

  await t("tabs: two pages of one project morph without a load, another project loads; a script shows the page that uses it; a lone text file shows the no-page box", async () => {
    const first = await openSite({
      "index.html": pageText('<p id="home">Home</p>\n<script src="app.js"></script>'),
      "about.html": pageText('<p id="about">About</p>'),
      "app.js": "console.log(1);\n",
    });
    let second = null;
    let third = null;
    try {
      const loads = P.loadId;
      switchTo(first.tab("about.html").path);
      await live(first.tab("about.html").path);
      eq(P.loadId, loads, "a load between two pages of one project");
      eq((await probe("#about")).text, "About", "the morphed page");

      S.sideManual = "shown";
      switchTo(first.tab("app.js").path);
      await until(() => P.other?.how === "uses" && P.phase === "live", () => `the page that uses app.js (other ${JSON.stringify(P.other)}, phase ${P.phase})`);
      eq($("page-label").textContent, "Showing index.html, which uses app.js", "label");
      S.sideManual = null;

      second = await openSite({ "index.html": pageText('<p id="two">Two</p>') });
      assert(P.loadId > loads, "no load for another project");
      eq((await probe("#two")).text, "Two", "the other project's page");

      third = await openSite({ "notes.txt": "just words\n" }, { page: null });
      S.sideManual = "shown";
      layout();
      await until(() => P.other?.how === "none", () => `the no-page box (other ${JSON.stringify(P.other)})`);
      assert($("page-panel").classList.contains("no-page") && !$("page-none").hidden, "the no-page box is hidden");
      eq($("page-none-line").textContent, "notes.txt is not a web page. My page shows web pages made with HTML, and this folder has none.", "no-page line");
      eq($("page-none-line").querySelector("code.none-code")?.textContent, "notes.txt", "the file name in code");
    } finally {
      S.sideManual = null;
      third?.close();
      second?.close();
      first.close();
    }
  });

  await t("hiding the side during a load and showing it again loads the page", async () => {
    const site = await openSite({ "index.html": pageText('<p id="x">Back</p>') });
    try {
      const before = P.loadId;
      const loading = preview.load();
      toggleSide();
      eq(S.sideShown, false, "the side did not hide");
      await loading;
      assert(P.loadWanted, "no load waits for the side");
      toggleSide();
      await live(site.tab("index.html").path);
      assert(P.loadId > before + 1, "no second load after the side came back");
      eq((await probe("#x")).text, "Back", "the page");
    } finally {
      S.sideManual = null;
      site.close();
    }
  });

  await t("a page's own refresh never reloads My page, served or typed", async () => {
    const refresh = '<meta http-equiv="refresh" content="0">\n';
    const site = await openSite({ "index.html": pageText('<p id="r">Once</p>', refresh) });
    const path = site.tab("index.html").path;
    const loads = async () => (await invoke("test_preview_trace")).filter((line) => line.includes(" req ") && line.includes(path)).length;
    try {
      const first = P.loadId;
      // Nothing happens here to wait for: a refresh would reload the page many times over.
      await wait(5000);
      eq(await loads(), 1, "reads of the page in 5 s");
      type(site.tab("index.html"), "<p>typed</p>\n", offsetOf(site.tab("index.html"), '<p id="r">'));
      await h.settle();
      eq((await probe("#r")).text, "Once", "the page after the edit");
      await wait(2000);
      eq(await loads(), 1, "reads of the page after an edit");
      eq(P.loadId, first, "the panel loaded the page again");
    } finally {
      site.close();
    }
  });

  await t("the My page header's hint wraps instead of being cut, and nothing in the header covers it, at 1280 and 960 wide", async () => {
    const old = await invoke("test_window_state");
    const overlap = (a, b) => a.left < b.right - 0.5 && b.left < a.right - 0.5 && a.top < b.bottom - 0.5 && b.top < a.bottom - 0.5;
    const boxOf = (node) => node.getBoundingClientRect();
    // The hint shows all its words inside the header, and the title's icon,
    // the label, the hint and the buttons keep apart.
    const check = (where) => {
      const hint = $("page-hint");
      const header = boxOf($("page-header"));
      const box = boxOf(hint);
      assert(box.width >= 120, `${where}: the hint is ${Math.round(box.width)} px wide`);
      assert(hint.scrollWidth <= hint.clientWidth + 1 && hint.scrollHeight <= hint.clientHeight + 1, `${where}: the hint is cut`);
      assert(box.top >= header.top - 0.5 && box.bottom <= header.bottom + 0.5, `${where}: the hint leaves the header`);
      const title = boxOf(document.querySelector("#page-header .page-title"));
      const icon = boxOf(document.querySelector("#page-header .page-title > .icon"));
      assert(icon.left >= title.left - 0.5 && icon.right <= title.right + 0.5, `${where}: the icon sticks out of the title`);
      const parts = [
        ["the title", title],
        ["the buttons", boxOf(document.querySelector("#page-header .page-btns"))],
        ...[...hint.getClientRects()].map((rect, i) => [`hint box ${i + 1}`, rect]),
      ];
      for (let i = 0; i < parts.length; i++) {
        for (let j = i + 1; j < parts.length; j++) {
          if (parts[i][0].startsWith("hint") && parts[j][0].startsWith("hint")) continue;
          assert(!overlap(parts[i][1], parts[j][1]), `${where}: ${parts[i][0]} covers ${parts[j][0]}`);
        }
      }
    };
    const sites = [
      [{ "index.html": pageText("<h1>Hi</h1>\n<script>var a = 1;</script>") }, "index.html", SCRIPT_HINT],
      [
        { "index.html": pageText("<h1>Hi</h1>"), "notes-for-the-long-page.css": "p { color: red; }\n" },
        "notes-for-the-long-page.css",
        "This page does not use notes-for-the-long-page.css yet",
      ],
    ];
    try {
      for (const [files, shown, words] of sites) {
        const site = await openSite(files);
        try {
          switchTo(site.tab(shown).path);
          for (const [width, height] of [[1280, 800], [960, 600]]) {
            eq(await invoke("test_set_window_size", { width, height }), true, "resize answered");
            await until(() => window.innerWidth === width, () => `the page to become ${width} wide (now ${window.innerWidth})`);
            await until(() => $("page-hint").textContent === words, () => `the hint "${words}" (${$("page-hint").textContent})`);
            await h.settle();
            check(`"${words}" at ${width}`);
          }
        } finally {
          site.close();
        }
      }
    } finally {
      if (old) {
        await invoke("test_set_window_size", { width: old.width, height: old.height });
        await until(() => Math.abs(window.innerWidth - old.width) < 1, () => `the page to become ${old.width} wide again`);
      }
    }
  });
}

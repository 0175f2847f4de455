// The self-test's own tests of the code editor, the tabs, the divider and
// the live page as it follows typing.
import { RED, LIME, editorKey, frames, labelText, hintText, loads, longPage, page, pageShows, pageStyled } from "./core-kit.js";

export async function editingTests(h) {
  const { t, assert, eq, until, wait, sample, openContent, doc, view, typeAfter, replace, probe, settle, switchTo, tabNamed, $, S } = h;

  const undoIn = () => h.E.undo(S.ed.view);

  await t("three tabs open, colored by language", async () => {
    const project = await sample("space-club");
    eq(h.tabsOf(project).length, 3, "tabs");
    eq($("tab-list").children.length, 3, "tab elements");
    await until(() => view.dom.querySelector(".c-tag"), "the HTML colour class c-tag");
    switchTo(tabNamed(project, "style.css").path);
    await until(() => view.dom.querySelector(".c-prop"), "the CSS colour class c-prop");
    await until(() => view.dom.querySelector(".cm-css-color-picker-wrapper"), "the colour swatch");
  });

  await t("the divider moves a guide line, and the panels take the width on let go", async () => {
    await sample("space-club");
    const left = $("left");
    const bar = $("divider").getBoundingClientRect();
    const middle = bar.left + bar.width / 2;
    const before = left.getBoundingClientRect().width;
    h.divider.start();
    const ghost = await until(() => ($("divider-ghost")?.hidden === false ? $("divider-ghost") : null), "the guide line");
    h.divider.move(middle - 80);
    eq(Math.round(left.getBoundingClientRect().width), Math.round(before), "width while dragging");
    assert(String(ghost.style.transform).includes("-80"), `the guide's transform is ${ghost.style.transform}`);
    h.divider.end();
    assert(ghost.hidden, "the guide is still shown");
    await frames(2);
    eq(Math.round(left.getBoundingClientRect().width), Math.round(before - 80), "width after");
    h.divider.start();
    h.divider.move(middle - 5000);
    h.divider.end();
    await frames(2);
    eq(Math.round(left.getBoundingClientRect().width), 320, "the narrowest width");
    left.style.flex = "";
  });

  await t("only the active tab editor is drawn, at the top of its box", async () => {
    const project = await sample("space-club");
    const host = $("editor-host");
    const tabs = h.tabsOf(project);
    for (const tab of [...tabs, tabs[0]]) {
      switchTo(tab.path);
      S.ed.view.focus();
      await settle();
      const shown = [...host.children].filter((child) => getComputedStyle(child).visibility !== "hidden" && !child.hidden);
      eq(shown.length, 1, `${tab.name}: boxes drawn`);
      eq(shown[0], S.ed.view.quillbayBox, `${tab.name}: the drawn box`);
      eq(host.scrollTop, 0, `${tab.name}: host scrolled`);
      eq(Math.round(S.ed.view.dom.getBoundingClientRect().top), Math.round(host.getBoundingClientRect().top), `${tab.name}: editor top`);
    }
  });

  await t("Tab indents and Shift+Tab unindents by two spaces", async () => {
    await openContent("Tabs", [["index.html", "<p>x</p>"]]);
    view.dispatch({ selection: { anchor: 0 } });
    assert(editorKey(h, "Tab"), "Tab not handled");
    assert(doc().startsWith("  <p>"), `after Tab: ${JSON.stringify(doc())}`);
    assert(editorKey(h, "Tab", { shift: true }), "Shift+Tab not handled");
    assert(doc().startsWith("<p>"), `after Shift+Tab: ${JSON.stringify(doc())}`);
  });

  await t("Cmd+Shift+L is left for the menu, Cmd+/ comments", async () => {
    await openContent("Keys", [["index.html", "<p>x</p>\n"]]);
    view.dispatch({ selection: { anchor: 3 } });
    assert(!editorKey(h, "L", { mod: true, shift: true }), "the editor took the menu's key");
    assert(editorKey(h, "/", { mod: true }), "the comment key was not handled");
    assert(doc().includes("<!--"), `no comment: ${JSON.stringify(doc())}`);
  });

  await t("a selection on one line can be seen", async () => {
    await openContent("Select", [["index.html", "<p>Hello world</p>\n"]]);
    view.focus();
    view.dispatch({ selection: { anchor: 3, head: 8 } });
    await until(() => view.dom.classList.contains("has-selection"), "the class has-selection");
    const line = () => view.dom.querySelector(".cm-activeLine");
    await until(() => line() && getComputedStyle(line()).backgroundColor === "rgba(0, 0, 0, 0)", "a transparent active line");
    view.dispatch({ selection: { anchor: 3 } });
    await until(() => !view.dom.classList.contains("has-selection"), "has-selection to go");
    await until(() => line() && getComputedStyle(line()).backgroundColor !== "rgba(0, 0, 0, 0)", "the active line's background");
  });

  await t("the Find bar finds, counts, changes one, changes all, and closes on Esc", async () => {
    await openContent("Find", [["index.html", "<p>cat cat dog cat</p>\n"]]);
    view.focus();
    assert(h.E.runFind(S.ed.view, "find"), "the find command");
    const bar = await until(() => view.dom.querySelector(".qb-find"), "the Find bar");
    assert(!bar.querySelector('[name="re"], [name="regexp"]'), "the bar offers regexp");
    const field = bar.querySelector('input[name="search"]');
    assert(field && document.activeElement === field, "the focus is not in the search field");
    const count = () => bar.querySelector(".find-count, [data-find-count]")?.textContent ?? document.getElementById("find-count")?.textContent;
    const type = (input, text) => {
      input.value = text;
      input.dispatchEvent(new Event("input", { bubbles: true }));
      input.dispatchEvent(new KeyboardEvent("keyup", { key: "a", bubbles: true }));
    };
    const press = (name) => {
      const button = bar.querySelector(`button[name="${name}"]`);
      assert(button, `no button named ${name}`);
      button.click();
    };
    for (const name of ["next", "prev", "replace", "replaceAll", "close"]) assert(bar.querySelector(`button[name="${name}"]`), `no button ${name}`);
    type(field, "cat");
    await until(() => count() === "3 found", () => `count "3 found" (it read ${count()})`);
    press("next");
    await until(() => count() === "1 of 3", () => `count "1 of 3" (it read ${count()})`);
    press("next");
    await until(() => count() === "2 of 3", () => `count "2 of 3" (it read ${count()})`);
    press("prev");
    await until(() => count() === "1 of 3", () => `count "1 of 3" after prev (it read ${count()})`);
    type(bar.querySelector('input[name="replace"]'), "fox");
    press("replace");
    await until(() => doc().startsWith("<p>fox cat dog cat"), () => `one change (${doc()})`);
    press("replaceAll");
    await until(() => doc().startsWith("<p>fox fox dog fox"), () => `all changed (${doc()})`);
    undoIn();
    eq(doc().startsWith("<p>fox cat dog cat"), true, `one undo takes back the change-all (${doc()})`);
    type(field, "zebra");
    await until(() => count() === "Not found", () => `Not found (it read ${count()})`);
    view.focus();
    assert(editorKey(h, "Escape"), "Esc not handled");
    await until(() => !view.dom.querySelector(".qb-find"), "the bar to close");
  });

  await t("undo in one tab does not touch another", async () => {
    const project = await sample("space-club");
    const one = tabNamed(project, "my-page.html");
    const two = tabNamed(project, "planets.html");
    switchTo(one.path);
    view.focus();
    typeAfter("<h1>", "AAA ");
    switchTo(two.path);
    view.focus();
    typeAfter("<h1>", "BBB ");
    undoIn();
    assert(!doc().includes("BBB"), "planets.html kept its text");
    switchTo(one.path);
    assert(doc().includes("AAA"), "my-page.html lost its text");
    view.focus();
    undoIn();
    assert(!doc().includes("AAA"), "my-page.html's undo did not remove it");
  });

  await t("switching HTML tabs switches the preview by morph, no full load", async () => {
    const project = await sample("space-club");
    const before = loads(h);
    switchTo(tabNamed(project, "planets.html").path);
    await pageShows(h, "h1", "My planets");
    switchTo(tabNamed(project, "my-page.html").path);
    await pageShows(h, "h1", "Welcome to space!");
    eq(loads(h), before, "load counter");
  });

  await t("a CSS tab keeps the page, and unsaved CSS shows live", async () => {
    const project = await sample("space-club");
    switchTo(tabNamed(project, "style.css").path);
    await settle();
    assert(h.preview.showingPageTab(), "the panel does not show the page tab");
    replace("color: gold", "color: red");
    await pageStyled(h, "h1", "color", RED);
    eq(labelText(h), "Showing my-page.html", "page-label");
    view.dispatch({ selection: { anchor: view.state.doc.length } });
    await until(() => hintText(h).includes("style.css changes how this page looks"), () => `page-hint (${hintText(h)})`);
  });

  await t("typing updates the page without saving", async () => {
    await openContent("Typing", [["index.html", page("Hi")]]);
    typeAfter("<h1>Hi", " there");
    await pageShows(h, "h1", "Hi there");
  });

  await t("scroll stays while typing, and returns per page", async () => {
    const project = await openContent("Scroll", [["index.html", longPage()], ["b.html", page("B")]]);
    const a = tabNamed(project, "index.html");
    const frame = $("preview");
    frame.contentWindow.postMessage({ t: "scroll", y: 800 }, "*");
    await until(() => (a.pageY ?? 0) >= 700, () => `the page position (${a.pageY})`);
    const y = Math.round((await probe("body")).y);
    typeAfter("Line 0", " X");
    await settle();
    eq(Math.round((await probe("body")).y), y, "scroll after typing");
    switchTo(tabNamed(project, "b.html").path);
    await settle();
    switchTo(a.path);
    await until(async () => Math.round((await probe("body")).y) === y, "the same scroll position back");
  });

  await t("typing <h2 above a paragraph does not make it vanish", async () => {
    await openContent("Hold", [["index.html", page("Hold", "\n  <p>Stay</p>\n")]]);
    const at = doc().indexOf("\n  <p>Stay") ;
    view.dispatch({ selection: { anchor: at } });
    for (const [key, held] of [["<", false], ["h", true], ["2", true]]) {
      const head = view.state.selection.main.head;
      view.dispatch({ changes: { from: head, insert: key }, selection: { anchor: head + 1 }, userEvent: "input.type" });
      await wait(30);
      if (held) assert(h.P.hold, `not on hold after "${key}"`);
    }
    eq((await h.preview.__probe("p")).text, "Stay", "the paragraph while on hold");
    const head = view.state.selection.main.head;
    view.dispatch({ changes: { from: head, insert: ">" }, selection: { anchor: head + 1 }, userEvent: "input.type" });
    await until(() => !h.P.hold, "the hold to end");
    await until(async () => (await probe("h2")).found, "an h2 in the page");
  });

  await t("changing blue inside a style attribute updates on every key", async () => {
    await openContent("Attr", [["index.html", page("Attr", '  <p style="color: blue;">Blue</p>\n')]]);
    replace("blue;", "red;");
    assert(!h.P.hold, "the change holds");
    await pageStyled(h, "p", "color", RED);
  });

  await t("3 < 4 in the text never holds", async () => {
    await openContent("Less", [["index.html", page("Less", "  <p>3 </p>\n")]]);
    typeAfter("<p>3 ", "< 4");
    await wait(30);
    assert(!h.P.hold, "the panel is on hold");
    await pageShows(h, "p", "3 < 4");
  });

  await t("a key during a full load is not lost", async () => {
    await openContent("Load", [["index.html", page("One")]]);
    h.preview.load();
    replace("<h1>One", "<h1>Two");
    await pageShows(h, "h1", "Two", 8000);
  });

  await t("CSS key, then a quick switch to an HTML tab ends with the latest style", async () => {
    const project = await sample("space-club");
    switchTo(tabNamed(project, "style.css").path);
    await settle();
    replace("gold", "lime");
    switchTo(tabNamed(project, "planets.html").path);
    await pageStyled(h, "h1", "color", LIME);
  });

  await t("switching back to a long wrapped page keeps the top line", async () => {
    const project = await openContent("Long", [["index.html", longPage()], ["b.html", page("B")]]);
    const a = tabNamed(project, "index.html");
    const line = view.state.doc.line(Math.min(view.state.doc.lines, 208));
    view.dispatch({ effects: h.E.EditorView.scrollIntoView(line.from, { y: "start" }) });
    await frames(3);
    const topLine = () => view.state.doc.lineAt(view.lineBlockAtHeight(view.scrollDOM.scrollTop).from).number;
    const before = topLine();
    assert(before > 150, `the top line is ${before}`);
    switchTo(tabNamed(project, "b.html").path);
    await wait(30);
    switchTo(a.path);
    await wait(80);
    await frames(2);
    assert(Math.abs(topLine() - before) <= 1, `the top line went from ${before} to ${topLine()}`);
  });
}

// Self-tests of typing in the real tabs: where keys land around a switch of
// tabs, and the hint box coming into view.
import { S, tabByPath } from "../state.js";

// A style sheet of about 240 KB: 10,000 small rules.
export function bigSheet(rules = 10000) {
  const out = [];
  for (let i = 0; i < rules; i++) out.push(`.r${i} { margin: ${i % 40}px; }`);
  return out.join("\n") + "\n";
}

// A key as the web view hands it over: its keydown stamped with the moment
// it was typed, then, unless a handler took it, the text the engine types
// into the focused element.
function arrive(key, stamp) {
  const target = document.activeElement ?? document.body;
  const event = new KeyboardEvent("keydown", { key, bubbles: true, cancelable: true });
  Object.defineProperty(event, "timeStamp", { value: stamp });
  target.dispatchEvent(event);
  if (!event.defaultPrevented) document.execCommand("insertText", false, key);
}

export async function typingTests(h) {
  const { t, eq, assert, until, settle, wait, disk, flows, switchTo, openContent } = h;

  await t("keys typed into a big style tab before a click on the page's tab all land in the style tab", async () => {
    const sheet = bigSheet();
    const page = '<!doctype html>\n<html>\n<head>\n<link rel="stylesheet" href="styles.css">\n</head>\n<body>\n<h1>Realsites heading</h1>\n</body>\n</html>\n';
    const saved = await disk([["index.html", page], ["styles.css", sheet]]);
    await flows.__openList(saved.paths);
    const pageTab = tabByPath(saved.paths[0]);
    const styleTab = tabByPath(saved.paths[1]);
    assert(pageTab && styleTab, "both tabs opened");
    switchTo(pageTab.path);
    const heading = pageTab.view.state.doc.toString().indexOf("</h1>");
    pageTab.view.dispatch({ selection: { anchor: heading } });
    switchTo(styleTab.path);
    const styleShown = performance.now();
    await settle();
    styleTab.view.dispatch({ selection: { anchor: 0 } });
    styleTab.view.focus();
    await until(() => styleTab.view.hasFocus, "the style tab to take the focus");
    // The keys' stamps lie between the switch to the style tab and the
    // click, one millisecond apart at least.
    await until(() => performance.now() > styleShown + 40, "the clock to pass the keys' stamps");

    // 30 keys typed all before the click; the first 10 reach the page
    // before it, the others only after the switch.
    const keys = [..."body { background-color: #ffe4b5; "].slice(0, 30);
    const stampOf = (i) => styleShown + 5 + i;
    keys.slice(0, 10).forEach((key, i) => arrive(key, stampOf(i)));
    const tabButton = document.querySelector(`#tab-list .tab[data-path="${CSS.escape(pageTab.path)}"] .tab-main`);
    assert(tabButton, "the page's tab in the strip");
    tabButton.click();
    eq(S.activePath, pageTab.path, "the click switched to the page");
    pageTab.view.focus();
    keys.slice(10).forEach((key, i) => arrive(key, stampOf(10 + i)));
    // A key typed after the click goes to the page.
    arrive("!", performance.now());
    await until(() => pageTab.state.doc.length !== page.length, "the key typed after the click to reach the editor");

    const styleText = styleTab.state.doc.toString();
    eq(styleText.slice(0, 30), keys.join(""), "the keys at the style sheet's start");
    eq(styleText.slice(30), sheet, "the rest of the style sheet");
    eq(pageTab.state.doc.toString(), page.replace("heading</h1>", "heading!</h1>"), "the page holds only the key typed after the click");
    eq(styleTab.view.state, styleTab.state, "the style tab's view and state agree");
    assert(document.querySelector(`#tab-list .tab[data-path="${CSS.escape(styleTab.path)}"]`)?.classList.contains("dirty"), "the style tab shows its change");
  });

  await t("following the hint, </div> typed after a deleted closing tag closes the div and keeps the line break", async () => {
    const text = "<!doctype html>\n<html>\n<body>\n  \n</body>\n</html>\n";
    await openContent("Hint", [["index.html", text]]);
    const view = S.ed.view;
    view.focus();
    view.dispatch({ selection: { anchor: view.state.doc.line(4).to } });
    const type = async (keys) => {
      for (const key of keys) {
        arrive(key, performance.now());
        // The engine's input reaches the editor after the key's own task.
        await wait(0);
      }
    };
    await type("<div>Hello");
    eq(view.state.doc.line(4).text, "  <div>Hello</div>", "the helper closes the div");
    const at = view.state.selection.main.head;
    view.dispatch({ changes: { from: at, to: at + "</div>".length }, userEvent: "delete" });
    const box = await until(() => view.contentDOM.querySelector(".hint-box"), "the hint box", 5000);
    eq(box.querySelector(".hint-title").textContent, "Oops, this tag never closes.", "the hint");
    await type("</div>");
    eq(view.state.doc.toString(), text.replace("  \n", "  <div>Hello</div>\n"), "the page text");
    await until(() => !view.contentDOM.querySelector(".hint-box"), "the hint box to go", 5000);
  });

  await t("a hint box under the last line in view scrolls the editor until the whole box shows", async () => {
    const lines = Array.from({ length: 120 }, (_, i) => `  <p>Line ${i + 1}</p>`);
    await openContent("Scroll", [["index.html", `<!doctype html>\n<html>\n<body>\n${lines.join("\n")}\n</body>\n</html>\n`]]);
    const view = S.ed.view;
    view.scrollDOM.scrollTop = 0;
    await until(() => view.scrollDOM.scrollTop === 0, "the editor at its top");
    const edge = view.scrollDOM.getBoundingClientRect();
    const last = view.lineBlockAtHeight(view.scrollDOM.clientHeight - 24);
    const line = view.state.doc.lineAt(last.from);
    view.dispatch({ changes: { from: line.from + 2, insert: "<div>" }, selection: { anchor: line.from + 7 }, userEvent: "input.type" });
    const box = await until(() => view.contentDOM.querySelector(".hint-box"), "the hint box", 5000);
    await until(() => box.getBoundingClientRect().bottom <= view.scrollDOM.getBoundingClientRect().bottom + 0.5, "the whole box in view", 3000);
    const lineTop = view.coordsAtPos(line.from)?.top ?? -1;
    assert(lineTop >= edge.top - 0.5, `the mistake's line stays in view (${lineTop} < ${edge.top})`);
    assert(view.scrollDOM.scrollTop > 0, "the editor scrolled");
  });
}

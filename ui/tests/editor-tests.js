// Self-tests of the editor glue that need the real engine: layout, timers
// and clicks. Each test makes its own editor in a box of its own, so it
// neither needs nor disturbs the page's tabs.

const CARET_STILL_MS = 5000;

function scratchHost() {
  const host = document.createElement("div");
  host.id = "editor-host-selftest";
  host.className = "selftest-editor";
  // Laid out like the page's own editor host, but on top and out of the way.
  host.style.cssText =
    "position:fixed;left:0;top:0;width:720px;height:360px;z-index:5000;overflow:hidden;" +
    "font-family:var(--font-code);font-size:var(--code-size);line-height:var(--code-lh);background:var(--panel)";
  document.body.appendChild(host);
  return host;
}

async function withEditor(S, fn) {
  const host = scratchHost();
  const ed = S.E.createEditor(host, {});
  const tabs = [];
  const open = (text, { teaching = true } = {}) => {
    const tab = { name: "page.html", language: "html", view: null, state: ed.newState(text, "html", null, { teaching }) };
    tabs.push(tab);
    ed.show(tab);
    return tab;
  };
  try {
    return await fn({ host, ed, open });
  } finally {
    for (const tab of tabs) ed.drop(tab);
    host.remove();
  }
}

const frames = (n) =>
  new Promise((resolve) => {
    const step = (k) => (k === 0 ? resolve() : requestAnimationFrame(() => step(k - 1)));
    step(n);
  });

export async function editorTests(h) {
  const { t, assert, eq, until, wait, S } = h;

  await t("the caret stops blinking 5 s after the last key and starts again on a key", () =>
    withEditor(S, async ({ host, open }) => {
      const tab = open("<p>Hi</p>");
      tab.view.focus();
      tab.view.contentDOM.dispatchEvent(new KeyboardEvent("keydown", { key: "Shift", bubbles: true }));
      assert(!host.classList.contains("caret-still"), "still right after a key");
      await wait(CARET_STILL_MS - 1000);
      assert(!host.classList.contains("caret-still"), "still after 4 s");
      await until(() => host.classList.contains("caret-still"), "caret-still 5 s after the key", 2500);
      tab.view.contentDOM.dispatchEvent(new MouseEvent("mousedown", { bubbles: true }));
      assert(!host.classList.contains("caret-still"), "a press makes it blink again");
    }));

  await t("a mistake hint sits under the line where the mistake ends", () =>
    withEditor(S, async ({ open }) => {
      const tab = open("<main>\n  <div>\n    <p>Hi</p>\n\n</main>\n");
      const view = tab.view;
      view.dispatch({ selection: { anchor: view.state.doc.length } });
      const box = await until(() => view.dom.querySelector(".hint-box"), "the hint box", 3000);
      eq(box.querySelector(".hint-title").textContent, "Oops, this tag never closes.", "title");
      eq(box.getAttribute("role"), "status", "role");
      const line = view.state.doc.line(2);
      const lineBottom = view.coordsAtPos(line.to).bottom;
      const nextTop = view.coordsAtPos(view.state.doc.line(3).from).top;
      const rect = box.getBoundingClientRect();
      assert(rect.top >= lineBottom - 1, `the box starts below its line (${rect.top} < ${lineBottom})`);
      assert(rect.bottom <= nextTop + 1, `the next line comes after the box (${rect.bottom} > ${nextTop})`);
      assert(rect.left >= view.contentDOM.getBoundingClientRect().left - 1, "the box is inside the code column");
      assert(view.dom.querySelector(".cm-mistake"), "the mistake is underlined");
    }));

  await t("a fold pill counts the folded lines and opens on click", () =>
    withEditor(S, async ({ open }) => {
      const tab = open("<div>\n  <p>one</p>\n  <p>two</p>\n  <p>three</p>\n</div>\n");
      const view = tab.view;
      view.dispatch({ selection: { anchor: view.state.doc.line(3).from + 4 } });
      assert(S.E.foldHere(view), "foldHere folded nothing");
      await frames(2);
      const pill = view.dom.querySelector(".fold-pill");
      assert(pill, "no pill");
      eq(pill.textContent, "3 lines folded", "pill text");
      eq(pill.title, "Unfold this part", "pill title");
      eq(view.state.selection.main.head, 5, "the cursor moves to the fold start");
      pill.click();
      await frames(2);
      assert(!view.dom.querySelector(".fold-pill"), "the pill is still there after a click");
      eq(view.dom.querySelectorAll(".cm-line").length >= 5, true, "the lines are back");
    }));

  await t("the lit chip shows Line N at the edge and selects the tag name on click", () =>
    withEditor(S, async ({ open }) => {
      const lines = ["<body>"];
      for (let i = 0; i < 120; i++) lines.push(`<p>Line ${i}</p>`);
      lines.push("<footer>The end</footer>", "</body>");
      const tab = open(lines.join("\n"));
      const view = tab.view;
      await frames(2);
      const footer = S.E.codeElements(view.state).find((e) => e.name === "footer");
      S.E.setLit(view, footer);
      const chip = await until(() => view.dom.querySelector(".lit-chip"), "the chip", 2000);
      eq(chip.className, "lit-chip lit-chip-down", "chip side");
      eq(chip.textContent, `Line ${view.state.doc.lineAt(footer.nameFrom).number}`, "chip text");
      const lit = view.dom.querySelectorAll(".cm-lit");
      eq(lit.length, 0, "the lit line is out of view");
      chip.click();
      await until(() => !view.dom.querySelector(".lit-chip"), "the chip to go once the line is in view", 2000);
      const sel = view.state.selection.main;
      eq(view.state.sliceDoc(sel.from, sel.to), "footer", "selected tag name");
      assert(view.dom.querySelector(".cm-lit-tag"), "the tag name is marked");
      view.dispatch({ changes: { from: 0, insert: " " } });
      await frames(1);
      assert(!view.dom.querySelector(".cm-lit"), "typing clears the lit lines");
    }));
}

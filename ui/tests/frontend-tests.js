// Self-tests of the frontend shell in the real window: the dialog frame's
// keys and replacement, the icon sprite, and the toolbar at the smallest
// window size.
import { SPRITE } from "../icons.js";
import { __dialogListener, __openDialog, cancelDialog, isDialogOpen, setDialogListener, showMessage } from "../dialogs.js";
import { TIDY_TITLE, menuState, renderStrip, switchTo, syncMenu } from "../tabs.js";
import { SIDE_SHOW, layout } from "../panels.js";

const TOOLBAR_LABELS = ["btn-new", "btn-open", "btn-save"];
const MIN_WIDTH = 960;
const MIN_HEIGHT = 600;

function key(name, extra = {}) {
  const target = document.activeElement ?? document.body;
  const event = new KeyboardEvent("keydown", { key: name, bubbles: true, cancelable: true, ...extra });
  target.dispatchEvent(event);
  return event;
}

const STOPS_HTML =
  '<h2 id="dlg-title">Focus stops</h2>' +
  '<button type="button" id="ft-a">A</button>' +
  '<button type="button" id="ft-b" hidden>B</button>' +
  '<button type="button" id="ft-c" disabled>C</button>' +
  '<div hidden><button type="button" id="ft-d">D</button></div>' +
  '<label><input type="radio" name="ft-r" id="ft-r1" value="1"> one</label>' +
  '<label><input type="radio" name="ft-r" id="ft-r2" value="2" checked> two</label>' +
  '<input id="ft-text" value="hello">' +
  '<span id="ft-span" tabindex="0">S</span>' +
  '<button type="button" id="ft-minus" tabindex="-1">M</button>' +
  '<span style="display:none"><button type="button" id="ft-gone">G</button></span>' +
  '<button type="button" id="ft-ok" class="btn btn-primary" data-primary data-answer="&quot;ok&quot;">OK</button>';

function rectsOverlap(a, b) {
  return a.left < b.right - 0.5 && b.left < a.right - 0.5 && a.top < b.bottom - 0.5 && b.top < a.bottom - 0.5;
}

export async function frontendTests(h) {
  const { t, assert, eq, until, wait, invoke, $ } = h;

  // A resize lands later than its answer; the next test must see the old size.
  async function restoreSize(old) {
    await invoke("test_set_window_size", { width: old.width, height: old.height });
    await until(() => Math.abs(window.innerWidth - old.width) < 1, () => `the page to become ${old.width} wide again (now ${window.innerWidth})`);
  }

  await t("Tab in a dialog cycles its stops and skips hidden, disabled and unchecked radio ones", async () => {
    const answer = __openDialog({ cls: "dlg-540", html: STOPS_HTML, cancelValue: "cancel" });
    try {
      eq(document.activeElement?.id, "ft-ok", "first focus on the primary button");
      assert($("toolbar").inert && $("main").inert, "toolbar and main are not inert");
      const seen = [];
      for (let i = 0; i < 6; i++) {
        const event = key("Tab");
        assert(event.defaultPrevented, "Tab was left to the page");
        seen.push(document.activeElement?.id);
      }
      eq(seen.join(" "), "ft-a ft-r2 ft-text ft-span ft-ok ft-a", "Tab order");
      key("Tab", { shiftKey: true });
      eq(document.activeElement?.id, "ft-ok", "Shift+Tab wraps to the last stop");
      for (let i = 0; i < 2; i++) key("Tab", { shiftKey: true });
      const field = $("ft-text");
      eq(document.activeElement, field, "Shift+Tab back to the field");
      eq(`${field.selectionStart}-${field.selectionEnd}`, "0-5", "the field's text is selected");
      field.blur();
      key("Tab");
      eq(document.activeElement?.id, "ft-a", "from no stop, Tab goes to the first");
    } finally {
      cancelDialog();
    }
    eq(await answer, "cancel", "cancel value");
    assert(!$("toolbar").inert && !$("main").inert, "toolbar or main stayed inert");
    assert($("dialog-root").hidden && $("dialog-root").childElementCount === 0, "dialog layer not emptied");
  });

  await t("Enter presses the primary button, Escape cancels, composing Enter does nothing", async () => {
    const buttons = [
      { id: "keep", label: "Keep working" },
      { id: "new", label: "Save it somewhere new", primary: true },
    ];
    let answer = showMessage({ title: ["Where does ", { code: "a<b>.html" }, " go?"], text: "", buttons });
    const box = $("dialog-root").firstElementChild;
    eq([...box.querySelectorAll(".dlg-btns button")].map((b) => b.textContent).join("|"), "Keep working|Save it somewhere new", "button order");
    eq(box.querySelector(".dlg-code")?.textContent, "a<b>.html", "the name shows as code, as text");
    assert(!box.querySelector(".dlg-line"), "an empty text shows a line");
    $("dialog-root").querySelector("button")?.focus();
    key("Enter", { isComposing: true });
    assert(isDialogOpen(), "a composing Enter answered the dialog");
    key("Enter");
    eq(await answer, "new", "Enter, even with the focus on the other button");

    answer = showMessage({ title: "Again", buttons });
    key("Escape");
    eq(await answer, "keep", "Escape");

    answer = showMessage({ title: "Just so you know" });
    eq($("dialog-root").querySelector("[data-primary]")?.textContent, "OK", "the one OK button");
    key("Escape");
    eq(await answer, "ok", "Escape on OK alone");
    answer = showMessage({ title: "Just so you know" });
    key("Enter");
    eq(await answer, "ok", "Enter on OK alone");
  });

  await t("a busy dialog ignores Escape and Enter, and its caller learns the real outcome", async () => {
    let rec = null;
    let settled = "not yet";
    const setup = (r) => { rec = r; };
    let answer = __openDialog({ cls: "dlg-540", html: STOPS_HTML, cancelValue: "cancel", setup });
    answer.then((v) => { settled = v; });
    rec.busy = true;
    key("Escape");
    key("Enter");
    $("ft-ok").click();
    await wait(0);
    assert(isDialogOpen(), "a busy dialog closed on a key or an answer click");
    cancelDialog();
    assert(!isDialogOpen(), "cancelDialog left the busy dialog open");
    await wait(0);
    eq(settled, "not yet", "the caller heard cancel while the step was still writing");
    rec.finish("saved");
    eq(await answer, "saved", "the caller gets the step's own outcome");

    answer = __openDialog({ cls: "dlg-540", html: STOPS_HTML, cancelValue: "cancel", setup });
    rec.busy = true;
    cancelDialog();
    rec.busy = false;
    eq(await answer, "cancel", "a step that ends without an outcome gives the cancel value");
  });

  await t("a dialog replaced by another gives its first caller the cancel value", async () => {
    const boot = __dialogListener();
    const heard = [];
    setDialogListener((open) => {
      heard.push(open);
      boot?.(open);
    });
    try {
      const first = showMessage({ title: "First", buttons: [{ id: "no", label: "No" }, { id: "yes", label: "Yes", primary: true }] });
      let firstValue = "pending";
      first.then((v) => { firstValue = v; });
      const second = showMessage({ title: "Second" });
      await wait(0);
      eq(firstValue, "no", "the first caller's answer");
      eq(heard.join(" "), "true false true", "listener calls");
      eq($("dialog-root").childElementCount, 1, "one dialog in the layer");
      eq($("dlg-title")?.textContent, "Second", "the second dialog shows");
      key("Enter");
      eq(await second, "ok", "the second dialog still answers");
    } finally {
      setDialogListener(boot);
    }
  });

  await t("the tab strip names clashing tabs, keeps file names as text and only moves the mark on a switch", async () => {
    const { S } = h;
    const ed = S.ed;
    if (!ed) return "skipped: no editor in this build";
    await ed.loadLanguages(["python"]);
    const made = [];
    const projects = [];
    const project = (id, name, kind, folder) => {
      projects.push(id);
      S.projects.set(id, { id, name, kind, folder, pageTab: null, hiddenFiles: [], stamp: 0, lone: false,
        bigFolder: false, fromFolder: false, writing: Promise.resolve(), autosaveOff: false, folderRefused: false });
    };
    const tab = (path, projectId, kind, language, text) => {
      const state = ed.newState(text, language, null, { teaching: kind !== "code", fileName: path });
      const record = { path, name: path.slice(path.lastIndexOf("/") + 1), projectId, kind, language, style: null, state,
        savedDoc: state.doc, pageY: 0, topicId: null, bar: null, typed: false, dotShown: false };
      made.push(record);
      S.tabs.push(record);
      return record;
    };
    const site = `${h.parent}/ft-site`;
    try {
      project("ft-1", "site", "saved", site);
      project("ft-2", "blog", "new", null);
      const a = tab(`${site}/index.html`, "ft-1", "html", "html", "<p>a</p>\n");
      const b = tab("__new/ft-2/index.html", "ft-2", "html", "html", "<p>b</p>\n");
      const py = tab(`${site}/game.py`, "ft-1", "code", "python", "print(1)\n");
      const odd = tab(`${site}/<b>&"x'.html`, "ft-1", "html", "html", "");
      layout();
      switchTo(a.path);
      const list = $("tab-list");
      eq([...list.querySelectorAll(".tab-name")].map((n) => n.textContent).join("|"),
        `index.html (site)|index.html (blog)|game.py|<b>&"x'.html`, "labels");
      eq(list.querySelector("b, img"), null, "markup from a file name");
      eq([...list.children].map((n) => n.dataset.path).join("|"), [a, b, py, odd].map((x) => x.path).join("|"), "data-path");
      eq(list.children[3].getAttribute("title"), odd.path, "a saved tab's tooltip is its path");
      eq(list.children[1].getAttribute("title"), "index.html, not saved yet", "an unsaved tab's tooltip");
      const nodes = [...list.children];
      switchTo(b.path);
      assert(nodes.every((n, i) => list.children[i] === n), "a switch rebuilt the strip");
      eq([...list.children].map((n) => n.classList.contains("active")).join(" "), "false true false false", "active mark");
      eq($("status-text").textContent, "Not saved yet", "status of a new project");
      eq($("status-mark").dataset.state, "amber", "mark of a new project");
      assert(list.children[1].querySelector(".tab-dot"), "a new project's tab has no dot");

      switchTo(py.path);
      eq($("lang-label").textContent, "Python", "language label");
      assert(!$("lang-label").hidden, "language label hidden");
      const tidy = $("btn-tidy");
      eq(tidy.getAttribute("aria-disabled"), "true", "an off Tidy");
      assert(!tidy.disabled, "an off Tidy must stay focusable");
      eq(tidy.title, "Tidy is off for Python files, because spaces change what the code means.", "Tidy title");
      eq(S.sideShown, false, "the side follows an other file");
      assert($("main").classList.contains("side-hidden") && $("toolbar").classList.contains("side-hidden"), "side-hidden classes");
      eq($("btn-side").getAttribute("title"), SIDE_SHOW, "side button words");
      // The pixel it scrolls there and back makes the tooltip follow the words.
      eq($("btn-side").scrollHeight - $("btn-side").clientHeight, 1, "the side button's pixel of scroll room");
      eq($("btn-side").scrollTop, 0, "the side button rests unscrolled");
      eq($("status-text").textContent, "Saved", "status of a saved tab");

      switchTo(a.path);
      eq(S.sideShown, true, "the side came back on a page");
      assert(!$("main").classList.contains("side-hidden"), "side-hidden stayed");
      assert($("lang-label").hidden, "a page shows no language label");
      eq(tidy.title, TIDY_TITLE, "Tidy title on a page");
      assert(!tidy.hasAttribute("aria-disabled") && !tidy.hasAttribute("aria-describedby"), "Tidy attributes left");
      const menu = menuState();
      eq(`${menu.hasTabs} ${menu.hasFolder} ${menu.renamable} ${menu.sideShown}`, "true true true true", "menu state");
    } finally {
      for (const x of made) ed.drop(x);
      S.tabs = S.tabs.filter((x) => !made.includes(x));
      for (const id of projects) S.projects.delete(id);
      // The switches above started loads of these pages; none may outlive them.
      h.preview?.reset();
      S.activePath = null;
      renderStrip();
      layout();
      syncMenu();
    }
  });

  await t("every icon the page refers to is in the sprite, once", () => {
    const sprites = document.querySelectorAll("#icon-sprite");
    eq(sprites.length, 1, "sprites in the page");
    eq(document.body.firstElementChild?.id, "icon-sprite", "the sprite is the body's first child");
    const held = new Set([...SPRITE.matchAll(/<symbol id="(i-[a-z0-9-]+)"/g)].map((m) => m[1]));
    const missing = new Set();
    for (const use of document.querySelectorAll("use")) {
      const ref = use.getAttribute("href") ?? "";
      if (!ref.startsWith("#i-")) continue;
      const id = ref.slice(1);
      if (!held.has(id) || !document.getElementById(id)) missing.add(id);
    }
    const config = h.S.config;
    for (const kind of [...(config?.kinds ?? []), config?.codeKind].filter(Boolean)) {
      if (!held.has(`i-${kind.icon}`)) missing.add(`i-${kind.icon} (kind ${kind.id})`);
    }
    eq([...missing].join(" "), "", "missing symbols");
    const icon = document.querySelector("#btn-new .icon").getBoundingClientRect();
    eq(`${Math.round(icon.width)}x${Math.round(icon.height)}`, "24x24", "a toolbar icon's size");
  });

  await t("at 960x600 the toolbar's labels fit without overlap", async () => {
    const theme = (await invoke("test_window_state"))?.theme ?? "unknown";
    const old = await invoke("test_window_state");
    try {
      eq(await invoke("test_set_window_size", { width: MIN_WIDTH, height: MIN_HEIGHT }), true, "resize answered");
      await until(() => window.innerWidth === MIN_WIDTH, () => `the page to become ${MIN_WIDTH} wide (now ${window.innerWidth})`);
      await wait(50);
      const left = document.querySelector(".tb-left").getBoundingClientRect();
      const boxes = [...TOOLBAR_LABELS, "btn-side"].map((id) => [id, $(id).getBoundingClientRect()]);
      for (const id of TOOLBAR_LABELS) {
        const button = $(id);
        assert(button.scrollWidth <= button.clientWidth, `${id} cuts its label (${button.scrollWidth} > ${button.clientWidth})`);
      }
      for (let i = 0; i < boxes.length; i++) {
        for (let j = i + 1; j < boxes.length; j++) {
          assert(!rectsOverlap(boxes[i][1], boxes[j][1]), `${boxes[i][0]} overlaps ${boxes[j][0]}`);
        }
      }
      const side = boxes[boxes.length - 1][1];
      assert(side.right <= left.right + 0.5, `the side button ends at ${side.right}, past the left part's ${left.right}`);
      eq(Math.round(boxes[0][1].left), 28, "the first toolbar button's left edge");
      const segs = document.querySelector(".segs").getBoundingClientRect();
      const brand = document.querySelector(".brand").getBoundingClientRect();
      assert(!rectsOverlap(segs, brand), "the switch overlaps the brand");
      return `theme ${theme}`;
    } finally {
      if (old) await restoreSize(old);
    }
  });

  // What of a start panel is cut: sideways scrolling of the panel or its
  // scroll area, and parts that reach past the panel's edges or cut their
  // own words. With `whole`, also anything that needs scrolling down.
  function cutParts(panelId, scroller, parts, whole) {
    const panel = $(panelId);
    const box = panel.getBoundingClientRect();
    const cut = [];
    for (const area of [panel, panel.querySelector(scroller) ?? panel]) {
      if (area.scrollWidth > area.clientWidth + 0.5) cut.push(`${area.id || area.className} scrolls sideways (${area.scrollWidth} in ${area.clientWidth})`);
      if (whole && area.scrollHeight > area.clientHeight + 0.5) cut.push(`${area.id || area.className} needs scrolling (${area.scrollHeight} in ${area.clientHeight})`);
    }
    for (const selector of parts) {
      const part = panel.querySelector(selector);
      const r = part.getBoundingClientRect();
      if (r.left < box.left - 0.5 || r.right > box.right + 0.5) cut.push(`${selector} runs from ${r.left} to ${r.right}, outside ${box.left}..${box.right}`);
      if (whole && r.bottom > box.bottom + 0.5) cut.push(`${selector} ends at ${r.bottom}, below ${box.bottom}`);
      // Whole pixels on both sides: a one-pixel excess is rounding.
      if (part.scrollWidth > part.clientWidth + 1) cut.push(`${selector} cuts its words (${part.scrollWidth} > ${part.clientWidth})`);
    }
    return cut;
  }
  const START_PARTS = [".start-title", ".start-line", "#w-new", "#w-open", "#w-sample"];
  // The picture is clipped by design when narrow; the words around it are not.
  const HOW_PARTS = [".how-pic", ".how-steps", ".how-foot", ".how-foot-text", "#w-open-help"];

  await t("the page gets 1280x800 at start, the menu bar on top of it", async () => {
    if (h.S.prefs?.windowSize) return "skipped: a saved window size applies";
    eq(`${window.innerWidth}x${window.innerHeight}`, "1280x800", "the page's inner size");
    const state = await invoke("test_window_state");
    eq(`${state.width}x${state.height}`, "1280x800", "the window's inner size");
  });

  await t("at 960x600 the start screens show everything, uncut and unscrolled", async () => {
    const theme = (await invoke("test_window_state"))?.theme ?? "unknown";
    const old = await invoke("test_window_state");
    try {
      eq(await invoke("test_set_window_size", { width: MIN_WIDTH, height: MIN_HEIGHT }), true, "resize answered");
      await until(() => window.innerWidth === MIN_WIDTH && window.innerHeight === MIN_HEIGHT,
        () => `the page to become ${MIN_WIDTH}x${MIN_HEIGHT} (now ${window.innerWidth}x${window.innerHeight})`);
      await wait(50);
      const cut = [...cutParts("welcome-start", ".start-inner", START_PARTS, true), ...cutParts("welcome-how", ".how-body", HOW_PARTS, true)];
      eq(cut.join("; "), "", "cut parts");
      return `theme ${theme}`;
    } finally {
      if (old) await restoreSize(old);
    }
  });

  await t("with either side at its 320 px the start screens scroll no way sideways and cut no words", async () => {
    const divider = h.divider ?? (await import("../panels.js")).divider;
    if (!divider) return "skipped: the divider is not wired in this build";
    const old = await invoke("test_window_state");
    try {
      eq(await invoke("test_set_window_size", { width: MIN_WIDTH, height: MIN_HEIGHT }), true, "resize answered");
      await until(() => window.innerWidth === MIN_WIDTH, "the page to shrink");
      for (const [far, id, panel, scroller, parts] of [
        [-500, "left", "welcome-start", ".start-inner", START_PARTS],
        [window.innerWidth + 500, "right", "welcome-how", ".how-body", HOW_PARTS],
      ]) {
        divider.start();
        divider.move(far);
        divider.end();
        await wait(50);
        const width = $(id).getBoundingClientRect().width;
        assert(Math.abs(width - 320) < 1, `${id} side ${width} wide after the drag`);
        eq(cutParts(panel, scroller, parts, false).join("; "), "", `cut parts with the ${id} side at 320 px`);
      }
    } finally {
      $("left").style.removeProperty("flex");
      if (old) await restoreSize(old);
    }
  });

  await t("a dragged divider keeps both sides at least 320 px, also after the window shrinks", async () => {
    const divider = h.divider ?? (await import("../panels.js")).divider;
    if (!divider) return "skipped: the divider is not wired in this build";
    const old = await invoke("test_window_state");
    const main = $("main").getBoundingClientRect();
    try {
      divider.start();
      divider.move(main.right + 500);
      divider.end();
      await wait(30);
      const right = $("right").getBoundingClientRect().width;
      assert(Math.abs(right - 320) < 1, `right side ${right} after a drag far right`);
      eq(await invoke("test_set_window_size", { width: MIN_WIDTH, height: MIN_HEIGHT }), true, "resize answered");
      await until(() => window.innerWidth === MIN_WIDTH, "the page to shrink");
      await wait(50);
      const after = $("right").getBoundingClientRect();
      assert(after.width >= 319.5, `right side ${after.width} after the window shrank`);
      assert(after.right <= window.innerWidth - 11.5, `right side ends at ${after.right}, outside the window`);
      divider.start();
      divider.move(-500);
      divider.end();
      await wait(30);
      const leftWidth = $("left").getBoundingClientRect().width;
      assert(Math.abs(leftWidth - 320) < 1, `left side ${leftWidth} after a drag far left`);
    } finally {
      $("left").style.removeProperty("flex");
      if (old) await restoreSize(old);
    }
  });
}

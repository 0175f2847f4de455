// Self-tests of the My page side: hiding, showing and its button, the
// automatic choice by the active tab's kind, a choice by hand, a hidden side
// that sends nothing, the divider width, and the side of files with no page.

export const SIDE_TESTS = 12;

const PY = "class Player:\n    def jump(self):\n        return 'up'\n";
const page = (body) => `<!doctype html>\n<html>\n<body>\n${body}\n</body>\n</html>\n`;
const HOME = page("<h1>Home</h1>");
const NO_PAGE_TITLE = "This file has no page to show.";
const NO_PAGE_LINE = "game.py is not a web page. My page shows web pages made with HTML, and this folder has none.";

// Shown: connected, at least 2 by 2 px and not hidden by visibility or display.
function isShown(element) {
  if (!element || !element.isConnected) return false;
  const style = getComputedStyle(element);
  if (style.display === "none" || style.visibility === "hidden") return false;
  const box = element.getBoundingClientRect();
  return box.width >= 2 && box.height >= 2;
}

function innerWidth(element) {
  const style = getComputedStyle(element);
  return element.getBoundingClientRect().width - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
}

// The document's focus query answers true while `fn` runs: the test
// machine's window is often not the key window.
async function withFocus(fn) {
  const had = Object.hasOwn(document, "hasFocus");
  const own = document.hasFocus;
  document.hasFocus = () => true;
  try {
    return await fn();
  } finally {
    if (had) document.hasFocus = own;
    else delete document.hasFocus;
  }
}

export async function sideTests(h) {
  const {
    t, assert, eq, until, wait, settle, probe, openContent, sample, typeAfter, view, S, preview, flows, runCommand,
    switchTo, tabNamed, activeTab, activeProject, showRight, divider, waitDialog, click, modKey, $,
  } = h;

  const hidden = () => !S.sideShown && !isShown($("right")) && !isShown($("divider"));
  const shown = () => S.sideShown && isShown($("right"));
  const sideText = () =>
    `sideShown ${S.sideShown}, right ${isShown($("right"))}, divider ${isShown($("divider"))}, by hand ${S.sideManual}`;
  const untilHidden = (what) => until(hidden, () => `the side to hide ${what} (${sideText()})`);
  const untilShown = (what, ms) => until(shown, () => `the side to show ${what} (${sideText()})`, ms);
  const button = () => $("btn-side");
  const pressSide = () => button().click();
  const to = (project, name) => {
    const tab = tabNamed(project, name);
    if (!tab) throw new Error(`no tab ${name}`);
    switchTo(tab.path);
    return tab;
  };
  const mix = () => openContent("Mix", [["index.html", HOME], ["game.py", PY]]);
  const panel = () => preview?.state ?? null;
  const needPanel = () => {
    if (!preview?.state) throw new Error("the My page panel is not built");
    return preview.state;
  };
  const frameSrc = () => $("preview")?.getAttribute("src") ?? null;
  const boxLeft = () => button().getBoundingClientRect().left;

  // A hide by hand on the page tab of the space sample.
  async function hideOnPage(project) {
    to(project, "my-page.html");
    await untilShown("on my-page.html");
    pressSide();
    await untilHidden("by hand");
    eq(S.sideManual, "hidden", "the choice by hand");
  }

  await t("the side button and View > My Page Side hide and show My page, and the button stays put", async () => {
    await sample("space-club");
    const btn = button();
    assert(!btn.disabled, "the side button is disabled");
    eq(btn.getAttribute("aria-pressed"), "true", "aria-pressed while shown");
    eq(btn.title, "Hide the My page side", "title while shown");
    eq(btn.getAttribute("aria-label"), "Hide the My page side", "label while shown");
    const bar = document.querySelector(".tb-left").getBoundingClientRect();
    const right = btn.getBoundingClientRect().right;
    assert(right >= bar.right - 1 && right <= bar.right + 0.5, `the button ends at ${right}, the left toolbar at ${bar.right}`);
    const x = boxLeft();
    const check = async (press, how) => {
      press();
      await untilHidden(how);
      eq(S.sideManual, "hidden", `the choice by hand after ${how}`);
      eq(btn.getAttribute("aria-pressed"), "false", `aria-pressed while hidden (${how})`);
      eq(btn.title, "Show the My page side", `title while hidden (${how})`);
      eq(btn.getAttribute("aria-label"), "Show the My page side", `label while hidden (${how})`);
      const wide = innerWidth($("main"));
      const left = $("left").getBoundingClientRect().width;
      assert(Math.abs(left - wide) <= 1, `the code column is ${left} px of ${wide} (${how})`);
      eq(getComputedStyle(document.querySelector(".segs")).visibility, "hidden", `the switch's visibility (${how})`);
      assert(isShown(document.querySelector(".brand")), `the brand went (${how})`);
      eq(boxLeft(), x, `the button moved (${how})`);
      press();
      await untilShown(`again after ${how}`);
      eq(S.sideManual, null, `the choice by hand after the second ${how}`);
      eq(btn.getAttribute("aria-pressed"), "true", `aria-pressed shown again (${how})`);
      eq(boxLeft(), x, `the button moved when the side came back (${how})`);
    };
    await check(pressSide, "the button");
    await check(() => runCommand("toggle-side"), "View > My Page Side");
  });

  await t("a Python tab hides the side by itself, and an HTML tab shows it again", async () => {
    const project = await mix();
    to(project, "index.html");
    await untilShown("on the page");
    to(project, "game.py");
    await untilHidden("on game.py");
    eq(S.sideManual, null, "the choice by hand");
    assert(!button().disabled, "the side button is disabled on game.py");
    to(project, "index.html");
    await untilShown("back on index.html");
  });

  await t("a hide by hand wins over a switch to an HTML tab, and clears when it matches the automatic choice", async () => {
    const space = await sample("space-club");
    await hideOnPage(space);
    for (const name of ["planets.html", "style.css"]) {
      to(space, name);
      await wait(50);
      assert(hidden(), `the side came back on ${name} (${sideText()})`);
    }
    pressSide();
    await untilShown("after the click");
    eq(S.sideManual, null, "the choice after showing again");

    const project = await mix();
    to(project, "game.py");
    await untilHidden("on game.py");
    pressSide();
    await untilShown("on game.py by hand");
    eq(S.sideManual, "shown", "the choice on game.py");
    to(project, "index.html");
    await untilShown("on index.html");
    to(project, "game.py");
    await wait(50);
    assert(shown(), `the side hid on game.py again (${sideText()})`);
    pressSide();
    await untilHidden("on game.py after the click");
    eq(S.sideManual, null, "the choice after the hide that matches");
  });

  await t("Help, Help on This Word, Start here, Cmd+? and View > My Page bring a hidden side back", async () =>
    withFocus(async () => {
      const space = await sample("space-club");
      const ways = [
        ["help", "help", () => runCommand("help")],
        ["help-home", "help", () => runCommand("help-home")],
        ["my-page", "page", () => runCommand("my-page")],
        [`${modKey}+Shift+?`, "help", () => document.dispatchEvent(new KeyboardEvent("keydown", h.keyInit("?", { mod: true, shift: true })))],
        ["page-empty-link", "help", () => $("page-empty-link").click()],
        [
          "help-word",
          "help",
          () => {
            const at = view.state.doc.toString().indexOf("<h1") + 2;
            view.dispatch({ selection: { anchor: at } });
            view.focus();
            assert(view.hasFocus, "the focus is not in the code");
            runCommand("help-word");
          },
        ],
      ];
      for (const [name, right, act] of ways) {
        showRight("page");
        await hideOnPage(space);
        act();
        await untilShown(`after ${name}`, name === "help-word" ? 3000 : undefined);
        await until(() => S.rightView === right, () => `${right} on the right after ${name} (${S.rightView})`, 3000);
        eq(S.sideManual, null, `the choice by hand after ${name}`);
      }
      showRight("page");
      const project = await mix();
      to(project, "game.py");
      await untilHidden("on game.py");
      runCommand("help");
      await untilShown("after help on game.py");
      eq(S.rightView, "help", "Help on the right on game.py");
      eq(S.sideManual, "shown", "the choice by hand on game.py");
    }));

  await t("hide, close all tabs, New project: the side is shown each time", async () => {
    let space = await sample("space-club");
    await hideOnPage(space);
    flows.__closeAllNow();
    await untilShown("with no tab");
    eq(S.sideManual, null, "the choice by hand with no tab");
    assert(button().disabled, "the side button is enabled with no tab");
    assert(isShown($("welcome-how")), "the start screen's how-to is not shown");
    space = await sample("space-club");
    await hideOnPage(space);
    const making = flows.newFlow();
    await waitDialog("What do you want to make?");
    click("Style inside the page");
    await making;
    await until(() => activeProject()?.kind === "new", () => `a new project (${activeProject()?.kind})`);
    await untilShown("for the new project");
    eq(S.sideManual, null, "the choice by hand for the new project");
  });

  await t("C46: a hidden side sends nothing and loads nothing, then catches up with one load", async () => {
    const P = needPanel();
    const other = await openContent("Other", [["other.html", page("<p>Other</p>")]]);
    const space = await sample("space-club");
    to(space, "my-page.html");
    await settle();
    const sent = P.nextId;
    const loads = P.loadId;
    const src = frameSrc();
    pressSide();
    await untilHidden("by hand");
    typeAfter("Welcome to space", " and Zebra");
    await wait(100);
    to(space, "style.css");
    typeAfter("color: gold", "enrod");
    await wait(100);
    to(space, "planets.html");
    to(other, "other.html");
    to(space, "my-page.html");
    await wait(400);
    eq(P.nextId, sent, "messages sent while hidden");
    eq(P.loadId, loads, "loads made while hidden");
    eq(frameSrc(), src, "the frame's address while hidden");
    eq(preview.inSync(), false, "inSync while hidden");
    eq(preview.showingPageTab(), false, "showingPageTab while hidden");
    pressSide();
    await untilShown("again");
    await until(() => P.loadId > loads, "the load after showing");
    await settle();
    eq(P.loadId, loads + 1, "loads after showing again");
    const h1 = await probe("h1", "color");
    eq(h1.text, "Welcome to space and Zebra!", "the h1");
    eq(h1.value, "rgb(218, 165, 32)", "the h1's colour");
  });

  await t("C46: a load already running when the side hides sends nothing, and the side comes back with the boxes on", async () => {
    const P = needPanel();
    const space = await sample("space-club");
    to(space, "my-page.html");
    await settle();
    try {
      runCommand("boxes");
      await until(async () => (await probe(null)).inspect?.boxes === true, "the boxes in the page");

      // A: hidden before the load sets an address.
      let sent = P.nextId;
      let posted = P.posted;
      let src = frameSrc();
      const loading = preview.load();
      pressSide();
      await loading;
      await untilHidden("during load A");
      eq(frameSrc(), src, "A: the frame's address");
      eq(P.loadWanted, true, "A: a load waits for the side");
      eq(P.nextId, sent, "A: messages sent");
      eq(P.posted, posted, "A: messages posted");
      let loads = P.loadId;
      pressSide();
      await untilShown("after A");
      await until(() => P.loadId > loads, "A: the load after showing");
      await settle();
      eq(P.loadId, loads + 1, "A: loads after showing");

      // B: hidden at the moment the load changes the frame's address.
      const frame = $("preview");
      let wantedThen = null;
      const readyBefore = P.lastMsg?.at ?? 0;
      const observer = new MutationObserver(() => {
        if (wantedThen !== null) return;
        pressSide();
        wantedThen = P.loadWanted;
      });
      observer.observe(frame, { attributes: true, attributeFilter: ["src"] });
      try {
        preview.load();
        await until(() => wantedThen !== null, "B: the load to set an address");
      } finally {
        observer.disconnect();
      }
      eq(wantedThen, true, "B: loadWanted when the address changed");
      await untilHidden("during load B");
      sent = P.nextId;
      posted = P.posted;
      loads = P.loadId;
      src = frameSrc();
      await until(() => P.lastMsg?.t === "ready" && P.lastMsg.at > readyBefore, "B: the hidden page to say ready", 6000);
      await wait(100);
      eq(P.nextId, sent, "B: messages sent after ready");
      eq(P.posted, posted, "B: messages posted after ready");
      eq(P.loadId, loads, "B: loads after ready");
      assert(P.phase !== "live", "B: the hidden page went live");
      pressSide();
      await untilShown("after B");
      await until(() => P.loadId > loads, "B: the load after showing");
      await settle();
      eq(P.loadId, loads + 1, "B: loads after showing");
      eq($("btn-boxes").getAttribute("aria-pressed"), "true", "B: the Boxes button");
      eq((await probe(null)).inspect?.boxes, true, "B: the boxes in the page");
    } finally {
      if ($("btn-boxes")?.getAttribute("aria-pressed") === "true") runCommand("boxes");
    }
  });

  await t("a divider drag width is ignored while the side is hidden and comes back after", async () => {
    await sample("space-club");
    const left = $("left");
    try {
      const before = left.getBoundingClientRect().width;
      const bar = $("divider").getBoundingClientRect();
      divider.start();
      divider.move(bar.left + bar.width / 2 - 100);
      divider.end();
      const dragged = left.getBoundingClientRect().width;
      assert(Math.abs(dragged - (before - 100)) <= 1, `the drag left ${dragged} px of ${before}`);
      pressSide();
      await untilHidden("after the drag");
      const wide = innerWidth($("main"));
      const hiddenWidth = left.getBoundingClientRect().width;
      assert(Math.abs(hiddenWidth - wide) <= 1, `the hidden side left ${hiddenWidth} px of ${wide}`);
      pressSide();
      await untilShown("after the drag");
      eq(left.getBoundingClientRect().width, dragged, "the dragged width after showing again");
    } finally {
      left.style.removeProperty("flex");
    }
  });

  // A project whose other file hides the side; shown by hand, the side
  // shows the page that goes with it.
  async function relatedPage(files, name, label, hint, heading) {
    const P = needPanel();
    const project = await openContent(name, files);
    to(project, files[1][0]);
    await untilHidden(`on ${files[1][0]}`);
    pressSide();
    await untilShown(`on ${files[1][0]} by hand`);
    await until(() => $("page-label")?.textContent === label, () => `the label "${label}" (${$("page-label")?.textContent})`, 3000);
    await until(() => $("page-hint")?.textContent === hint(), () => `the hint "${hint()}" (${$("page-hint")?.textContent})`, 3000);
    assert(String(P.showing ?? "").endsWith("index.html"), `the page shown is ${P.showing}`);
    assert($("page-none").hidden || !isShown($("page-none")), "the no-page state shows");
    eq((await probe("h1")).text, heading, "the page's h1");
  }

  await t("a script file shows the open page that uses it, with the script note (WP3 step 6a)", async () => {
    const files = [["index.html", page('<h1>Frog Jump</h1>\n<script src="game.js"></script>')], ["game.js", "let jumps = 0;\n"]];
    await relatedPage(files, "Frog", "Showing index.html, which uses game.js", () => preview?.SCRIPT_HINT, "Frog Jump");
  });

  await t("a text file shows a page from its folder with the hint (WP3 step 6c)", async () => {
    const files = [["index.html", HOME], ["notes.txt", "Things to add later.\n"]];
    await relatedPage(files, "Notes", "Showing index.html", () => "A page from this folder", "Home");
  });

  // game.py alone: the panel never settles without a page, so no wait for it.
  async function pythonAlone() {
    const content = { id: "test", name: "Snake", files: [{ name: "game.py", code: PY, hidden: false }] };
    const project = await flows.__openContent(content, "new");
    showRight("page");
    await untilHidden("on game.py alone");
    pressSide();
    await untilShown("on game.py alone by hand");
    await until(() => isShown($("page-none")), "the no-page state", 3000);
    return project;
  }

  await t("a file with no page anywhere shows the no-page side, and its button and link work (WP3 step 6d)", async () => {
    await pythonAlone();
    assert(!isShown($("page-header")), "the page header shows in the no-page state");
    eq(document.querySelector("#page-none .none-title")?.textContent.trim(), NO_PAGE_TITLE, "the no-page title");
    const line = $("page-none-line");
    eq(line.textContent.trim(), NO_PAGE_LINE, "the no-page line");
    eq(line.querySelector("code")?.textContent, "game.py", "the file name's code element");
    eq($("btn-hide-side").textContent.trim(), "Hide this side", "the button");
    eq($("page-none-help").textContent.trim(), "Open Help", "the link");
    $("btn-hide-side").click();
    await untilHidden("by its button");
    eq(S.sideManual, null, "the choice by hand after Hide this side");
    pressSide();
    await untilShown("again");
    $("page-none-help").click();
    await until(() => S.rightView === "help", () => `Help on the right (${S.rightView})`);
    assert(shown(), `the side with Help (${sideText()})`);
  });

  await t("Hide this side gives the focus to the side button, and View > My Page Side from the switch gives it to the code", async () =>
    withFocus(async () => {
      await pythonAlone();
      $("btn-hide-side").focus();
      eq(document.activeElement?.id, "btn-hide-side", "the focus before the press");
      $("btn-hide-side").click();
      await untilHidden("by its button");
      eq(document.activeElement?.id, "btn-side", "the focus after Hide this side");
      pressSide();
      await untilShown("again");
      showRight("help");
      $("seg-help").focus();
      eq(document.activeElement?.id, "seg-help", "the focus on the switch");
      runCommand("toggle-side");
      await untilHidden("from the menu");
      assert(view.hasFocus, `the focus is on ${document.activeElement?.id || document.activeElement?.className}, not in the code`);
    }));
}

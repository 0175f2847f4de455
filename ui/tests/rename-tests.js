// Self-tests of Change Name in the real window: the name field in its tab
// with its tips, and the whole change with the dialog, the files on disk,
// the editors, the toast and Undo.
import { S, activeTab } from "../state.js";
import { renderStrip, switchTo } from "../tabs.js";
import { isDialogOpen, showMessage, cancelDialog } from "../dialogs.js";
import * as rename from "../rename.js";

function page(title, extra = "") {
  return `<!doctype html>\n<html>\n<head>\n  <title>${title}</title>\n${extra}</head>\n<body>\n  <h1>${title}</h1>\n</body>\n</html>\n`;
}

const field = () => document.querySelector("#tab-list .tab-rename");
const tip = () => document.getElementById("rename-tip");
const activeElement = () => document.querySelector("#tab-list .tab.active");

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
  const tipSays = (text) => until(() => tip().textContent === text, () => `the tip to say "${text}", not "${tip().textContent}"`);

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
    await wait(100);
    assert(rename.fieldOpen() && !isDialogOpen(), "Enter on a taken name closed the field");

    type("My Page.html");
    await tipSays("You will get my-page.html.");
    eq(input.getAttribute("aria-invalid"), "false", "aria-invalid for a cleaned name");
    type("a/b.txt");
    await until(() => tip().textContent.startsWith("A name cannot have"), () => `the problem tip, not "${tip().textContent}"`);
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
}

// Self-tests of the page's commands in the real window: menu ids reaching
// the page, the dialog rule, the text size, and a check item the page sets
// not coming back as a menu choice.
//
// A host event is put into the page here the way the host delivers it (a
// "quillbay:event" on the document), since the page cannot make the native
// menu fire; quillbay-menu-check presses the real keys through GTK and
// checks that each bound key sends its id once and never reaches the page.
import { __openDialog, cancelDialog } from "../dialogs.js";
import { layout } from "../panels.js";
import { renderStrip, switchTo, syncMenu } from "../tabs.js";
import { setTextSize } from "../commands.js";

function hostEvent(event, payload) {
  document.dispatchEvent(new CustomEvent("quillbay:event", { detail: JSON.stringify({ event, payload }) }));
}

// The page's calls to the host, by name, while `fn` runs and a little after.
async function callsDuring(wait, fn, ms = 300) {
  const names = [];
  const seen = (event) => {
    try {
      names.push(JSON.parse(event.detail).name);
    } catch {
      // not a call
    }
  };
  document.addEventListener("quillbay:call", seen);
  try {
    await fn();
    await wait(ms);
  } finally {
    document.removeEventListener("quillbay:call", seen);
  }
  return names;
}

export async function commandsTests(h) {
  const { t, assert, eq, until, wait, S, $, listen } = h;

  // Two tabs of an unsaved project, dropped again by `done`.
  function twoTabs() {
    const ed = S.ed;
    const made = [];
    S.projects.set("ct-1", { id: "ct-1", name: "site", kind: "new", folder: null, pageTab: null, hiddenFiles: [],
      stamp: 0, lone: false, bigFolder: false, fromFolder: false, writing: Promise.resolve(), autosaveOff: false,
      folderRefused: false });
    for (const name of ["one.html", "two.html"]) {
      const path = `__new/ct-1/${name}`;
      const state = ed.newState(`<p>${name}</p>\n`, "html", null, { teaching: true, fileName: name });
      const tab = { path, name, projectId: "ct-1", kind: "html", language: "html", style: null, state,
        savedDoc: state.doc, pageY: 0, topicId: null, bar: null, typed: false, dotShown: false };
      made.push(tab);
      S.tabs.push(tab);
    }
    layout();
    switchTo(made[0].path);
    const done = () => {
      for (const tab of made) ed.drop(tab);
      S.tabs = S.tabs.filter((tab) => !made.includes(tab));
      S.projects.delete("ct-1");
      S.activePath = null;
      renderStrip();
      layout();
      syncMenu();
    };
    return { tabs: made, done };
  }

  await t("a menu event for tab-2 switches tabs, and one past the open tabs does nothing", async () => {
    if (!S.ed) return "skipped: no editor in this build";
    const { tabs, done } = twoTabs();
    try {
      hostEvent("menu", "tab-2");
      await until(() => S.activePath === tabs[1].path, () => `tab-2 to be active (active ${S.activePath})`);
      eq($("tab-list").querySelector(".tab.active")?.dataset.path, tabs[1].path, "the strip's mark");
      hostEvent("menu", "tab-3");
      hostEvent("menu", "next-tab");
      await until(() => S.activePath === tabs[0].path, "next-tab to wrap around to the first tab");
    } finally {
      done();
    }
  });

  await t("at size 24 bigger sends nothing and size-plus is off; normal-size at 16 sends nothing", async () => {
    const before = S.prefs.textSize;
    try {
      setTextSize(23);
      const first = await callsDuring(wait, () => hostEvent("menu", "bigger"));
      eq(first.filter((name) => name === "set_prefs").length, 1, "set_prefs calls from 23 to 24");
      eq(S.prefs.textSize, 24, "size");
      eq(document.documentElement.style.getPropertyValue("--code-lh"), "42px", "line height at 24");
      assert($("size-plus").disabled, "size-plus is enabled at 24");
      const again = await callsDuring(wait, () => hostEvent("menu", "bigger"));
      eq(again.filter((name) => name === "set_prefs").length, 0, "set_prefs calls at 24");
      eq(S.prefs.textSize, 24, "size after bigger at 24");
      setTextSize(16);
      const normal = await callsDuring(wait, () => hostEvent("menu", "normal-size"));
      eq(normal.filter((name) => name === "set_prefs").length, 0, "set_prefs calls for normal-size at 16");
      assert(!$("size-plus").disabled && !$("size-minus").disabled, "a size button is off at 16");
    } finally {
      setTextSize(before);
    }
  });

  await t("with a dialog open save and bigger do nothing, and undo acts once on the focused field", async () => {
    const answer = __openDialog({
      html: '<h2 id="dlg-title">Undo</h2><input id="ct-field" value="">', cancelValue: "cancel",
    });
    try {
      const field = $("ct-field");
      field.focus();
      eq(S.dialogOpen, true, "the page knows the dialog is open");
      document.execCommand("insertText", false, "one");
      field.select();
      document.execCommand("insertText", false, "two");
      eq(field.value, "two", "typed text");
      const size = S.prefs.textSize;
      const calls = await callsDuring(wait, () => {
        hostEvent("menu", "save");
        hostEvent("menu", "bigger");
      });
      eq(calls.join(" "), "", "calls for save and bigger in a dialog");
      eq(S.prefs.textSize, size, "size");
      hostEvent("menu", "undo");
      await until(() => field.value !== "two", "undo to reach the field");
      await wait(100);
      eq(field.value, "one", "one undo step");
    } finally {
      cancelDialog();
      await answer;
    }
  });

  await t("a menu undo in the editor undoes one step", async () => {
    if (!S.ed) return "skipped: no editor in this build";
    const { tabs, done } = twoTabs();
    try {
      const view = S.ed.view;
      eq(view.quillbayTab, tabs[0], "the first tab's editor shows");
      view.focus();
      await until(() => view.hasFocus, "the editor to take the focus");
      const start = view.state.doc.toString();
      view.dispatch({ changes: { from: 0, insert: "A" }, userEvent: "input.type" });
      // Apart by more than the history's grouping delay: two undo steps.
      await wait(700);
      view.dispatch({ changes: { from: 0, insert: "B" }, userEvent: "input.type" });
      hostEvent("menu", "undo");
      await until(() => view.state.doc.toString() !== `BA${start}`, "undo to reach the editor");
      await wait(100);
      eq(view.state.doc.toString(), `A${start}`, "the text after one undo");
    } finally {
      done();
    }
  });

  await t("a check item the page sets from its state does not come back as a menu choice", async () => {
    const heard = [];
    const unlisten = await listen("menu", (id) => heard.push(id));
    const before = Boolean(S.prefs.autosave);
    try {
      // The page turns auto-save on, sends its menu state, and the host
      // checks the item; a check that fired the item would come back here.
      h.runCommand("autosave");
      eq(S.prefs.autosave, !before, "auto-save flipped");
      await wait(600);
      h.runCommand("autosave");
      await wait(600);
      eq(heard.join(" "), "", "menu events heard");
      eq(S.prefs.autosave, before, "auto-save is back");
    } finally {
      unlisten?.();
    }
  });
}

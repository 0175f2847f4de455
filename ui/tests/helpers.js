// The helper set every test module gets: waits, the editor, the live page,
// the dialogs, test projects on disk and the hooks of the page's modules.
import { invoke, listen } from "../api.js";
import { S, activeProject, activeTab, baseName, isOther, pageTabOf, tabsOf } from "../state.js";
import { switchTo } from "../tabs.js";
import { isDialogOpen } from "../dialogs.js";
import {
  assert, eq, forwarding, keyInit, makeSettle, modKeyFor, pickButton, placeAfter, STATE_WAIT_MS, until, wait,
} from "./runner.js";

const $ = (id) => document.getElementById(id);

export function makeHelpers({ ctx, t, parent, freshFolder, runState }) {
  const { flows, preview } = ctx;
  // The active project has no page tab, and for a file that is no page with
  // the side shown, the panel's look for a page that uses it has ended.
  const nothingToShow = () => {
    const tab = activeTab();
    if (pageTabOf(activeProject())) return false;
    return !tab || !isOther(tab) || !S.sideShown || preview?.state?.other?.file === tab.path;
  };
  const settle = makeSettle(preview, { nothingToShow });
  const showRight = ctx.showRight;
  const dialogRoot = () => $("dialog-root");
  const buttons = () => [...dialogRoot().querySelectorAll("button")];
  const modKey = modKeyFor(navigator.platform);

  const view = forwarding(() => S.ed?.view);
  const doc = () => S.ed.view.state.doc.toString();
  // Typing as the editor's own input would: one "input.type" transaction,
  // the caret after the new text.
  const typeInto = (from, to, insert) =>
    S.ed.view.dispatch({ changes: { from, to, insert }, selection: { anchor: from + insert.length }, userEvent: "input.type" });
  const typeAfter = (needle, text) => {
    const at = placeAfter(doc(), needle);
    typeInto(at, at, text);
  };
  const replace = (from, to) => {
    const end = placeAfter(doc(), from);
    typeInto(end - from.length, end, to);
  };
  const setDoc = (text) => typeInto(0, S.ed.view.state.doc.length, text);

  const probe = async (sel, prop, extra) => {
    await settle();
    const answer = preview?.__probe ? await preview.__probe(sel, prop, extra) : null;
    if (!answer) throw new Error(`probe failed for ${sel}`);
    return answer;
  };
  const clickLink = async (sel, index) => {
    await settle();
    const answer = preview?.__click ? await preview.__click(sel, index) : null;
    if (!answer?.found) throw new Error(`nothing to click: ${sel}`);
    await settle();
  };

  const openContent = async (name, files, kind = "new") => {
    const content = { id: "test", name, files: files.map(([file, code]) => ({ name: file, code, hidden: false })) };
    const project = await flows.__openContent(content, kind);
    showRight("page");
    await settle();
    return project;
  };
  const sample = async (id) => {
    const content = await invoke("open_sample", { id });
    if (!content) throw new Error(`no sample ${id}`);
    const project = await flows.__openContent(content, "sample");
    showRight("page");
    await settle();
    return project;
  };
  const tabNamed = (project, name) => tabsOf(project).find((tab) => tab.name === name) ?? null;

  const click = (text) => pickButton(buttons(), text).click();
  const clickOn = async (text) => {
    const on = () => buttons().some((b) => b.textContent.trim().includes(text) && !b.disabled);
    await until(on, `button "${text}" to turn on`, STATE_WAIT_MS);
    click(text);
  };

  return {
    t,
    assert,
    eq,
    until,
    settle,
    wait,
    $,
    view,
    get E() {
      return S.E;
    },
    S,
    get P() {
      return preview?.state;
    },
    doc,
    typeAfter,
    replace,
    setDoc,
    probe,
    openContent,
    sample,
    tabNamed,
    // A new project folder under the run's folder, from pairs of name and text.
    disk: (files) =>
      invoke("save_project", { parent, name: freshFolder(), files: files.map(([name, text]) => ({ name, text })) }),
    readDisk: async (path) => (await invoke("read_files", { paths: [path] }))[0]?.text ?? null,
    parent,
    freshFolder,
    dialogRoot,
    waitDialog: (label) =>
      until(() => isDialogOpen() && (label == null || dialogRoot().textContent.includes(label)), `dialog ${label ?? ""} to open`, STATE_WAIT_MS),
    click,
    clickOn,
    setField: (selector, value) => {
      const field = dialogRoot().querySelector(selector);
      if (!field) throw new Error(`no field ${selector}`);
      field.value = value;
      field.dispatchEvent(new Event("input", { bubbles: true }));
    },
    dialogGone: () => until(() => !isDialogOpen(), "dialog to close", STATE_WAIT_MS),
    clickLink,
    modKey,
    keyInit: (key, mods = {}) => keyInit(key, { ...mods, modKey }),
    pageTabOf,
    activeTab,
    activeProject,
    tabsOf,
    switchTo,
    showRight,
    runCommand: ctx.runCommand,
    preview,
    flows,
    invoke,
    listen,
    isDialogOpen,
    baseName,
    divider: ctx.divider,
    runState,
    ...ctx.helpers,
  };
}

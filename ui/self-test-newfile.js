// Self-tests of the new file dialog: its chips, endings and hints, the files
// it makes, their first save, and the toolbar at the smallest window.
import { isChanged } from "./state.js";

export const NEWFILE_TESTS = 6;

const TITLE = "Make a new file";
const CHIPS = ["Web page .html", "Style .css", "Script .js", "Text .txt", "Other"];
const OTHER_HINT = "Type the whole name with its ending, like notes.md.";
const SMALL_WIDTH = 960;

const squeezed = (text) => String(text ?? "").replace(/\s+/g, " ").trim();

function page(title) {
  return `<!doctype html>\n<html>\n<head>\n  <title>${title}</title>\n</head>\n<body>\n  <h1>${title}</h1>\n</body>\n</html>\n`;
}

export async function newFileTests(h) {
  const { t, assert, eq, until, wait, openContent, doc, S, flows, runCommand, activeTab, activeProject, invoke, disk, readDisk,
    dialogRoot, waitDialog, click, setField, $ } = h;

  const q = (selector) => dialogRoot().querySelector(selector);
  const hint = () => squeezed(q("[data-hint]")?.textContent);
  const ending = () => {
    const ext = q("[data-ext]");
    return !ext || ext.hidden ? "" : ext.textContent;
  };
  const field = () => q("#dlg-file");
  const makeButton = () => [...dialogRoot().querySelectorAll("button")].find((b) => b.textContent.trim() === "Make the file");
  const chosen = () => {
    const radio = q('[role="radiogroup"] input[type="radio"]:checked');
    return squeezed(radio?.closest("label")?.textContent);
  };
  const chipLabels = () => [...dialogRoot().querySelectorAll('[role="radiogroup"] label')].map((label) => squeezed(label.textContent));
  const hintSays = (text) => until(() => hint() === text, () => `the hint to say "${text}", not "${hint()}"`);
  const pickChip = async (label) => {
    const radio = [...dialogRoot().querySelectorAll('[role="radiogroup"] input[type="radio"]')]
      .find((each) => squeezed(each.closest("label")?.textContent) === label);
    if (!radio) throw new Error(`no chip "${label}" among: ${chipLabels().join(" | ")}`);
    radio.click();
    await until(() => chosen() === label, `the chip "${label}" to be chosen`);
  };
  const openDialog = async (how = "button") => {
    if (how === "button") $("tab-add").click();
    else assert(runCommand("add-file"), "the add-file command was not taken");
    await waitDialog(TITLE);
  };
  const typeName = async (name, said) => {
    setField("#dlg-file", name);
    await hintSays(said);
  };
  // Makes the file and answers its new tab.
  const make = async () => {
    const before = S.tabs.length;
    const button = await until(() => {
      const b = makeButton();
      return b && !b.disabled ? b : null;
    }, 'button "Make the file" to turn on');
    button.click();
    await until(() => !h.isDialogOpen() && S.tabs.length === before + 1, "the new file's tab");
    return activeTab();
  };
  const buttonOff = () => makeButton()?.disabled === true;
  const namesIn = async (folder) => (await invoke("test_list_folder", { path: folder })).slice().sort();

  await t("+ makes a page with starter text and an empty .py file with Other", async () => {
    const add = $("tab-add");
    eq(add.getAttribute("aria-label"), TITLE, "the + button's label");
    eq(add.getAttribute("title"), TITLE, "the + button's title");
    const project = await openContent("Pages", [["index.html", page("Home")]]);
    assert(project.pageTab, "the project has no page tab");

    await openDialog("button");
    const group = q('[role="radiogroup"]');
    assert(group, "no radio group");
    eq(group.getAttribute("aria-label"), "Kind of file", "the group's label");
    eq(group.querySelectorAll('input[type="radio"]').length, 5, "native radios");
    eq(chipLabels().join(" | "), CHIPS.join(" | "), "the chips");
    eq(chosen(), "Web page .html", "the chosen chip");
    eq(ending(), ".html", "the ending after the field");
    await typeName("level two", "You will get level-two.html.");
    eq(q("[data-hint] code")?.textContent, "level-two.html", "the name in a code element");
    const made = await make();
    eq(made.name, "level-two.html", "the made page");
    const text = doc();
    assert(/<!doctype html>/i.test(text), "no doctype in the made page");
    assert(text.includes("<title>"), "no title in the made page");

    // The made page is the active tab, so it is the page tab now; a file that
    // is no page must leave it as it is.
    const pageTab = activeProject().pageTab;
    assert(pageTab, "the project lost its page tab");

    await openDialog("menu");
    await pickChip("Other");
    eq(ending(), "", "an ending for Other");
    await until(() => field().value === "" && hint() === OTHER_HINT, () => `the Other field and hint (field "${field().value}", hint "${hint()}")`);
    assert(buttonOff(), "the button is on with no name");
    await typeName("game.py", "You will get game.py.");
    const py = await make();
    eq(py.name, "game.py", "the made file");
    eq(py.state.doc.toString(), "", "the .py file's text");
    eq(py.kind, "code", "the .py file's kind");
    eq(py.language, "python", "the .py file's language");
    eq(activeProject().pageTab, pageTab, "the project's page tab");
  });

  await t("Script with game.js gives game.js, and a project with no page starts on Text", async () => {
    await openContent("Game", [["game.py", "print(1)\n"]]);
    await openDialog("button");
    eq(chosen(), "Text .txt", "the first chip");
    await until(() => field().value === "notes", () => `the field to hold "notes", not "${field().value}"`);
    eq(ending(), ".txt", "the ending");
    await hintSays("You will get notes.txt.");
    await pickChip("Script .js");
    eq(ending(), ".js", "the Script ending");
    await until(() => field().value === "script", () => `the field to hold "script", not "${field().value}"`);
    await hintSays("You will get script.js.");
    await typeName("GAME.JS", "You will get GAME.js.");
    await typeName("game.js", "You will get game.js.");
    eq(q("[data-tick-row]")?.hidden, true, "a tick row for a script");
    const made = await make();
    eq(made.name, "game.js", "the made file");
    eq(made.language, "javascript", "the language");
    eq(made.state.doc.toString(), "", "the text");
  });

  await t("Other with notes.md gives notes.md, and a name with no dot is a text file", async () => {
    await openContent("Notes", [["index.html", page("Home")]]);
    await openDialog("button");
    await pickChip("Other");
    await typeName("notes.md", "You will get notes.md.");
    const md = await make();
    eq(md.name, "notes.md", "the made file");
    eq(md.language, "markdown", "the language of notes.md");
    await openDialog("button");
    await pickChip("Other");
    await typeName("README", "You will get README.");
    const readme = await make();
    eq(readme.name, "README", "the made file");
    eq(readme.language, "text", "the language of README");
    eq(readme.state.doc.toString(), "", "the text of README");
  });

  await t("a taken name or a bad name blocks the button with the copy-table line", async () => {
    const saved = await disk([["a.html", page("A")], ["on-disk.txt", "here\n"]]);
    await flows.__openList([saved.paths[0]]);
    await until(() => S.tabs.length === 1, "a.html to open");
    await openDialog("button");
    const blocked = async (chip, name, said) => {
      await pickChip(chip);
      await typeName(name, said);
      await until(buttonOff, `the button to turn off for "${name}"`);
    };
    await blocked("Text .txt", "on-disk", "You already have a file called on-disk.txt.");
    await blocked("Other", "ON-DISK.TXT", "You already have a file called ON-DISK.TXT.");
    await blocked("Other", "a/b.txt", "A name cannot have / in it.");
    await blocked("Other", "notes.", "A name cannot end with a dot.");
    await blocked("Web page .html", "a", "You already have a file called a.html.");
    await typeName("fine", "You will get fine.html.");
    await until(() => makeButton()?.disabled === false, "the button to turn on for fine");
    click("Cancel");
    await h.dialogGone();
    eq(S.tabs.length, 1, "tabs after Cancel");
  });

  await t("a file from the + is on disk only after Save, and Save never overwrites one copied in (C4, C9)", async () => {
    const saved = await disk([["index.html", page("Home")]]);
    await flows.__openList(saved.paths);
    await until(() => S.tabs.length === 1, "index.html to open");
    await openDialog("button");
    await pickChip("Script .js");
    await typeName("game", "You will get game.js.");
    const game = await make();
    eq(game.savedDoc, null, "the new file has a saved text");
    assert(isChanged(game), "the new file counts as saved");
    eq((await namesIn(saved.folder)).join(" "), "index.html", "the folder before Save");
    const text = "let score = 0;\n";
    h.setDoc(text);
    assert(await flows.saveFlow(), "the save failed");
    eq(await readDisk(`${saved.folder}/game.js`), text, "game.js on disk");

    await openDialog("button");
    await pickChip("Text .txt");
    await typeName("later", "You will get later.txt.");
    await make();
    h.setDoc("mine\n");
    const copied = `${saved.folder}/later.txt`;
    const own = [...new TextEncoder().encode("own text")];
    await invoke("test_write_bytes", { path: copied, bytes: own });
    const saving = flows.saveFlow();
    await waitDialog("There is already a file called later.txt");
    click("Keep working");
    await h.dialogGone();
    await saving;
    eq(JSON.stringify(await invoke("test_read_bytes", { path: copied })), JSON.stringify(own), "the copied file");
  });

  await t("at a 960 px window the side button stays inside the left toolbar", async () => {
    eq($("btn-new").textContent.trim(), "New project", "the first toolbar button");
    const old = await invoke("test_window_state");
    try {
      eq(await invoke("test_set_window_size", { width: SMALL_WIDTH, height: old.height }), true, "the resize answer");
      await until(() => Math.abs(window.innerWidth - SMALL_WIDTH) <= 1, () => `the page to become ${SMALL_WIDTH} wide (now ${window.innerWidth})`, 3000);
      await wait(50);
      const left = document.querySelector(".tb-left").getBoundingClientRect();
      const side = $("btn-side").getBoundingClientRect();
      const save = $("btn-save").getBoundingClientRect();
      assert(side.right <= left.right + 0.5, `the side button ends at ${side.right}, past the left toolbar's ${left.right}`);
      assert(side.left >= save.right - 0.5, `the side button starts at ${side.left}, left of Save's end ${save.right}`);
      for (const id of ["btn-new", "btn-open", "btn-save"]) {
        const button = $(id);
        assert(button.scrollWidth <= button.clientWidth, `${id} cuts its label (${button.scrollWidth} > ${button.clientWidth})`);
      }
    } finally {
      if (old) {
        await invoke("test_set_window_size", { width: old.width, height: old.height });
        await until(() => Math.abs(window.innerWidth - old.width) <= 1, () => `the page to get its ${old.width} px back (now ${window.innerWidth})`);
      }
    }
  });
}

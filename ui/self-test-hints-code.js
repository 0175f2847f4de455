// Self-tests of the mistake hints in JSON, JavaScript and TypeScript: each
// hint's words, code and mark, its going away, no hint in valid files, and a
// mistake inside a folded part.
export const CODE_HINT_TESTS = 8;

const COMMA = "Oops, a comma is missing.";
const BRACKET = "Oops, this bracket never closes.";
const QUOTE = "Oops, this quote never closes.";
const OOPS_PILL = "Something is wrong in here. Click to see it.";
const HINT_WAIT_MS = 3000;

// Two levels; line 4 lacks the comma before line 5.
export const LEVELS = `{
  "levels": [
    {
      "name": "Pond"
      "coins": 12,
      "night": false
    },
    {
      "name": "Cave",
      "coins": 30,
      "night": true
    }
  ]
}
`;

// Files with no mistake, where brackets and quotes inside strings, comments,
// regular expressions, templates and JSX text must not count.
export const VALID = [
  ["levels.json", LEVELS.replace('"Pond"', '"Pond",')],
  ["mix.json", '{\n  "list": [1, -2.5, 3e4, null, true, false],\n  "inner": {"a": [], "b": {}},\n  "said": "she said \\"hi\\""\n}\n'],
  ["signs.json", '{\n  "open": "( [ {",\n  "close": "} ] )",\n  "comma": "a, b",\n  "slash": "back\\\\slash"\n}\n'],
  ["text.js", "const word = /[a-z(]+/g;\nconst line = `score: ${ { a: 1 }.a }`;\nconst two = `first (\nsecond [`;\n"],
  ["view.js", "function View() {\n  return <p>Press ( to start</p>;\n}\n"],
  ["player.js", "// a comment with ( and [\n/* and { here */\nclass Player {\n  #lives = 3;\n  get lives() {\n    return this.#lives;\n  }\n}\n"],
  ["quotes.js", "const a = 'it\\'s';\nconst b = \"say \\\"hi\\\"\";\nconst c = a ? b : 'no';\n"],
  ["box.ts", "interface Box<T> {\n  value: T;\n}\nconst sizes: Map<string, number> = new Map();\n"],
  ["scores.ts", "const scores: { [name: string]: number } = {};\nconst add = (a: number, b: number): number => a + b;\nenum Level { Easy, Hard }\n"],
  ["app.tsx", "const names = ['Ada', 'Bo'];\nexport const App = () => <ul>{names.map((n) => <li key={n}>{n}</li>)}</ul>;\n"],
];

const LANGUAGE_OF = { json: "json", js: "javascript", ts: "typescript", tsx: "typescript" };

function page(title) {
  return `<!doctype html>\n<html>\n<head>\n  <title>${title}</title>\n</head>\n<body>\n  <h1>${title}</h1>\n</body>\n</html>\n`;
}

export async function codeHintTests(h) {
  const { t, assert, eq, until, wait, view, S, flows, switchTo, activeTab, tabsOf } = h;

  const open = async (name, text) => {
    const project = await h.openContent("Hints", [[name, text]]);
    const tab = tabsOf(project)[0];
    switchTo(tab.path);
    return tab;
  };
  const boxes = (v = view) => [...v.dom.querySelectorAll(".hint-box")];
  const marks = (v = view) => [...v.dom.querySelectorAll(".cm-mistake")].map((mark) => mark.textContent).join(" ");

  // Waits for the hint and checks all it shows; answers its box.
  async function hintShows({ title, text, code, mark }) {
    const box = await until(() => view.dom.querySelector(".hint-box .hint-title") && view.dom.querySelector(".hint-box"),
      () => `the hint "${title}" (active mistake: ${S.ed.hintActive(view.state)})`, HINT_WAIT_MS);
    eq(box.querySelector(".hint-title").textContent, title, "the hint's title");
    const body = box.querySelector(".hint-text");
    eq(body.textContent, text, "the hint's text");
    eq([...body.querySelectorAll("code")].map((c) => c.textContent).join(" "), code, "the code in the hint");
    eq(box.querySelector('[data-act="learn"]'), null, "a Learn button");
    assert(box.querySelector('[data-act="hide"]'), "no Hide button");
    eq(marks(), mark, "the marked code");
    eq(boxes().length, 1, "hint boxes");
    return box;
  }
  const hintGoes = () =>
    until(() => boxes().length === 0 && !S.ed.hintActive(view.state) && !view.dom.querySelector(".cm-mistake"),
      () => `the hint to go (boxes ${boxes().length}, active ${S.ed.hintActive(view.state)}, marks "${marks()}")`, HINT_WAIT_MS);

  await t("WP6: a missing comma in JSON shows the hint, and it goes when the comma is there", async () => {
    await open("levels.json", LEVELS);
    const box = await hintShows({
      title: COMMA,
      text: "Put a , at the end of line 4. Each item in a list needs a comma before the next one.",
      code: ",",
      mark: '"coins"',
    });
    const doc = view.state.doc;
    const coins = doc.line(5);
    const night = doc.line(6);
    eq(coins.text.trim(), '"coins": 12,', "line 5");
    const rect = box.getBoundingClientRect();
    const above = view.coordsAtPos(coins.to).bottom;
    const below = view.coordsAtPos(night.from).top;
    assert(rect.top >= above - 1, `the box starts at ${rect.top}, above the end of the coins line ${above}`);
    assert(rect.bottom <= below + 1, `the box ends at ${rect.bottom}, below the start of the night line ${below}`);
    h.typeAfter('"Pond"', ",");
    await hintGoes();
  });

  await t("WP6: a JSON bracket that never closes shows the hint, and it goes when closed", async () => {
    await open("list.json", '{\n  "name": "Pond",\n  "coins": [1, 2, 3\n}\n');
    await hintShows({ title: BRACKET, text: "Add ] where it should end.", code: "]", mark: "[" });
    h.typeAfter("[1, 2, 3", "]");
    await hintGoes();
  });

  await t("WP6: a JSON quote that never closes shows the hint, and it goes when closed", async () => {
    await open("name.json", '{\n  "name": "Pond,\n  "coins": 12\n}\n');
    await hintShows({ title: QUOTE, text: 'Add " at the end of the text.', code: '"', mark: '"Pond,' });
    h.replace('"Pond,', '"Pond",');
    await hintGoes();
  });

  await t("WP6: a JavaScript bracket that never closes shows the hint, and it goes when closed", async () => {
    await open("jump.js", "function jump(height) {\n  if (height > 3 {\n    return true;\n  }\n  return false;\n}\n");
    await hintShows({ title: BRACKET, text: "Add ) where it should end.", code: ")", mark: "(" });
    h.typeAfter("height > 3", ")");
    await hintGoes();
  });

  await t("WP6: a JavaScript quote that never closes shows the hint, and it goes when closed", async () => {
    await open("name.js", 'const name = "Ada;\nconsole.log(name);\n');
    await hintShows({ title: QUOTE, text: 'Add " at the end of the text.', code: '"', mark: '"Ada;' });
    h.replace('"Ada;', '"Ada";');
    await hintGoes();
  });

  await t("WP6: a TypeScript bracket that never closes shows the hint, and it goes when closed", async () => {
    await open("player.ts", "class Player {\n  lives: number = 3;\n  jump(): void {\n    this.lives -= 1;\n  }\n");
    await hintShows({ title: BRACKET, text: "Add } where it should end.", code: "}", mark: "{" });
    const end = view.state.doc.length;
    view.dispatch({ changes: { from: end, insert: "}\n" }, selection: { anchor: end + 2 }, userEvent: "input.type" });
    await hintGoes();
  });

  await t("WP6: ten files with no mistake show no hint (JSON, JavaScript, TypeScript, mixed with a page)", async () => {
    const project = await h.openContent("Valid", [["index.html", page("Valid")], ...VALID]);
    const tabs = tabsOf(project);
    eq(tabs.length, VALID.length + 1, "tabs");
    for (const [name] of VALID) {
      const tab = tabs.find((each) => each.name === name);
      assert(tab, `no tab ${name}`);
      const ext = name.slice(name.lastIndexOf(".") + 1);
      eq(tab.language, LANGUAGE_OF[ext], `the language of ${name}`);
      switchTo(tab.path);
      eq(activeTab(), tab, `the active tab for ${name}`);
      assert(tab.view && !tab.view.quillbayBox.hidden && S.ed.view === tab.view, `the editor of ${name} is not shown`);
    }
    await wait(1200);
    const hinted = tabs.filter((tab) => tab.view && (tab.view.dom.querySelector(".hint-box") || S.ed.hintActive(tab.view.state)));
    eq(hinted.map((tab) => tab.name).join(" "), "", "files with a hint");
  });

  await t("WP6: a JSON mistake inside a folded part turns the pill Oops, and its click shows the hint", async () => {
    await open("levels.json", LEVELS);
    const line = view.state.doc.line(2);
    eq(line.text.trim(), '"levels": [', "the line of levels");
    view.dispatch({ selection: { anchor: line.to } });
    assert(S.E.foldHere(S.ed.view), "nothing folded at the line of levels");
    const pills = () => [...view.dom.querySelectorAll(".fold-pill")];
    await until(() => pills().length === 1 && pills()[0].classList.contains("oops"),
      () => `the pill to turn Oops (pills ${pills().length}, title "${pills()[0]?.title}")`, HINT_WAIT_MS);
    const pill = pills()[0];
    eq(pill.title, OOPS_PILL, "the pill's title");
    const ref = pill.querySelector("use")?.getAttribute("href") ?? "";
    assert(ref.includes("oops"), `the pill's icon is ${ref || "missing"}`);
    pill.click();
    await until(() => pills().length === 0, "the part to unfold");
    await hintShows({
      title: COMMA,
      text: "Put a , at the end of line 4. Each item in a list needs a comma before the next one.",
      code: ",",
      mark: '"coins"',
    });
  });
}

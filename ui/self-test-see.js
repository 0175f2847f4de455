// Self-tests of the seeing tools: folding, the tag pair and band, the
// "You are inside" row, the lit lines, Point at the Page, the outline at the
// cursor, rule counts, hover explanations, picture previews, Show the Boxes
// and the line-up of page elements with their code. They read the page's
// elements, the previewed page's probe answers and exported functions only.

export const SEE_TESTS = 49;

export const SAMPLE_IDS = ["space-poster", "space-club", "my-hobby", "pancakes", "gallery"];
// Code elements a sample page may hold that the page does not show as written.
export const MAY_STAY_ALONE = new Set(["link", "style", "script"]);

export const PAGE = (body) => `<!doctype html>\n<html>\n<body>\n${body}\n</body>\n</html>\n`;
export const foldedText = (n) => (n === 1 ? "1 line folded" : `${n} lines folded`);

export function nthIndex(list, name, n) {
  let seen = -1;
  for (let i = 0; i < list.length; i++) {
    if (list[i] === name && ++seen === n) return i;
  }
  return -1;
}

export const escapeRe = (text) => String(text).replace(/[.*+?^${}()|[\]\\/-]/g, "\\$&");

export function holdsId(openTag, id) {
  const value = escapeRe(id);
  const re = new RegExp(`\\sid\\s*=\\s*(?:"${value}"|'${value}'|${value}(?=[\\s/>]|$))`, "i");
  return re.test(String(openTag));
}

export const crumbsOf = (names) => names.join(" › ");

export function longDoc(n) {
  const lines = [];
  for (let i = 0; i < n; i++) lines.push(`<p>Line ${i} of a long page about planets, stars and comets.</p>`);
  return PAGE(lines.join("\n"));
}

// One page against its line-up: the page's element names and ids, the code
// elements of its tab, the line-up `al` and `slice(from, to)` of the code.
export function lineUpProblems(where, names, ids, els, al, slice, strict) {
  const problems = [];
  const p2c = al?.pageToCode;
  const c2p = al?.codeToPage;
  if (!al || !Array.isArray(p2c) || !Array.isArray(c2p) || p2c.length !== names.length || c2p.length !== els.length) {
    const p = Array.isArray(p2c) ? p2c.length : "none";
    const c = Array.isArray(c2p) ? c2p.length : "none";
    problems.push(`${where}: line-up sizes ${p}/${c} for ${names.length} page and ${els.length} code elements`);
    return { problems, ids: 0 };
  }
  let last = -1;
  for (let i = 0; i < names.length; i++) {
    const c = p2c[i];
    if (c < 0) continue;
    if (c >= els.length) {
      problems.push(`${where}: page ${i} goes to code ${c}, past the end`);
      continue;
    }
    if (c2p[c] !== i) problems.push(`${where}: page ${i} goes to code ${c}, which goes back to page ${c2p[c]}`);
    if (String(names[i]).toLowerCase() !== els[c].name) problems.push(`${where}: page ${i} <${names[i]}> paired with code <${els[c].name}>`);
    if (c <= last) problems.push(`${where}: pairs cross at page ${i}`);
    last = c;
  }
  for (let c = 0; c < els.length; c++) {
    const p = c2p[c];
    if (p >= 0 && (p >= names.length || p2c[p] !== c)) problems.push(`${where}: code ${c} goes to page ${p}, which does not come back`);
  }
  let counted = 0;
  for (let i = 0; i < names.length; i++) {
    const id = ids[i] ?? "";
    if (id === "") continue;
    counted++;
    const c = p2c[i];
    if (c < 0 || c >= els.length) {
      problems.push(`${where}: <${names[i]} id="${id}"> has no code partner`);
      continue;
    }
    const tag = slice(els[c].from, els[c].openTo);
    if (!holdsId(tag, id)) problems.push(`${where}: <${names[i]} id="${id}"> paired with ${tag.slice(0, 60)}`);
  }
  if (strict) {
    for (let c = 0; c < els.length; c++) {
      if (c2p[c] < 0 && !MAY_STAY_ALONE.has(els[c].name)) problems.push(`${where}: code <${els[c].name}> at ${els[c].from} has no page partner`);
    }
  }
  return { problems, ids: counted };
}

export const __seePure = { PAGE, foldedText, nthIndex, escapeRe, holdsId, crumbsOf, longDoc, lineUpProblems };

const frames = (n = 2) =>
  new Promise((resolve) => {
    const step = (left) => (left === 0 ? resolve() : requestAnimationFrame(() => step(left - 1)));
    step(n);
  });

function isShown(element) {
  if (!element || !element.isConnected) return false;
  const style = getComputedStyle(element);
  if (style.display === "none" || style.visibility === "hidden") return false;
  const box = element.getBoundingClientRect();
  return box.width > 0 && box.height > 0;
}

const squeeze = (text) => String(text ?? "").replace(/\s+/g, " ").trim();
const hasMark = (el) => {
  const style = getComputedStyle(el);
  const clear = (c) => c === "transparent" || /rgba\(.*,\s*0\)$/.test(c);
  return !clear(style.backgroundColor) || style.boxShadow !== "none" || (style.outlineStyle !== "none" && parseFloat(style.outlineWidth) > 0);
};

export async function seeTests(h) {
  const {
    t, assert, eq, until, wait, settle, probe, openContent, sample, doc, typeAfter, view, S, preview, flows, runCommand,
    switchTo, tabNamed, activeTab, $,
  } = h;
  const E = () => S.E;

  // ---- readers --------------------------------------------------------------------------

  const lines = () => [...view.contentDOM.querySelectorAll(".cm-line")];
  const arrows = () => [...view.dom.querySelectorAll(".cm-foldGutter .fold-mark")].filter(isShown);
  const lineTextAtY = (y) => {
    const block = view.lineBlockAtHeight(y - view.documentTop);
    return view.state.doc.lineAt(block.from).text;
  };
  const arrowText = (arrow) => {
    const box = arrow.getBoundingClientRect();
    return lineTextAtY(box.top + box.height / 2);
  };
  const arrowOn = (start) => arrows().find((a) => arrowText(a).trim().startsWith(start)) ?? null;
  const pills = () => [...view.contentDOM.querySelectorAll(".fold-pill")];
  const pillText = (pill) => squeeze(pill.textContent);
  const classLines = (cls) => lines().filter((l) => l.classList.contains(cls)).map((l) => l.textContent);
  const put = (pos) => view.dispatch({ selection: { anchor: pos } });
  const caretAt = (needle, offset = 0) => {
    const at = doc().indexOf(needle);
    if (at < 0) throw new Error(`"${needle}" not in the doc`);
    put(at + offset);
    return at + offset;
  };
  const caretInLine = (start) => {
    const d = view.state.doc;
    for (let n = 1; n <= d.lines; n++) {
      const line = d.line(n);
      const trimmed = line.text.trimStart();
      if (trimmed.startsWith(start)) {
        const pos = line.from + (line.text.length - trimmed.length) + 1;
        put(pos);
        return pos;
      }
    }
    throw new Error(`no line starts with "${start}"`);
  };
  const selection = () => {
    const { from, to } = view.state.selection.main;
    return { from, to, text: view.state.sliceDoc(from, to) };
  };
  const pressed = (id) => $(id)?.getAttribute("aria-pressed");
  const inspect = async () => {
    const answer = await probe(null);
    if (!answer.inspect) throw new Error("the page sent no inspect");
    return answer.inspect;
  };
  const crumbs = () => [...document.querySelectorAll("#inside-line .inside-crumb")].map((b) => b.textContent);
  const insideReading = () => {
    const row = $("inside-line");
    const none = row.querySelector(".inside-none");
    if (none) return none.textContent;
    const lead = row.querySelector(".inside-lead");
    return lead ? `${lead.textContent} ${crumbsOf(crumbs())}` : "";
  };
  const hintText = () => $("page-hint")?.textContent ?? "";
  const codeFocused = () => view.hasFocus;
  async function waitFor(read, ok, label, ms = 4000) {
    let last;
    try {
      await until(async () => {
        last = await read();
        return ok(last);
      }, label, ms);
    } catch {
      throw new Error(`${label}: last seen ${JSON.stringify(last)}`);
    }
    return last;
  }
  const same = (want) => (got) => JSON.stringify(got) === JSON.stringify(want);
  const mouseAt = (pos) => {
    const box = view.coordsAtPos(pos);
    if (!box) throw new Error(`the mouse at ${pos} is not on the code`);
    const x = box.left + 1;
    const y = (box.top + box.bottom) / 2;
    const target = document.elementFromPoint(x, y);
    if (!target || !view.contentDOM.contains(target)) throw new Error(`the mouse at ${pos} is not on the code`);
    target.dispatchEvent(new MouseEvent("mousemove", { bubbles: true, clientX: x, clientY: y }));
  };
  const restOn = async (needle, into = 2) => {
    const at = doc().indexOf(needle);
    if (at < 0) throw new Error(`"${needle}" not in the doc`);
    view.dispatch({ effects: E().EditorView.scrollIntoView(at + into, { y: "center" }) });
    await frames(2);
    mouseAt(at + into);
  };
  const mouseAway = () => {
    const box = view.scrollDOM.getBoundingClientRect();
    const x = box.right - 4;
    const y = Math.min(box.bottom, window.innerHeight) - 4;
    const target = document.elementFromPoint(x, y) ?? view.scrollDOM;
    target.dispatchEvent(new MouseEvent("mousemove", { bubbles: true, clientX: x, clientY: y }));
  };
  const tip = (cls) => [...document.querySelectorAll(`.${cls}`)].find(isShown) ?? null;
  const to = (project, name) => {
    const tab = tabNamed(project, name);
    if (!tab) throw new Error(`no tab ${name}`);
    switchTo(tab.path);
    return tab;
  };
  const needPreview = () => {
    if (!preview?.__hover) throw new Error("the My page panel is not built");
    return preview;
  };
  const hover = async (sel, index = 0) => {
    await settle();
    const answer = await needPreview().__hover(sel, index);
    if (!answer?.found) throw new Error(`nothing to hover: ${sel}`);
  };
  const pickAt = async (sel, index = 0) => {
    await settle();
    const answer = await needPreview().__pickAt(sel, index);
    if (!answer?.found) throw new Error(`nothing to pick: ${sel}`);
    return answer;
  };
  const names = async () => (await probe(null, null, { names: true })).names ?? [];
  const litLines = () => classLines("cm-lit");
  const litTags = () => [...view.contentDOM.querySelectorAll(".cm-lit-tag")].map((el) => el.textContent);
  const chip = () => [...view.dom.querySelectorAll(".lit-chip")].find(isShown) ?? null;
  const withStyle = (body, head = '<link rel="stylesheet" href="style.css">') =>
    `<!doctype html>\n<html>\n<head>\n${head}\n</head>\n<body>\n${body}\n</body>\n</html>\n`;
  const pointOff = async (how) => {
    await waitFor(() => pressed("btn-point"), (v) => v !== "true", `Point off in the app after ${how}`);
    await waitFor(async () => (await inspect()).point, (v) => v === false, `Point off in the page after ${how}`);
  };
  const pointOn = async () => {
    runCommand("point");
    await waitFor(() => pressed("btn-point"), (v) => v === "true", "Point pressed");
    await waitFor(async () => (await inspect()).point, (v) => v === true, "Point on in the page");
  };

  // Editor commands run once the editor is there, a turn later.
  const command = async (id) => {
    runCommand(id);
    await wait(0);
  };

  // ---- fold ---------------------------------------------------------------------------------

  await t("Fold: an arrow only where a part spans 2 or more lines", async () => {
    const project = await openContent("Fold", [
      ["index.html", PAGE("<div>\n<p>One</p>\n<p>Two</p>\n</div>\n<p>Three</p>")],
      ["style.css", "h1 { color: red; }\np {\n  color: blue;\n}\n"],
    ]);
    await waitFor(() => arrows().map(arrowText), same(["<html>", "<body>", "<div>"]), "arrows on html, body and div");
    for (const arrow of arrows()) {
      eq(arrow.title, "Fold this part", "an arrow's title");
      assert(!arrow.classList.contains("folded"), "an arrow is folded");
    }
    to(project, "style.css");
    await waitFor(() => arrows().map(arrowText), same(["p {"]), "one arrow in the style file");
  });

  await t("Fold: Fold This Part shows a pill with the folded line count, and a click on it unfolds", async () => {
    await openContent("Fold", [["index.html", PAGE("<h1>Title</h1>\n<p>One</p>\n<p>Two</p>\n<p>Three</p>\n<p>Four</p>")]]);
    const lastLine = view.state.doc.lines;
    caretInLine("<body>");
    await command("fold");
    const pill = await waitFor(() => pills()[0] ?? null, Boolean, "a pill");
    eq(pillText(pill), foldedText(5), "the pill's text");
    eq(pill.title, "Unfold this part", "the pill's title");
    assert(!pill.classList.contains("oops"), "the pill says oops");
    const line = pill.closest(".cm-line");
    assert(squeeze(line.textContent).startsWith("<body>") && squeeze(line.textContent).endsWith("</body>"), `the folded line reads ${line.textContent}`);
    const arrow = await waitFor(() => arrowOn("<body>"), (a) => a?.classList.contains("folded"), "the body arrow to turn folded");
    eq(arrow.title, "Unfold this part", "the folded arrow's title");
    pill.click();
    await waitFor(() => pills().length, (n) => n === 0, "the pill to go");
    eq(view.state.doc.lines, lastLine, "the lines");
    await waitFor(() => lines().some((l) => l.textContent === "</body>"), Boolean, "the last body line back");
    await waitFor(() => arrowOn("<body>")?.classList.contains("folded"), (v) => v === false, "the arrow to unfold");
  });

  await t("Fold: one folded line says 1 line folded", async () => {
    await openContent("Fold", [["index.html", PAGE("<div>\n<p>Only one</p>\n</div>")]]);
    caretInLine("<div>");
    await command("fold");
    const pill = await waitFor(() => pills()[0] ?? null, Boolean, "a pill");
    eq(pillText(pill), "1 line folded", "the pill's text");
  });

  await t("Fold: Unfold This Part unfolds the part on the cursor line", async () => {
    await openContent("Fold", [["index.html", PAGE("<div>\n<p>One</p>\n<p>Two</p>\n</div>")]]);
    caretInLine("<div>");
    await command("fold");
    await waitFor(() => pills().length, (n) => n === 1, "a pill");
    caretInLine("<div>");
    await command("unfold");
    await waitFor(() => pills().length, (n) => n === 0, "the fold to go");
  });

  await t("Fold: Unfold Everything unfolds every part", async () => {
    await openContent("Fold", [["index.html", PAGE("<div>\n<p>One</p>\n<p>Two</p>\n</div>\n<div class=\"two\">\n<p>Three</p>\n<p>Four</p>\n</div>")]]);
    caretInLine("<div>");
    await command("fold");
    caretInLine('<div class="two">');
    await command("fold");
    await waitFor(() => pills().length, (n) => n === 2, "two pills");
    await command("unfold-all");
    await waitFor(() => pills().length, (n) => n === 0, "every fold to go");
  });

  await t("Fold: a fold stays while the tab is open, across a tab switch", async () => {
    const project = await openContent("Fold", [
      ["index.html", PAGE("<div>\n<p>One</p>\n<p>Two</p>\n</div>")],
      ["two.html", PAGE("<div>\n<p>Three</p>\n<p>Four</p>\n</div>")],
    ]);
    to(project, "index.html");
    caretInLine("<div>");
    await command("fold");
    await waitFor(() => pills().map(pillText), same([foldedText(2)]), "the pill");
    to(project, "two.html");
    await frames(2);
    await waitFor(() => pills().length, (n) => n === 0, "no pill in the other tab");
    to(project, "index.html");
    await frames(2);
    await waitFor(() => pills().map(pillText), same(["2 lines folded"]), "the pill again");
  });

  await t("Fold: a mistake inside a folded part turns the pill Oops, and its click shows the mistake", async () => {
    await openContent("Fold", [["index.html", PAGE("<div>\n<h1>Never closed\n<p>One</p>\n</div>\n<section>\n<p>Two</p>\n<p>Three</p>\n</section>")]]);
    caretInLine("<div>");
    await command("fold");
    caretInLine("<section>");
    await command("fold");
    await waitFor(() => pills().length, (n) => n === 2, "two pills");
    await waitFor(() => pills().map((p) => p.classList.contains("oops")), same([true, false]), "the first pill alone to say oops", 3000);
    const pill = pills()[0];
    eq(pill.title, "Something is wrong in here. Click to see it.", "the oops pill's title");
    eq(pillText(pill), "2 lines folded", "the oops pill's text");
    const icon = pill.querySelector("svg use");
    assert(/oops/.test(icon?.getAttribute("href") ?? icon?.getAttribute("xlink:href") ?? ""), "the pill has no oops icon");
    pill.click();
    await waitFor(() => pills().length, (n) => n === 1, "one pill left");
    await waitFor(() => view.dom.querySelector(".hint-box"), Boolean, "the mistake hint box", 3000);
  });

  await t("Fold: Find unfolds a part that holds the match", async () => {
    await openContent("Fold", [["index.html", PAGE("<div>\n<p>A zebra here</p>\n<p>Two</p>\n</div>")]]);
    caretInLine("<div>");
    await command("fold");
    await waitFor(() => pills().length, (n) => n === 1, "the fold");
    runCommand("find");
    const field = await waitFor(() => view.dom.querySelector('.qb-find input[name="search"]'), Boolean, "the Find bar");
    field.value = "zebra";
    field.dispatchEvent(new Event("input", { bubbles: true }));
    view.dom.querySelector('.qb-find button[name="next"]').click();
    await waitFor(() => selection().text.toLowerCase(), (v) => v === "zebra", "zebra selected");
    await waitFor(() => pills().length, (n) => n === 0, "the fold to go");
    view.dom.querySelector('.qb-find button[name="close"]')?.click();
  });

  await t("Fold: CSS rules and @media blocks fold inside their braces", async () => {
    const project = await openContent("Fold", [
      ["index.html", withStyle("<p>Hi</p>")],
      ["style.css", "@media (max-width: 500px) {\n  p {\n    color: red;\n  }\n}\n"],
    ]);
    to(project, "style.css");
    await waitFor(() => arrows().length, (n) => n === 2, "two arrows");
    caretInLine("@media");
    await command("fold");
    const pill = await waitFor(() => pills()[0] ?? null, Boolean, "a pill");
    eq(pillText(pill), "3 lines folded", "the pill's text");
    const text = squeeze(pill.closest(".cm-line").textContent);
    assert(text.startsWith("@media (max-width: 500px) {") && text.endsWith("}"), `the folded line reads ${text}`);
  });

  // ---- pair and band ----------------------------------------------------------------------

  const matching = () => [...view.contentDOM.querySelectorAll(".cm-matchingBracket")];

  await t("Pair: the cursor on either tag name marks both names", async () => {
    await openContent("Pair", [["index.html", PAGE("<h1>Hello</h1>")]]);
    view.focus();
    for (const [needle, offset] of [["<h1>", 2], ["</h1>", 3]]) {
      caretAt(needle, offset);
      await waitFor(() => matching().map((m) => m.textContent), same(["h1", "h1"]), `both names marked from ${needle}`);
      if (view.dom.classList.contains("cm-focused")) assert(matching().every(hasMark), `a mark from ${needle} does not show`);
    }
  });

  await t("Pair: a tag with no partner gets no color, not red", async () => {
    await openContent("Pair", [["index.html", PAGE("<div>\n<p>No end\n</div>")]]);
    view.focus();
    caretAt("<p>", 1);
    await frames(2);
    // The tag's own angle brackets may match each other; no name is paired.
    eq(JSON.stringify(matching().map((m) => m.textContent).filter((text) => /\w/.test(text))), "[]", "matching marks on names");
    for (const mark of view.contentDOM.querySelectorAll(".cm-nonmatchingBracket")) {
      const style = getComputedStyle(mark);
      assert(style.color !== "rgb(170, 34, 34)", "the lone tag is red");
      assert(!hasMark(mark), "the lone tag has a mark");
    }
  });

  const band = () => lines().filter((l) => l.classList.contains("cm-band"));
  const bandTexts = () => band().map((l) => l.textContent);

  await t("Band: the cursor on the tag name of a long element bands its lines", async () => {
    await openContent("Band", [["index.html", PAGE("<ul>\n<li>One</li>\n<li>Two</li>\n</ul>\n<h1>Title</h1>\n<p>Plain words</p>")]]);
    const four = ["<ul>", "<li>One</li>", "<li>Two</li>", "</ul>"];
    caretAt("</ul>", 3);
    await waitFor(bandTexts, same(four), "the list's band");
    assert(band()[0].classList.contains("cm-band-first"), "the first band line");
    assert(band()[3].classList.contains("cm-band-last"), "the last band line");
    caretAt("<h1>", 2);
    await waitFor(bandTexts, same([]), "no band on a one-line h1");
    caretAt("Plain", 2);
    await waitFor(bandTexts, same([]), "no band in plain text");
    caretAt("<ul>", 2);
    await waitFor(bandTexts, same(four), "the list's band again");
  });

  await t("Band: the mouse on a fold arrow bands its part, and leaving takes it away", async () => {
    await openContent("Band", [["index.html", PAGE("<div>\n<p>One</p>\n<p>Two</p>\n</div>\n<p>After</p>")]]);
    caretAt("After", 2);
    const arrow = await waitFor(() => arrowOn("<div>"), Boolean, "the div's arrow");
    const box = arrow.getBoundingClientRect();
    arrow.dispatchEvent(new MouseEvent("mouseover", { bubbles: true, clientX: box.left + box.width / 2, clientY: box.top + box.height / 2 }));
    await waitFor(bandTexts, same(["<div>", "<p>One</p>", "<p>Two</p>", "</div>"]), "the div's band");
    const gutter = arrow.closest(".cm-gutter");
    for (const el of [arrow, gutter, view.dom.querySelector(".cm-gutters")]) el?.dispatchEvent(new MouseEvent("mouseleave", { bubbles: false }));
    await waitFor(bandTexts, same([]), "the band to go");
  });

  await t("Band: the cursor in a CSS selector bands its rule, in a CSS tab and in <style>", async () => {
    const css = "p {\n  color: red;\n}\nh1 { color: blue; }\n";
    const project = await openContent("Band", [
      ["index.html", withStyle("<p>Hi</p>", `<style>\n${css}</style>`)],
      ["style.css", css],
    ]);
    for (const name of ["index.html", "style.css"]) {
      to(project, name);
      await frames(2);
      caretInLine("p {");
      await waitFor(bandTexts, same(["p {", "  color: red;", "}"]), `the rule's band in ${name}`);
      assert(band()[0].classList.contains("cm-band-first"), `the selector line is not first in ${name}`);
      caretAt("h1 {", 1);
      await waitFor(bandTexts, same([]), `no band on a one-line rule in ${name}`);
    }
  });

  // ---- you are inside -------------------------------------------------------------------------

  const reads = (want, label) => waitFor(insideReading, (v) => v === want, label ?? want);

  await t("Inside: the row names the written tags around the cursor", async () => {
    await openContent("Inside", [["index.html", PAGE("<main>\n<p>Hello <b>there</b></p>\n</main>")]]);
    const row = $("inside-line");
    eq(row.previousElementSibling?.id, "editor-host", "the row's place before");
    eq(row.nextElementSibling?.id, "statusline", "the row's place after");
    const height = row.getBoundingClientRect().height;
    assert(Math.abs(height - 28) < 0.5, `the row is ${height} px high`);
    caretAt("Hello", 2);
    await reads("You are inside: html › body › main › p");
    const seps = [...row.querySelectorAll(".inside-crumbs .inside-sep")].map((s) => s.textContent);
    eq(JSON.stringify(seps), JSON.stringify(["›", "›", "›"]), "the separators");
    caretAt("there", 2);
    await reads("You are inside: html › body › main › p › b");
    put(0);
    await reads("You are not inside a tag here.");
  });

  await t("Inside: a page without <html> starts at what was written, and the row empties with no tab", async () => {
    await openContent("Inside", [["index.html", "<p>Some <em>very</em> nice words</p>\n"]]);
    caretAt("very", 2);
    await reads("You are inside: p › em");
    flows.__closeAllNow();
    await waitFor(() => $("inside-line").textContent, (v) => v === "", "an empty row");
  });

  await t("Inside: in a <style> block the tag names come first", async () => {
    await openContent("Inside", [["index.html", withStyle("<h1>Hi</h1>", "<style>\nh1 {\n  color: red;\n}\n</style>")]]);
    caretAt("color", 2);
    await reads("You are inside: html › head › style › h1");
  });

  await t("Inside: CSS shows the rule with its @media, and outside a rule says so", async () => {
    const long = `.${"a".repeat(30)} .${"b".repeat(33)}`;
    const css = `@media (max-width: 500px) {\n  .card {\n    color: red;\n  }\n}\n\n.card {\n  padding: 4px;\n}\n\nh2,\nh3 {\n  margin: 0;\n}\n\n${long} {\n  color: blue;\n}\n`;
    const project = await openContent("Inside", [["index.html", withStyle("<p>Hi</p>")], ["style.css", css]]);
    to(project, "style.css");
    caretAt("color: red", 2);
    await reads("You are inside: @media › .card");
    caretAt("padding", 2);
    await reads("You are inside: .card");
    caretAt("}\n\nh2", 2);
    await reads("You are not inside a rule here.");
    caretAt("margin", 2);
    await reads("You are inside: h2, h3");
    caretAt("color: blue", 2);
    const one = await waitFor(crumbs, (list) => list.length === 1 && list[0].endsWith("…"), "one shortened name");
    assert(one[0].startsWith(long.slice(0, 10)), `the name starts ${one[0]}`);
    assert(one[0].length <= 41, `the name is ${one[0].length} characters`);
  });

  await t("Inside: a click on a name selects that whole element and puts the focus in the code", async () => {
    await openContent("Inside", [["index.html", PAGE("<main>\n<p>Hello <b>there</b></p>\n</main>")]]);
    caretAt("Hello", 2);
    await reads("You are inside: html › body › main › p");
    const button = [...document.querySelectorAll("#inside-line .inside-crumb")].find((b) => b.textContent === "main");
    eq(button?.tagName, "BUTTON", "the name main");
    button.click();
    const from = doc().indexOf("<main>");
    const to2 = doc().indexOf("</main>") + "</main>".length;
    await waitFor(() => [selection().from, selection().to], same([from, to2]), "main selected");
    await waitFor(codeFocused, Boolean, "the focus in the code");
  });

  await t("Inside: too many names give way to … at the front", async () => {
    const body = `${"<section>".repeat(40)}<b>x</b>${"</section>".repeat(40)}`;
    await openContent("Inside", [["index.html", PAGE(body)]]);
    caretAt("<b>x", 3);
    await waitFor(() => crumbs().at(-1), (v) => v === "b", "the last name b");
    const list = document.querySelector("#inside-line .inside-crumbs");
    const first = list.firstElementChild;
    assert(first?.classList.contains("inside-more"), "the names do not start with the give-way mark");
    eq(first.textContent, "…", "the give-way mark");
    assert(crumbs().length < 41, `${crumbs().length} names`);
    const last = [...list.querySelectorAll(".inside-crumb")].at(-1).getBoundingClientRect();
    const row = $("inside-line").getBoundingClientRect();
    assert(last.right <= row.right + 0.5, `the last name ends at ${last.right}, the row at ${row.right}`);
  });

  // ---- the page lights the code -------------------------------------------------------------

  const LIST = PAGE("<h1>Title</h1>\n<ul>\n<li>One</li>\n<li>Two</li>\n</ul>");

  await t("Lit: the mouse on the page lights that element in the code", async () => {
    await openContent("Lit", [["index.html", LIST]]);
    await hover("ul");
    await waitFor(litLines, same(["<ul>", "<li>One</li>", "<li>Two</li>", "</ul>"]), "the list's lines lit");
    const lit = lines().filter((l) => l.classList.contains("cm-lit"));
    assert(lit[0].classList.contains("cm-lit-first") && lit[3].classList.contains("cm-lit-last"), "first and last lit lines");
    await waitFor(litTags, same(["ul", "ul"]), "the list's names lit");
    await hover("li", 1);
    await waitFor(litLines, same(["<li>Two</li>"]), "the second item's line lit");
    await waitFor(litTags, same(["li", "li"]), "the item's names lit");
  });

  await t("Lit: out of step the code does not light, but the page still outlines", async () => {
    await openContent("Lit", [["index.html", LIST]]);
    await hover("h1");
    await waitFor(litLines, (v) => v.length > 0, "the h1 lit");
    typeAfter("</ul>\n", "<h2");
    await waitFor(litLines, same([]), "the lit lines to clear");
    await needPreview().__hover("li", 0);
    await wait(300);
    eq(litLines().length, 0, "lit lines out of step");
    const answer = await needPreview().__probe(null);
    assert(answer?.inspect?.hover != null && answer.inspect.hover >= 0, "the page does not outline the hovered element");
  });

  await t("Lit: nothing lights while a CSS tab is active", async () => {
    const project = await openContent("Lit", [["index.html", withStyle("<h1>Title</h1>")], ["style.css", "h1 {\n  color: red;\n}\n"]]);
    to(project, "index.html");
    await hover("h1");
    await waitFor(litLines, (v) => v.length > 0, "the h1 lit in the page tab");
    to(project, "style.css");
    await hover("h1");
    await wait(300);
    eq(litLines().length, 0, "lit lines in the style tab");
    assert(!chip(), "a chip in the style tab");
    to(project, "index.html");
    await frames(2);
    eq(litLines().length, 0, "lit lines back in the page tab");
  });

  await t("Lit: an element the browser adds lights its nearest written parent", async () => {
    await openContent("Lit", [["index.html", PAGE("<table>\n<tr><td>A</td></tr>\n</table>")]]);
    await hover("tbody");
    await waitFor(litLines, same(["<table>", "<tr><td>A</td></tr>", "</table>"]), "the table's lines for tbody");
    await hover("head");
    await waitFor(litLines, (v) => v[0] === "<html>" && v.at(-1) === "</html>", "html to /html for head");
  });

  await t("Lit: an opening tag below the code shows a Line chip, and its click selects the tag name", async () => {
    await openContent("Lit", [["index.html", longDoc(300)]]);
    put(0);
    view.scrollDOM.scrollTop = 0;
    await frames(2);
    await hover("p", 249);
    const found = await waitFor(chip, (c) => c?.classList.contains("lit-chip-down"), "a chip pointing down");
    eq(squeeze(found.textContent), "Line 253", "the chip's text");
    eq(view.scrollDOM.scrollTop, 0, "the code scrolled");
    found.click();
    const line = view.state.doc.line(253);
    await waitFor(() => [selection().from, selection().text], same([line.from + 1, "p"]), "the tag name p on line 253");
    await waitFor(chip, (c) => !c, "the chip to go");
  });

  await t("Lit: an opening tag above the code shows the chip at the top", async () => {
    await openContent("Lit", [["index.html", longDoc(300)]]);
    view.dispatch({ effects: E().EditorView.scrollIntoView(view.state.doc.length, { y: "end" }) });
    await frames(3);
    await hover("p", 0);
    const found = await waitFor(chip, (c) => c?.classList.contains("lit-chip-up"), "a chip pointing up");
    eq(squeeze(found.textContent), "Line 4", "the chip's text");
  });

  // ---- Point at the Page -------------------------------------------------------------------

  await t("Point: the buttons say what they do, and wait for a page", async () => {
    for (const [id, title] of [["btn-point", "Point at your page to find its code"], ["btn-boxes", "Show the boxes on your page"]]) {
      const button = $(id);
      assert(button?.disabled, `${id} is enabled with no tab`);
      assert(pressed(id) !== "true", `${id} is pressed with no tab`);
      eq(button.title, title, `${id}'s title`);
    }
    await openContent("Point", [["index.html", LIST]]);
    await waitFor(() => [$("btn-point").disabled, $("btn-boxes").disabled], same([false, false]), "the buttons enabled with a page");
  });

  await t("Point: a pick selects the opening tag name, focuses the code and turns Point off", async () => {
    await openContent("Point", [["index.html", LIST]]);
    await pointOn();
    await pickAt("li", 1);
    const at = doc().indexOf("<li>Two") + 1;
    await waitFor(() => [selection().from, selection().text], same([at, "li"]), "the second item's name selected");
    await pointOff("a pick");
    await waitFor(codeFocused, Boolean, "the focus in the code");
  });

  await t("Point: a pick from a CSS tab switches to the page tab", async () => {
    const project = await openContent("Point", [["index.html", withStyle("<h1>Title</h1>")], ["style.css", "h1 {\n  color: red;\n}\n"]]);
    to(project, "style.css");
    await pointOn();
    await pickAt("h1");
    await waitFor(() => activeTab()?.name, (v) => v === "index.html", "the page tab active");
    await waitFor(() => selection().text, (v) => v === "h1", "h1 selected");
  });

  await t("Point: Esc in the app turns Point off", async () => {
    await openContent("Point", [["index.html", LIST]]);
    await pointOn();
    document.body.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true, cancelable: true }));
    await pointOff("Esc on the body");
    await pointOn();
    view.contentDOM.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true, cancelable: true }));
    await pointOff("Esc in the code");
  });

  await t("Point: a second press, Help and another page load turn it off", async () => {
    await openContent("Point", [["index.html", LIST]]);
    await pointOn();
    runCommand("point");
    await pointOff("a second press");
    await pointOn();
    runCommand("help");
    await waitFor(() => pressed("btn-point"), (v) => v !== "true", "Point off in the app after Help");
    runCommand("my-page");
    await settle();
    eq((await inspect()).point, false, "Point in the page after Help");
    await pointOn();
    await needPreview().load();
    await settle();
    await pointOff("a new load");
  });

  // ---- outline, morph and fonts ---------------------------------------------------------------

  await t("Outline: a cursor move outlines its element after 150 ms, gone after 2 s, and typing does not bring it back", async () => {
    await openContent("Outline", [["index.html", PAGE("<p>First</p>\n<p>Second</p>\n<p>Third</p>")]]);
    const list = await names();
    const second = nthIndex(list, "p", 1);
    const first = nthIndex(list, "p", 0);
    assert(second >= 0, "no second p in the page");
    const marked = (i) => (v) => v.mark === i && v.markShown;
    const start = performance.now();
    caretAt("Second", 2);
    await waitFor(inspect, marked(second), "the second paragraph outlined", 1500);
    const seen = performance.now();
    assert(seen - start >= 140, `outlined after ${Math.round(seen - start)} ms`);
    await waitFor(inspect, (v) => !v.markShown, "the outline to go", 3200);
    const gone = performance.now();
    assert(gone - seen >= 1500, `the outline went after ${Math.round(gone - seen)} ms`);
    await waitFor(inspect, (v) => v.layer === false, "the overlay layer to leave the page", 1000);
    typeAfter("Third", "!");
    await wait(400);
    await settle();
    const after = await inspect();
    assert(!(after.mark != null && after.mark >= 0 && after.markShown), "typing outlined again");
    caretAt("First", 2);
    await waitFor(inspect, marked(first), "the first paragraph outlined", 1500);
  });

  await t("Morph: forms with a field named id change in place, with no stale copy", async () => {
    await openContent("Morph", [["index.html", PAGE('<form>\n<input name="id" value="a">\n</form>\n<form>\n<input name="id" value="b">\n</form>')]]);
    typeAfter('value="a', "x");
    await settle();
    typeAfter('value="b', "y");
    await settle();
    const html = (await probe(null)).html ?? "";
    eq(html.split("<form").length - 1, 2, "forms in the page's markup");
  });

  await t("Fonts: the look-alike fonts stay after a change, and do not count as the page's style", async () => {
    const mac = /mac/i.test(navigator.platform);
    await openContent("Fonts", [["index.html", PAGE("<h1>Plain</h1>")]]);
    // The block is the helper's own, so selectors do not see it; the markup does.
    const fontBlock = async () => /<style data-qb-fonts[\s>=]/.test((await probe(null)).html ?? "");
    const before = await fontBlock();
    if (!mac) assert(before, "no font block in the page");
    typeAfter("Plain", " page");
    await settle();
    eq(await fontBlock(), before, "the font block after a change");
    await wait(100);
    assert(hintText() !== "The style is inside this page", "the fonts count as the page's style");
  });

  await t("Outline: the page scrolls only when the element is out of view", async () => {
    await openContent("Outline", [["index.html", longDoc(300)]]);
    const list = await names();
    caretInLine("<p>Line 1 ");
    await waitFor(inspect, (v) => v.mark === nthIndex(list, "p", 1) && v.markShown, "the second paragraph outlined", 1500);
    eq((await probe(null)).y, 0, "the page's scroll");
    caretInLine("<p>Line 250 ");
    await waitFor(inspect, (v) => v.mark === nthIndex(list, "p", 250) && v.markShown, "the 251st paragraph outlined", 1500);
    await waitFor(async () => (await probe(null)).y, (y) => y > 1000, "the page to scroll past 1,000 px");
  });

  // ---- rules ---------------------------------------------------------------------------------

  const hintReads = (want, label) => waitFor(hintText, (v) => v === want, label ?? `the hint "${want}"`);
  const counted = (n) => (n === 1 ? "This rule styles 1 thing on this page" : `This rule styles ${n} things on this page`);

  await t("Rule: the hint counts what the rule styles, and asks to finish a selector", async () => {
    const css = "h1 {\n  color: red;\n}\n\np {\n  color: blue;\n}\n\nem {\n  color: green;\n}\n\np > {\n  color: gray;\n}\n";
    const project = await openContent("Rule", [["index.html", withStyle("<h1>Title</h1>\n<p>One</p>\n<p>Two</p>\n<p>Three</p>")], ["style.css", css]]);
    to(project, "style.css");
    await settle();
    caretAt("}\n\np", 2);
    await hintReads("style.css changes how this page looks");
    caretAt("color: blue", 2);
    await hintReads(counted(3));
    await waitFor(inspect, (v) => v.ruleShown && v.ruleCount === 3, "the page to outline the 3 paragraphs");
    caretAt("color: red", 2);
    await hintReads(counted(1));
    caretAt("color: green", 2);
    await hintReads("This rule does not style anything on this page yet");
    caretAt("color: gray", 2);
    await hintReads("Finish this rule to see what it styles.");
    caretAt("}\n\nem", 2);
    await hintReads("style.css changes how this page looks");
  });

  await t("Rule: after a page update the count is asked again, without outlines", async () => {
    await openContent("Rule", [["index.html", withStyle("<p>One</p>\n<p>Two</p>", "<style>\np {\n  color: blue;\n}\n</style>")]]);
    caretAt("color: blue", 2);
    await hintReads(counted(2));
    await waitFor(inspect, (v) => !v.ruleShown, "the outlines to go", 3200);
    const at = view.state.selection.main.head;
    const end = doc().indexOf("</body>");
    view.dispatch({ changes: { from: end, insert: "<p>Three</p>\n" }, userEvent: "input.type" });
    eq(view.state.selection.main.head, at, "the caret moved");
    await hintReads(counted(3));
    await wait(100);
    eq((await inspect()).ruleShown, false, "outlines after the update");
  });

  await t("Rule: in a CSS tab, a selector finished again by typing is counted again", async () => {
    const project = await openContent("Rule", [["index.html", withStyle("<p>One</p>\n<p>Two</p>")], ["style.css", "p {\n  color: blue;\n}\n"]]);
    to(project, "style.css");
    caretAt("p {", 1);
    await hintReads(counted(2));
    view.dispatch({ changes: { from: 1, insert: "," }, selection: { anchor: 2 }, userEvent: "input.type" });
    await hintReads("Finish this rule to see what it styles.");
    view.dispatch({ changes: { from: 1, to: 2 }, selection: { anchor: 1 }, userEvent: "delete.backward" });
    await hintReads(counted(2));
  });

  // ---- explanations on hover -------------------------------------------------------------------

  const helpTitle = () => [...($("help-panel")?.querySelectorAll("h1, h2, .help-title") ?? [])].find(isShown)?.textContent ?? "";

  await t("Explain: a tag name shows its row, and More in Help opens its topic", async () => {
    await openContent("Explain", [["index.html", PAGE("<table>\n<tr><td>A</td></tr>\n</table>")]]);
    await restOn("<table");
    const box = await waitFor(() => tip("explain-tip"), Boolean, "the explanation", 3000);
    eq(box.querySelector(".explain-code")?.textContent, "<table>", "the explained code");
    assert(squeeze(box.querySelector(".explain-means")?.textContent) !== "", "the meaning is empty");
    const more = box.querySelector(".explain-more");
    eq(more?.textContent.trim(), "More in Help", "the More button");
    more.click();
    await waitFor(() => S.rightView, (v) => v === "help", "Help on the right");
    await waitFor(helpTitle, (v) => v.includes("Tables"), "the Tables topic");
  });

  await t('Explain: a CSS word and a color name in style="" show their rows, with a swatch', async () => {
    await openContent("Explain", [["index.html", PAGE('<p style="margin: 8px; color: hotpink">Pink</p>')]]);
    await restOn("margin");
    const box = await waitFor(() => tip("explain-tip"), Boolean, "the margin explanation", 3000);
    assert(!box.querySelector(".explain-swatch"), "margin has a swatch");
    box.querySelector(".explain-more").click();
    await waitFor(helpTitle, (v) => v.includes("Give things room"), "the topic for margin");
    runCommand("my-page");
    mouseAway();
    await waitFor(() => tip("explain-tip"), (v) => !v, "the tooltip to close");
    await restOn("hotpink");
    const swatch = await waitFor(() => tip("explain-tip")?.querySelector(".explain-head .explain-swatch"), Boolean, "the hotpink swatch", 3000);
    eq(getComputedStyle(swatch).backgroundColor, "rgb(255, 105, 180)", "the swatch's colour");
  });

  await t("Explain: a word with no row shows no tooltip", async () => {
    await openContent("Explain", [["index.html", PAGE("<p>Known</p>\n<zorp>Made up</zorp>")]]);
    await restOn("<p>", 1);
    await waitFor(() => tip("explain-tip"), Boolean, "the p explanation", 3000);
    mouseAway();
    await waitFor(() => tip("explain-tip"), (v) => !v, "the tooltip to close");
    await restOn("<zorp");
    await wait(1000);
    assert(!tip("explain-tip") && !tip("picture-tip"), "a tooltip for zorp");
  });

  // ---- picture previews ---------------------------------------------------------------------

  const pictureShown = async (needle, label) => {
    await restOn(needle);
    const img = await waitFor(
      () => tip("picture-tip")?.querySelector("img.picture-img"),
      (el) => el && el.complete && el.naturalWidth > 0,
      `the picture ${label}`,
      3000,
    );
    const box = img.getBoundingClientRect();
    assert(box.width <= 160.5 && box.height <= 120.5, `the picture ${label} is ${box.width} by ${box.height}`);
    mouseAway();
    await waitFor(() => tip("picture-tip"), (v) => !v, "the picture tooltip to close");
  };

  await t("Picture: src and CSS url() show the picture, at most 160 by 120", async () => {
    const project = await sample("gallery");
    await pictureShown("sun.jpg", "sun.jpg");
    to(project, "style.css");
    view.dispatch({ changes: { from: view.state.doc.length, insert: '\nbody {\n  background-image: url("tree.jpg");\n}\n' }, userEvent: "input.type" });
    await pictureShown('tree.jpg")', "tree.jpg");
  });

  await t("Picture: a missing picture says to save first, then that it is not in the folder", async () => {
    const project = await openContent("See pictures", [["index.html", PAGE('<img src="cat.png" alt="A cat">')]]);
    const message = async (want) => {
      await restOn("cat.png");
      await waitFor(() => tip("picture-tip")?.querySelector(".picture-msg")?.textContent, (v) => v === want, `the message "${want}"`, 3000);
      mouseAway();
      await waitFor(() => tip("picture-tip"), (v) => !v, "the picture tooltip to close");
    };
    await message("Save your project first. Then put cat.png in its folder.");
    assert(await flows.__firstSaveTo(project, S.prefs.savePlace, `See pictures ${h.freshFolder()}`), "the first save");
    await message("Quillbay cannot find cat.png in this folder.");
  });

  await t("Picture: a picture on the internet is named, not fetched", async () => {
    await openContent("Pictures", [["index.html", PAGE('<img src="https://example.com/pictures/cat.png" alt="A cat">')]]);
    await restOn("cat.png");
    const box = await waitFor(() => tip("picture-tip"), Boolean, "the picture tooltip", 3000);
    eq(box.querySelector(".picture-msg")?.textContent, "This picture is on the internet.", "the message");
    assert(!box.querySelector("img"), "the tooltip holds a picture");
  });

  // ---- Show the Boxes ---------------------------------------------------------------------------

  const boxesOff = () => {
    if (pressed("btn-boxes") === "true") runCommand("boxes");
  };
  const boxes = (n, label) => waitFor(inspect, (v) => v.boxes === true && v.boxCount === n, label);

  await t("Boxes: Show the Boxes outlines every element in body, stays on across changes, and turns off", async () => {
    try {
      await openContent("Boxes", [["index.html", PAGE("<h1>Title</h1>\n<p>Words</p>\n<ul>\n<li>One</li>\n<li>Two</li>\n</ul>")]]);
      runCommand("boxes");
      await waitFor(() => pressed("btn-boxes"), (v) => v === "true", "the Boxes button pressed");
      await boxes(5, "5 boxes");
      typeAfter("Words", " and more");
      await settle();
      eq(pressed("btn-boxes"), "true", "the button after a change");
      await boxes(5, "5 boxes after a change");
      typeAfter("</ul>", "\n<p>New</p>");
      await boxes(6, "6 boxes with a new paragraph");
      await needPreview().load();
      await settle();
      await boxes(6, "6 boxes after a full load");
      runCommand("boxes");
      await waitFor(() => pressed("btn-boxes"), (v) => v !== "true", "the Boxes button unpressed");
      await waitFor(inspect, (v) => v.boxes === false, "the page's boxes off");
    } finally {
      boxesOff();
    }
  });

  await t("Boxes: closing the last tab turns Show the Boxes off, and the next page has none", async () => {
    try {
      await openContent("Boxes", [["index.html", LIST]]);
      runCommand("boxes");
      await waitFor(() => pressed("btn-boxes"), (v) => v === "true", "the Boxes button pressed");
      flows.__closeAllNow();
      await waitFor(() => pressed("btn-boxes"), (v) => v !== "true", "the Boxes button unpressed with no tab");
      await openContent("Next", [["index.html", LIST]]);
      eq((await inspect()).boxes, false, "boxes on the next page");
      assert(pressed("btn-boxes") !== "true", "the Boxes button pressed for the next page");
    } finally {
      boxesOff();
    }
  });

  await t("Boxes: no label covers a letter, in a list and in the space sample", async () => {
    try {
      await openContent("Boxes", [["index.html", LIST]]);
      runCommand("boxes");
      // A draw before the page's fonts have settled may be redrawn; the
      // state the boxes come to counts.
      await waitFor(inspect, (v) => v.boxes && v.boxLabels > 0 && v.labelsOverText === 0, "labels on the list page, none over text");
      boxesOff();
      flows.__closeAllNow();
      await sample("space-club");
      runCommand("boxes");
      await waitFor(inspect, (v) => v.boxes && v.boxLabels >= 8, "at least 8 labels in the space sample");
      await waitFor(inspect, (v) => v.boxes && v.boxLabels >= 8 && v.labelsOverText === 0, "no label over text in the space sample", 2000);
    } finally {
      boxesOff();
    }
  });

  await t("Boxes: past 600 the header says it shows the first 600", async () => {
    try {
      await openContent("Boxes", [["index.html", longDoc(700)]]);
      runCommand("boxes");
      await hintReads("Showing the first 600 boxes");
      runCommand("boxes");
      await waitFor(hintText, (v) => v !== "Showing the first 600 boxes", "the hint to change back");
    } finally {
      boxesOff();
    }
  });

  // ---- line-up ---------------------------------------------------------------------------------

  await t("Line-up: every sample and template page pairs each element with an id with its code", async () => {
    const all = await h.invoke("samples");
    const templates = (Array.isArray(all) ? all : []).filter((item) => item.group === "template").map((item) => item.id);
    const problems = [];
    let pages = 0;
    let ids = 0;
    for (const [id, strict] of [...SAMPLE_IDS.map((s) => [s, true]), ...templates.map((s) => [s, false])]) {
      const project = await sample(id);
      for (const tab of h.tabsOf(project).filter((x) => /\.html?$/i.test(x.name))) {
        switchTo(tab.path);
        await settle();
        const where = `${id}/${tab.name}`;
        if (preview?.state?.showing !== tab.path) {
          problems.push(`${where}: the panel shows ${preview?.state?.showing ?? "nothing"}`);
          continue;
        }
        const answer = await probe(null, null, { names: true });
        const els = E().codeElements(view.state) ?? [];
        const names = answer.names ?? [];
        const al = E().alignPage(els, names);
        const text = doc();
        const found = lineUpProblems(where, names, answer.ids ?? [], els, al, (a, b) => text.slice(a, b), strict);
        problems.push(...found.problems);
        ids += found.ids;
        pages++;
      }
      flows.__closeAllNow();
    }
    if (problems.length) throw new Error(`${problems.length} problems over ${pages} pages: ${problems.slice(0, 20).join("; ")}`);
    if (ids === 0) throw new Error(`checked ${pages} pages but no element with an id`);
    return `${pages} pages, ${ids} ids`;
  });
}

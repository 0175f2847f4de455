// The Help panel: the home with its search and folding groups, and one view
// per topic (lesson, recipe or list), kept for quick returns. It reaches the
// host and the rest of the page only through the hooks it is given. No text
// of the content ever becomes markup: every text is set as a text node.
import { previewBase } from "./platform.js";

const KEEP_TOPICS = 8;
const COPIED_MS = 1500;
const SVG_NS = "http://www.w3.org/2000/svg";

const TILE_TOKENS = {
  "#dcf1ef": "tile-brand",
  "#fde8dc": "tile-html",
  "#e1ebfd": "tile-css",
  "#e4eaf2": "tile-gray",
  "#fef3c7": "tile-amber",
};
const COLOR_TOKENS = {
  "#0b6e69": "brand",
  "#c2410c": "html",
  "#1d56c9": "css",
  "#4a5a73": "ink2",
  "#b45309": "amber",
};

// ---- pure parts ---------------------------------------------------------------

const text = (value) => (typeof value === "string" ? value : "");

// The design and effects groups' own colours follow the look too, so no
// pastel tile stands out on the dark panel.
const GROUP_TILES = { ...TILE_TOKENS, "#fce7f3": "tile-pink", "#f3e8ff": "tile-violet" };
const GROUP_COLORS = { ...COLOR_TOKENS, "#be185d": "pink", "#7c3aed": "violet" };

function cssColor(value, tokens) {
  const given = text(value);
  if (given === "") return "transparent";
  const token = tokens[given.toLowerCase()];
  if (token) return `var(--${token})`;
  if (given.startsWith("#")) return given;
  return `var(--${given})`;
}

function pieces(lowered) {
  return new Set(lowered.split(/[^a-z0-9-]+/).filter(Boolean));
}

// A summary of the index with what the search and the word look-up need.
function indexTopic(summary) {
  const keywords = text(summary.keywords).toLowerCase();
  const hay = `${text(summary.title)} ${keywords}`.toLowerCase();
  return { ...summary, hay, words: pieces(hay), keywordSet: pieces(keywords) };
}

// Help on a word: a lesson by keyword first, then by title or keyword a
// lesson, a recipe, a list.
const WORD_ORDER = [
  (topic, word) => topic.kind === "lesson" && topic.keywordSet.has(word),
  (topic, word) => topic.kind === "lesson" && topic.words.has(word),
  (topic, word) => topic.kind === "recipe" && topic.words.has(word),
  (topic, word) => topic.kind === "list" && topic.words.has(word),
];

function topicForWord(topics, word) {
  for (const fits of WORD_ORDER) {
    const found = topics.find((topic) => fits(topic, word));
    if (found) return found;
  }
  return null;
}

// Every recipe first, then every other topic, each in index order.
function searchOrder(topics) {
  return [...topics.filter((topic) => topic.kind === "recipe"), ...topics.filter((topic) => topic.kind !== "recipe")];
}

function matchesSearch(topic, search) {
  return topic.hay.includes(search);
}

function resultLine(count, shown) {
  if (count === 1) return "1 topic found";
  if (count === 0) return `No topics found for "${shown}"`;
  return `${count} topics found`;
}

function topicCount(count) {
  return count === 1 ? "1 topic" : `${count} topics`;
}

// The Next link of a topic among its group's topics, in index order.
function nextLink(members, id) {
  const at = members.findIndex((topic) => topic.id === id);
  if (at < 0) return null;
  if (at === members.length - 1) return { label: "Back to the first topic", target: members[0].id };
  return { label: `Next: ${text(members[at + 1].short)}`, target: members[at + 1].id };
}

// A text split at every "**": the odd pieces are code.
function richParts(value) {
  return text(value)
    .split("**")
    .map((part, i) => ({ code: i % 2 === 1, text: part }))
    .filter((part) => part.text !== "");
}

const WORD_CHAR = /[A-Za-z0-9-]/;
const isWordChar = (ch) => ch !== undefined && WORD_CHAR.test(ch);

// The start of the first free place of `word` in `text` whose edges are
// clean, else of the first free place, else -1. Places may overlap each
// other but not a range already taken.
function findWord(code, word, taken) {
  if (!word) return -1;
  let firstFree = -1;
  for (let at = code.indexOf(word); at >= 0; at = code.indexOf(word, at + 1)) {
    const end = at + word.length;
    if (taken.some((range) => at < range.end && range.start < end)) continue;
    const cleanStart = !isWordChar(word[0]) || !isWordChar(code[at - 1]);
    const cleanEnd = !isWordChar(word[word.length - 1]) || !isWordChar(code[end]);
    if (cleanStart && cleanEnd) return at;
    if (firstFree < 0) firstFree = at;
  }
  return firstFree;
}

// One mark per legend item, in the first block where its word is found.
function legendRanges(codes, legend) {
  const ranges = codes.map(() => []);
  legend.forEach((item, index) => {
    const word = text(item?.word);
    if (word === "") return;
    for (let block = 0; block < codes.length; block++) {
      const at = findWord(codes[block], word, ranges[block]);
      if (at < 0) continue;
      ranges[block].push({ start: at, end: at + word.length, tint: text(item.tint), index, el: null });
      return;
    }
  });
  for (const list of ranges) list.sort((a, b) => a.start - b.start);
  return ranges;
}

// The highlight runs cut at range edges: each piece with its run's class and
// the range it lies in (or null).
function cutRuns(runs, ranges) {
  const out = [];
  let offset = 0;
  for (const run of runs) {
    const runText = text(run?.text);
    const cls = text(run?.cls);
    let pos = 0;
    while (pos < runText.length) {
      const at = offset + pos;
      const range = ranges.find((r) => r.start <= at && at < r.end) ?? null;
      let cut = runText.length;
      if (range) cut = Math.min(cut, range.end - offset);
      else {
        const next = ranges.find((r) => r.start > at);
        if (next) cut = Math.min(cut, next.start - offset);
      }
      out.push({ text: runText.slice(pos, cut), cls, range });
      pos = cut;
    }
    offset += runText.length;
  }
  return out;
}

// Records a showing: the entry moves to the most recent place, and past
// `keep` the least recently shown other view leaves. Answers the view that
// left, if any.
function touchOrder(cache, id, view, keep) {
  cache.delete(id);
  cache.set(id, view);
  if (cache.size <= keep) return null;
  for (const [key, old] of cache) {
    if (key === id) continue;
    cache.delete(key);
    return old;
  }
  return null;
}

function resultAddress(base, topicId, file) {
  return `${base}__help/${encodeURIComponent(topicId)}/${encodeURIComponent(file)}`;
}

// Only a secure address opens from "Read more online".
function readMoreAddress(more) {
  return typeof more === "string" && more.startsWith("https://") ? more : null;
}

export const __pure = {
  KEEP_TOPICS,
  TILE_TOKENS,
  COLOR_TOKENS,
  cssColor,
  indexTopic,
  topicForWord,
  searchOrder,
  matchesSearch,
  resultLine,
  topicCount,
  nextLink,
  richParts,
  findWord,
  legendRanges,
  cutRuns,
  touchOrder,
  resultAddress,
  readMoreAddress,
};

// ---- elements -----------------------------------------------------------------

function el(tag, cls, content) {
  const node = document.createElement(tag);
  if (cls) node.className = cls;
  if (content !== undefined) node.textContent = content;
  return node;
}

function icon(id, size, color) {
  const svg = document.createElementNS(SVG_NS, "svg");
  svg.setAttribute("class", `icon ${size}${color ? ` ${color}` : ""}`);
  svg.setAttribute("aria-hidden", "true");
  const use = document.createElementNS(SVG_NS, "use");
  use.setAttribute("href", `#i-${id}`);
  svg.append(use);
  return svg;
}

function setIcon(svg, id) {
  svg.firstChild.setAttribute("href", `#i-${id}`);
}

function button(cls, ...children) {
  const node = el("button", cls);
  node.type = "button";
  node.append(...children);
  return node;
}

function richText(value) {
  const fragment = document.createDocumentFragment();
  for (const part of richParts(value)) {
    fragment.append(part.code ? el("code", "say-code", part.text) : document.createTextNode(part.text));
  }
  return fragment;
}

// ---- the panel ----------------------------------------------------------------

export function createHelpPanel(container, deps) {
  const state = {
    container,
    deps,
    indexWait: null,
    groups: [],
    topics: [],
    topicById: new Map(),
    view: "home",
    topicId: null,
    openGroup: "start",
    query: "",
    home: null,
    cache: new Map(),
    seq: 0,
  };

  // ---- the index and the order of requests

  function loadIndex(index) {
    state.groups = Array.isArray(index?.groups) ? index.groups : [];
    const topics = Array.isArray(index?.topics) ? index.topics : [];
    state.topics = topics.map((summary) => indexTopic(summary && typeof summary === "object" ? summary : {}));
    state.topicById = new Map();
    for (const topic of state.topics) {
      if (typeof topic.id === "string" && !state.topicById.has(topic.id)) state.topicById.set(topic.id, topic);
    }
  }

  function ensureIndex() {
    if (!state.indexWait) {
      const wait = Promise.resolve()
        .then(() => deps.helpIndex())
        .then(loadIndex, (error) => {
          if (state.indexWait === wait) state.indexWait = null;
          throw error;
        });
      state.indexWait = wait;
    }
    return state.indexWait;
  }

  const groupTopics = (groupId) => state.topics.filter((topic) => topic.group === groupId);
  const groupOf = (groupId) => state.groups.find((group) => group?.id === groupId) ?? null;

  function showing() {
    return state.view === "home" ? state.home : (state.cache.get(state.topicId) ?? null);
  }

  function present(view) {
    const before = showing();
    if (before && before !== view) {
      before.el.hidden = true;
      before.onLeave?.();
    }
    if (view.el.parentNode !== state.container) state.container.append(view.el);
    view.el.hidden = false;
    view.onShow?.();
    view.scroller.scrollTop = view.scroll;
  }

  function makeView(root, scroller) {
    const view = { el: root, scroller, scroll: 0 };
    scroller.addEventListener("scroll", () => (view.scroll = scroller.scrollTop), { passive: true });
    return view;
  }

  // ---- the home

  function buildHome() {
    const root = el("div", "help-view");
    root.hidden = true;
    const bar = el("div", "help-search-bar");
    const label = el("label", "search");
    const input = el("input");
    input.type = "text";
    input.setAttribute("aria-label", "Search help");
    input.placeholder = "Search help, like color or link";
    input.spellcheck = false;
    input.setAttribute("autocomplete", "off");
    input.setAttribute("autocorrect", "off");
    input.setAttribute("autocapitalize", "off");
    input.value = state.query;
    label.append(icon("magnifying-glass-bold", "s18"), input);
    bar.append(label);
    const scroller = el("div", "help-scroll");
    const browse = el("div");
    const results = el("div");
    results.hidden = true;
    scroller.append(browse, results);
    root.append(bar, scroller);

    const home = Object.assign(makeView(root, scroller), { input, browse, results, sections: [] });
    for (const group of state.groups) {
      const section = el("div");
      const tile = el("span", "help-tile");
      tile.setAttribute("aria-hidden", "true");
      tile.style.backgroundColor = cssColor(group?.tile, GROUP_TILES);
      tile.style.color = cssColor(group?.color, GROUP_COLORS);
      tile.append(icon(text(group?.icon), "s28"));
      const words = el("span", "help-group-text");
      words.append(el("span", "help-group-title", text(group?.title)), el("span", "help-group-line", text(group?.line)));
      const caret = icon("caret-right-bold", "s16", "tk-ink2");
      const toggle = button(
        "help-group",
        tile,
        words,
        el("span", "help-group-count", topicCount(groupTopics(group?.id).length)),
        caret,
      );
      const rows = el("div", "help-topics");
      rows.hidden = true;
      toggle.addEventListener("click", () => {
        state.openGroup = state.openGroup === group?.id ? null : group?.id;
        paintGroups(home);
      });
      section.append(toggle, rows);
      browse.append(section);
      home.sections.push({ group, toggle, caret, rows, el: section });
    }
    input.addEventListener("input", () => {
      state.query = input.value;
      paintSearch(home);
    });
    return home;
  }

  function topicRow(topic) {
    const row = button("help-row", el("span", "help-row-title", text(topic.title)));
    if (deps.isTried?.(topic.id)) {
      const mark = el("span", "help-tried");
      mark.append(icon("check-bold", "s16"), "Tried");
      row.append(mark);
    }
    row.append(icon("caret-right-bold", "s16", "tk-ink2"));
    row.addEventListener("click", () => panel.showTopic(topic.id));
    return row;
  }

  function paintGroups(home) {
    for (const section of home.sections) {
      const open = section.group?.id === state.openGroup;
      section.toggle.setAttribute("aria-expanded", String(open));
      setIcon(section.caret, open ? "caret-down-bold" : "caret-right-bold");
      section.rows.hidden = !open;
      if (!open) continue;
      const rows = [];
      let lastSection = null;
      for (const topic of groupTopics(section.group.id)) {
        const name = text(topic.section);
        if (name !== "" && name !== lastSection) rows.push(el("div", "help-subhead", name));
        lastSection = name;
        rows.push(topicRow(topic));
      }
      section.rows.replaceChildren(...rows);
    }
  }

  function buildResults(home) {
    home.resultLine = el("div", "help-result-line");
    home.order = searchOrder(state.topics).map((topic) => {
      const row = button(
        "help-row result",
        el("span", "help-row-title", text(topic.title)),
        el("span", "help-row-group", text(groupOf(topic.group)?.title)),
        icon("caret-right-bold", "s16", "tk-ink2"),
      );
      row.hidden = true;
      row.addEventListener("click", () => panel.showTopic(topic.id));
      return { topic, row };
    });
    const empty = el("div", "help-nothing");
    empty.append("Try a word like ", el("b", "", "color"), ", ", el("b", "", "link"), " or ", el("b", "", "picture"), ".");
    empty.hidden = true;
    home.resultEmpty = empty;
    home.results.append(home.resultLine, ...home.order.map((entry) => entry.row), empty);
  }

  function paintSearch(home) {
    const shown = state.query.trim();
    const search = shown.toLowerCase();
    home.browse.hidden = search !== "";
    home.results.hidden = search === "";
    if (search === "") return;
    if (!home.order) buildResults(home);
    let count = 0;
    for (const { topic, row } of home.order) {
      const match = matchesSearch(topic, search);
      if (row.hidden === match) row.hidden = !match;
      if (match) count++;
    }
    const line = resultLine(count, shown);
    if (home.resultLine.textContent !== line) home.resultLine.textContent = line;
    home.resultEmpty.hidden = count !== 0;
  }

  function showHomeNow() {
    if (!state.home) state.home = buildHome();
    const home = state.home;
    if (home.input.value !== state.query) home.input.value = state.query;
    paintGroups(home);
    paintSearch(home);
    present(home);
    state.view = "home";
    state.topicId = null;
  }

  // ---- topic views

  async function runsFor(code, lang) {
    try {
      const runs = await deps.highlight(code, lang);
      if (Array.isArray(runs) && runs.length > 0) return runs;
    } catch {
      // shown as plain text
    }
    return [{ text: code, cls: "" }];
  }

  function blockNode(runs, ranges) {
    const block = el("div", "code-block");
    for (const piece of cutRuns(runs, ranges)) {
      const node = piece.cls ? el("span", piece.cls, piece.text) : document.createTextNode(piece.text);
      if (!piece.range) {
        block.append(node);
        continue;
      }
      if (!piece.range.el) {
        piece.range.el = el("span", `tint tint-${piece.range.tint}`);
        block.append(piece.range.el);
      }
      piece.range.el.append(node);
    }
    return block;
  }

  function copyButton(code) {
    const glyph = icon("copy-bold", "s14");
    const label = el("span", "", "Copy");
    const node = button("copy-btn", glyph, label);
    let timer = null;
    node.addEventListener("click", () => {
      Promise.resolve()
        .then(() => deps.copyText(code))
        .catch(() => {});
      setIcon(glyph, "check-bold");
      label.textContent = "Copied!";
      node.classList.add("done");
      clearTimeout(timer);
      timer = setTimeout(() => {
        setIcon(glyph, "copy-bold");
        label.textContent = "Copy";
        node.classList.remove("done");
      }, COPIED_MS);
    });
    return node;
  }

  function codeRow(code, runs, ranges = []) {
    const row = el("div", "code-row");
    row.append(blockNode(runs, ranges), copyButton(code));
    return row;
  }

  async function codeBox(blocks) {
    const box = el("div", "code-box");
    const all = await Promise.all(blocks.map((block) => runsFor(block.text, block.lang)));
    all.forEach((runs, i) => box.append(codeRow(blocks[i].text, runs)));
    return box;
  }

  function head(topic, withCount) {
    const group = groupOf(topic.group);
    const back = button("quiet", icon("caret-left-bold", "s16"), group ? text(group.title) : "Help");
    back.addEventListener("click", () => panel.showGroup(topic.group));
    const node = el("div", "topic-head");
    node.append(back);
    if (withCount) {
      const ids = groupTopics(topic.group).map((t) => t.id);
      const at = ids.indexOf(topic.id);
      if (at >= 0) node.append(el("span", "topic-count", `Topic ${at + 1} of ${ids.length}`));
    }
    return node;
  }

  function nextButton(topic) {
    const link = nextLink(groupTopics(topic.group), topic.id);
    if (!link) return null;
    const node = button("quiet next", link.label, icon("arrow-right-bold", "s16"));
    node.addEventListener("click", () => panel.showTopic(link.target));
    return node;
  }

  function resultNode(topic) {
    const files = Array.isArray(topic.result?.files) ? topic.result.files : [];
    if (files.length === 0) return null;
    const box = el("div", "result-box");
    box.append(el("div", "result-title", "What you see"));
    const height = Number(topic.result.height);
    for (const file of files) {
      const name = text(file);
      const frame = el("iframe", "result-frame");
      frame.setAttribute("sandbox", "");
      frame.tabIndex = -1;
      frame.title = `What you see: ${name}`;
      if (Number.isFinite(height)) frame.style.height = `${height}px`;
      frame.src = deps.resultUrl ? deps.resultUrl(topic.id, name) : resultAddress(previewBase, text(topic.id), name);
      box.append(frame);
    }
    return box;
  }

  function taskBox(lead, extraCls, content) {
    const box = el("div", extraCls ? `turn-box ${extraCls}` : "turn-box");
    const words = el("div", "turn-text");
    words.append(el("span", "turn-lead", lead), " ", content);
    box.append(icon("your-turn", "s20", "tk-brand"), words);
    return box;
  }

  function addButton(insert) {
    const glyph = icon("plus-bold", "s18");
    const label = el("span", "", "Add to my code");
    const node = button("btn btn-secondary btn-add", glyph, label);
    let added = false;
    const can = () => deps.canAdd?.(insert.lang) ?? { ok: false, reason: "" };
    function paint() {
      const answer = can();
      setIcon(glyph, added ? "check-bold" : "plus-bold");
      label.textContent = added ? "Added to my code" : "Add to my code";
      if (answer?.ok) {
        node.classList.remove("off");
        node.removeAttribute("aria-disabled");
        node.removeAttribute("title");
      } else {
        node.classList.add("off");
        node.setAttribute("aria-disabled", "true");
        node.title = text(answer?.reason);
      }
    }
    node.addEventListener("pointerenter", paint);
    node.addEventListener("focus", paint);
    node.addEventListener("click", () => {
      if (!can()?.ok) return paint();
      deps.onAddToCode({ lang: insert.lang, text: insert.text });
      added = true;
      paint();
    });
    return { node, paint, reset: () => (added = false) };
  }

  function foot(...children) {
    const node = el("div", "topic-foot");
    node.append(...children.filter(Boolean));
    return node;
  }

  function topicRoot(topic, withCount) {
    const root = el("div", "help-view");
    root.hidden = true;
    const body = el("div", "topic-body");
    body.append(el("h2", "topic-title", text(topic.title)));
    return { root, body, headNode: head(topic, withCount) };
  }

  async function buildLesson(topic) {
    const { root, body, headNode } = topicRoot(topic, true);
    body.append(el("p", "topic-explain", text(topic.explain)));
    const blocks = (Array.isArray(topic.code) ? topic.code : []).map((b) => ({ lang: text(b?.lang), text: text(b?.text) }));
    const legend = Array.isArray(topic.legend) ? topic.legend : [];
    const allRuns = await Promise.all(blocks.map((block) => runsFor(block.text, block.lang)));
    const ranges = legendRanges(blocks.map((block) => block.text), legend);
    const box = el("div", "code-box");
    blocks.forEach((block, i) => box.append(codeRow(block.text, allRuns[i], ranges[i])));
    body.append(box);
    if (legend.length > 0) {
      const marked = new Map(ranges.flat().map((range) => [range.index, range.el]));
      const list = el("div", "legend");
      legend.forEach((item, index) => {
        const chip = el("span", `legend-word tint-${text(item?.tint)}`);
        const mark = marked.get(index);
        if (mark) chip.append(...[...mark.childNodes].map((node) => node.cloneNode(true)));
        else chip.textContent = text(item?.word);
        const entry = el("div", "legend-item");
        entry.append(chip, el("span", "legend-means", text(item?.means)));
        list.append(entry);
      });
      body.append(list);
    }
    const result = resultNode(topic);
    if (result) body.append(result);
    const actions = el("div", "topic-actions");
    const tryIt = button("btn btn-primary btn-try", icon("try-it", "s20"), "Try it");
    tryIt.addEventListener("click", () => deps.onTryIt(topic.id));
    actions.append(tryIt);
    const add = topic.insert && typeof topic.insert === "object" ? addButton(topic.insert) : null;
    if (add) actions.append(add.node);
    body.append(actions, taskBox("Your turn:", "", text(topic.turn)));

    const address = readMoreAddress(topic.more);
    let more = null;
    if (address) {
      more = button("quiet more", icon("arrow-square-out-bold", "s16"), "Read more online");
      more.addEventListener("click", () => deps.openExternal(address));
    }
    root.append(headNode, body, foot(more, nextButton(topic)));
    const view = makeView(root, body);
    if (add) {
      view.onShow = add.paint;
      view.onLeave = add.reset;
    }
    return view;
  }

  async function buildRecipe(topic) {
    const { root, body, headNode } = topicRoot(topic, true);
    const explain = el("p", "topic-explain");
    explain.append(richText(topic.explain));
    body.append(explain);
    const result = resultNode(topic);
    if (result) body.append(result);
    const ways = Array.isArray(topic.ways) ? topic.ways : [];
    const wayNodes = await Promise.all(
      ways.map(async (way) => {
        const section = el("section", "way");
        if (text(way?.title) !== "") section.append(el("h3", "way-title", text(way.title)));
        const steps = Array.isArray(way?.steps) ? way.steps : [];
        const stepNodes = await Promise.all(
          steps.map(async (step) => {
            const say = el("p", "way-say");
            say.append(richText(step?.say));
            if (typeof step?.text !== "string") return [say];
            return [say, await codeBox([{ lang: text(step.lang), text: step.text }])];
          }),
        );
        section.append(...stepNodes.flat());
        return section;
      }),
    );
    body.append(...wayNodes);
    if (typeof topic.tip === "string") body.append(taskBox("Tip:", "recipe-tip", richText(topic.tip)));

    let learn = el("span");
    if (typeof topic.learn === "string") {
      learn = button("quiet more", icon("help-bold", "s16"), "Learn how it works");
      learn.addEventListener("click", () => panel.showTopic(topic.learn));
    }
    root.append(headNode, body, foot(learn, nextButton(topic)));
    return makeView(root, body);
  }

  async function buildList(topic) {
    const { root, body, headNode } = topicRoot(topic, false);
    const rows = Array.isArray(topic.rows) ? topic.rows : [];
    if (typeof topic.lang === "string") {
      const list = el("div");
      const built = await Promise.all(
        rows.map(async (row) => {
          const section = el("section", "how-row");
          section.append(el("h3", "way-title", text(row?.means)));
          if (typeof row?.tip === "string") {
            const tip = el("p", "way-say");
            tip.append(richText(row.tip));
            section.append(tip);
          }
          section.append(await codeBox([{ lang: topic.lang, text: text(row?.code) }]));
          return section;
        }),
      );
      list.append(...built);
      body.append(list);
    } else {
      const table = el("table", "lookup");
      const tbody = el("tbody");
      for (const row of rows) {
        const line = el("tr");
        const code = el("td", "lookup-code");
        if (typeof row?.color === "string") {
          const swatch = el("span", "swatch");
          swatch.style.backgroundColor = row.color;
          code.append(swatch);
        }
        code.append(text(row?.code));
        line.append(code, el("td", "lookup-means", text(row?.means)));
        tbody.append(line);
      }
      table.append(tbody);
      body.append(table);
    }
    root.append(headNode, body);
    return makeView(root, body);
  }

  function buildView(topic) {
    if (topic.kind === "list") return buildList(topic);
    if (topic.kind === "recipe") return buildRecipe(topic);
    return buildLesson(topic);
  }

  async function topicView(topicId) {
    const cached = state.cache.get(topicId);
    if (cached) return cached;
    const topic = await deps.helpTopic(topicId);
    if (!topic || typeof topic !== "object") return null;
    const view = await buildView(topic);
    // Two overlapping shows of one topic build twice but keep one view.
    const raced = state.cache.get(topicId);
    if (raced) return raced;
    state.cache.set(topicId, view);
    return view;
  }

  function touchCache(topicId, view) {
    const dropped = touchOrder(state.cache, topicId, view, KEEP_TOPICS);
    dropped?.el.remove();
  }

  // ---- the operations

  const panel = {
    state,

    async showHome() {
      const ticket = ++state.seq;
      await ensureIndex();
      if (ticket !== state.seq) return;
      showHomeNow();
    },

    async showGroup(groupId) {
      const ticket = ++state.seq;
      await ensureIndex();
      if (ticket !== state.seq) return;
      state.openGroup = groupId;
      state.query = "";
      showHomeNow();
      requestAnimationFrame(() => {
        if (state.view !== "home") return;
        state.home.sections.find((s) => s.group?.id === groupId)?.el.scrollIntoView({ block: "nearest" });
      });
    },

    async showTopic(topicId) {
      const ticket = ++state.seq;
      await ensureIndex();
      if (ticket !== state.seq) return;
      const view = await topicView(topicId);
      if (ticket !== state.seq || !view) return;
      present(view);
      state.view = "topic";
      state.topicId = topicId;
      touchCache(topicId, view);
    },

    async showWord(word) {
      const wanted = String(word ?? "").trim().toLowerCase();
      if (wanted === "") {
        return state.view === "topic" && state.topicId !== null ? panel.showTopic(state.topicId) : panel.showHome();
      }
      const ticket = ++state.seq;
      await ensureIndex();
      if (ticket !== state.seq) return;
      const found = topicForWord(state.topics, wanted);
      if (found) return panel.showTopic(found.id);
      state.query = wanted;
      showHomeNow();
    },

    refreshTried() {
      if (state.home) paintGroups(state.home);
    },

    refreshCanAdd() {
      showing()?.onShow?.();
    },
  };
  return panel;
}

// ---- the page's panel -----------------------------------------------------------

let pagePanel = null;

export function initHelp(container, deps) {
  pagePanel = createHelpPanel(container, deps);
}

export const showHome = () => pagePanel?.showHome();
export const showGroup = (groupId) => pagePanel?.showGroup(groupId);
export const showTopic = (topicId) => pagePanel?.showTopic(topicId);
export const showWord = (word) => pagePanel?.showWord(word);
export const refreshTried = () => pagePanel?.refreshTried();
export const refreshCanAdd = () => pagePanel?.refreshCanAdd();

// The Help panel's pure parts: the index as the search and the word look-up
// read it, the order of results, the words the views show, the code marks of
// a lesson's legend and the order in which kept topic views leave.

export const KEEP_TOPICS = 8;

export const TILE_TOKENS = {
  "#dcf1ef": "tile-brand",
  "#fde8dc": "tile-html",
  "#e1ebfd": "tile-css",
  "#e4eaf2": "tile-gray",
  "#fef3c7": "tile-amber",
};
export const COLOR_TOKENS = {
  "#0b6e69": "brand",
  "#c2410c": "html",
  "#1d56c9": "css",
  "#4a5a73": "ink2",
  "#b45309": "amber",
};

export const text = (value) => (typeof value === "string" ? value : "");

// The design and effects groups' own colours follow the look too, so no
// pastel tile stands out on the dark panel.
export const GROUP_TILES = { ...TILE_TOKENS, "#fce7f3": "tile-pink", "#f3e8ff": "tile-violet" };
export const GROUP_COLORS = { ...COLOR_TOKENS, "#be185d": "pink", "#7c3aed": "violet" };

export function cssColor(value, tokens) {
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
export function indexTopic(summary) {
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

export function topicForWord(topics, word) {
  for (const fits of WORD_ORDER) {
    const found = topics.find((topic) => fits(topic, word));
    if (found) return found;
  }
  return null;
}

// Every recipe first, then every other topic, each in index order.
export function searchOrder(topics) {
  return [...topics.filter((topic) => topic.kind === "recipe"), ...topics.filter((topic) => topic.kind !== "recipe")];
}

export function matchesSearch(topic, search) {
  return topic.hay.includes(search);
}

export function resultLine(count, shown) {
  if (count === 1) return "1 topic found";
  if (count === 0) return `No topics found for "${shown}"`;
  return `${count} topics found`;
}

export function topicCount(count) {
  return count === 1 ? "1 topic" : `${count} topics`;
}

// The Next link of a topic among its group's topics, in index order.
export function nextLink(members, id) {
  const at = members.findIndex((topic) => topic.id === id);
  if (at < 0) return null;
  if (at === members.length - 1) return { label: "Back to the first topic", target: members[0].id };
  return { label: `Next: ${text(members[at + 1].short)}`, target: members[at + 1].id };
}

// A text split at every "**": the odd pieces are code.
export function richParts(value) {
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
export function legendRanges(codes, legend) {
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
export function cutRuns(runs, ranges) {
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
export function touchOrder(cache, id, view, keep) {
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

export function resultAddress(base, topicId, file) {
  return `${base}__help/${encodeURIComponent(topicId)}/${encodeURIComponent(file)}`;
}

// Only a secure address opens from "Read more online".
export function readMoreAddress(more) {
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

// The Help panel: the home with its search and folding groups, and one view
// per topic (lesson, recipe or list), kept for quick returns. Each view is
// its own module; the panel holds the index, the order of requests and the
// kept views, and wires them. It reaches the host and the rest of the page
// only through the hooks it is given.
import { KEEP_TOPICS, indexTopic, topicForWord, touchOrder } from "./help-rules.js";
import { groupRows } from "./help-group.js";
import { searchResults } from "./help-search.js";
import { homeView } from "./help-home.js";
import { codeBlocks } from "./help-code.js";
import { topicViews } from "./help-topic.js";
import { lookupView } from "./help-lookup.js";

export { __pure } from "./help-rules.js";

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

  // ---- the views, each given what it needs; the links in them go through
  // the panel's operations below.

  const nav = {
    showTopic: (topicId) => panel.showTopic(topicId),
    showGroup: (groupId) => panel.showGroup(groupId),
  };
  const { paintGroups } = groupRows({ state, deps, groupTopics, panel: nav });
  const { paintSearch } = searchResults({ state, groupOf, panel: nav });
  const buildHome = homeView({ state, groupTopics, paintGroups, paintSearch });
  const code = codeBlocks(deps);
  const { topicRoot, buildLesson, buildRecipe } = topicViews({ deps, groupTopics, groupOf, panel: nav, code });
  const buildList = lookupView({ topicRoot, codeBox: code.codeBox });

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

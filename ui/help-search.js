// The Help search: every topic's row built once at the first search, then
// shown or hidden as the words change, with a line that counts them.
import { matchesSearch, resultLine, searchOrder, text } from "./help-rules.js";
import { button, el, icon } from "./help-elements.js";

// `panel` shows the topic a row names.
export function searchResults({ state, groupOf, panel }) {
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

  return { paintSearch };
}

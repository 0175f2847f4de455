// The Help home: the search field over the folding groups and the search's
// results. Painting the groups and the results is theirs; the home wires its
// field and its group buttons to them.
import { GROUP_COLORS, GROUP_TILES, cssColor, text, topicCount } from "./help-rules.js";
import { button, el, icon, makeView } from "./help-elements.js";

// `state` is the panel's; `groupTopics` lists a group's topics in index order.
export function homeView({ state, groupTopics, paintGroups, paintSearch }) {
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

  return buildHome;
}

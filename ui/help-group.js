// A group of the Help home: its topic rows under their section heads, with
// the Tried mark, shown while the group is the open one.
import { text } from "./help-rules.js";
import { button, el, icon, setIcon } from "./help-elements.js";

// `panel` shows the topic a row names.
export function groupRows({ state, deps, groupTopics, panel }) {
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

  return { paintGroups };
}

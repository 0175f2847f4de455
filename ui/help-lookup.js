// A Help list: rows of code each with what it does, or the look-up table of
// tags, words or colors with a swatch beside each color.
import { text } from "./help-rules.js";
import { el, makeView, richText } from "./help-elements.js";

// `topicRoot` makes the view's head and title; `codeBox` its code blocks.
export function lookupView({ topicRoot, codeBox }) {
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

  return buildList;
}

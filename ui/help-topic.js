// A Help topic's view: its head with the way back and its place in the
// group, its foot with the Next link, and the two kinds that teach: a lesson
// (code with its legend, what you see, Try it and Add to my code) and a
// recipe (its ways, step by step).
import { legendRanges, nextLink, readMoreAddress, resultAddress, text } from "./help-rules.js";
import { button, el, icon, makeView, richText, setIcon } from "./help-elements.js";
import { previewBase } from "./platform.js";

// `panel` follows the head's, the Next and the Learn links; `code` makes the
// code blocks.
export function topicViews({ deps, groupTopics, groupOf, panel, code }) {
  const { runsFor, codeRow, codeBox } = code;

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

  return { topicRoot, buildLesson, buildRecipe };
}

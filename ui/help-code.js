// The code of a Help topic: highlighted blocks, marked where a legend names
// a word, each with its Copy button. A block the highlighter refuses is shown
// as plain text.
import { cutRuns } from "./help-rules.js";
import { button, el, icon, setIcon } from "./help-elements.js";

const COPIED_MS = 1500;

export function codeBlocks(deps) {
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

  return { runsFor, codeRow, codeBox };
}

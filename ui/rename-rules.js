// The rules of Change Name that need no page: the words of its toast, tip
// and messages, the places its dialog lists, the key that tells two plans
// apart, and the splice that edits a text with a plan's spans.
import { escapeHtml } from "./views.js";

// One name alone, two joined by "and", three as "a, b and c", more as the
// first three and a count of the rest.
export function namesText(names) {
  const list = [...names].map(String);
  if (list.length <= 1) return list.join("");
  if (list.length === 2) return `${list[0]} and ${list[1]}`;
  if (list.length === 3) return `${list[0]}, ${list[1]} and ${list[2]}`;
  return `${list.slice(0, 3).join(", ")} and ${list.length - 3} more`;
}

// What the toast says after a change of name.
export function toastText({ oldName, newName, ticked, total = 0, places = 0, files = 0, failed = [] }) {
  if (!ticked) {
    if (total <= 0) return "Name changed.";
    if (total === 1) return `Name changed. 1 place still says ${oldName}.`;
    return `Name changed. ${total} places still say ${oldName}.`;
  }
  if (failed.length > 0) return `Name changed. These files still say ${oldName}: ${namesText(failed)}.`;
  if (places <= 0) return "Name changed.";
  if (places === 1) return `Name changed. 1 place now says ${newName}.`;
  return `Name changed. ${places} places now say ${newName}, in ${files} ${files === 1 ? "file" : "files"}.`;
}

// The path inside the root. Linux file names are case-sensitive, so only an
// exact match of the root counts: /w/Site is not the folder of /w/site/a.html.
export function relName(root, path) {
  const text = String(path);
  const prefix = `${root}/`;
  return root !== "" && text.startsWith(prefix) ? text.slice(prefix.length) : text;
}

function halfKey(reply) {
  return (reply?.files ?? []).map((file) => [file.path, (file.spans ?? []).map((span) => [span.from, span.to, span.oldText])]);
}

// Two plans with equal keys propose the same edits.
export function placesKey(plan) {
  return JSON.stringify([halfKey(plan.docPlan), halfKey(plan.savedPlan)]);
}

export function countPlaces(plan) {
  return (plan.docPlan?.files ?? []).reduce((sum, file) => sum + (file.spans?.length ?? 0), 0);
}

// The places as the Change Name dialog lists them.
export function placesOf(plan) {
  const places = [];
  for (const file of plan.docPlan?.files ?? []) {
    for (const span of file.spans ?? []) {
      places.push({
        file: relName(plan.root, file.path),
        line: span.line,
        lineText: span.lineText,
        lineFrom: span.lineFrom,
        lineTo: span.lineTo,
      });
    }
  }
  return places;
}

// The text with each span's range replaced by its new text, or null when two
// spans overlap or a range no longer holds its old text. Offsets are UTF-16
// units, as the page's strings count them.
export function splice(text, spans) {
  const sorted = spans.map((span, i) => ({ span, i })).sort((a, b) => a.span.from - b.span.from || a.i - b.i);
  let out = "";
  let at = 0;
  for (const { span } of sorted) {
    const { from, to } = span;
    if (!(Number.isInteger(from) && Number.isInteger(to)) || from < at || to < from || to > text.length) return null;
    if (text.slice(from, to) !== span.oldText) return null;
    out += text.slice(at, from) + span.newText;
    at = to;
  }
  return out + text.slice(at);
}

// ---- the tip under the field ------------------------------------------------

export const GUIDE_HTML = "Type a new name. Press <b>Enter</b> to change it, or <b>Esc</b> to stop.";

function partsHtml(parts) {
  const list = Array.isArray(parts) ? parts : [parts];
  return list
    .map((part) => (part && typeof part === "object" ? `<code>${escapeHtml(part.code ?? "")}</code>` : escapeHtml(part ?? "")))
    .join("");
}

// The tip for a check result; `problemText` gives the sentence of a problem.
export function tipOf(found, problemText) {
  if (found?.problem) return { html: partsHtml(problemText(found.problem, found.name)), bad: true };
  if (found && !found.same && found.taken) {
    return { html: partsHtml(["You already have a file called ", { code: found.name }, "."]), bad: true };
  }
  if (found?.cleaned) return { html: partsHtml(["You will get ", { code: found.name }, "."]), bad: false };
  return { html: GUIDE_HTML, bad: false };
}

// ---- the failure message ------------------------------------------------------

function stillSay(newName, names) {
  return names.length > 0 ? [` These files still say ${newName}: ${namesText(names)}.`] : [];
}

// The message after a change of name that did not happen, as a title and a
// text of words and code parts. A rollback that could not put everything
// back says what still carries the new name.
export function failureMessage({ fail, name, old, stillNew = [], nameStuck = false }) {
  if (nameStuck) {
    return {
      title: "Quillbay could not change the name back.",
      text: ["The file is called ", { code: name }, " now.", ...stillSay(name, stillNew)],
    };
  }
  if (fail === "file_exists") return { title: ["You already have a file called ", { code: name }, "."], text: "The name did not change." };
  if (fail === "not_found") return { title: ["Quillbay cannot find ", { code: old }, " any more, so the name did not change."], text: "" };
  return { title: "Quillbay could not change the name.", text: [{ code: old }, " keeps its old name.", ...stillSay(name, stillNew)] };
}

// What Undo's toast says: false when nothing came back, else the files that
// still say the new name.
export function undoText(answer, newName) {
  if (answer === false) return "A file changed after the new name, so the old name cannot come back by itself.";
  if (answer.length === 0) return "The old name is back.";
  return `The old name is back. These files still say ${newName}: ${namesText(answer)}.`;
}

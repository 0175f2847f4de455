// The dialogs' words and markup helpers that need no page.
import { test } from "node:test";
import assert from "node:assert/strict";
import { __markup, nameProblemText } from "../../ui/dialogs.js";

const { askHead, button, rich, rowIcon } = __markup;

test("nameProblemText gives the sentence for each problem", () => {
  const cases = [
    [{ code: "bad_char", char: "/" }, "a/b", ["A name cannot have ", { code: "/" }, " in it."]],
    [{ code: "reserved" }, "CON", [{ code: "CON" }, " is a name the computer keeps for itself. Pick another name."]],
    [{ code: "space_edge" }, " a", "A name cannot start or end with a space."],
    [{ code: "dots" }, "a.", "A name cannot end with a dot."],
    [{ code: "too_long" }, "x", "This name is too long. Make it shorter."],
    [{ code: "empty" }, "", "Type a name first."],
    [{ code: "something_new" }, "x", "Type a name first."],
  ];
  for (const [problem, name, want] of cases) assert.deepEqual(nameProblemText(problem, name), want, problem.code);
});

test("rich text escapes texts and shows code parts as code", () => {
  assert.equal(rich(["Save ", { code: "<b>&.html" }, "?"]), 'Save <code class="dlg-code">&lt;b&gt;&amp;.html</code>?');
  assert.equal(rich("a < b"), "a &lt; b");
  assert.equal(rich(nameProblemText({ code: "bad_char", char: "<" })), 'A name cannot have <code class="dlg-code">&lt;</code> in it.');
});

test("the question head shows a line only when there is one", () => {
  assert.doesNotMatch(askHead({ title: "T", line: "", tileIcon: "open" }), /dlg-line/);
  assert.doesNotMatch(askHead({ title: "T", line: [], tileIcon: "open" }), /dlg-line/);
  const head = askHead({ title: ["Open ", { code: "a.html" }], line: "L", tileIcon: "oops-hint", amber: true });
  assert.match(head, /<span class="dlg-tile amber" aria-hidden="true"><svg class="icon s34"/);
  assert.match(head, /<h2 id="dlg-title" class="dlg-title">Open <code class="dlg-code">a.html<\/code><\/h2><p class="dlg-line">L<\/p>/);
});

test("buttons carry their answer as escaped JSON", () => {
  assert.equal(button("Keep", "keep", false), '<button type="button" class="btn btn-secondary" data-answer="&quot;keep&quot;">Keep</button>');
  const primary = button("<Go>", { type: "sample", id: "a'b" }, true, "btn-44");
  assert.match(primary, /class="btn btn-primary btn-44" data-primary data-answer="\{&quot;type&quot;:&quot;sample&quot;,&quot;id&quot;:&quot;a&#39;b&quot;\}">&lt;Go&gt;</);
  assert.equal(button("Cancel", null, false).includes('data-answer="null"'), true);
});

test("row icons fall back and take the file's colour", () => {
  assert.equal(rowIcon({ icon: "css-file" }, "s20", "html-file"), '<svg class="icon s20 ic-css-file" aria-hidden="true"><use href="#i-css-file"/></svg>');
  assert.match(rowIcon({}, "s20", "html-file"), /ic-html-file/);
  assert.match(rowIcon({ icon: "files", color: "ink2" }, "s20"), /style="color:var\(--ink2\)"/);
});

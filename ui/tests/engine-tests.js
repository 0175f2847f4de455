// Self-tests that need the real engine: the engine check's answers from
// WebKit itself, and the smoke test's click refusing a point another
// element covers.
import { checkCss, checkHtml, useEngine } from "../engine-check.js";
import { __openDialog, cancelDialog } from "../dialogs.js";
import { clickOn } from "../smoke-page.js";
import { describe } from "../smoke-core.js";

export async function engineTests(h) {
  const { t, assert, eq, $ } = h;
  // The page's own engine, whatever an earlier test swapped in.
  useEngine(null);

  await t("Engine check: display -webkit-box then flex gives no line", async () => {
    eq(JSON.stringify(checkCss("a { display: -webkit-box; display: flex; }", "t.css")), "[]", "the lines");
  });

  await t("Engine check: a misspelt colour function gives one line", async () => {
    const lines = checkCss("a { color: colr(1); }", "t.css");
    eq(JSON.stringify(lines), JSON.stringify(["t.css: color: colr(1) (in a)"]), "the lines");
  });

  await t("Engine check: an unknown at-rule is not understood", async () => {
    const lines = checkCss("@foo {}", "t.css");
    eq(JSON.stringify(lines), JSON.stringify(["t.css: @foo is not understood here"]), "the lines");
  });

  await t("Engine check: an unknown tag is not a tag", async () => {
    const lines = checkHtml("<p>One</p><zorp>two</zorp>", "t.html");
    eq(JSON.stringify(lines), JSON.stringify(["t.html: <zorp> is not a tag here"]), "the lines");
  });

  await t("Engine check: popovertarget works here", async () => {
    const lines = checkHtml('<button popovertarget="tip">?</button><div id="tip" popover>Hello</div>', "t.html");
    eq(JSON.stringify(lines), "[]", "the lines");
  });

  await t("Smoke click: a point under a dialog's scrim fails and sends nothing", async () => {
    const button = $("btn-new");
    const seen = [];
    const types = ["pointerdown", "mousedown", "pointerup", "mouseup", "click"];
    const spy = (event) => seen.push(event.type);
    for (const type of types) button.addEventListener(type, spy, true);
    const answer = __openDialog({ cls: "dlg-540", html: '<h2 id="dlg-title">Covering</h2><button type="button" data-primary>OK</button>', cancelValue: null });
    try {
      let message = null;
      try {
        await clickOn(button, "the New button");
      } catch (error) {
        message = error.message;
      }
      assert(message !== null, "the covered click went through");
      assert(/^the New button: a click there lands on \S+/.test(message) && message.endsWith(`, not on ${describe(button)}`), `the message is ${message}`);
      assert(!message.includes("lands on button#btn-new"), `the message names the button itself: ${message}`);
      eq(seen.join(" "), "", "events the button got");
    } finally {
      cancelDialog();
      await answer;
      for (const type of types) button.removeEventListener(type, spy, true);
    }
  });
}

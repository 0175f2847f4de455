// The smoke test's seven steps of seeing the page: folding, Show the Boxes,
// Point and the "You are inside" row, on the Space club sample they open
// themselves. They end with that sample active, nothing folded, and Point
// and Show the Boxes off.
import { byText, code, dialog, frames, present as shown } from "./smoke-page.js";
import { UNTIL_MS } from "./smoke-core.js";

export const SEE_STEPS = 7;

const single = (text) => String(text ?? "").replace(/\s+/g, " ").trim();

export async function seeSteps({ step, clickOn, clickAfter, lineWith, until, assert, eq, S, P, preview, $ }) {
  const activeName = () => (S.activePath == null ? "" : S.activePath.split("/").pop());
  const pressed = (id) => $(id)?.getAttribute("aria-pressed") === "true";
  const pill = () => [...document.querySelectorAll(".fold-pill")].find(shown) ?? null;

  // The fold arrow whose vertical middle lies within the line with the text.
  function arrowBeside(text) {
    const line = lineWith(text);
    if (!line) return null;
    const box = line.getBoundingClientRect();
    const marks = [...document.querySelectorAll(".cm-foldGutter .fold-mark")].filter(shown);
    return (
      marks.find((mark) => {
        const r = mark.getBoundingClientRect();
        const middle = r.top + r.height / 2;
        return middle >= box.top && middle <= box.bottom;
      }) ?? null
    );
  }

  // Every inspect answer waits for the page to settle first.
  async function inspect() {
    if (!preview) throw new Error("the My page panel is not in this build");
    await until(() => P.phase === "live" && P.out == null && !P.pendingHtml && !(P.pendingCss?.size ?? P.pendingCss?.length), "the page to settle", UNTIL_MS);
    const answer = await preview.__probe();
    return answer?.inspect ?? null;
  }

  const selection = () => S.ed?.view?.state.selection.main ?? null;

  await step("Space club opens for the folding steps", async () => {
    await clickOn($("btn-new"), "the New button");
    await until(dialog, "the New dialog");
    await clickOn(byText("Space club website", dialog()), "Space club website");
    await until(() => !dialog() && activeName() === "my-page.html", "my-page.html to be active");
    await until(() => arrowBeside("<ul>"), "a fold arrow beside <ul>");
  });

  await step("A fold arrow folds a part", async () => {
    const arrow = arrowBeside("<ul>");
    assert(arrow, "no fold arrow beside <ul>");
    eq(arrow.title, "Fold this part", "the arrow's title");
    await clickOn(arrow, "the fold arrow");
    await until(() => single(pill()?.textContent) === "3 lines folded", "a pill saying 3 lines folded");
    await until(() => !lineWith("Mars is red") && arrowBeside("<ul>")?.classList.contains("folded"), "the part to fold");
  });

  await step("The fold pill unfolds it", async () => {
    await clickOn(pill(), "the fold pill");
    await until(() => !pill() && lineWith("Mars is red"), "the part to come back");
    assert(!arrowBeside("<ul>")?.classList.contains("folded"), "the arrow still says folded");
  });

  await step("Show the Boxes", async () => {
    await clickOn($("btn-boxes"), "Show the Boxes");
    await until(() => pressed("btn-boxes"), "Show the Boxes to be pressed");
    await until(async () => {
      const seen = await inspect();
      return seen?.boxes === true && seen.boxCount > 0;
    }, "the page to show its boxes");
  });

  await step("Show the Boxes off", async () => {
    await clickOn($("btn-boxes"), "Show the Boxes");
    await until(() => $("btn-boxes")?.getAttribute("aria-pressed") === "false", "Show the Boxes to be off");
    await until(async () => (await inspect())?.boxes === false, "the page to hide its boxes");
  });

  await step("Point picks a tag on the page", async () => {
    await clickOn($("btn-point"), "Point");
    await until(() => pressed("btn-point"), "Point to be pressed");
    const answer = await preview?.__pickAt("h1");
    assert(answer?.picked, "Point did not pick the h1");
    const at = code().indexOf("<h1");
    await until(() => selection()?.from === at + 1 && selection()?.to === at + 3, "the h1 tag name to be selected");
    await until(() => !pressed("btn-point"), "Point to go off by itself");
  });

  await step("A You are inside name selects its tag", async () => {
    await clickAfter("<h1>We", "the heading");
    const crumbs = () => [...($("inside-line")?.querySelectorAll(".inside-crumb") ?? [])];
    const words = () => crumbs().map((crumb) => crumb.textContent.trim()).join(" › ");
    await until(() => words() === "html › body › h1", () => `the inside row to read html › body › h1 (it reads ${words()})`);
    await clickOn(crumbs().find((crumb) => crumb.textContent.trim() === "body"), "the body name");
    const text = code();
    const from = text.indexOf("<body");
    const to = text.indexOf("</body>") + "</body>".length;
    await until(() => selection()?.from === from && selection()?.to === to && S.ed.view.hasFocus, "the body to be selected in the editor");
  });

  // Leaves the state the later steps expect, whatever failed above.
  if (pill()) await clickOn(pill(), "the fold pill").catch(() => {});
  for (const id of ["btn-boxes", "btn-point"]) if (pressed(id)) await clickOn($(id), id).catch(() => {});
  await frames(2);
}

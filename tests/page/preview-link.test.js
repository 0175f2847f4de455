// Page-code linking with stand-in hooks: the header hint, the reply queue
// of rule counts and the lit lines.
import { test } from "node:test";
import assert from "node:assert/strict";
import { S } from "../../ui/state.js";
import { headerHint, hintWords, initLink, onCursorMove, onHelperMessage, onPageDone, onTabSwitch, toggleBoxes } from "../../ui/link.js";

const HTML = { id: "html", isPage: true, previewMode: "morph" };
const CSS = { id: "css", isPage: false, previewMode: "swap" };
const CODE = { id: "code", isPage: false, previewMode: "none" };
S.config = { kinds: [HTML, CSS], codeKind: CODE, languages: [] };
S.kinds = { html: HTML, css: CSS, code: CODE };

test("the hint words for boxes, unfinished rules and counts", () => {
  const cases = [
    [null, false, 0, null],
    [null, true, 601, "Showing the first 600 boxes"],
    [{ kind: "count", n: 3 }, true, 600, "This rule styles 3 things on this page"],
    [{ kind: "count", n: 3 }, false, 601, "This rule styles 3 things on this page"],
    [{ kind: "finish" }, true, 601, "Showing the first 600 boxes"],
    [{ kind: "finish" }, false, 0, "Finish this rule to see what it styles."],
    [{ kind: "count", n: 0 }, false, 0, "This rule does not style anything on this page yet"],
    [{ kind: "count", n: 1 }, false, 0, "This rule styles 1 thing on this page"],
  ];
  for (const [record, boxes, count, wanted] of cases) assert.equal(hintWords(record, boxes, count), wanted, JSON.stringify([record, boxes, count]));
});

// A style tab whose rule under the cursor the stand-in editor names.
function rig() {
  const doc = { id: "doc" };
  const tab = { path: "/w/site.css", name: "site.css", kind: "css", projectId: "p1", state: { doc, selection: { main: { head: 0, empty: true } } } };
  S.tabs = [tab];
  S.activePath = tab.path;
  let sel = ".a";
  const posted = [];
  let headers = 0;
  S.E = { cssRuleAt: () => ({ from: 0, to: 10, sel, ok: true }) };
  initLink({
    S,
    post: (message) => {
      posted.push(message);
      return true;
    },
    pv: () => 1,
    linkedCss: () => true,
    updateHeader: () => headers++,
  });
  return { tab, posted, setSel: (next) => (sel = next), headers: () => headers };
}

test("a style rule's count shows for that tab only while the page links it", () => {
  const { tab, posted, setSel } = rig();
  setSel(".card");
  onCursorMove(tab);
  onPageDone("html");
  assert.deepEqual(posted.at(-1), { t: "rule", sel: ".card", show: false });
  onHelperMessage({ t: "ruled", count: 2, ok: true, pv: 1 });
  assert.equal(headerHint(tab), "This rule styles 2 things on this page");
  assert.equal(headerHint({ ...tab, path: "/w/other.css" }), null, "a hint for another file");
  onPageDone("html");
  onHelperMessage({ t: "ruled", count: 0, ok: false, pv: 1 });
  assert.equal(headerHint(tab), null, "a selector the page refused gives no hint");
  onPageDone("html");
  onHelperMessage({ t: "ruled", count: 5, ok: true, pv: 0 });
  assert.equal(headerHint(tab), null, "a reply of an older page version is not used");
  toggleBoxes();
  onHelperMessage({ t: "boxed", count: 601, pv: 1 });
  assert.equal(headerHint(tab), "Showing the first 600 boxes");
  initLink();
  S.tabs = [];
  S.activePath = null;
});

test("replies of asks dropped from the full queue are dropped too", () => {
  const { tab } = rig();
  for (let k = 0; k < 70; k++) {
    const sel = `.c${k}`;
    S.E.cssRuleAt = () => ({ from: 0, to: 10, sel, ok: true });
    onCursorMove(tab);
    onPageDone("html");
  }
  for (let k = 0; k < 70; k++) onHelperMessage({ t: "ruled", count: k, ok: true, pv: 1 });
  assert.equal(headerHint(tab), "This rule styles 69 things on this page");
  initLink();
  S.tabs = [];
  S.activePath = null;
});

// A page tab whose h1 the page lights, beside a style tab and a page of
// another project; the stand-in editor records what each view has lit.
test("lines lit from the page go out on a switch to any other tab", () => {
  const h1 = { name: "h1", parent: -1, from: 0, to: 14 };
  const lit = new Map();
  const page = { path: "/w/index.html", name: "index.html", kind: "html", projectId: "p1", view: { id: "page" }, state: { doc: {}, selection: { main: { head: 0, empty: true } } } };
  const style = { path: "/w/style.css", name: "style.css", kind: "css", projectId: "p1", view: { id: "style" }, state: { doc: {}, selection: { main: { head: 0, empty: true } } } };
  const other = { path: "/x/index.html", name: "index.html", kind: "html", projectId: "p2", view: { id: "other" }, state: { doc: {}, selection: { main: { head: 0, empty: true } } } };
  S.E = {
    codeElements: () => [h1],
    alignPage: () => ({ pageToCode: [0], codeToPage: [0] }),
    setLit: (view, element) => lit.set(view.id, element),
    cssRuleAt: () => null,
  };
  for (const next of [style, other]) {
    S.tabs = [page, style, other];
    S.activePath = page.path;
    lit.clear();
    initLink({ S, post: () => true, pv: () => 1, inSync: () => true, pageTab: () => page });
    onHelperMessage({ t: "names", list: ["h1"], pv: 1 });
    onHelperMessage({ t: "over", chain: [0], pv: 1 });
    assert.equal(lit.get("page"), h1, `the h1 lit before the switch to ${next.name} of ${next.projectId}`);
    S.activePath = next.path;
    onTabSwitch(page, next);
    assert.equal(lit.get("page"), null, `lines left lit after the switch to ${next.name} of ${next.projectId}`);
  }
  initLink();
  S.tabs = [];
  S.activePath = null;
});

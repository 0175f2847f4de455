// Self-tests of the Help panel in the real window, on a second panel built
// on fake hooks, so the answers' order and timing are the test's to choose.
import { createHelpPanel } from "../help.js";
import { previewBase } from "../platform.js";

const GROUPS = [
  { id: "start", title: "Start here", line: "Begin", tile: "#DCF1EF", color: "#0B6E69", icon: "start-here" },
  { id: "css", title: "CSS", line: "Colors", tile: "#E1EBFD", color: "#1D56C9", icon: "css-topics" },
];

function lesson(id, extra = {}) {
  return {
    id,
    group: "css",
    kind: "lesson",
    title: `Lesson ${id}`,
    short: `Short ${id}`,
    keywords: id,
    explain: "Plain words.",
    code: [{ lang: "html", text: "<h1>Hi</h1>" }],
    legend: [],
    turn: "Change it.",
    ...extra,
  };
}

function deferred() {
  let resolve;
  const promise = new Promise((done) => (resolve = done));
  return { promise, resolve };
}

// The relative luminance of a computed colour, and the contrast of two.
function luminance(color) {
  const [r, g, b] = (String(color).match(/[\d.]+/g) ?? []).slice(0, 3).map((part) => {
    const c = Number(part) / 255;
    return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
  });
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}

function contrast(a, b) {
  const [high, low] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (high + 0.05) / (low + 0.05);
}

// A panel in a fixed-size box out of sight, with hooks that record calls.
function fakePanel(topics, options = {}) {
  const box = document.createElement("div");
  const width = options.width ?? 480;
  box.style.cssText = `position:fixed;left:-3000px;top:0;width:${width}px;height:320px;display:flex;flex-direction:column`;
  document.body.append(box);
  const calls = { topic: [], copied: [], added: [], tried: [] };
  const byId = new Map(topics.map((topic) => [topic.id, topic]));
  const hooks = {
    helpIndex: options.helpIndex ?? (async () => ({
      groups: GROUPS,
      topics: topics.map(({ id, group, kind, section, title, short, keywords }) => ({ id, group, kind, section, title, short, keywords })),
    })),
    helpTopic: (id) => {
      calls.topic.push(id);
      return options.helpTopic ? options.helpTopic(id) : Promise.resolve(byId.get(id) ?? null);
    },
    highlight: async (code) => options.runs?.(code) ?? [{ text: code, cls: "" }],
    onTryIt: (id) => calls.tried.push(id),
    onAddToCode: (block) => calls.added.push(block),
    canAdd: () => options.canAdd?.() ?? { ok: true, reason: "" },
    isTried: (id) => options.tried?.has(id) ?? false,
    openExternal: () => {},
    copyText: (text) => calls.copied.push(text),
  };
  const panel = createHelpPanel(box, hooks);
  const shown = () => [...box.children].find((child) => !child.hidden) ?? null;
  return { box, panel, calls, shown, remove: () => box.remove() };
}

export async function helpTests(h) {
  const { t, assert, eq, until, wait } = h;

  await t("Help: two topic shows answered in reverse order end on the second", async () => {
    const waits = new Map([["a", deferred()], ["b", deferred()]]);
    const topics = [lesson("a"), lesson("b")];
    const fake = fakePanel(topics, { helpTopic: (id) => waits.get(id).promise });
    try {
      const first = fake.panel.showTopic("a");
      await until(() => fake.calls.topic.length === 1, "the first topic to be asked for");
      const second = fake.panel.showTopic("b");
      await until(() => fake.calls.topic.length === 2, "the second topic to be asked for");
      waits.get("b").resolve(topics[1]);
      await second;
      waits.get("a").resolve(topics[0]);
      await first;
      eq(fake.panel.state.topicId, "b", "topic shown");
      eq(fake.shown()?.querySelector(".topic-title")?.textContent, "Lesson b", "visible title");
    } finally {
      fake.remove();
    }
  });

  await t("Help: of nine topics eight views stay, and the first shown again is fetched again and drops the second", async () => {
    const topics = Array.from({ length: 9 }, (_, i) => lesson(`t${i + 1}`));
    const fake = fakePanel(topics);
    try {
      for (const topic of topics) await fake.panel.showTopic(topic.id);
      eq([...fake.panel.state.cache.keys()].join(" "), "t2 t3 t4 t5 t6 t7 t8 t9", "kept views");
      eq(fake.box.children.length, 8, "views in the page");
      await fake.panel.showTopic("t1");
      eq(fake.calls.topic.filter((id) => id === "t1").length, 2, "t1 asked for again");
      assert(!fake.panel.state.cache.has("t2"), "t2 is still cached");
      eq(fake.box.children.length, 8, "views in the page after the return");
    } finally {
      fake.remove();
    }
  });

  await t("Help: a cached topic asks nothing and keeps its scroll", async () => {
    const long = Array.from({ length: 80 }, (_, i) => `<p>line ${i}</p>`).join("\n");
    const topics = [lesson("long", { code: [{ lang: "html", text: long }] }), lesson("other")];
    const fake = fakePanel(topics);
    try {
      await fake.panel.showTopic("long");
      const body = fake.shown().querySelector(".topic-body");
      body.scrollTop = 400;
      body.dispatchEvent(new Event("scroll"));
      await until(() => fake.panel.state.cache.get("long").scroll > 0, "the scroll to be remembered");
      const remembered = fake.panel.state.cache.get("long").scroll;
      await fake.panel.showTopic("other");
      const asked = fake.calls.topic.length;
      await fake.panel.showTopic("long");
      eq(fake.calls.topic.length, asked, "host calls for a cached topic");
      eq(body.scrollTop, remembered, "scroll position");
    } finally {
      fake.remove();
    }
  });

  await t("Help: a legend mark keeps its highlight spans and its chip copies them", async () => {
    const runs = () => [
      { text: "<", cls: "tok-punct" },
      { text: "h1", cls: "tok-tag" },
      { text: ">", cls: "tok-punct" },
      { text: "Hi", cls: "" },
      { text: "</h1>", cls: "tok-tag" },
    ];
    const topics = [lesson("marks", { legend: [{ word: "<h1>", tint: "a", means: "a heading" }, { word: "", tint: "b", means: "nothing" }] })];
    const fake = fakePanel(topics, { runs });
    try {
      await fake.panel.showTopic("marks");
      const view = fake.shown();
      const marks = view.querySelectorAll(".code-block .tint");
      eq(marks.length, 1, "marks (an empty word marks nothing)");
      eq(marks[0].className, "tint tint-a", "mark classes");
      eq([...marks[0].children].map((span) => span.className).join(" "), "tok-punct tok-tag tok-punct", "spans inside the mark");
      eq(view.querySelector(".code-block").textContent, "<h1>Hi</h1>", "block text");
      const chips = view.querySelectorAll(".legend-word");
      eq(chips.length, 2, "chips");
      eq([...chips[0].children].map((span) => span.className).join(" "), "tok-punct tok-tag tok-punct", "chip spans");
      eq(chips[1].textContent, "", "the empty word's chip");
    } finally {
      fake.remove();
    }
  });

  await t("Help: copy clicks 500 ms apart keep Copied! until 1,500 ms after the second", async () => {
    const fake = fakePanel([lesson("copy")]);
    try {
      await fake.panel.showTopic("copy");
      const copy = fake.shown().querySelector(".copy-btn");
      copy.click();
      await wait(500);
      copy.click();
      const second = performance.now();
      await wait(1200);
      eq(copy.textContent, "Copied!", "label 1,200 ms after the second click");
      assert(copy.classList.contains("done"), "done class went early");
      await until(() => copy.textContent === "Copy", "the label to come back", 1500);
      assert(performance.now() - second >= 1450, "the label came back early");
      assert(!copy.classList.contains("done"), "done class stayed");
      eq(fake.calls.copied.join("|"), "<h1>Hi</h1>|<h1>Hi</h1>", "copied texts");
    } finally {
      fake.remove();
    }
  });

  await t("Help: Add to my code while off shows the reason and adds nothing", async () => {
    let answer = { ok: false, reason: "Click a page tab first." };
    const fake = fakePanel([lesson("add", { insert: { lang: "html", text: "<p>new</p>" } })], { canAdd: () => answer });
    try {
      await fake.panel.showTopic("add");
      const add = fake.shown().querySelector(".btn-add");
      assert(add.classList.contains("off"), "off class");
      eq(add.getAttribute("aria-disabled"), "true", "aria-disabled");
      eq(add.title, "Click a page tab first.", "reason");
      add.click();
      eq(fake.calls.added.length, 0, "blocks added while off");
      answer = { ok: true, reason: "" };
      fake.panel.refreshCanAdd();
      assert(!add.classList.contains("off") && !add.hasAttribute("aria-disabled") && !add.hasAttribute("title"), "still off");
      add.click();
      eq(JSON.stringify(fake.calls.added), '[{"lang":"html","text":"<p>new</p>"}]', "added block");
      eq(add.textContent, "Added to my code", "label once added");
    } finally {
      fake.remove();
    }
  });

  await t("Help: refreshTried adds the Tried mark in the open group", async () => {
    const tried = new Set();
    const fake = fakePanel([lesson("first", { group: "start" })], { tried });
    try {
      await fake.panel.showHome();
      const row = () => fake.shown().querySelector(".help-topics .help-row");
      assert(row(), "the start group is open with its row");
      assert(!row().querySelector(".help-tried"), "marked before trying");
      tried.add("first");
      fake.panel.refreshTried();
      eq(row().querySelector(".help-tried")?.textContent, "Tried", "mark");
    } finally {
      fake.remove();
    }
  });

  await t("Help: a title made of markup shows as text", async () => {
    const title = "<img src=x onerror=alert(1)>";
    const fake = fakePanel([lesson("markup", { title, explain: "<b>bold</b>", legend: [{ word: "h1", tint: "a", means: "<i>x</i>" }] })]);
    try {
      await fake.panel.showTopic("markup");
      const view = fake.shown();
      eq(view.querySelector(".topic-title").textContent, title, "title text");
      eq(view.querySelectorAll("img, b, i").length, 0, "elements made from content");
    } finally {
      fake.remove();
    }
  });

  await t("Help: a result frame allows nothing and addresses the topic's file", async () => {
    const topics = [lesson("my topic", { result: { files: ["my page.html"], height: 120 } })];
    const fake = fakePanel(topics);
    try {
      await fake.panel.showTopic("my topic");
      const frame = fake.shown().querySelector(".result-frame");
      eq(frame.getAttribute("sandbox"), "", "sandbox");
      eq(frame.tabIndex, -1, "tab index");
      eq(frame.title, "What you see: my page.html", "title");
      eq(frame.style.height, "120px", "height");
      eq(frame.getAttribute("src"), `${previewBase}__help/my%20topic/my%20page.html`, "address");
    } finally {
      fake.remove();
    }
  });

  await t("Help's group rows show the title above its line, and every tile takes the look's colours", async () => {
    const index = await h.invoke("help_index");
    const groups = index?.groups ?? [];
    assert(groups.length >= 8, `only ${groups.length} groups in the index`);
    const dark = matchMedia("(prefers-color-scheme: dark)").matches;
    for (const width of [400, 960]) {
      const fake = fakePanel([], { helpIndex: async () => index, width });
      try {
        await fake.panel.showHome();
        const rows = [...fake.box.querySelectorAll(".help-group")];
        eq(rows.length, groups.length, `group rows at ${width} px`);
        for (const row of rows) {
          const title = row.querySelector(".help-group-title");
          const name = title.textContent;
          const top = title.getBoundingClientRect();
          const under = row.querySelector(".help-group-line").getBoundingClientRect();
          assert(top.bottom <= under.top + 0.5, `${name}: the line does not stand under the title at ${width} px`);
          eq(Math.round(under.left), Math.round(top.left), `${name}: left edge of its line at ${width} px`);
          const tile = getComputedStyle(row.querySelector(".help-tile"));
          const fill = luminance(tile.backgroundColor);
          if (dark) assert(fill < 0.1, `${name}: a light tile ${tile.backgroundColor} in the dark look`);
          else assert(fill > 0.6, `${name}: a dark tile ${tile.backgroundColor} in the light look`);
          const seen = contrast(tile.color, tile.backgroundColor);
          assert(seen >= 3, `${name}: its icon ${tile.color} on ${tile.backgroundColor} is ${seen.toFixed(2)}:1`);
        }
      } finally {
        fake.remove();
      }
    }
  });
}

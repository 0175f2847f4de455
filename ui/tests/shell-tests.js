// Self-tests of the shell: the boot, the error log, the command bridge, the
// window and the page's security policy.
import { installErrorCollector } from "../errors.js";

export const SHELL_TESTS = 11;

const SKELETON_IDS = [
  "toolbar", "btn-new", "btn-open", "btn-save", "btn-side", "seg-page", "seg-help",
  "main", "left", "divider", "right",
  "welcome-start", "w-new", "w-open", "w-sample",
  "code-panel", "tabstrip", "tab-list", "tab-add", "rename-tip", "rename-toast", "rename-toast-text",
  "rename-undo", "editor-host", "inside-line", "statusline", "status-mark", "status-text", "lang-label",
  "tidy-off", "btn-tidy", "size-minus", "size-plus",
  "welcome-how", "w-open-help", "page-panel", "page-header", "page-label", "page-hint", "btn-point",
  "btn-boxes", "w-phone", "w-tablet", "w-full", "btn-safari", "page-frame-wrap", "preview", "page-empty",
  "page-empty-link", "page-none", "page-none-line", "btn-hide-side", "page-none-help", "practice-bar",
  "practice-text", "btn-back-help", "help-panel", "dialog-root", "drop-overlay", "blank-panels",
];

// Rejections cross the bridge as bare strings; anything else is a fault of
// the bridge itself.
async function rejection(invoke, name, args) {
  try {
    const value = await invoke(name, args);
    return { resolved: value };
  } catch (reason) {
    return { reason };
  }
}

export async function shellTests(h) {
  const { t, assert, eq, until, wait, invoke, listen, $ } = h;

  await t("the boot marks its steps in order and asks for the window after the fonts", () => {
    const marks = globalThis.__bootMarks;
    assert(marks && typeof marks === "object", "no __bootMarks");
    eq(Object.keys(marks).join(" "), "boot invokes wired fonts", "boot mark names");
    assert(marks.boot <= marks.invokes && marks.invokes <= marks.wired && marks.wired <= marks.fonts,
      `marks out of order: ${JSON.stringify(marks)}`);
    const firstPaint = globalThis.__quillbayFirstPaint;
    assert(typeof firstPaint === "number" && firstPaint >= marks.fonts, `first paint ${firstPaint} before fonts ${marks.fonts}`);
    // The font wait is capped at 200 ms; a timer may fire a little late.
    assert(marks.fonts - marks.wired < 1000, `font wait took ${marks.fonts - marks.wired} ms`);
    const missing = [...new Set(globalThis.__quillbayMissing ?? [])];
    if (missing.length) return `started without ${missing.join(", ")}`;
  });

  await t("the page skeleton holds every fixed region in its first state", () => {
    const missing = SKELETON_IDS.filter((id) => !$(id));
    eq(missing.join(" "), "", "missing ids");
    const frame = $("preview");
    eq(frame.getAttribute("sandbox"), "allow-scripts", "frame sandbox");
    assert(!frame.hasAttribute("src"), "the frame has an address");
    eq(document.querySelector(".how-code").textContent, "<h1>Hello!</h1>", "the picture's code shows as text");
    for (const id of ["dialog-root", "drop-overlay"]) assert($(id).hidden, `${id} is shown`);
    eq(document.documentElement.getAttribute("data-platform"), "linux", "data-platform");
    const untyped = [...document.querySelectorAll("button")].filter((b) => b.getAttribute("type") !== "button");
    eq(untyped.length, 0, "buttons without type=button");
  });

  await t("page errors become lines in the page list and entries of errors.log", async () => {
    const target = new EventTarget();
    const sent = [];
    const send = (line) => {
      const call = invoke("log_error", { text: line });
      sent.push(call);
      return call;
    };
    installErrorCollector(target, send);
    const marker = `selftest-${Date.now()}-${Math.random().toString(16).slice(2)}`;
    const thrown = new Error(`thrown ${marker}`);
    target.dispatchEvent(new ErrorEvent("error", { error: thrown, message: thrown.message }));
    const quiet = Promise.reject(`rejected ${marker}`);
    quiet.catch(() => {});
    target.dispatchEvent(new PromiseRejectionEvent("unhandledrejection", { promise: quiet, reason: `rejected ${marker}` }));
    target.dispatchEvent(new ErrorEvent("error", { message: `message only ${marker}` }));

    const lines = target.__quillbayErrors;
    eq(lines.length, 3, "lines collected");
    const shape = /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z (error|promise): /;
    for (const line of lines) assert(shape.test(line), `line shape: ${line.slice(0, 80)}`);
    assert(lines[0].includes(" error: ") && lines[0].includes(`thrown ${marker}`), `first line: ${lines[0].slice(0, 120)}`);
    assert(lines[0].includes("\n"), "an error with a stack gives a line with its stack");
    assert(lines[1].endsWith(` promise: rejected ${marker}`), `second line: ${lines[1]}`);
    assert(lines[2].endsWith(` error: message only ${marker}`), `third line: ${lines[2]}`);
    eq(sent.length, 3, "log_error calls");
    // The host took every entry; the page cannot read the state folder, so
    // the lines go beside errors.log and the test script checks, after the
    // run, that errors.log holds each of them whole.
    const answers = await Promise.allSettled(sent);
    const refused = answers.filter((a) => a.status !== "fulfilled").map((a) => String(a.reason));
    eq(refused.join(" | "), "", "log_error refusals");

    const written = await invoke("write_log_file", { name: "selftest-error-lines.json", text: JSON.stringify(lines) });
    assert(written?.logDir, "write_log_file named no log folder");
  });

  await t("the bridge refuses a command name the host does not hold", async () => {
    for (const name of ["no_such_command", "Get_prefs", " get_prefs", "get_prefs ", "get_prefsx"]) {
      const { reason } = await rejection(invoke, name, {});
      eq(reason, `Command ${name} not found`, `refusal of "${name}"`);
    }
  });

  await t("the bridge refuses missing and ill-typed arguments before the command runs", async () => {
    const cases = [
      ["log_error", {}, "invalid args `text` for command `log_error`: command log_error missing required key text"],
      ["log_error", { text: null }, "invalid args `text` for command `log_error`: "],
      ["log_error", { text: 5 }, "invalid args `text` for command `log_error`: "],
      ["test_set_window_size", { width: "wide", height: 600 }, "invalid args `width` for command `test_set_window_size`: "],
      ["test_write_bytes", { path: "x", bytes: [1, 256] }, "invalid args `bytes` for command `test_write_bytes`: "],
      ["test_make_tree", { path: "x", count: 2.5 }, "invalid args `count` for command `test_make_tree`: "],
      ["write_log_file", { name: "x.txt" }, "invalid args `text` for command `write_log_file`: command write_log_file missing required key text"],
    ];
    for (const [name, args, wanted] of cases) {
      const { reason, resolved } = await rejection(invoke, name, args);
      assert(typeof reason === "string", `${name} ${JSON.stringify(args)} answered ${JSON.stringify(resolved)} instead of a text refusal`);
      assert(reason.startsWith(wanted), `${name} ${JSON.stringify(args)}: got ${JSON.stringify(reason)}, wanted it to begin ${JSON.stringify(wanted)}`);
    }
    // A key the command does not read is ignored.
    const { reason } = await rejection(invoke, "test_window_state", { extra: 1 });
    eq(reason, undefined, "an unknown key is refused");
  });

  await t("a call whose text the host cannot read is answered with the argument error", async () => {
    // JSON.stringify writes a lone surrogate as an escape the host's reader
    // refuses; the call must still settle, or a save queue behind it stops.
    const { reason, resolved } = await rejection(invoke, "log_error", { text: "\ud800" });
    eq(resolved, undefined, "a lone surrogate was taken");
    assert(String(reason).startsWith("invalid args `text` for command `log_error`: "), `rejection: ${reason}`);
  });

  await t("replies cross the bridge with their keys in the host's order", async () => {
    const flags = await invoke("get_launch_flags");
    eq(Object.keys(flags).join(" "), "speedCheck speedStart selfTest smokeTest", "launch flag keys");
    assert(typeof flags.selfTest === "string" && flags.selfTest !== "", `selfTest ${JSON.stringify(flags.selfTest)}`);
    eq(flags.speedCheck, false, "speedCheck");
    eq(flags.smokeTest, false, "smokeTest");
  });

  await t("a host event reaches a page listener with its payload", async () => {
    const heard = [];
    const unlisten = await listen("open-requested", (payload) => heard.push(payload));
    try {
      eq(typeof unlisten, "function", "listen answers an unsubscribe function");
      eq(await invoke("test_queue_open", { paths: ["/nonexistent/quillbay-selftest/page.html"] }), null, "queue answer");
      await until(() => heard.length > 0, "open-requested to arrive");
      eq(heard[0] ?? null, null, "open-requested carries no payload");
    } finally {
      unlisten?.();
      // The queued path must not wait for a later test to find it.
      await invoke("take_open_requests").catch(() => {});
    }
  });

  await t("test_window_state reports the shown window and follows a new size", async () => {
    const state = await invoke("test_window_state");
    assert(state, "no window state");
    eq(Object.keys(state).join(" "), "focused height minimized theme visible width", "keys");
    eq(state.visible, true, "visible");
    eq(state.minimized, false, "minimized");
    assert(["Some(Light)", "Some(Dark)", "None"].includes(state.theme), `theme ${state.theme}`);
    assert(state.width >= 960 && state.height >= 600, `window ${state.width}x${state.height} below its minimum`);
    const old = { width: state.width, height: state.height };
    try {
      eq(await invoke("test_set_window_size", { width: 1000, height: old.height }), true, "resize answered");
      const sized = await until(async () => {
        const now = await invoke("test_window_state");
        return Math.abs(now.width - 1000) < 1 ? now : null;
      }, "the window to become 1000 wide");
      assert(Math.abs(sized.height - old.height) < 1, `height moved to ${sized.height}`);
    } finally {
      await invoke("test_set_window_size", old);
    }
  });

  await t("an inline script added to the page does not run", async () => {
    const flag = `__inlineRan${Date.now()}`;
    let refused = null;
    const onViolation = (event) => {
      if (event.effectiveDirective === "script-src-elem" || event.effectiveDirective === "script-src") refused = event;
    };
    document.addEventListener("securitypolicyviolation", onViolation);
    try {
      const script = document.createElement("script");
      script.textContent = `window.${flag} = true;`;
      document.body.appendChild(script);
      await until(() => refused, "the policy to refuse the inline script", 2000);
      await wait(50);
      eq(globalThis[flag], undefined, "the inline script ran");
      script.remove();
      let evaluated = false;
      try {
        evaluated = (0, eval)("true");
      } catch {
        evaluated = false;
      }
      eq(evaluated, false, "eval ran");
    } finally {
      document.removeEventListener("securitypolicyviolation", onViolation);
    }
  });

  await t("Object.prototype is frozen before the page's scripts run", () => {
    assert(Object.isFrozen(Object.prototype), "Object.prototype is not frozen");
    const key = `__selftest${Date.now()}`;
    let threw = false;
    try {
      Object.prototype[key] = 1;
    } catch {
      threw = true;
    }
    assert(threw, "a new property on Object.prototype did not throw in module code");
    eq({}[key], undefined, "the property was added");
  });
}

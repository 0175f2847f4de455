import { test } from "node:test";
import assert from "node:assert/strict";

// platform.js reads the user agent once, when first evaluated; each agent
// gets its own copy of the module.
async function platformFor(userAgent) {
  Object.defineProperty(globalThis, "navigator", { value: { userAgent }, configurable: true });
  return import(`../../ui/platform.js?ua=${encodeURIComponent(userAgent)}`);
}

const LINUX = "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/18.0 Safari/605.1.15";
const MAC = "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko)";
const WINDOWS = "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Safari/537.36 Edg/120.0";

test("platform words and scheme bases follow the user agent", async () => {
  const cases = [
    [LINUX, "linux", "your browser", "The computer", "your file manager", "preview://localhost/", "gallery://localhost/"],
    [MAC, "mac", "Safari", "The Mac", "Finder", "preview://localhost/", "gallery://localhost/"],
    [WINDOWS, "windows", "your browser", "The computer", "File Explorer", "http://preview.localhost/", "http://gallery.localhost/"],
  ];
  for (const [ua, platform, browser, computer, files, preview, gallery] of cases) {
    const p = await platformFor(ua);
    assert.deepEqual(
      [p.platform, p.browserName, p.computerName, p.fileManager, p.previewBase, p.schemeBase("gallery")],
      [platform, browser, computer, files, preview, gallery],
      platform,
    );
  }
});

const key = (k, mods = {}) => ({ key: k, ctrlKey: false, metaKey: false, shiftKey: false, ...mods });

test("command keys and browser-only keys", async () => {
  const linux = await platformFor(LINUX);
  const mac = await platformFor(MAC);
  const windows = await platformFor(WINDOWS);
  const cases = [
    ["Control+S on Linux", linux.commandKey(key("s", { ctrlKey: true })), true],
    ["Control+Meta+S on Windows", windows.commandKey(key("s", { ctrlKey: true, metaKey: true })), false],
    ["Meta+S on Linux", linux.commandKey(key("s", { metaKey: true })), false],
    ["Command+S on a Mac", mac.commandKey(key("s", { metaKey: true })), true],
    ["Control alone on a Mac", mac.commandKey(key("s", { ctrlKey: true })), false],
    ["F5 on Linux", linux.browserOnlyKey(key("F5")), true],
    ["F3 on Windows", windows.browserOnlyKey(key("F3")), true],
    ["F7 on Linux", linux.browserOnlyKey(key("F7")), true],
    ["Control+Shift+R on Windows", windows.browserOnlyKey(key("R", { ctrlKey: true, shiftKey: true })), true],
    ["Control+P on Linux", linux.browserOnlyKey(key("p", { ctrlKey: true })), true],
    ["Control+U on Linux", linux.browserOnlyKey(key("u", { ctrlKey: true })), true],
    ["Control+S on Linux", linux.browserOnlyKey(key("s", { ctrlKey: true })), false],
    ["R alone on Linux", linux.browserOnlyKey(key("r")), false],
    ["Control+R on a Mac", mac.browserOnlyKey(key("r", { ctrlKey: true })), false],
    ["F5 on a Mac", mac.browserOnlyKey(key("F5")), false],
  ];
  for (const [name, got, wanted] of cases) assert.equal(got, wanted, name);
});

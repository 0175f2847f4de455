// Language modules other than the built-in html, css and text are fetched the
// first time a file of that language is about to open, so start-up loads only
// what the lessons need.

export const BUILT_IN = new Set(['html', 'css', 'text']);

// Literal import() calls, so the bundler turns each into its own module file.
export const IMPORTERS = {
  javascript: () => import('./lang/javascript.js'),
  typescript: () => import('./lang/typescript.js'),
  json: () => import('./lang/json.js'),
  markdown: () => import('./lang/markdown.js'),
  xml: () => import('./lang/xml.js'),
  scss: () => import('./lang/scss.js'),
  sass: () => import('./lang/sass.js'),
  less: () => import('./lang/less.js'),
  yaml: () => import('./lang/yaml.js'),
  python: () => import('./lang/python.js'),
  php: () => import('./lang/php.js'),
  sql: () => import('./lang/sql.js'),
  cpp: () => import('./lang/cpp.js'),
  java: () => import('./lang/java.js'),
  go: () => import('./lang/go.js'),
  rust: () => import('./lang/rust.js'),
  swift: () => import('./lang/swift.js'),
  lua: () => import('./lang/lua.js'),
  shell: () => import('./lang/shell.js'),
  powershell: () => import('./lang/powershell.js'),
  ruby: () => import('./lang/ruby.js'),
  toml: () => import('./lang/toml.js'),
  ini: () => import('./lang/ini.js'),
};

// A failed load still counts as settled (its files open as plain text); the
// error goes out from a timer so the page's error handler logs it.
const rethrowLater = (err) => setTimeout(() => { throw err; });

export function createLoader(importers = IMPORTERS, report = rethrowLater) {
  const settled = new Map(); // id -> module or null
  const pending = new Map(); // id -> promise

  function loadOne(id) {
    if (BUILT_IN.has(id) || settled.has(id)) return Promise.resolve();
    if (pending.has(id)) return pending.get(id);
    const importer = Object.hasOwn(importers, id) ? importers[id] : null;
    if (!importer) {
      settled.set(id, null);
      return Promise.resolve();
    }
    const p = Promise.resolve()
      .then(importer)
      .then(
        (mod) => { settled.set(id, mod && typeof mod.support === 'function' ? mod : null); },
        (err) => { settled.set(id, null); report(err); },
      )
      .finally(() => pending.delete(id));
    pending.set(id, p);
    return p;
  }

  return {
    loadLanguages(ids) {
      return Promise.all([...new Set(ids || [])].map(loadOne)).then(() => undefined);
    },
    languageLoaded(id) {
      return BUILT_IN.has(id) || settled.has(id);
    },
    // The settled module of a language, null for plain text; undefined while
    // it was never loaded.
    moduleOf(id) {
      return settled.get(id);
    },
  };
}

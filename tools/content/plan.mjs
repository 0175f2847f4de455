// The fixed shape of the built-in content: the names and orders that the
// page, the host and the learner's saved preferences rely on. The teaching
// texts themselves live in app/core/content/.

export const GROUPS = [
  { id: "start", title: "Start here", line: "What a web page is, and how to begin", tile: "#DCF1EF", color: "#0B6E69", icon: "start-here" },
  { id: "recipes", title: "I want to...", line: "Find it, copy it, paste it into your code", tile: "#FEF3C7", color: "#B45309", icon: "recipes" },
  { id: "html", title: "HTML", line: "Tags that build your page", tile: "#FDE8DC", color: "#C2410C", icon: "html-topics" },
  { id: "ways", title: "Three ways to add CSS", line: "Make your page look the way you want", tile: "#E1EBFD", color: "#1D56C9", icon: "add-css" },
  { id: "css", title: "CSS", line: "Colors, fonts, spacing and layout", tile: "#E1EBFD", color: "#1D56C9", icon: "css-topics" },
  { id: "design", title: "Good design", line: "Make pages clear, calm and easy to read", tile: "#FCE7F3", color: "#BE185D", icon: "design" },
  { id: "effects", title: "Effects and animation", line: "Fades, hovers, spins and crazy moves", tile: "#F3E8FF", color: "#7C3AED", icon: "effects" },
  { id: "lookup", title: "Look-up lists", line: "All the tags, colors and shortcuts", tile: "#E4EAF2", color: "#4A5A73", icon: "look-up-lists" },
];

export const SECTIONS = [
  ["Text", ["want-red-text", "want-bigger-text", "want-text-middle", "want-bold-italic", "want-font", "want-new-line", "want-heading", "want-page-name"]],
  ["Colors", ["want-page-color", "want-color-behind", "want-picture-behind"]],
  ["Pictures", ["want-add-picture", "want-picture-size", "want-round-corners", "want-picture-middle", "want-picture-link"]],
  ["Links", ["want-link-page", "want-link-web", "want-link-no-line", "want-link-button", "want-hover"]],
  ["Lists and tables", ["want-list", "want-table"]],
  ["Boxes and layout", ["want-border", "want-space", "want-side-by-side", "want-grid", "want-some-things"]],
  ["Other things", ["want-use-style-file", "want-line-across", "want-button", "want-note", "want-special-signs", "want-fold-code", "want-find-code", "want-see-boxes"]],
  ["Effects", ["want-fade-in", "want-grow-hover", "want-spin", "want-glow", "want-rainbow-text"]],
];

// Topic ids by group, in the order of the Help home.
export const TOPICS = {
  start: ["web-page", "bones", "using-the-app"],
  recipes: SECTIONS.flatMap(([, ids]) => ids),
  html: ["headings", "bold-italic", "links", "pictures", "web-pictures", "lists", "tables", "sections", "forms", "characters"],
  ways: ["inline-style", "style-block", "style-file", "which-style-wins"],
  css: ["picking", "colors", "text-fonts", "box", "sizes", "backgrounds", "flexbox", "grid", "hover", "phone-pages"],
  design: ["type-scale", "give-room", "easy-to-read", "two-fonts", "color-jobs", "soft-shadows", "line-up", "good-buttons", "one-star", "fits-a-phone"],
  effects: ["fade", "transitions", "hover-effects", "transform", "keyframes", "bounce-shake", "spin-pulse", "glow", "rainbow", "typewriter", "flip-card", "wipe-reveal", "stagger", "blobs", "filters", "reduced-motion"],
  lookup: ["how-html", "how-css", "html-tags", "css-words", "color-names", "keyboard-shortcuts"],
};

export const KIND_OF_GROUP = { start: "lesson", html: "lesson", ways: "lesson", css: "lesson", design: "lesson", effects: "lesson", recipes: "recipe", lookup: "list" };

// The keys of each kind, in the order the documents write them; the
// optional ones may be left out.
export const KEYS = {
  lesson: { order: ["id", "group", "kind", "title", "short", "keywords", "explain", "code", "legend", "result", "files", "insert", "turn", "bar", "more"], optional: [] },
  recipe: { order: ["id", "group", "kind", "section", "title", "short", "keywords", "explain", "ways", "tip", "learn", "result", "files"], optional: ["tip", "learn", "result", "files"] },
  list: { order: ["id", "group", "kind", "lang", "title", "short", "keywords", "rows"], optional: ["lang"] },
};

export const RECIPES_WITHOUT_FILES = ["want-page-name", "want-picture-link", "want-use-style-file", "want-note", "want-fold-code", "want-find-code", "want-see-boxes"];
export const RECIPES_WITHOUT_LEARN = ["want-note"];
export const RECIPE_TIPS = 18;
export const STEPS_WITHOUT_CODE = 15;
export const STEPS_WITH_CODE = 114;

export const LIST_ROWS = { "how-html": 17, "how-css": 21, "html-tags": 31, "css-words": 26, "color-names": 32, "keyboard-shortcuts": 35 };
export const LIST_LANG = { "how-html": "html", "how-css": "css" };
export const HOW_TIPS = 12;

// Where " Mac" may stand (the host rewrites it), counted over a topic's texts
// without its practice files.
export const MAC_PLACES = { "web-pictures": 1, "how-css": 1, "want-font": 1, "two-fonts": 1, "flip-card": 1, "wipe-reveal": 2, "reduced-motion": 5, "want-rainbow-text": 1 };
export const MAC_IN_FILES = ["reduced-motion"];
export const SAFARI_TOPIC = "want-page-name";
export const SHORTCUTS_TOPIC = "keyboard-shortcuts";

// Keys of the application menu and of the editor, as the shortcuts list
// writes them.
export const SHORTCUT_KEYS = [
  "Cmd+N", "Cmd+O", "Cmd+Shift+N", "Cmd+S", "Cmd+Shift+S", "Cmd+W", "Cmd+Q",
  "Cmd+Z", "Cmd+Shift+Z", "Cmd+A", "Cmd+C", "Cmd+X", "Cmd+V",
  "Cmd+F", "Cmd+G", "Cmd+Shift+G", "Cmd+Alt+F", "Cmd+D",
  "Cmd+/", "Cmd+Shift+I", "Cmd+Alt+[", "Cmd+Alt+]",
  "Cmd+Shift+M", "Cmd+Shift+H", "Cmd+Shift+L", "Cmd+Shift+Y",
  "Cmd+=", "Cmd+-", "Cmd+0", "Ctrl+Tab", "Ctrl+Shift+Tab", "Cmd+1 to Cmd+9",
  "Tab", "Shift+Tab", "Esc then Tab",
];
export const SHORTCUTS_NEEDED = ["Cmd+S", "Cmd+Alt+[", "Cmd+Alt+]", "Ctrl+Tab", "Esc then Tab"];

export const BUILT_IN_PICTURES = ["my-picture.jpg", "stars.jpg", "saturn.jpg", "mars.jpg", "tree.jpg", "sun.jpg", "boat.jpg"];
export const MORE_HOSTS = ["developer.mozilla.org", "web.dev"];

export const SAMPLES = [
  { id: "space-poster", title: "Space poster", name: "Space poster", style: "inline", blurb: "Style inside the page. 1 file." },
  { id: "space-club", title: "Space club website", name: "Space club", style: "file", blurb: "Style in a separate file. 2 pages and 1 style file." },
  { id: "my-hobby", title: "My hobby page", name: "My hobby", style: "inline", blurb: "Style block inside the page. 1 file." },
  { id: "pancakes", title: "Pancake recipe", name: "Pancakes", style: "file", blurb: "Style in a separate file. 1 page and 1 style file." },
  { id: "gallery", title: "Photo gallery", name: "My gallery", style: "file", blurb: "Style in a separate file, with 3 pictures." },
];

// Font families the preview carries (its font block), and the generic ones.
export const FONT_FAMILIES = [
  "Avenir Next", "Avenir", "Avenir Next Condensed", "Gill Sans", "Seravek", "Helvetica Neue", "Georgia",
  "Menlo", "Monaco", "Futura", "Rockwell", "DIN Condensed", "DIN Alternate", "Superclarendon", "Didot",
  "Bodoni 72", "Chalkboard SE", "Comic Sans MS", "Baskerville", "Marker Felt", "Hoefler Text", "Impact",
  "Phosphate", "Charter", "Noteworthy", "Verdana", "Arial Rounded MT Bold", "Trebuchet MS", "Copperplate",
  "Luminari", "Apple Chancery", "Big Caslon", "Arial Black", "Chalkduster", "Optima", "Iowan Old Style",
  "American Typewriter",
];
export const GENERIC_FAMILIES = ["serif", "sans-serif", "monospace", "cursive", "fantasy", "system-ui", "ui-serif",
  "ui-sans-serif", "ui-monospace", "ui-rounded", "math", "emoji", "fangsong", "inherit", "initial", "unset", "revert"];

// The tags the engine check leaves to SVG.
export const SVG_TAGS = ["circle", "ellipse", "line", "path", "polygon", "polyline", "rect", "g", "defs", "use", "symbol",
  "text", "tspan", "lineargradient", "radialgradient", "stop", "clippath", "mask", "pattern", "title", "desc", "marker",
  "filter", "fegaussianblur", "feoffset", "feblend", "fecolormatrix", "femerge", "femergenode", "feflood", "fecomposite",
  "feturbulence", "fedisplacementmap", "animate", "animatetransform", "image", "foreignobject", "textpath"];

export const OBSOLETE_TAGS = ["acronym", "applet", "basefont", "bgsound", "big", "blink", "center", "dir", "font", "frame",
  "frameset", "image", "isindex", "keygen", "listing", "marquee", "menuitem", "multicol", "nextid", "nobr", "noembed",
  "noframes", "plaintext", "rb", "rtc", "spacer", "strike", "tt", "xmp"];

export const AT_RULE_BLOCKS = ["@media", "@supports", "@container", "@layer", "@keyframes"];

// The template gallery: its categories in the order of the gallery's chips,
// how many templates it holds at least, the feature tests a template may
// need (each one this WebKit passes; the renderer asks the engine again),
// and the sizes of the rendered pictures.
export const GALLERY = {
  categories: ["fun", "professional", "industrial", "creative", "science", "effects"],
  minimum: 42,
  perCategory: 7,
  needs: [
    "(display: flex)", "(display: grid)", "(gap: 1rem)", "(aspect-ratio: 1)", "selector(:hover)", "selector(:has(a))",
    "(animation-name: flicker)", "(animation-timing-function: steps(10))", "(backdrop-filter: blur(4px))",
    "(-webkit-background-clip: text)", "(transform-style: preserve-3d)", "(filter: blur(8px))", "(mix-blend-mode: screen)",
  ],
  thumb: { width: 160, height: 100 },
  preview: { width: 800, height: 500 },
};

#include "kinds/kinds.h"

#include "files/text_codec.h"

namespace qb {
namespace {

using sv = std::string_view;

constexpr sv kHtmlExt[] = {"html", "htm"};
constexpr sv kCssExt[] = {"css"};

constexpr sv kJs[] = {"js", "mjs", "cjs", "jsx"};
constexpr sv kTs[] = {"ts", "mts", "cts", "tsx"};
constexpr sv kJson[] = {"json", "jsonc", "webmanifest"};
constexpr sv kMd[] = {"md", "markdown"};
constexpr sv kXml[] = {"xml", "svg", "xsl", "plist"};
constexpr sv kScss[] = {"scss"};
constexpr sv kSass[] = {"sass"};
constexpr sv kLess[] = {"less"};
constexpr sv kYaml[] = {"yml", "yaml"};
constexpr sv kPy[] = {"py", "pyw"};
constexpr sv kPhp[] = {"php"};
constexpr sv kSql[] = {"sql"};
constexpr sv kCpp[] = {"c", "h", "cpp", "cc", "cxx", "hpp", "hh"};
constexpr sv kJava[] = {"java"};
constexpr sv kGo[] = {"go"};
constexpr sv kRs[] = {"rs"};
constexpr sv kCs[] = {"cs"};
constexpr sv kKt[] = {"kt", "kts"};
constexpr sv kSwift[] = {"swift"};
constexpr sv kLua[] = {"lua"};
constexpr sv kSh[] = {"sh", "bash", "zsh"};
constexpr sv kShNames[] = {".bashrc", ".zshrc", ".profile"};
constexpr sv kPs[] = {"ps1", "psm1", "psd1"};
constexpr sv kRb[] = {"rb"};
constexpr sv kRbNames[] = {"Gemfile", "Rakefile"};
constexpr sv kToml[] = {"toml"};
constexpr sv kIni[] = {"ini", "cfg", "conf", "env", "properties"};
constexpr sv kIniNames[] = {".env", ".editorconfig"};
constexpr sv kTxt[] = {"txt", "log", "csv", "tsv"};
constexpr std::span<const sv> kNoNames;

struct MimeRow {
  sv extension;
  sv type;
};

constexpr MimeRow kWebTypes[] = {
    {"js", "text/javascript; charset=utf-8"},
    {"mjs", "text/javascript; charset=utf-8"},
    {"html", "text/html; charset=utf-8"},
    {"htm", "text/html; charset=utf-8"},
    {"css", "text/css; charset=utf-8"},
    {"png", "image/png"},
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"gif", "image/gif"},
    {"webp", "image/webp"},
    {"bmp", "image/bmp"},
    {"ico", "image/x-icon"},
    {"svg", "image/svg+xml"},
    {"ttf", "font/ttf"},
    {"otf", "font/otf"},
    {"woff", "font/woff"},
    {"woff2", "font/woff2"},
    {"xml", "application/xml"},
    {"json", "application/json"},
};

bool holds_nocase(std::span<const sv> list, sv value) {
  for (sv entry : list)
    if (equals_ascii_nocase(entry, value)) return true;
  return false;
}

}  // namespace

const std::array<FileKind, 2> KINDS = {{
    {"html", kHtmlExt, "HTML page", "A new page", "planets", "html", "html-file", "html", "html", "morph",
     "Open an HTML page first.", true, true},
    {"css", kCssExt, "CSS file", "A place for style", "more-style", "css", "css-file", "css", "css", "swap",
     "Open a CSS file first.", false, true},
}};

const FileKind CODE_KIND = {"code", {}, "File", "", "", "", "files", "ink2", "text", "none", "", false, false};

const std::array<Language, 26> LANGUAGES = {{
    {"javascript", "JavaScript", kJs, kNoNames, "on", "JS"},
    {"typescript", "TypeScript", kTs, kNoNames, "on", "TS"},
    {"json", "JSON", kJson, kNoNames, "on", "JSON"},
    {"markdown", "Markdown", kMd, kNoNames, "off-meaning", "MD"},
    {"xml", "XML", kXml, kNoNames, "on", "XML"},
    {"scss", "SCSS", kScss, kNoNames, "on", "SCSS"},
    {"sass", "Sass", kSass, kNoNames, "off-meaning", "SASS"},
    {"less", "Less", kLess, kNoNames, "on", "LESS"},
    {"yaml", "YAML", kYaml, kNoNames, "off-meaning", "YAML"},
    {"python", "Python", kPy, kNoNames, "off-meaning", "PY"},
    {"php", "PHP", kPhp, kNoNames, "on", "PHP"},
    {"sql", "SQL", kSql, kNoNames, "on", "SQL"},
    {"cpp", "C and C++", kCpp, kNoNames, "on", "C"},
    {"java", "Java", kJava, kNoNames, "on", "JAVA"},
    {"go", "Go", kGo, kNoNames, "on", "GO"},
    {"rust", "Rust", kRs, kNoNames, "on", "RS"},
    {"csharp", "C#", kCs, kNoNames, "off-no-rules", "C#"},
    {"kotlin", "Kotlin", kKt, kNoNames, "off-no-rules", "KT"},
    {"swift", "Swift", kSwift, kNoNames, "off-no-rules", "SWFT"},
    {"lua", "Lua", kLua, kNoNames, "off-no-rules", "LUA"},
    {"shell", "Shell", kSh, kShNames, "off-no-rules", "SH"},
    {"powershell", "PowerShell", kPs, kNoNames, "off-no-rules", "PS"},
    {"ruby", "Ruby", kRb, kRbNames, "off-meaning", "RB"},
    {"toml", "TOML", kToml, kNoNames, "off-no-rules", "TOML"},
    {"ini", "Settings", kIni, kIniNames, "off-no-rules", "INI"},
    {"text", "Text", kTxt, kNoNames, "off-no-rules", "TXT"},
}};

const std::array<std::string_view, 12> PICTURE_EXTENSIONS = {"png", "jpg",  "jpeg", "gif", "svg",  "webp",
                                                             "bmp", "ico", "heic", "tif", "tiff", "avif"};

bool equals_ascii_nocase(sv a, sv b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::optional<sv> extension_of(sv path) {
  // The last component ignores trailing slashes and `.` components, as a
  // path's components do; a lone `.` or `/` has no file name.
  sv name;
  std::size_t end = path.size();
  while (true) {
    while (end > 0 && path[end - 1] == '/') --end;
    if (end == 0) return std::nullopt;
    const std::size_t slash = path.rfind('/', end - 1);
    const std::size_t start = slash == sv::npos ? 0 : slash + 1;
    name = path.substr(start, end - start);
    if (name != ".") break;
    end = start;
  }
  if (name == "..") return std::nullopt;
  const std::size_t dot = name.rfind('.');
  if (dot == sv::npos || dot == 0) return std::nullopt;
  sv extension = name.substr(dot + 1);
  if (!is_valid_utf8(extension)) return std::nullopt;
  return extension;
}

namespace {

const FileKind* kind_for_extension(sv extension) {
  for (const FileKind& kind : KINDS)
    if (holds_nocase(kind.extensions, extension)) return &kind;
  return nullptr;
}

}  // namespace

const FileKind* kind_for_name(sv name) {
  const auto extension = extension_of(name);
  return extension ? kind_for_extension(*extension) : nullptr;
}

namespace {

// Which bytes end some kind's extension, in either case: most names in a
// folder end in none of them and need no closer look.
const std::array<bool, 256>& extension_ends() {
  static const std::array<bool, 256> ends = [] {
    std::array<bool, 256> marks{};
    const auto mark = [&](char c) { marks[static_cast<unsigned char>(c)] = true; };
    for (const FileKind& kind : KINDS)
      for (sv extension : kind.extensions) {
        // An empty extension is that of a name ending in its dot.
        const char last = extension.empty() ? '.' : extension.back();
        mark(last);
        if (last >= 'a' && last <= 'z') mark(static_cast<char>(last - 'a' + 'A'));
        if (last >= 'A' && last <= 'Z') mark(static_cast<char>(last - 'A' + 'a'));
      }
    return marks;
  }();
  return ends;
}

}  // namespace

const FileKind* kind_for_entry_name(sv name) {
  if (name.empty() || !extension_ends()[static_cast<unsigned char>(name.back())]) return nullptr;
  const std::size_t dot = name.rfind('.');
  if (dot == sv::npos || dot == 0) return nullptr;
  // The kinds' extensions are ASCII, so one that is not UTF-8 matches none
  // without the check extension_of makes.
  return kind_for_extension(name.substr(dot + 1));
}

bool is_picture_name(sv name) {
  const auto extension = extension_of(name);
  return extension && holds_nocase(PICTURE_EXTENSIONS, *extension);
}

sv mime_for_name(sv name) {
  const sv extension = extension_of(name).value_or(sv{});
  for (const MimeRow& row : kWebTypes)
    if (equals_ascii_nocase(row.extension, extension)) return row.type;
  for (const Language& row : LANGUAGES)
    if (holds_nocase(row.names, name) || (!extension.empty() && holds_nocase(row.extensions, extension)))
      return "text/plain";
  return "application/octet-stream";
}

const Language& language_for_name(sv name) {
  for (const Language& row : LANGUAGES)
    if (holds_nocase(row.names, name)) return row;
  if (const auto extension = extension_of(name)) {
    for (const Language& row : LANGUAGES)
      if (holds_nocase(row.extensions, *extension)) return row;
  }
  return LANGUAGES.back();
}

}  // namespace qb

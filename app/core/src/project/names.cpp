/*
 * Names are decoded into code points, so that trimming, cutting and filtering act on whole
 * characters, and are encoded again at the end. The cleaning functions always produce some name,
 * possibly an empty one, while the check refuses with a code the caller can show. The check cleans
 * the stem of a web file first and then applies the portable rules to the result. Whether a name
 * is free is a separate question, answered by comparing case-folded, composed keys with the open
 * tabs and then with the disk.
 */
#include "project/names.h"

#include <dirent.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>

#include "files/paths.h"
#include "files/utf8.h"
#include "kinds/kinds.h"

namespace qb {
namespace {

using Chars = std::vector<char32_t>;

// Decodes UTF-8, turning every byte of an ill-formed sequence into U+FFFD.
Chars decode(std::string_view text) {
  Chars out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    char32_t c = 0;
    const std::size_t length = utf8_sequence(text.substr(i), c);
    out.push_back(length ? c : U'\uFFFD');
    // An ill-formed sequence has length 0; stepping one byte keeps the loop moving and tries to
    // decode again from the next byte.
    i += length ? length : 1;
  }
  return out;
}

std::string encode(const Chars& chars, std::size_t from = 0, std::size_t to = std::string::npos) {
  std::string out;
  // `to` is clamped, so a count beyond the end means the whole rest, and `from` at or past `to`
  // gives an empty string.
  to = std::min(to, chars.size());
  out.reserve(to > from ? to - from : 0);
  for (std::size_t i = from; i < to; ++i) append_utf8(out, chars[i]);
  return out;
}

bool is_space(char32_t c) { return u_isUWhiteSpace(static_cast<UChar32>(c)); }

bool is_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

// Characters no portable file name may hold (besides the controls).
bool is_forbidden(char32_t c) {
  switch (c) {
    case '/': case '\\': case '<': case '>': case ':': case '"': case '|': case '?': case '*': return true;
    default: return false;
  }
}

void trim_spaces(Chars& chars) {
  std::size_t start = 0;
  while (start < chars.size() && is_space(chars[start])) ++start;
  std::size_t end = chars.size();
  while (end > start && is_space(chars[end - 1])) --end;
  // The tail is erased first, because erasing the front would shift the characters `end` refers
  // to.
  chars.erase(chars.begin() + static_cast<std::ptrdiff_t>(end), chars.end());
  chars.erase(chars.begin(), chars.begin() + static_cast<std::ptrdiff_t>(start));
}

icu::UnicodeString to_unicode(std::string_view text) {
  // ICU strings are at most 2^31 - 1 units long; nothing longer is a name.
  const auto length = static_cast<std::int32_t>(std::min<std::size_t>(text.size(), INT32_MAX));
  return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), length));
}

std::string to_utf8(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

// Full Unicode lower case (Ä to ä, İ to i̇), with the root locale's rules.
icu::UnicodeString lower(const icu::UnicodeString& text) {
  if (text.isEmpty()) return text;
  // Lower-casing can lengthen a text, so there is some slack. If it is too small, ICU reports the
  // length it needs and the second call uses exactly that. No room is left for a closing NUL then,
  // which ICU treats as a warning, not a failure.
  std::vector<UChar> buffer(static_cast<std::size_t>(text.length()) + 16);
  UErrorCode status = U_ZERO_ERROR;
  std::int32_t length = u_strToLower(buffer.data(), static_cast<std::int32_t>(buffer.size()), text.getBuffer(),
                                     text.length(), "", &status);
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    buffer.resize(static_cast<std::size_t>(length));
    status = U_ZERO_ERROR;
    length = u_strToLower(buffer.data(), length, text.getBuffer(), text.length(), "", &status);
  }
  if (U_FAILURE(status)) return text;
  return icu::UnicodeString(buffer.data(), length);
}

icu::UnicodeString compose(const icu::UnicodeString& text) {
  UErrorCode status = U_ZERO_ERROR;
  // ICU owns this shared instance, so it must not be deleted.
  const icu::Normalizer2* normalizer = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status)) return text;
  icu::UnicodeString out = normalizer->normalize(text, status);
  return U_FAILURE(status) ? text : out;
}

std::string join(std::string_view folder, std::string_view name) {
  std::string out(folder);
  // The test on the last character keeps the root folder `/` from giving `//name`.
  if (out.empty() || out.back() != '/') out += '/';
  out += name;
  return out;
}

std::string lower_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// The web endings, in the kinds table's order.
std::vector<std::string_view> web_endings() {
  std::vector<std::string_view> out;
  for (const FileKind& kind : KINDS)
    for (std::string_view extension : kind.extensions) out.push_back(extension);
  return out;
}

NameCheck refuse(std::string code, std::optional<std::string> character = std::nullopt) {
  return {std::nullopt, NameProblem{std::move(code), std::move(character)}};
}

// A control character would be invisible in a message, so it is spelled out: a tab becomes
// `U+0009`. Other characters are returned as themselves.
std::string describe_bad_char(char32_t c) {
  if (!is_control(c)) {
    std::string out;
    append_utf8(out, c);
    return out;
  }
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(c));
  return buffer;
}

}  // namespace

std::string first_chars(std::string_view text, std::size_t count) {
  const Chars chars = decode(text);
  return encode(chars, 0, count);
}

bool is_reserved_device_name(std::string_view name) {
  // Only the part before the first dot counts, so `con.txt` and `com1.tar.gz` are reserved.
  // `COM10` is not, because its base has five characters.
  std::string base(name.substr(0, name.find('.')));
  for (char& c : base)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL") return true;
  return base.size() == 4 && (base.starts_with("COM") || base.starts_with("LPT")) && base[3] >= '0' &&
         base[3] <= '9';
}

std::string clean_folder_name(std::string_view raw) {
  Chars chars = decode(raw);
  trim_spaces(chars);
  Chars mapped;
  mapped.reserve(chars.size());
  for (char32_t c : chars) {
    // A tab, line feed or NUL inside a folder name on disk only causes
    // trouble later (shell scripts, other programs, truncated C strings).
    if (is_control(c)) continue;
    mapped.push_back(is_forbidden(c) ? U'-' : c);
  }
  // Dropping controls can uncover spaces that the first trim did not reach, so the start is
  // trimmed again, this time with dots.
  std::size_t start = 0;
  while (start < mapped.size() && (is_space(mapped[start]) || mapped[start] == '.')) ++start;
  // The cut comes before the trailing trim, since cutting at 60 may itself leave a space or dot at
  // the end. For ` a:b. ` the result is `a-b`.
  std::size_t end = std::min(mapped.size(), start + kNameCut);
  // Windows drops trailing dots and spaces, so a name keeping them would not
  // be the name the folder ends up with there.
  while (end > start && (is_space(mapped[end - 1]) || mapped[end - 1] == '.')) --end;
  std::string out = encode(mapped, start, end);
  if (is_reserved_device_name(out)) out += kReservedSuffix;
  return out;
}

std::string clean_web_stem(std::string_view raw) {
  Chars trimmed = decode(raw);
  trim_spaces(trimmed);
  // Lowering first means that only the small accented letters need a case below: `Ä` arrives as
  // `ä` and leaves as `a`.
  const Chars chars = decode(to_utf8(lower(to_unicode(encode(trimmed)))));
  std::string out;
  out.reserve(chars.size());
  bool after_space = false;
  for (char32_t c : chars) {
    const bool space = is_space(c);
    if (space) {
      // A run of spaces gives one hyphen, so `My  Page` becomes `my-page`. A dropped character
      // breaks the run: `a & b` becomes `a--b`.
      if (!after_space) out += '-';
    } else if (c == U'ä' || c == U'å') {
      out += 'a';
    } else if (c == U'è' || c == U'é') {
      out += 'e';
    } else if (c == U'ö') {
      out += 'o';
    } else if (c == U'ü') {
      out += 'u';
    } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-') {
      out += static_cast<char>(c);
    }
    after_space = space;
  }
  // Leading dots are removed, so the stem cannot make a hidden file; a stem of dots alone comes
  // out empty.
  const std::size_t start = out.find_first_not_of('.');
  return start == std::string::npos ? std::string() : out.substr(start);
}

std::string clean_file_name(std::string_view raw) {
  std::string stem = clean_web_stem(raw);
  for (std::string_view ending : web_endings()) {
    const std::string dotted = "." + std::string(ending);
    if (stem.size() > ending.size() && stem.ends_with(dotted)) {
      stem.resize(stem.size() - dotted.size());
      break;
    }
  }
  // The cut follows the removal of the ending, so the ending does not use up any of the 60
  // characters.
  return first_chars(stem, kNameCut);
}

NameCheck check_name(std::string_view old_name, std::string_view new_name) {
  Chars typed = decode(new_name);
  trim_spaces(typed);
  // A name of nothing but whitespace is refused before the old name is compared. The text is then
  // not empty, which the later calls to `back` and `front` rely on.
  if (typed.empty()) return refuse("empty");
  // A file may always keep the name it has, even one these rules refuse.
  if (new_name == old_name) return {std::string(new_name), std::nullopt};

  std::string name(new_name);
  // Only names with a web ending are rewritten: `My Page.HTML` becomes `my-page.html`, and
  // `a:b.css` becomes `ab.css` instead of being refused. Other names stay as typed and must pass
  // the rules below. `.css` has an empty stem and is refused.
  if (const std::size_t dot = name.rfind('.'); dot != std::string::npos) {
    const std::string ending = lower_ascii(std::string_view(name).substr(dot + 1));
    for (std::string_view web : web_endings()) {
      if (ending != web) continue;
      const std::string stem = first_chars(clean_web_stem(std::string_view(name).substr(0, dot)), kNameCut);
      if (stem.empty()) return refuse("empty");
      name = stem + "." + ending;
      break;
    }
  }

  const Chars chars = decode(name);
  for (char32_t c : chars)
    if (is_control(c) || is_forbidden(c)) return refuse("bad_char", describe_bad_char(c));
  if (chars.back() == '.') return refuse("dots");
  if (is_space(chars.front()) || is_space(chars.back())) return refuse("space_edge");
  // The limit is in UTF-8 bytes, not characters, so an `ä` counts as two.
  if (name.size() >= kNameTooLong) return refuse("too_long");
  if (is_reserved_device_name(name)) return refuse("reserved");
  return {std::move(name), std::nullopt};
}

std::string nfc(std::string_view text) { return to_utf8(compose(to_unicode(text))); }

// Composing first gives `é` the same key whether it was typed as one character or as `e` with a
// combining accent.
std::string name_key(std::string_view name) { return to_utf8(lower(compose(to_unicode(name)))); }

bool name_is_free(std::span<const std::string> tabs, const std::optional<std::string>& folder, std::string_view file,
                  const std::optional<std::string>& except) {
  if (is_reserved_device_name(file)) return false;
  const std::string key = name_key(file);
  std::optional<std::string> excepted;
  // The exception is set only when old and new name share a key, as in renaming `a.css` to
  // `A.css`. An entry `a.css` is then the file itself, but an entry `A.css` still clashes. When it
  // is unset, the comparison in `clashes` is true for any name.
  if (except && name_key(*except) == key) excepted = nfc(*except);
  const auto clashes = [&](std::string_view other) { return name_key(other) == key && nfc(other) != excepted; };

  for (const std::string& tab : tabs)
    if (clashes(tab)) return false;
  if (!folder) return true;

  const std::string path = join(*folder, file);
  if (exists_no_follow(path)) {
    // Only the file itself under another letter case, on a file system
    // that ignores case, may stand at the wanted path.
    if (!excepted) return false;
    const auto here = canonical_path(path);
    const auto there = canonical_path(join(*folder, *except));
    if (!here || !there || !paths_equal(*here, *there)) return false;
  }

  // The path test above misses another spelling on a file system that respects case: with
  // `Index.html` on disk, `index.html` does not exist there. Comparing every entry by key finds
  // it.
  DIR* dir = ::opendir(folder->c_str());
  // A folder that cannot be listed adds no clash, so the tabs and the path test have decided.
  if (!dir) return true;
  bool free = true;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view entry_name = entry->d_name;
    if (entry_name == "." || entry_name == "..") continue;
    // Entry names that are not UTF-8 are compared in their lossy form.
    if (clashes(lossy_utf8(entry_name))) {
      free = false;
      break;
    }
  }
  ::closedir(dir);
  return free;
}

}  // namespace qb

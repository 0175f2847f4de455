/*
 * Decides whether a candidate found in a text leads to the target file and, if so, what to write
 * in its place. resolve_reference trims the candidate, turns away what is no project path, walks
 * its folders from the referring file's folder or the root, and compares the last segment with the
 * target's name. match_style_import does that comparison and records how the name was written, and
 * encode_reference_path uses the record to write the new name in the same manner. The replaced
 * range covers just the last segment, so folders, query and fragment stay as they are.
 */
#include "refs/resolve.h"

#include <vector>

#include "files/text_codec.h"

namespace qb {
namespace {

using sv = std::string_view;

bool is_space(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }
bool is_alpha(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

int hex_value(char c) {
  if (is_digit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool escape_at(sv text, std::size_t i) {
  return text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 && hex_value(text[i + 2]) >= 0;
}

// `mailto:`, `https:`, `data:`, `sass:` and a drive letter all name
// something other than a file of the project.
bool has_scheme(sv text) {
  // Only the characters before the first colon are tested, so `img/a:b.png` has no scheme: the `/`
  // rules it out.
  const std::size_t colon = text.find(':');
  if (colon == sv::npos || colon == 0 || !is_alpha(text[0])) return false;
  for (std::size_t i = 1; i < colon; ++i) {
    const char c = text[i];
    if (!is_alpha(c) && !is_digit(c) && c != '+' && c != '.' && c != '-') return false;
  }
  return true;
}

// The text after the last dot; none for a name without one.
std::optional<sv> extension(sv name) {
  const std::size_t dot = name.rfind('.');
  if (dot == sv::npos) return std::nullopt;
  return name.substr(dot + 1);
}

bool ends_with(sv text, sv tail) { return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail; }

void append_escape(std::string& out, unsigned char byte, bool lower) {
  const char* digits = lower ? "0123456789abcdef" : "0123456789ABCDEF";
  out += '%';
  out += digits[byte >> 4];
  out += digits[byte & 0xF];
}

bool unreserved(char c) { return is_alpha(c) || is_digit(c) || c == '-' || c == '.' || c == '_' || c == '~'; }

}  // namespace

// Works on one segment, after the path was split at `/`, so a decoded `%2F` cannot add a folder
// level. A `%` without two hex digits stays as written, and a result that is not valid UTF-8 gives
// nothing.
std::optional<std::string> percent_decode(sv segment) {
  if (segment.find('%') == sv::npos) {
    if (!is_valid_utf8(segment)) return std::nullopt;
    return std::string(segment);
  }
  std::string out;
  out.reserve(segment.size());
  for (std::size_t i = 0; i < segment.size(); ++i) {
    if (escape_at(segment, i)) {
      out += static_cast<char>(hex_value(segment[i + 1]) * 16 + hex_value(segment[i + 2]));
      i += 2;
    } else {
      out += segment[i];
    }
  }
  if (!is_valid_utf8(out)) return std::nullopt;
  return out;
}

std::optional<StyleMatch> match_style_import(sv decoded, sv written, StyleImport import, const ReferenceTarget& target) {
  StyleMatch match;
  const std::string key(decoded);
  // True when the target's name is exactly prefix, written text and extension joined; the length
  // test comes first, so the parts can neither overlap nor leave a gap.
  auto hit = [&](sv prefix, sv ext) {
    if (target.file.size() != prefix.size() + key.size() + ext.size()) return false;
    return sv(target.file).substr(0, prefix.size()) == prefix && sv(target.file).substr(prefix.size(), key.size()) == key &&
           ends_with(target.file, ext);
  };
  bool found = false;
  // An exact match wins before the shortened forms are tried, so nothing is recorded as left out.
  if (key == target.file) {
    found = true;
  } else if (import == StyleImport::Scss) {
    struct Form {
      sv prefix, ext;
    };
    static constexpr Form kForms[] = {{"", ".scss"}, {"", ".sass"}, {"_", ""}, {"_", ".scss"}, {"_", ".sass"}};
    for (const Form& form : kForms) {
      // A text that already begins with `_` does not get a second one: `_theme` is not tried as
      // `__theme.scss`.
      if (!form.prefix.empty() && !key.empty() && key[0] == '_') continue;
      if (hit(form.prefix, form.ext)) {
        // For `theme` and the target `_theme.scss`, the form `_` with `.scss` fits, and both
        // omissions are recorded so that the new name can leave out the same parts.
        match.omitted_extension = form.ext;
        match.underscore_omitted = !form.prefix.empty();
        found = true;
        break;
      }
    }
  } else if (import == StyleImport::Less && hit("", ".less")) {
    match.omitted_extension = ".less";
    found = true;
  }
  if (!found) return std::nullopt;

  // The first escape sets the style for the new name: `%2d` asks for lower-case digits, `%2D` or
  // `%20` for upper-case ones.
  for (std::size_t i = 0; i < written.size(); ++i) {
    if (!escape_at(written, i)) continue;
    match.escaped = true;
    match.lower_hex = (written[i + 1] >= 'a' && written[i + 1] <= 'f') || (written[i + 2] >= 'a' && written[i + 2] <= 'f');
    break;
  }
  // Two names without a dot count as equal here, since both have no extension.
  match.same_extension = extension(target.file) == extension(target.new_name);
  return match;
}

std::string encode_reference_path(sv new_name, const StyleMatch& match, sv stop_chars) {
  sv name = new_name;
  // Parts are left out again only if the extension stays. With `theme` written for `_theme.scss`,
  // the new name `_colors.scss` gives `colors`, but `_colors.css` is written in full.
  if (match.same_extension) {
    const sv ext = match.omitted_extension;
    bool cut_underscore = match.underscore_omitted;
    if (!ext.empty()) {
      if (name.size() > ext.size() && ends_with(name, ext)) {
        name.remove_suffix(ext.size());
      } else {
        // The new name is nothing more than the extension, so it is written whole.
        cut_underscore = false;
      }
    }
    if (cut_underscore && name.size() >= 2 && name[0] == '_') name.remove_prefix(1);
  }

  std::string out;
  out.reserve(name.size() + 8);
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto byte = static_cast<unsigned char>(name[i]);
    // A reference that used escapes gets them for each byte outside the unreserved set, non-ASCII
    // included: `é` becomes `%C3%A9`.
    if (match.escaped) {
      if (byte < 0x80 && unreserved(name[i]))
        out += name[i];
      else
        append_escape(out, byte, match.lower_hex);
      continue;
    }
    // `%`, `#` and `?` are escaped in any context: a raw `#` or `?` would end the path, and a raw
    // `%` could be read as an escape, so `50%20.png` is written `50%2520.png`.
    bool escape = byte < 0x20 || byte == 0x7F || name[i] == '#' || name[i] == '%' || name[i] == '?' ||
                  (byte < 0x80 && stop_chars.find(name[i]) != sv::npos);
    // U+0080 to U+009F: C2 80 to C2 9F, both bytes escaped.
    if (byte == 0xC2 && i + 1 < name.size()) {
      const auto next = static_cast<unsigned char>(name[i + 1]);
      if (next >= 0x80 && next <= 0x9F) {
        append_escape(out, byte, match.lower_hex);
        append_escape(out, next, match.lower_hex);
        ++i;
        continue;
      }
    }
    if (escape)
      append_escape(out, byte, match.lower_hex);
    else
      out += name[i];
  }
  return out;
}

std::optional<ResolvedReference> resolve_reference(sv text, std::span<const std::string> folder,
                                                   const ReferenceTarget& target, const RawReference& raw) {
  if (raw.from > raw.to || raw.to > text.size()) return std::nullopt;
  std::size_t begin = raw.from, end = raw.to;
  while (begin < end && is_space(text[begin])) ++begin;
  while (end > begin && is_space(text[end - 1])) --end;
  const sv candidate = text.substr(begin, end - begin);

  if (candidate.empty() || candidate[0] == '#' || candidate[0] == '\\' || candidate.substr(0, 2) == "//" ||
      has_scheme(candidate))
    return std::nullopt;
  if (raw.module_specifier && candidate.substr(0, 2) != "./" && candidate.substr(0, 3) != "../" && candidate[0] != '/')
    return std::nullopt;

  // A `#` or `?` ends the path; a candidate that is only a query leaves it empty and is refused
  // further down.
  sv path = candidate.substr(0, candidate.find_first_of("?#"));
  std::size_t path_start = begin;
  std::vector<std::string> current;
  if (!path.empty() && path[0] == '/') {
    // A leading `/` starts from the project root instead of the referring folder; path_start moves
    // along so that offsets still fit the text.
    path.remove_prefix(1);
    ++path_start;
  } else {
    current.assign(folder.begin(), folder.end());
  }

  const std::size_t slash = path.rfind('/');
  const sv folder_part = slash == sv::npos ? sv() : path.substr(0, slash);
  const sv last = slash == sv::npos ? path : path.substr(slash + 1);
  // For `../img/a.png?v=2` at offset 10, the last slash is at 6, so the name starts at 17 and the
  // range is 17 to 22. From folder `pages`, the walk below leaves `img`.
  const std::size_t last_start = path_start + (slash == sv::npos ? 0 : slash + 1);

  std::size_t i = 0;
  while (!folder_part.empty()) {
    const std::size_t next = folder_part.find('/', i);
    const sv segment = folder_part.substr(i, next == sv::npos ? sv::npos : next - i);
    if (segment.empty() || segment == ".") {
      // nothing to walk
    } else if (segment == "..") {
      // A `..` above the project root names nothing in the project.
      if (current.empty()) return std::nullopt;
      current.pop_back();
    } else {
      auto decoded = percent_decode(segment);
      if (!decoded) return std::nullopt;
      current.push_back(std::move(*decoded));
    }
    if (next == sv::npos) break;
    i = next + 1;
  }

  if (last.empty() || last == "." || last == "..") return std::nullopt;
  if (current.size() != target.folder.size()) return std::nullopt;
  for (std::size_t k = 0; k < current.size(); ++k)
    if (current[k] != target.folder[k]) return std::nullopt;

  // The decoded name is compared, but the written one is passed too, since its escapes set the
  // style of the new text.
  auto decoded = percent_decode(last);
  if (!decoded) return std::nullopt;
  auto match = match_style_import(*decoded, last, raw.style_import, target);
  if (!match) return std::nullopt;
  return ResolvedReference{last_start, last_start + last.size(),
                           encode_reference_path(target.new_name, *match, raw.stop_chars)};
}

}  // namespace qb

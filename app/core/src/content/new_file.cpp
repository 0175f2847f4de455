#include "content/new_file.h"

#include <algorithm>

#include <unicode/locid.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include "content/replace.h"
#include "kinds/kinds.h"

namespace qb {

std::string title_of_stem(std::string_view stem) {
  std::string spaced(stem);
  std::replace(spaced.begin(), spaced.end(), '-', ' ');
  int32_t end = 0;
  UChar32 first = 0;
  U8_NEXT(spaced.data(), end, static_cast<int32_t>(spaced.size()), first);
  if (first < 0) return spaced;  // not UTF-8 at the start: leave it as written
  std::string upper;
  // The root locale, so the stem's case never depends on the desktop's language.
  icu::UnicodeString(first).toUpper(icu::Locale::getRoot()).toUTF8String(upper);
  return upper + spaced.substr(static_cast<std::size_t>(end));
}

std::optional<NewFileText> new_file_text(const Starters& starters, std::string_view kind, std::string_view stem,
                                         const std::optional<std::string>& css) {
  if (stem.empty()) return std::nullopt;
  const auto row = std::find_if(KINDS.begin(), KINDS.end(), [&](const FileKind& k) { return k.id == kind; });
  if (row == KINDS.end()) return std::nullopt;
  const auto found = starters.kinds.find(std::string(kind));
  if (found == starters.kinds.end()) return std::nullopt;
  const FileTemplate& pattern = found->second;

  // The order matters: a "{{title}}" inside the style file's name is filled
  // by the last step.
  const std::string link = css && pattern.link ? replace_all(*pattern.link, "{{css}}", *css) : std::string();
  std::string file = std::string(stem) + "." + std::string(row->primary_ext);
  const std::string first_text = replace_all(pattern.text, "{{link}}", link);
  const std::string title = title_of_stem(stem);
  return NewFileText{std::move(file), replace_all(first_text, "{{title}}", title)};
}

}  // namespace qb

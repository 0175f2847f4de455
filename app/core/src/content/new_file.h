#pragma once
// The name and first text of a new file of a teaching kind, filled from the
// kind's template.
#include <optional>
#include <string>
#include <string_view>

#include "content/records.h"

namespace qb {

struct NewFileText {
  std::string file;  // stem + "." + the kind's primary extension
  std::string text;
};

// None for an empty stem, a kind that is not a teaching kind, or a kind the
// starters hold no template for. `css`: the style file a new page links.
std::optional<NewFileText> new_file_text(const Starters& starters, std::string_view kind, std::string_view stem,
                                         const std::optional<std::string>& css);

// `stem` with '-' as spaces and its first code point upper-cased by the full
// Unicode mapping (ß gives SS).
std::string title_of_stem(std::string_view stem);

}  // namespace qb

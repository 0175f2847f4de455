#pragma once
// The strict record reader of the teaching documents and the gallery's
// templates.json. A record is an object (unknown keys skipped, a key given
// twice refused) or an array of its fields in declared order; one error
// rejects the whole text. Messages end in " at line L column C".
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "content/records.h"

namespace qb {

template <class T>
struct RecordRead {
  std::optional<T> value;
  std::string error;  // set when value is empty
};

// An array of Sample (samples.json, templates.json).
RecordRead<std::vector<Sample>> read_samples(std::string_view text);
// One Starters (starters.json).
RecordRead<Starters> read_starters(std::string_view text);
// An array of ContentFile held in an already read value (a Help topic's
// `files`), by the same rules; none when it does not read.
std::optional<std::vector<ContentFile>> content_files_from(const nlohmann::json& value);

}  // namespace qb

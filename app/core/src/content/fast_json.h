#pragma once
// A fast road to the strict reader's answer (strict_json.h) for large texts:
// simdjson checks every byte as UTF-8 and the whole grammar in one pass at
// several GB/s, and the value it reads is handed over only when it is the one
// the strict reader would build, under the same rules: a key given twice in
// one object, a nesting past kJsonDepthLimit, or any text simdjson cannot
// read is left to the strict reader, whose refusals (their wording, line and
// column) stay the only ones there are.
#include <optional>
#include <string_view>

#include "content/strict_json.h"

namespace qb {

// The value of `text` exactly as parse_json_strict would read it (the same
// members in the same order, integers as signed or unsigned the same way), or
// nullopt where that reader must answer: a problem in the text, or one of the
// rare texts whose reading could differ (a byte-order mark, an integer past
// 64 bits, a "-0").
std::optional<nlohmann::ordered_json> read_json_fast(std::string_view text);

// parse_json_strict's answer: read_json_fast's value where there is one,
// otherwise the strict reader's value or refusal.
StrictJson parse_json_fast(std::string_view text);

}  // namespace qb

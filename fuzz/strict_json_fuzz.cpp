// Reading any text strictly never crashes, and agrees with nlohmann's own
// reader: what the strict reader accepts the plain one reads to the same
// value, and what the plain one refuses the strict one refuses too. The fast
// reader of large texts reads a text only to the strict reader's own value,
// type for type, and answers nothing the strict reader refuses.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "content/fast_json.h"
#include "content/strict_json.h"
#include "support/same_json.h"

using qb::testing::same_json;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const qb::StrictJson strict = qb::parse_json_strict(text);
  const auto fast = qb::read_json_fast(text);
  if (fast && (!strict.value || !same_json(*fast, *strict.value))) std::abort();
  // The plain reader recurses when the value is destroyed deep, so only
  // texts the depth limit lets through are compared.
  if (!strict.value && strict.kind == qb::JsonProblemKind::TooDeep) return 0;
  const auto plain = nlohmann::ordered_json::parse(text, nullptr, false);
  if (strict.value && (plain.is_discarded() || plain != *strict.value)) std::abort();
  if (!strict.value && strict.kind == qb::JsonProblemKind::Syntax && !plain.is_discarded()) std::abort();
  return 0;
}

// Reading any bytes as the gallery's templates.json or as starters never
// crashes, and whatever the strict reader accepts is JSON a lenient reader
// accepts too.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include <nlohmann/json.hpp>

#include "content/record_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto samples = qb::read_samples(text);
  if (samples.value && !nlohmann::json::accept(text)) std::abort();
  if (!samples.value && samples.error.empty()) std::abort();
  const auto starters = qb::read_starters(text);
  if (starters.value && !nlohmann::json::accept(text)) std::abort();
  if (!starters.value && starters.error.empty()) std::abort();
  return 0;
}

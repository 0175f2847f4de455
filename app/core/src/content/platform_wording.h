#pragma once
// The Help texts are written in Mac wording; this rewrites every text of a
// value into this computer's wording. Keys are never touched.
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace qb {

std::string platform_text(std::string_view text);
void apply_platform_wording(nlohmann::json& value);

}  // namespace qb

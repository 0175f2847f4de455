#pragma once
// The gallery scheme: the template gallery's pictures from its thumbs and
// previews folders, cached for a year since they never change while the
// program is installed.
#include <filesystem>
#include <string_view>

#include "scheme_answer.h"

namespace qb {

// The raw path ("/thumbs/NAME" or "/previews/NAME"), never decoded: a name
// must pass the gallery's strict rule as it stands. Every refusal and failed
// read is the same 404 with no headers and no body. Never throws.
SchemeAnswer answer_gallery(std::string_view raw_path, const std::filesystem::path& gallery);

}  // namespace qb

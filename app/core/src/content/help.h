#pragma once
// Answers from the Help document (see catalogues.h for how it is built).
//
// `find_topic` is also the lookup of the preview scheme's `__help/` route:
// call `load_help()` first, and give it the document that answered; the
// topic it answers lives as long as the process.
#include <optional>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "content/records.h"

namespace qb {

// The first topic that is an object whose `id` is a string with these bytes,
// or null. Topics whose `id` is missing or not a string are never found.
const nlohmann::json* find_topic(const nlohmann::json& document, std::string_view id);

// (key, copy of the value) when `topic` is an object holding `key`.
std::optional<std::pair<std::string, nlohmann::json>> copy_topic_field(const nlohmann::json& topic,
                                                                        std::string_view key);

// The `help_index` reply: the groups and one summary per topic, in this
// computer's wording.
nlohmann::json help_index(const nlohmann::json& document);

// A copy of one topic in this computer's wording, or none.
std::optional<nlohmann::json> help_topic(const nlohmann::json& document, std::string_view id);

// A topic's practice files as a project named by its `short`, texts as
// written (no platform wording); none when any piece is missing or does not
// read.
std::optional<ContentProject> practice_project(const nlohmann::json& document, std::string_view id);

}  // namespace qb

/*
 * Answers Help requests from an already parsed document. Single topics are found by one linear
 * search, from which both the topic reply and the practice project start, while the index walks
 * groups and topics itself. Display replies are copied first and reworded last, so the document
 * passed in stays as it was.
 */
#include "content/help.h"

#include <array>

#include "content/platform_wording.h"
#include "content/record_reader.h"

namespace qb {
namespace {

constexpr std::array<std::string_view, 7> kTopicSummaryKeys = {"id",    "group", "kind",    "section",
                                                               "title", "short", "keywords"};

}  // namespace

const nlohmann::json* find_topic(const nlohmann::json& document, std::string_view id) {
  if (!document.is_object()) return nullptr;
  const auto topics = document.find("topics");
  if (topics == document.end() || !topics->is_array()) return nullptr;
  for (const auto& topic : *topics) {
    if (!topic.is_object()) continue;
    const auto found = topic.find("id");
    // The type test must come first, as get_ref throws when the value is not a string.
    if (found != topic.end() && found->is_string() && found->get_ref<const std::string&>() == id) return &topic;
  }
  return nullptr;
}

std::optional<std::pair<std::string, nlohmann::json>> copy_topic_field(const nlohmann::json& topic,
                                                                        std::string_view key) {
  if (!topic.is_object()) return std::nullopt;
  const auto found = topic.find(std::string(key));
  if (found == topic.end()) return std::nullopt;
  return std::pair{std::string(key), *found};
}

nlohmann::json help_index(const nlohmann::json& document) {
  nlohmann::json out = nlohmann::json::object();
  nlohmann::json groups = nlohmann::json::array();
  nlohmann::json summaries = nlohmann::json::array();
  if (document.is_object()) {
    if (const auto found = document.find("groups"); found != document.end() && found->is_array()) groups = *found;
    if (const auto topics = document.find("topics"); topics != document.end() && topics->is_array()) {
      for (const auto& topic : *topics) {
        nlohmann::json summary = nlohmann::json::object();
        // A key the topic lacks is left out, not set to null: {"id": "a", "files": []} is summed
        // up as {"id": "a"}. A topic that is not an object still adds an empty summary, so
        // summaries match the topics in number and order.
        for (std::string_view key : kTopicSummaryKeys)
          if (auto field = copy_topic_field(topic, key)) summary[field->first] = std::move(field->second);
        summaries.push_back(std::move(summary));
      }
    }
  }
  // Both keys are set even for an unusable document, which then answers two empty arrays.
  out["groups"] = std::move(groups);
  out["topics"] = std::move(summaries);
  apply_platform_wording(out);
  return out;
}

std::optional<nlohmann::json> help_topic(const nlohmann::json& document, std::string_view id) {
  const nlohmann::json* topic = find_topic(document, id);
  if (!topic) return std::nullopt;
  nlohmann::json copy = *topic;
  apply_platform_wording(copy);
  return copy;
}

std::optional<ContentProject> practice_project(const nlohmann::json& document, std::string_view id) {
  const nlohmann::json* topic = find_topic(document, id);
  if (!topic) return std::nullopt;
  const auto short_name = topic->find("short");
  if (short_name == topic->end() || !short_name->is_string()) return std::nullopt;
  const auto files = topic->find("files");
  if (files == topic->end()) return std::nullopt;
  auto read = content_files_from(*files);
  if (!read) return std::nullopt;
  // at("id") cannot throw here, since the search matches only topics whose id is a string.
  return ContentProject{topic->at("id").get<std::string>(), short_name->get<std::string>(), std::move(*read)};
}

}  // namespace qb

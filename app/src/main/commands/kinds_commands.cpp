// Commands of the code editor and languages: the kind and language tables
// the page keeps for the whole run.
#include "app.h"
#include "commands/commands.h"
#include "kinds/kinds.h"

namespace qb {

// One kind as the page reads it, keys in the record's declared order.
Json serialize_file_kind(const FileKind& kind);

namespace {

Json text_list(std::span<const std::string_view> items) {
  Json list = Json::array();
  for (std::string_view item : items) list.push_back(std::string(item));
  return list;
}

Json serialize_language(const Language& row) {
  Json out = Json::object();
  out["id"] = row.id;
  out["label"] = row.label;
  out["extensions"] = text_list(row.extensions);
  out["names"] = text_list(row.names);
  out["tidy"] = row.tidy;
  out["letters"] = row.letters;
  return out;
}

// Built once: the tables never change during a run.
const Json& app_config() {
  static const Json config = [] {
    Json out = Json::object();
    Json kinds = Json::array();
    for (const FileKind& kind : KINDS) kinds.push_back(serialize_file_kind(kind));
    out["kinds"] = std::move(kinds);
    out["codeKind"] = serialize_file_kind(CODE_KIND);
    Json languages = Json::array();
    for (const Language& row : LANGUAGES) languages.push_back(serialize_language(row));
    out["languages"] = std::move(languages);
    // Learner scripts never run in the preview.
    out["scriptPolicy"] = "blocked";
    return out;
  }();
  return config;
}

}  // namespace

Json serialize_file_kind(const FileKind& kind) {
  Json out = Json::object();
  out["id"] = kind.id;
  out["extensions"] = text_list(kind.extensions);
  out["label"] = kind.label;
  out["blurb"] = kind.blurb;
  out["defaultStem"] = kind.default_stem;
  out["primaryExt"] = kind.primary_ext;
  out["icon"] = kind.icon;
  out["colorToken"] = kind.color_token;
  out["language"] = kind.language;
  out["previewMode"] = kind.preview_mode;
  out["isPage"] = kind.is_page;
  out["openFirst"] = kind.open_first;
  out["teaching"] = kind.teaching;
  return out;
}

Outcome cmd_get_app_config(App&, const Args&) { return Outcome::reply(app_config()); }

}  // namespace qb

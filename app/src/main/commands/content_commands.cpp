// Commands of the learning content and Help: samples and templates, new
// projects and new files, the Help index and topics, practice sets. Each
// answers from a catalogue built once per process; a catalogue whose embedded
// document did not read rejects every call that needs it.
#include <algorithm>
#include <thread>

#include "app.h"
#include "commands/commands.h"
#include "commands/content_catalogue.h"
#include "content/catalogues.h"
#include "content/help.h"
#include "content/new_file.h"
#include "kinds/kinds.h"

namespace qb {
namespace {

Json file_json(const ContentFile& file) {
  Json out = Json::object();
  out["name"] = file.name;
  out["code"] = file.code;
  out["hidden"] = file.hidden;
  if (file.picture) out["picture"] = true;
  return out;
}

Json text_list(const std::vector<std::string>& items) {
  Json list = Json::array();
  for (const auto& item : items) list.push_back(item);
  return list;
}

Json summary_json(const Sample& sample) {
  Json out = Json::object();
  out["id"] = sample.id;
  out["title"] = sample.title;
  out["blurb"] = sample.blurb;
  out["style"] = sample.style;
  out["group"] = sample.group;
  out["shows"] = text_list(sample.shows);
  out["accent"] = sample.accent;
  out["category"] = sample.category;
  out["layout"] = sample.layout;
  out["needs"] = text_list(sample.needs);
  return out;
}

// Built once per process; the gallery folder is the same for every caller.
const SampleCatalogue& catalogue(const std::filesystem::path& gallery) { return load_samples(gallery); }

// The reply of the three content-project commands.
Json write_content_project(const std::optional<ContentProject>& project) {
  if (!project) return nullptr;
  Json out = Json::object();
  out["id"] = project->id;
  out["name"] = project->name;
  Json files = Json::array();
  for (const ContentFile& file : project->files) files.push_back(file_json(file));
  out["files"] = std::move(files);
  return out;
}

// Each reply gets its own copy, so nothing a page does to one can reach the
// catalogue.
std::vector<ContentFile> clone_content_files(const std::vector<ContentFile>& files) { return files; }

}  // namespace

Outcome sample_summaries(const std::filesystem::path& gallery) {
  const SampleCatalogue& built = catalogue(gallery);
  if (!built.failure.empty()) return Outcome::fail(built.failure);
  Json list = Json::array();
  for (const Sample& sample : built.samples) list.push_back(summary_json(sample));
  return Outcome::reply(std::move(list));
}

void warm_up_catalogue(const std::filesystem::path& gallery) {
  std::thread([gallery] { (void)sample_summaries(gallery); }).detach();
}

Outcome cmd_samples(App& app, const Args&) { return sample_summaries(app.state.gallery_dir); }

Outcome cmd_open_sample(App& app, const Args& args) {
  const SampleCatalogue& built = catalogue(app.state.gallery_dir);
  if (!built.failure.empty()) return Outcome::fail(built.failure);
  const std::string id = args.text("id");
  for (const Sample& sample : built.samples) {
    // The first entry wins: a template can never shadow a built-in sample.
    if (sample.id == id)
      return Outcome::reply(write_content_project(ContentProject{sample.id, sample.name, clone_content_files(sample.files)}));
  }
  return Outcome::reply(nullptr);
}

Outcome cmd_new_project(App&, const Args& args) {
  const StartersLoad& load = load_starters();
  if (!load.starters) return Outcome::fail(load.failure);
  const std::string style = args.text("style");
  const auto found = load.starters->projects.find(style);
  if (found == load.starters->projects.end()) return Outcome::reply(nullptr);
  return Outcome::reply(write_content_project(
      ContentProject{"new-" + style, load.starters->project_name, clone_content_files(found->second)}));
}

Outcome cmd_new_file(App&, const Args& args) {
  const std::string kind = args.text("kind");
  const std::string stem = args.text("stem");
  // An empty stem or a kind that is not taught answers before the starters
  // are needed.
  const bool taught = std::any_of(KINDS.begin(), KINDS.end(), [&](const FileKind& row) { return row.id == kind; });
  if (stem.empty() || !taught) return Outcome::reply(nullptr);
  const StartersLoad& load = load_starters();
  if (!load.starters) return Outcome::fail(load.failure);
  const auto made = new_file_text(*load.starters, kind, stem, args.opt_text("css"));
  if (!made) return Outcome::reply(nullptr);
  Json out = Json::object();
  out["file"] = made->file;
  out["text"] = made->text;
  return Outcome::reply(std::move(out));
}

Outcome cmd_help_index(App&, const Args&) {
  const HelpLoad& load = load_help();
  if (!load.document) return Outcome::fail(load.failure);
  return Outcome::reply(Json(help_index(*load.document)));
}

Outcome cmd_help_topic(App&, const Args& args) {
  const HelpLoad& load = load_help();
  if (!load.document) return Outcome::fail(load.failure);
  const auto topic = help_topic(*load.document, args.text("id"));
  return Outcome::reply(topic ? Json(*topic) : Json(nullptr));
}

Outcome cmd_open_practice(App&, const Args& args) {
  const HelpLoad& load = load_help();
  if (!load.document) return Outcome::fail(load.failure);
  return Outcome::reply(write_content_project(practice_project(*load.document, args.text("topicId"))));
}

}  // namespace qb

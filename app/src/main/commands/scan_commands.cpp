// Commands of projects and folders that look at the disk without writing:
// the open plan of dropped paths, the folder scan of one picked file, the
// folder stamp, the style link of a new file, and the two native pickers.
#include <filesystem>
#include <optional>

#include "app.h"
#include "files/paths.h"
#include "commands/commands.h"
#include "platform.h"
#include "project/folder_scan.h"
#include "project/folder_stamp.h"
#include "project/html_tags.h"
#include "project/open_plan.h"

namespace qb {
namespace {

Json text_list(const std::vector<std::string>& items) {
  Json list = Json::array();
  for (const std::string& item : items) list.push_back(item);
  return list;
}

Json scanned_files(const std::vector<ScannedFile>& files) {
  Json list = Json::array();
  for (const ScannedFile& file : files) {
    Json record = Json::object();
    record["path"] = file.path;
    record["name"] = file.name;
    record["kind"] = file.kind;
    record["picked"] = file.picked;
    list.push_back(std::move(record));
  }
  return list;
}

Json scan_result(const ScanResult& scan) {
  Json out = Json::object();
  out["folder"] = scan.folder;
  out["folderName"] = scan.folder_name;
  out["isProject"] = scan.is_project;
  out["refused"] = scan.refused;
  out["tooBig"] = scan.too_big;
  out["stoppedEarly"] = scan.stopped_early;
  out["files"] = scanned_files(scan.files);
  out["linkedCss"] = scanned_files(scan.linked_css);
  return out;
}

Json open_plan(const OpenPlan& plan) {
  Json folders = Json::array();
  for (const PlannedFolder& folder : plan.folders) {
    Json record = Json::object();
    record["folderName"] = folder.folder_name;
    record["files"] = text_list(folder.files);
    folders.push_back(std::move(record));
  }
  Json out = Json::object();
  out["folders"] = std::move(folders);
  out["files"] = text_list(plan.files);
  out["emptyFolders"] = text_list(plan.empty_folders);
  out["others"] = text_list(plan.others);
  return out;
}

}  // namespace

Outcome cmd_add_link(App&, const Args& args) {
  const std::string html = args.text("html");
  const auto place = add_link(html, args.text("cssFile"));
  if (!place) return Outcome::reply(nullptr);
  Json out = Json::object();
  out["line"] = place->line;
  out["text"] = place->text;
  return Outcome::reply(std::move(out));
}

Outcome cmd_scan_folder(App&, const Args& args) { return Outcome::reply(scan_result(scan_folder(args.text("picked")))); }

Outcome cmd_plan_open(App&, const Args& args) { return Outcome::reply(open_plan(plan_open(args.texts("paths")))); }

Outcome cmd_folder_stamp(App&, const Args& args) {
  const std::vector<std::string> files = args.opt_texts("files").value_or(std::vector<std::string>{});
  return Outcome::reply(folder_stamp(std::filesystem::path(args.text("folder")), files));
}

// The pickers hold the native-dialog guard inside the window's implementation;
// without a window there is nothing to show, which answers as a cancel.
Outcome cmd_pick_files(App& app, const Args&) {
  if (!app.platform) return Outcome::reply(Json::array());
  return Outcome::reply(text_list(app.platform->pick_files()));
}

Outcome cmd_pick_folder(App& app, const Args& args) {
  if (!app.platform) return Outcome::reply(nullptr);
  // A place that is gone (or never was a folder) opens where the system chooses.
  std::optional<std::string> start = args.opt_text("start");
  if (start && !is_folder(std::filesystem::path(*start))) start.reset();
  const auto chosen = app.platform->pick_folder(start);
  if (!chosen) return Outcome::reply(nullptr);
  return Outcome::reply(*chosen);
}

}  // namespace qb

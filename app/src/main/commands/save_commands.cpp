// Commands that save a project for the first time and save a copy of one.
#include "app.h"
#include "commands/commands.h"
#include "commands/named_file_record.h"
#include "files/file_error.h"
#include "project/save_copy.h"
#include "project/save_project.h"

namespace qb {
namespace {

// Both commands take their `files` argument through here, so the list has one element type and one
// reader.
std::vector<NamedFile> named_files(const Args& args) { return args.records<NamedFile>("files", read_named_file); }

// A first save and a copy answer alike: a failure carries only the error code, and a success the
// folder and paths that the save reported, which the page can't work out from its own arguments.
Outcome answer(const Result<SavedProject>& saved) {
  if (!saved) return Outcome::fail(std::string(error_code(saved.error())));
  Json reply = Json::object();
  reply["folder"] = saved->folder;
  reply["paths"] = saved->paths;
  return Outcome::reply(std::move(reply));
}

}  // namespace

Outcome cmd_save_project(App& app, const Args& args) {
  return answer(save_project(args.text("parent"), args.text("name"), named_files(args), app.state.gallery_dir));
}

Outcome cmd_save_copy(App& app, const Args& args) {
  return answer(copy_project_folder(args.text("folder"), args.text("parent"), args.text("name"), named_files(args),
                                    app.state.gallery_dir));
}

}  // namespace qb

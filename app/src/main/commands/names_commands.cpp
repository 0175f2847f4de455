// Commands that clean and check the names a learner types.
#include "app.h"
#include "commands/commands.h"
#include "project/names.h"

namespace qb {

// The seq of the request comes back unchanged, which lets a caller pair each reply with its
// request and drop a late one.
Outcome cmd_clean_project_name(App&, const Args& args) {
  Json reply = Json::object();
  reply["name"] = clean_folder_name(args.text("raw"));
  reply["seq"] = args.count("seq");
  return Outcome::reply(std::move(reply));
}

Outcome cmd_clean_file_name(App&, const Args& args) {
  Json reply = Json::object();
  reply["stem"] = clean_file_name(args.text("raw"));
  reply["seq"] = args.count("seq");
  return Outcome::reply(std::move(reply));
}

// The reply has both name and problem, with null for whichever the check left empty.
Outcome cmd_check_name(App&, const Args& args) {
  const NameCheck check = qb::check_name(args.text("old"), args.text("new"));
  Json reply = Json::object();
  reply["name"] = check.name ? Json(*check.name) : Json(nullptr);
  if (check.problem) {
    Json problem = Json::object();
    problem["code"] = check.problem->code;
    // The char key is present only when the check names an offending character, so a reader must
    // allow for its absence.
    if (check.problem->character) problem["char"] = *check.problem->character;
    reply["problem"] = std::move(problem);
  } else {
    reply["problem"] = nullptr;
  }
  return Outcome::reply(std::move(reply));
}

// The folder and except arguments are optional and are passed on as absent, not as empty text.
Outcome cmd_file_name_free(App&, const Args& args) {
  const std::vector<std::string> tabs = args.texts("tabs");
  return Outcome::reply(name_is_free(tabs, args.opt_text("folder"), args.text("file"), args.opt_text("except")));
}

}  // namespace qb

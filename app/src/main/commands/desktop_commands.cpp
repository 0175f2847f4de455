// Handing things to the desktop: the clipboard, the browser, the file manager.
// Each command decides what it lets out, and none rejects the page's call.
#include <string_view>

#include "allowed_roots.h"
#include "app.h"
#include "commands/commands.h"
#include "files/paths.h"
#include "kinds/kinds.h"
#include "platform.h"

namespace qb {

Outcome cmd_copy_text(App& app, const Args& args) {
  if (!app.platform) return Outcome::reply(false);
  return Outcome::reply(app.platform->copy_text(args.text("text")));
}

Outcome cmd_open_external(App& app, const Args& args) {
  const std::string url = args.text("url");
  // Only web addresses leave; the scheme is compared exactly.
  const bool web = std::string_view(url).starts_with("https://") || std::string_view(url).starts_with("http://");
  if (web && app.platform) app.platform->open_uri(url);
  return Outcome::reply(nullptr);
}

Outcome cmd_show_folder(App& app, const Args& args) {
  const std::string path = args.text("path");
  // A file is never handed to its default program: only folders are shown.
  if (is_inside_allowed_root(app.state, path) && is_folder(path) && app.platform) app.platform->show_folder(path);
  return Outcome::reply(nullptr);
}

Outcome cmd_open_in_safari(App& app, const Args& args) {
  const std::string path = args.text("path");
  const FileKind* kind = kind_for_name(path);
  // Only a page of an open project, and only in the browser: a page's
  // default program could be anything the learner installed.
  if (!kind || !kind->is_page || is_folder(path) || !is_inside_allowed_root(app.state, path))
    return Outcome::reply(false);
  if (app.state.is_test_run()) {
    app.state.browser_opened.lock()->push_back(path);
    return Outcome::reply(true);
  }
  if (!app.platform) return Outcome::reply(false);
  return Outcome::reply(app.platform->open_page_in_browser(path));
}

Outcome cmd_add_root(App& app, const Args& args) {
  add_allowed_root(app.state, args.text("folder"));
  return Outcome::reply(nullptr);
}

Outcome cmd_remove_root(App& app, const Args& args) {
  remove_allowed_root(app.state, args.text("folder"));
  return Outcome::reply(nullptr);
}

}  // namespace qb

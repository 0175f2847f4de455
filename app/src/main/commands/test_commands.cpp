// The test runs' commands. Outside a test run each answers its fixed value
// and does nothing; only `test_window_state` answers in every run. None
// rejects for a failure of its own.
#include <cmath>

#include "app.h"
#include "close_flow.h"
#include "commands/commands.h"
#include "error_log.h"
#include "files/fs_counters.h"
#include "files/paths.h"
#include "folders.h"
#include "platform.h"
#include "test_sandbox.h"

namespace qb {
namespace {

// The answer of the list commands outside a test run, so the page can loop over it without a null
// check.
const Json kEmptyList = Json::array();

// Bytes travel as plain numbers: the two bytes of "Hi" become [72, 105].
Json byte_list(const Bytes& bytes) {
  Json list = Json::array();
  for (std::uint8_t byte : bytes) list.push_back(byte);
  return list;
}

Json count_json(std::uint64_t value) { return Json(value); }

// JSON has no form for NaN or infinity, so such a size is sent as null.
Json size_json(double value) { return std::isfinite(value) ? Json(value) : Json(nullptr); }

// Whatever is neither "light" nor "dark", the empty string included, becomes "None".
std::string theme_text(const std::string& theme) {
  if (theme == "light") return "Some(Light)";
  if (theme == "dark") return "Some(Dark)";
  return "None";
}

}  // namespace

// Files, all confined to the temporary folder.

Outcome cmd_test_temp_folder(App& app, const Args& args) {
  // The run check comes before the arguments are used, as in most commands below. Null stands both
  // for this case and for a folder that could not be made.
  if (!app.state.is_test_run()) return Outcome::reply(nullptr);
  auto folder = make_run_folder(args.text("name"));
  return Outcome::reply(folder ? Json(slash_path_ref(*folder)) : Json(nullptr));
}

Outcome cmd_test_write_bytes(App& app, const Args& args) {
  if (!app.state.is_test_run()) return Outcome::reply(false);
  return Outcome::reply(sandbox_write_file(args.text("path"), args.bytes("bytes"), canonical_temp_dir()));
}

// Null means there is nothing to show for the path; a file read as empty answers an empty list
// instead.
Outcome cmd_test_read_bytes(App& app, const Args& args) {
  if (!app.state.is_test_run()) return Outcome::reply(nullptr);
  auto bytes = sandbox_read_file(args.text("path"), canonical_temp_dir());
  return Outcome::reply(bytes ? byte_list(*bytes) : Json(nullptr));
}

// The caller sends a size instead of the content: a size of 3 asks for "aaa", so a big file needs
// no big message.
Outcome cmd_test_write_big(App& app, const Args& args) {
  if (!app.state.is_test_run()) return Outcome::reply(false);
  return Outcome::reply(sandbox_write_repeated(args.text("path"), args.count("size"), 'a', canonical_temp_dir()));
}

Outcome cmd_test_make_folder(App& app, const Args& args) {
  if (!app.state.is_test_run()) return Outcome::reply(false);
  return Outcome::reply(sandbox_make_folder(args.text("path"), canonical_temp_dir()));
}

Outcome cmd_test_move(App& app, const Args& args) {
  if (!app.state.is_test_run()) return Outcome::reply(false);
  // `link` may be left out, so the pointer is tested before the value is read. Missing or false
  // means a move, true a link between the same two paths.
  const Json* link = args.find("link");
  if (link && link->get<bool>())
    return Outcome::reply(sandbox_link(args.text("from"), args.text("to"), canonical_temp_dir()));
  return Outcome::reply(sandbox_move(args.text("from"), args.text("to"), canonical_temp_dir()));
}

Outcome cmd_test_list_folder(App& app, const Args& args) {
  if (!app.state.is_test_run()) return Outcome::reply(kEmptyList);
  return Outcome::reply(Json(sandbox_list_folder(args.text("path"), canonical_temp_dir())));
}

Outcome cmd_test_delete_tree(App& app, const Args& args) {
  if (!app.state.is_test_run()) return Outcome::reply(false);
  return Outcome::reply(sandbox_delete_tree(args.text("path"), canonical_temp_dir()));
}

// The extension falls back to "dat" and is checked before any folder is made. A refused extension
// answers false, the same as outside a test run.
Outcome cmd_test_make_tree(App& app, const Args& args) {
  const std::string ext = args.opt_text("ext").value_or("dat");
  if (!valid_tree_extension(ext) || !app.state.is_test_run()) return Outcome::reply(false);
  return Outcome::reply(sandbox_make_tree(args.text("path"), args.count("count"), ext, canonical_temp_dir()));
}

// The window. Without one (quillbay-call, tests) each answers its "no
// window" value.

Outcome cmd_test_quit(App& app, const Args&) {
  if (app.state.is_test_run()) post_quit(app);
  return Outcome::reply(nullptr);
}

// The platform pointer is null when there is no window, so it must be tested before the call that
// follows.
Outcome cmd_test_minimize(App& app, const Args&) {
  if (!app.state.is_test_run() || !app.platform) return Outcome::reply(false);
  return Outcome::reply(app.platform->minimize());
}

Outcome cmd_test_set_window_size(App& app, const Args& args) {
  if (!app.state.is_test_run() || !app.platform) return Outcome::reply(false);
  return Outcome::reply(app.platform->set_window_size(args.number("width"), args.number("height")));
}

// Null has two causes: there is no window, or the window could not give its state.
Outcome cmd_test_window_state(App& app, const Args&) {
  if (!app.platform) return Outcome::reply(nullptr);
  auto state = app.platform->window_state();
  if (!state) return Outcome::reply(nullptr);
  Json reply = Json::object();  // keys in sorted order
  reply["focused"] = state->focused;
  reply["height"] = size_json(state->height);
  reply["minimized"] = state->minimized;
  reply["theme"] = theme_text(state->theme);
  reply["visible"] = state->visible;
  reply["width"] = size_json(state->width);
  return Outcome::reply(std::move(reply));
}

// No picture is taken; the smoke test records false as no picture.
Outcome cmd_test_snapshot(App& app, const Args& args) {
  // The name only decides whether the log folder is made; the reply is false either way.
  if (app.state.is_test_run() && log_name_allowed(args.text("name"))) make_log_dir(log_dir());
  return Outcome::reply(false);
}

// Traces and counters.

Outcome cmd_test_fs_counts(App& app, const Args& args) {
  if (!app.state.is_test_run()) return Outcome::reply(nullptr);
  const bool reset = args.flag("reset");
  // Reading and clearing are one atomic step, so an operation counted by another thread in between
  // isn't lost: a counter at 5 answers 5 and goes on from 0. The three counters are taken one
  // after another, so together they are not a single snapshot.
  auto take = [reset](std::atomic<std::uint64_t>& counter) { return reset ? counter.exchange(0) : counter.load(); };
  Json reply = Json::object();
  reply["readDirs"] = count_json(take(FS_READ_DIRS));
  reply["entriesRead"] = count_json(take(FS_ENTRIES_READ));
  reply["stats"] = count_json(take(FS_STATS));
  return Outcome::reply(std::move(reply));
}

Outcome cmd_test_preview_trace(App& app, const Args&) {
  if (!app.state.is_test_run()) return Outcome::reply(kEmptyList);
  std::vector<std::string> lines;
  {
    // Copied under the lock and turned into JSON after it is released. The trace itself stays, so
    // a second call sees the same lines again.
    auto trace = app.state.preview_trace.lock();
    lines.assign(trace->begin(), trace->end());
  }
  return Outcome::reply(Json(std::move(lines)));
}

Outcome cmd_test_browser_opened(App& app, const Args&) {
  if (!app.state.is_test_run()) return Outcome::reply(kEmptyList);
  // Swaps in an empty list while the temporary guard still holds the lock, which lasts to the end
  // of this statement. Each entry is therefore handed out once, and a second call answers only
  // what came since.
  std::vector<std::string> opened = std::exchange(*app.state.browser_opened.lock(), {});
  return Outcome::reply(Json(std::move(opened)));
}

}  // namespace qb

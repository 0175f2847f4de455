/*
 * Holds the table that ties each command's name to its arguments, its way of running and its body,
 * and starts commands from it. While a call is read, is_free_argument looks up the declared type
 * of an argument; afterwards dispatch_command finds the row and passes its parts to run_command.
 * Both go through find_command, so a row without a body counts as unknown in either place. A new
 * command needs a row, an argument list or none(), and a larger array size.
 */
#include "commands/command_table.h"

#include <array>
#include <unordered_map>

#include "app.h"
#include "commands/commands.h"
#include "commands/records.h"

namespace qb {
namespace {

using enum ArgType;
constexpr auto Opt = Optional::Yes;

// A zero-length array is not valid C++, so this one row gives none() something to point at.
constexpr ArgSpec kNone[] = {{"", Any}};  // placeholder; rows with no arguments take an empty span
constexpr ArgSpec kText[] = {{"text", Text}};
constexpr ArgSpec kUrl[] = {{"url", Text}};
// Shared by commands that only have the key in common, from show_folder to test_delete_tree; a
// change for one of them changes the arguments of all.
constexpr ArgSpec kPath[] = {{"path", Text}};
// The fourth value is the reader that turns this argument's JSON into its record. Plain types such
// as Text have no use for one and leave it out.
constexpr ArgSpec kMenuState[] = {{"menuState", Record, Optional::No, read_menu_state_arg}};
// No other row in use declares an argument as Any, so `patch` of set_prefs is the one key for
// which is_free_argument answers true.
constexpr ArgSpec kPatch[] = {{"patch", Any}};
// Used by plan_open, read_files, drop_buffers and test_queue_open alike.
constexpr ArgSpec kPaths[] = {{"paths", TextList}};
// For Records the reader is given one element of the list, not the whole list.
constexpr ArgSpec kWriteFiles[] = {{"files", Records, Optional::No, read_write_file_arg}};
constexpr ArgSpec kAddLink[] = {{"html", Text}, {"cssFile", Text}};
constexpr ArgSpec kCheckName[] = {{"old", Text}, {"new", Text}};
// Serves both clean_file_name and clean_project_name, so the two must keep taking the same
// arguments.
constexpr ArgSpec kCleanName[] = {{"raw", Text}, {"seq", Count}};
// Optional arguments may stand between required ones, as `folder` does before `file`:
// is_free_argument finds an argument by its key and not by its place.
constexpr ArgSpec kFileNameFree[] = {{"tabs", TextList}, {"folder", Text, Opt}, {"file", Text}, {"except", Text, Opt}};
constexpr ArgSpec kFolderStamp[] = {{"folder", Text}, {"files", TextList, Opt}};
constexpr ArgSpec kPickFolder[] = {{"start", Text, Opt}};
constexpr ArgSpec kSaveCopy[] = {
    {"folder", Text}, {"parent", Text}, {"name", Text}, {"files", Records, Optional::No, read_named_file_arg}};
// The arguments of save_copy without `folder`; both read their files with the same reader, so a
// change to that record reaches both commands.
constexpr ArgSpec kSaveProject[] = {
    {"parent", Text}, {"name", Text}, {"files", Records, Optional::No, read_named_file_arg}};
// The key is part of what the page sends: scan_folder expects its text under `picked`, add_root
// and remove_root under `folder`. Lists that differ only in the key therefore cannot be merged.
constexpr ArgSpec kPicked[] = {{"picked", Text}};
constexpr ArgSpec kFolder[] = {{"folder", Text}};
constexpr ArgSpec kBufferFiles[] = {{"files", Records, Optional::No, read_buffer_file_arg}};
constexpr ArgSpec kFindReferences[] = {
    {"root", Text}, {"target", Text}, {"newName", Text}, {"open", Records, Optional::No, read_open_text_arg}, {"walk", Boolean}};
// A path with a NUL is one of the rename's own failures: `cannot_write`.
constexpr ArgSpec kRenameFile[] = {{"from", Text, Optional::No, nullptr, NulInPath::BodyAnswers},
                                   {"to", Text, Optional::No, nullptr, NulInPath::BodyAnswers}};
// `check` has no default, so the caller has to say either way.
constexpr ArgSpec kRestoreReferences[] = {{"files", Records, Optional::No, read_written_file_arg}, {"check", Boolean}};
constexpr ArgSpec kRewriteReferences[] = {{"plan", Records, Optional::No, read_rewrite_file_arg}};
constexpr ArgSpec kId[] = {{"id", Text}};
constexpr ArgSpec kNewFile[] = {{"kind", Text}, {"stem", Text}, {"css", Text, Opt}};
constexpr ArgSpec kStyle[] = {{"style", Text}};
constexpr ArgSpec kTopicId[] = {{"topicId", Text}};
constexpr ArgSpec kReset[] = {{"reset", Boolean}};
constexpr ArgSpec kMakeTree[] = {{"path", Text}, {"count", Count}, {"ext", Text, Opt}};
// With `link` true, `to` becomes a link to `from` instead: the fixture of a
// project folder holding a link.
constexpr ArgSpec kMove[] = {{"from", Text}, {"to", Text}, {"link", Boolean, Opt}};
constexpr ArgSpec kWindowSize[] = {{"width", Number}, {"height", Number}};
constexpr ArgSpec kName[] = {{"name", Text}};
constexpr ArgSpec kWriteBig[] = {{"path", Text}, {"size", Count}};
constexpr ArgSpec kWriteBytes[] = {{"path", Text}, {"bytes", ByteList}};
constexpr ArgSpec kLogFile[] = {{"name", Text}, {"text", Text}};

// The length 0 hides the placeholder row, so a loop over the arguments runs zero times and the
// empty key is never compared.
constexpr std::span<const ArgSpec> none() { return std::span<const ArgSpec>(kNone, 0); }

// Body null: the command is not built yet and is answered as unknown.
const std::array<CommandSpec, 64> kCommands = {{
    // Application shell and start-up
    {"close_ack", none(), Runs::Task, cmd_close_ack},
    {"copy_text", kText, Runs::Task, cmd_copy_text},
    {"get_launch_flags", none(), Runs::Task, cmd_get_launch_flags},
    {"open_external", kUrl, Runs::Task, cmd_open_external},
    {"open_in_safari", kPath, Runs::Task, cmd_open_in_safari},
    {"quit_now", none(), Runs::Task, cmd_quit_now},
    {"show_folder", kPath, Runs::Task, cmd_show_folder},
    {"show_window", none(), Runs::Task, cmd_show_window},
    {"take_open_requests", none(), Runs::Now, cmd_take_open_requests},
    // Menus and preferences
    {"get_prefs", none(), Runs::Task, cmd_get_prefs},
    {"set_menu_state", kMenuState, Runs::Task, cmd_set_menu_state},
    {"set_prefs", kPatch, Runs::Task, cmd_set_prefs},
    // Text files and encodings
    {"pick_files", none(), Runs::Task, cmd_pick_files},
    {"plan_open", kPaths, Runs::Task, cmd_plan_open},
    {"read_files", kPaths, Runs::Task, cmd_read_files},
    {"write_files", kWriteFiles, Runs::Task, cmd_write_files},
    // Projects and folders
    {"add_link", kAddLink, Runs::Task, cmd_add_link},
    {"check_name", kCheckName, Runs::Task, cmd_check_name},
    {"clean_file_name", kCleanName, Runs::Task, cmd_clean_file_name},
    {"clean_project_name", kCleanName, Runs::Task, cmd_clean_project_name},
    {"file_name_free", kFileNameFree, Runs::Task, cmd_file_name_free},
    {"folder_stamp", kFolderStamp, Runs::Task, cmd_folder_stamp},
    {"pick_folder", kPickFolder, Runs::Task, cmd_pick_folder},
    {"save_copy", kSaveCopy, Runs::Task, cmd_save_copy},
    {"save_project", kSaveProject, Runs::Task, cmd_save_project},
    {"scan_folder", kPicked, Runs::Task, cmd_scan_folder},
    // Code editor and languages
    {"get_app_config", none(), Runs::Task, cmd_get_app_config},
    // Live preview
    {"add_root", kFolder, Runs::Task, cmd_add_root},
    {"drop_buffers", kPaths, Runs::Task, cmd_drop_buffers},
    {"remove_root", kFolder, Runs::Task, cmd_remove_root},
    {"set_buffers", kBufferFiles, Runs::Task, cmd_set_buffers},
    // References and renaming
    {"find_references", kFindReferences, Runs::Task, cmd_find_references},
    {"forget_rewrites", none(), Runs::Task, cmd_forget_rewrites},
    {"pages_using", kPath, Runs::Task, cmd_pages_using},
    {"rename_file", kRenameFile, Runs::Task, cmd_rename_file},
    {"restore_references", kRestoreReferences, Runs::Task, cmd_restore_references},
    {"rewrite_references", kRewriteReferences, Runs::Task, cmd_rewrite_references},
    // Learning content and help
    {"help_index", none(), Runs::Task, cmd_help_index},
    {"help_topic", kId, Runs::Task, cmd_help_topic},
    {"new_file", kNewFile, Runs::Task, cmd_new_file},
    {"new_project", kStyle, Runs::Task, cmd_new_project},
    {"open_practice", kTopicId, Runs::Task, cmd_open_practice},
    {"open_sample", kId, Runs::Task, cmd_open_sample},
    {"samples", none(), Runs::Task, cmd_samples},
    // Self-test and diagnostics
    {"log_error", kText, Runs::Task, cmd_log_error},
    {"test_browser_opened", none(), Runs::Now, cmd_test_browser_opened},
    {"test_delete_tree", kPath, Runs::Task, cmd_test_delete_tree},
    {"test_fs_counts", kReset, Runs::Task, cmd_test_fs_counts},
    {"test_list_folder", kPath, Runs::Task, cmd_test_list_folder},
    {"test_make_folder", kPath, Runs::Task, cmd_test_make_folder},
    {"test_make_tree", kMakeTree, Runs::Task, cmd_test_make_tree},
    {"test_minimize", none(), Runs::Task, cmd_test_minimize},
    {"test_move", kMove, Runs::Task, cmd_test_move},
    {"test_preview_trace", none(), Runs::Now, cmd_test_preview_trace},
    {"test_queue_open", kPaths, Runs::Now, cmd_test_queue_open},
    {"test_quit", none(), Runs::Task, cmd_test_quit},
    {"test_read_bytes", kPath, Runs::Task, cmd_test_read_bytes},
    {"test_set_window_size", kWindowSize, Runs::Task, cmd_test_set_window_size},
    {"test_snapshot", kName, Runs::Task, cmd_test_snapshot},
    {"test_temp_folder", kName, Runs::Task, cmd_test_temp_folder},
    {"test_window_state", none(), Runs::Task, cmd_test_window_state},
    {"test_write_big", kWriteBig, Runs::Task, cmd_test_write_big},
    {"test_write_bytes", kWriteBytes, Runs::Task, cmd_test_write_bytes},
    {"write_log_file", kLogFile, Runs::Task, cmd_write_log_file},
}};

}  // namespace

// Gives the whole table, including any row whose body is null. Whoever lists commands from it may
// see names that find_command does not know.
std::span<const CommandSpec> command_table() { return kCommands; }

// Passed to read_request by read_call_text, so it is asked about a command before anything has
// established that the command exists. An unknown command and an undeclared key both answer false:
// set_prefs with `patch` is true, set_prefs with `text` is false.
bool is_free_argument(std::string_view command, std::string_view key) {
  const CommandSpec* spec = find_command(command);
  if (!spec) return false;
  for (const ArgSpec& arg : spec->args)
    if (arg.key == key) return arg.type == ArgType::Any;
  return false;
}

const CommandSpec* find_command(std::string_view name) {
  // Built on the first call and only read afterwards. C++ makes the first of several threads build
  // it while the others wait, so lookups need no lock. The keys and pointers refer to the table
  // itself, which is constant and is not moved, so they stay valid.
  static const auto index = [] {
    std::unordered_map<std::string_view, const CommandSpec*> map;
    // With two rows of the same name emplace keeps the earlier one, and the later could never be
    // reached.
    for (const auto& spec : kCommands)
      if (spec.body) map.emplace(spec.name, &spec);
    return map;
  }();
  auto it = index.find(name);
  return it == index.end() ? nullptr : it->second;
}

// Three arguments choose the overload that takes a name and a list, so this does not call itself.
ReadError check_args(const CommandSpec& spec, const Json& args) { return check_args(spec.name, spec.args, args); }

// False means that no body was found and nothing was run or answered. The call was taken by value
// and its reply goes with it, which is why answer_request looks the name up itself before it gives
// the reply away.
bool dispatch_command(App& app, Call call) {
  const CommandSpec* spec = find_command(call.name);
  if (!spec) return false;
  const Body body = spec->body;
  // The lambda keeps `app` by reference and a copy of the body pointer. A Runs::Task command may
  // run after this function has returned, so the App must outlive its tasks. The name comes from
  // the row because `call` is moved in the same expression.
  run_command({spec->name, spec->args, spec->runs, [&app, body](const Args& args) { return body(app, args); }},
              std::move(call), app.runtime.tasks);
  return true;
}

}  // namespace qb

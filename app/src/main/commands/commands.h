/*
 * Declares the bodies behind the page's commands, all with the one signature that Body names, so a
 * table row can hold a plain pointer to whichever it needs. A body takes its arguments by key from
 * Args, works on the shared App where it needs it, and answers with an Outcome: a JSON reply or a
 * failure text. Changing the signature of one body alone breaks its conversion to Body, so the
 * alias and the bodies change together.
 */
#pragma once
// The command bodies, one per row of the command table. Each lives in the
// file of the subsystem whose work it does.
#include "dispatch/command.h"

namespace qb {

// A forward declaration is enough while App is passed by reference; a file that reaches into it
// includes app.h.
struct App;

using Body = Outcome (*)(App& app, const Args& args);

// Application shell and start-up
Outcome cmd_close_ack(App&, const Args&);
Outcome cmd_copy_text(App&, const Args&);
Outcome cmd_get_launch_flags(App&, const Args&);
Outcome cmd_open_external(App&, const Args&);
// In a test run the path is recorded in browser_opened and the reply is true, without starting a
// browser.
Outcome cmd_open_in_safari(App&, const Args&);
Outcome cmd_quit_now(App&, const Args&);
Outcome cmd_show_folder(App&, const Args&);
Outcome cmd_show_window(App&, const Args&);
Outcome cmd_take_open_requests(App&, const Args&);
// Menus and preferences
Outcome cmd_get_prefs(App&, const Args&);
Outcome cmd_set_menu_state(App&, const Args&);
Outcome cmd_set_prefs(App&, const Args&);
// Text files and encodings
Outcome cmd_pick_files(App&, const Args&);
Outcome cmd_plan_open(App&, const Args&);
Outcome cmd_read_files(App&, const Args&);
// Files are written one by one and answered in request order; one that fails carries its own error
// and does not stop the rest.
Outcome cmd_write_files(App&, const Args&);
// Projects and folders
Outcome cmd_add_link(App&, const Args&);
Outcome cmd_check_name(App&, const Args&);
Outcome cmd_clean_file_name(App&, const Args&);
Outcome cmd_clean_project_name(App&, const Args&);
Outcome cmd_file_name_free(App&, const Args&);
Outcome cmd_folder_stamp(App&, const Args&);
Outcome cmd_pick_folder(App&, const Args&);
Outcome cmd_save_copy(App&, const Args&);
Outcome cmd_save_project(App&, const Args&);
Outcome cmd_scan_folder(App&, const Args&);
// Code editor and languages
Outcome cmd_get_app_config(App&, const Args&);
// Live preview
Outcome cmd_add_root(App&, const Args&);
Outcome cmd_drop_buffers(App&, const Args&);
Outcome cmd_remove_root(App&, const Args&);
Outcome cmd_set_buffers(App&, const Args&);
// References and renaming
Outcome cmd_find_references(App&, const Args&);
Outcome cmd_forget_rewrites(App&, const Args&);
Outcome cmd_pages_using(App&, const Args&);
Outcome cmd_rename_file(App&, const Args&);
Outcome cmd_restore_references(App&, const Args&);
Outcome cmd_rewrite_references(App&, const Args&);
// Learning content and help
Outcome cmd_help_index(App&, const Args&);
Outcome cmd_help_topic(App&, const Args&);
Outcome cmd_new_file(App&, const Args&);
// An unknown style replies null; the call fails only when the starters did not load.
Outcome cmd_new_project(App&, const Args&);
Outcome cmd_open_practice(App&, const Args&);
Outcome cmd_open_sample(App&, const Args&);
Outcome cmd_samples(App&, const Args&);
// Self-test and diagnostics
Outcome cmd_log_error(App&, const Args&);
Outcome cmd_test_browser_opened(App&, const Args&);
Outcome cmd_test_delete_tree(App&, const Args&);
Outcome cmd_test_fs_counts(App&, const Args&);
Outcome cmd_test_list_folder(App&, const Args&);
Outcome cmd_test_make_folder(App&, const Args&);
Outcome cmd_test_make_tree(App&, const Args&);
Outcome cmd_test_minimize(App&, const Args&);
Outcome cmd_test_move(App&, const Args&);
Outcome cmd_test_preview_trace(App&, const Args&);
// Outside a test run nothing is queued, yet the reply is still null.
Outcome cmd_test_queue_open(App&, const Args&);
Outcome cmd_test_quit(App&, const Args&);
Outcome cmd_test_read_bytes(App&, const Args&);
Outcome cmd_test_set_window_size(App&, const Args&);
Outcome cmd_test_snapshot(App&, const Args&);
Outcome cmd_test_temp_folder(App&, const Args&);
Outcome cmd_test_window_state(App&, const Args&);
Outcome cmd_test_write_big(App&, const Args&);
Outcome cmd_test_write_bytes(App&, const Args&);
Outcome cmd_write_log_file(App&, const Args&);

}  // namespace qb

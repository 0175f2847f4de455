#pragma once
// The per-user folders of the application, following the XDG base
// directories the desktop uses (the same rules GLib applies).
#include <filesystem>

namespace qb {

std::filesystem::path config_dir();  // $XDG_CONFIG_HOME/app.marrowfen.quillbay
std::filesystem::path log_dir();     // $XDG_STATE_HOME/app.marrowfen.quillbay/logs
std::filesystem::path temp_dir();    // $TMPDIR, else /tmp
std::filesystem::path documents_dir();

}  // namespace qb

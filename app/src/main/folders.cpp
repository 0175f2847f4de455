#include "folders.h"

#include "app_config.h"

#include <cstdlib>

#include <glib.h>
#include <string>

namespace qb {
namespace {

std::filesystem::path home_dir() {
  const char* home = std::getenv("HOME");
  return (home && *home) ? std::filesystem::path(home) : std::filesystem::path("/");
}

// The XDG rules GLib applies, read afresh on every call: an XDG variable
// counts only when it holds an absolute path.
std::filesystem::path xdg_dir(const char* variable, const char* fallback_under_home) {
  const char* value = std::getenv(variable);
  if (value && *value == '/') return value;
  return home_dir() / fallback_under_home;
}

}  // namespace

std::filesystem::path config_dir() { return xdg_dir("XDG_CONFIG_HOME", ".config") / kIdentifier; }

std::filesystem::path log_dir() { return xdg_dir("XDG_STATE_HOME", ".local/state") / kIdentifier / "logs"; }

std::filesystem::path temp_dir() {
  const char* value = std::getenv("TMPDIR");
  return (value && *value) ? std::filesystem::path(value) : std::filesystem::path("/tmp");
}

// A first save needs a place that is there: a Documents folder named by the
// desktop but never made (or deleted since) gives way to the home folder.
std::filesystem::path documents_dir() {
  auto usable = [](const char* path) {
    std::error_code error;
    return path && *path == '/' && std::filesystem::is_directory(path, error);
  };
  const char* value = std::getenv("XDG_DOCUMENTS_DIR");
  if (usable(value)) return value;
  // The desktop's own record of the folder (user-dirs.dirs), else home.
  const char* documents = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
  if (usable(documents)) return documents;
  return home_dir();
}

}  // namespace qb

// What the benchmarks that drive the real program share besides the X
// display: its files, its fresh folders and the step file its page writes.
#pragma once

#include <sys/inotify.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace typing_bench {

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

inline void write_file(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// In the child about to become the program: configuration, state and
// temporary folders of its own under HOME, so no learner's files are touched.
inline void use_fresh_folders(const std::filesystem::path& home) {
  ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
  ::setenv("XDG_STATE_HOME", (home / "state").c_str(), 1);
  ::setenv("TMPDIR", (home / "tmp").c_str(), 1);
}

// Reads the waiting events of an inotify descriptor; true when one of them
// names the file NAME (the page wrote its next step).
inline bool names_file(int inotify_fd, const char* name) {
  alignas(inotify_event) char buffer[4096];
  const ssize_t n = ::read(inotify_fd, buffer, sizeof buffer);
  bool named = false;
  for (ssize_t at = 0; at < n;) {
    const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
    if (event->len > 0 && std::strcmp(event->name, name) == 0) named = true;
    at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
  }
  return named;
}

}  // namespace typing_bench

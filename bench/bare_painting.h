#pragma once
// How a bare benchmark window paints. The program paints on the processor
// where no GPU render node is open to this user or software GL is forced,
// and leaves a painting set in the environment alone; a bare window measured
// against it must paint the same way, or the comparison hides the program's
// gaps (GL painting emulated on the processor is several times slower). The
// rule is made here, in the benchmarks' own code, so a bare window never
// borrows the program's. Asked for, a bare window paints the other way, to
// show what the choice is worth.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace bare {

inline constexpr const char* kProcessorPaintingVar = "WEBKIT_SKIA_ENABLE_CPU_RENDERING";

inline bool gpu_render_node_open() {
  std::error_code error;
  for (std::filesystem::directory_iterator it("/dev/dri", error), end; !error && it != end; it.increment(error)) {
    const auto name = it->path().filename().native();
    if (name.starts_with("renderD") && ::access(it->path().c_str(), R_OK | W_OK) == 0) return true;
  }
  return false;
}

inline bool processor_painting_set() {
  const char* value = std::getenv(kProcessorPaintingVar);
  return value && std::string_view(value) != "0";
}

// Whether the program, started from this environment, paints on the processor.
inline bool program_paints_on_processor() {
  if (std::getenv(kProcessorPaintingVar)) return processor_painting_set();
  const char* software = std::getenv("LIBGL_ALWAYS_SOFTWARE");
  return (software && std::string_view(software) == "1") || !gpu_render_node_open();
}

// Sets this process's painting, the program's or (with `other`) the other
// one, before its first web view; answers whether it paints on the processor.
// Call before any thread starts: it changes the environment.
inline bool choose_bare_painting(bool other) {
  const bool processor = program_paints_on_processor() != other;
  if (processor)
    ::setenv(kProcessorPaintingVar, "1", 1);
  else
    ::unsetenv(kProcessorPaintingVar);
  return processor;
}

}  // namespace bare

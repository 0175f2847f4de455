#include "painting.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace qb {
namespace {

constexpr const char* kProcessorPainting = "WEBKIT_SKIA_ENABLE_CPU_RENDERING";

bool set_to_one(const char* name) {
  const char* value = std::getenv(name);
  return value && std::string_view(value) == "1";
}

}  // namespace

bool paint_on_processor(const PaintingSetup& setup) {
  if (setup.user_choice) return false;
  return setup.software_gl_forced || !setup.render_node;
}

PaintingSetup this_machine_painting() {
  PaintingSetup setup;
  setup.user_choice = std::getenv(kProcessorPainting) != nullptr;
  setup.software_gl_forced = set_to_one("LIBGL_ALWAYS_SOFTWARE");
  std::error_code error;
  for (std::filesystem::directory_iterator it("/dev/dri", error), end; !error && it != end; it.increment(error)) {
    const auto name = it->path().filename().native();
    if (name.starts_with("renderD") && ::access(it->path().c_str(), R_OK | W_OK) == 0) {
      setup.render_node = true;
      break;
    }
  }
  return setup;
}

void choose_painting() {
  if (paint_on_processor(this_machine_painting())) ::setenv(kProcessorPainting, "1", 0);
}

}  // namespace qb

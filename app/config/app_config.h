#pragma once
// Who the application is and how its one window is created.
#include <cstdint>
#include <string_view>

namespace qb {

inline constexpr std::string_view kProductName = "Quillbay";
inline constexpr std::string_view kVersion = "0.3.0";
inline constexpr std::string_view kIdentifier = "app.marrowfen.quillbay";
inline constexpr std::string_view kPackageName = "quill-bay";
inline constexpr std::string_view kDescription = "Quillbay: learn HTML and CSS";
inline constexpr std::string_view kAuthors = "The Quillbay authors at Marrowfen";

struct Rgba {
  std::uint8_t red, green, blue, alpha;
};

struct WindowConfig {
  std::string_view label = "main";
  std::string_view url = "index.html";
  std::string_view title = kProductName;
  int width = 1280;
  int height = 800;
  int min_width = 960;
  int min_height = 600;
  bool visible = false;  // shown once, by the page or after the delay
  Rgba background{232, 237, 244, 255};
  bool drag_drop = true;
  bool zoom_hotkeys = false;
  bool devtools = false;
};

inline constexpr WindowConfig kMainWindow{};

inline constexpr Rgba kLightBackground{0xe8, 0xed, 0xf4, 255};
inline constexpr Rgba kDarkBackground{0x0f, 0x1a, 0x2b, 255};

}  // namespace qb

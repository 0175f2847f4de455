#include "content/platform_wording.h"

#include <array>
#include <utility>

#include "content/replace.h"

namespace qb {
namespace {

bool ascii_letter_or_digit(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// " Mac" and " Macs" only as whole words: a plain replacement would turn
// " Machine" into " computerhine" and " MacBook" into " computerBook".
std::string replace_mac_words(std::string_view text) {
  constexpr std::string_view kMac = " Mac";
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  for (std::size_t hit; (hit = text.find(kMac, at)) != std::string_view::npos;) {
    std::size_t end = hit + kMac.size();
    const bool plural = end < text.size() && text[end] == 's';
    if (plural) ++end;
    if (end < text.size() && ascii_letter_or_digit(text[end])) {
      out.append(text.substr(at, hit + 1 - at));  // keep the space, look again after it
      at = hit + 1;
      continue;
    }
    out.append(text.substr(at, hit - at));
    out.append(plural ? " computers" : " computer");
    at = end;
  }
  out.append(text.substr(at));
  return out;
}

}  // namespace

std::string platform_text(std::string_view text) {
  // The fold pair goes first, so its Alt becomes Shift before the plain
  // Cmd+ step would leave Ctrl+Alt+[.
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kSteps = {{
      {"Cmd+Alt+[", "Ctrl+Shift+["},
      {"Cmd+Alt+]", "Ctrl+Shift+]"},
      {"Cmd+", "Ctrl+"},
      {"Safari", "your browser"},
  }};
  std::string out(text);
  for (const auto& [from, to] : kSteps) out = replace_all(out, from, to);
  return replace_mac_words(out);
}

void apply_platform_wording(nlohmann::json& value) {
  if (value.is_string()) {
    value = platform_text(value.get_ref<const std::string&>());
  } else if (value.is_array() || value.is_object()) {
    for (auto& element : value) apply_platform_wording(element);
  }
}

}  // namespace qb

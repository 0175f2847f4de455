#include "page_text.h"

#include <array>
#include <string_view>

namespace typing_bench {
namespace {

constexpr std::array<std::string_view, 16> kWords = {
    "river", "lantern", "orange", "quiet", "window", "garden", "silver", "morning",
    "bridge", "paper", "candle", "forest", "yellow", "harbor", "little", "thunder",
};

std::string words_for(int k) {
  std::string out;
  for (int j = 0; j < 8; ++j) {
    if (j > 0) out += ' ';
    out += kWords[static_cast<std::size_t>((k * 3 + j * 5) % 16)];
  }
  return out;
}

std::string body_line(int k) {
  const std::string n = std::to_string(k);
  if (k % 25 == 0) return "<h2 class=\"h" + std::to_string(k % 5) + "\">Line " + n + ": Section " + n + "</h2>";
  if (k % 5 == 1) return "<ul><li>Item " + n + " with <b>bold " + n + "</b> words</li></ul>";
  if (k % 9 == 2)
    return "<div class=\"card\"><span>Card " + n + "</span> <a href=\"#a" + n + "\">to a" + n + "</a></div>";
  return "<p class=\"c" + std::to_string(k % 10) + "\">Line " + n + ": " + words_for(k) + ".</p>";
}

}  // namespace

std::string page_text(int lines) {
  std::string out =
      "<!doctype html>\n"
      "<html lang=\"en\">\n"
      "<head>\n"
      "  <meta charset=\"utf-8\">\n"
      "  <title>Typing bench</title>\n"
      "  <link rel=\"stylesheet\" href=\"rules.css\">\n"
      "</head>\n"
      "<body>\n"
      "<main>\n";
  const int body = lines > 12 ? lines - 12 : 1;
  for (int k = 1; k <= body; ++k) out += "  " + body_line(k) + "\n";
  out += "</main>\n</body>\n</html>\n";
  return out;
}

std::string rules_css() {
  std::string out;
  auto rule = [&out](const std::string& selector, const std::string& body) { out += selector + " { " + body + " }\n"; };
  rule("html", "background: #fdfcf8;");
  rule("body", "font-family: sans-serif; margin: 0; color: #222;");
  rule("main", "max-width: 60rem; margin: 0 auto; padding: 1rem;");
  rule("h2", "font-size: 1.4rem; margin: 1rem 0 0.5rem;");
  rule("p", "line-height: 1.5; margin: 0.3rem 0;");
  rule("ul", "margin: 0.3rem 0; padding-left: 1.5rem;");
  rule("li", "list-style: square;");
  rule("li b", "color: #8a3b12;");
  rule(".card", "border: 1px solid #ccc; border-radius: 6px; padding: 0.4rem; margin: 0.4rem 0;");
  rule(".card span", "font-weight: bold; margin-right: 0.5rem;");
  rule(".card a", "color: #1b5e9e; text-decoration: underline;");
  rule("a:hover", "color: #c0392b;");
  rule("a:focus", "outline: 2px solid #1b5e9e;");
  rule("::selection", "background: #ffe08a;");
  rule("main > :first-child", "margin-top: 0;");
  for (int i = 0; i < 5; ++i)
    rule(".h" + std::to_string(i), "color: hsl(" + std::to_string(i * 70) + ", 50%, 35%); letter-spacing: 0.0" +
                                       std::to_string(i) + "em;");
  for (int i = 0; i < 10; ++i)
    rule(".c" + std::to_string(i), "color: hsl(" + std::to_string(i * 36) + ", 40%, 30%); padding-left: " +
                                       std::to_string(i % 3) + "px;");
  for (int i = 0; i < 10; ++i)
    rule("main .c" + std::to_string(i) + ":hover", "background: hsl(" + std::to_string(i * 36) + ", 60%, 94%);");
  for (int i = 0; i < 10; ++i)
    rule("p.c" + std::to_string(i) + " + p", "border-top: " + std::to_string(i % 2) + "px dotted #ddd;");
  return out;  // 15 + 5 + 10 + 10 + 10 = 50 rules
}

}  // namespace typing_bench

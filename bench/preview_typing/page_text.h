#pragma once
// The page the typing benchmark types into, made the same way for every
// size: 9 head lines, one element per body line, 3 closing lines, and the
// 50 rules of rules.css beside it.
#include <string>

namespace typing_bench {

// A page of `lines` lines in all (at least 13), ending in a newline.
std::string page_text(int lines);
std::string rules_css();

}  // namespace typing_bench

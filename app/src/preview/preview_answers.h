#pragma once
// The answers of the preview scheme apart from the fonts: a page served as
// written but for the font block and the nonce-tagged helper script after
// its doctype, the content type, the no-store and policy headers, and the
// not-found answers.
#include <cstddef>
#include <string>
#include <string_view>

#include "scheme_answer.h"

namespace qb {

// The helper script inserted into every served page, as compiled in.
std::string_view page_helper();

// The policy of page answers with this nonce, and of every other answer.
std::string page_policy(std::string_view nonce);
std::string_view other_policy();

// Every "preview:" in the text becomes the preview origin, in one pass: the
// origin itself holds "preview:", so replacing until none is left would
// never end.
std::string with_preview_origin(std::string_view policy);

// Where injected markup goes: just after a doctype that follows only
// whitespace and comments, else at the start (after a UTF-8 byte-order mark).
std::size_t find_injection_point(std::string_view bytes);

// Whether the name is a web page (html, htm in any case).
bool is_page_name(std::string_view file_name);

enum class InjectHelper { No, Yes };

// The common builder: a page gets the font block, and with the helper asked
// for the script after it; 200 with the headers of its kind.
SchemeAnswer answer_page(std::string body, std::string_view file_name, std::string_view nonce, InjectHelper inject);
// Bytes that live for the whole run; copied only when they are a page.
SchemeAnswer answer_static(std::string_view body, std::string_view file_name, std::string_view nonce,
                           InjectHelper inject);
// Decoded text: the page builder with the helper, a charset added to text types.
SchemeAnswer answer_text(std::string text, std::string_view file_name, std::string_view nonce);
// Bytes read from disk: decoded and served as UTF-8 text when they can be
// (pictures, fonts and media are never decoded), else served as they are.
SchemeAnswer answer_file(std::string bytes, std::string_view file_name, std::string_view nonce);
// 404: a small page naming the file for page names, else empty.
SchemeAnswer answer_not_found(std::string_view file_name, std::string_view nonce);
SchemeAnswer answer_plain_not_found();

// The decoding step of answer_file is skipped for these: nothing in them is text.
bool is_never_decoded(std::string_view file_name);

}  // namespace qb

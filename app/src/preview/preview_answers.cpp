/*
 * Builds preview answers from bytes the caller already holds. answer_file decodes what it can and
 * hands on to answer_text or answer_page; those and answer_static take their headers from
 * page_headers, and for page names the body goes through inject_into, which adds the fonts, the
 * helper script if wanted and the disarmed refresh keywords. The nonce in the script tag has to
 * equal the one in the policy header, so both are filled from the same argument. Only the policy
 * texts are kept here between calls.
 */
#include "preview_answers.h"

#include <array>
#include <utility>
#include <vector>

#include "files/text_codec.h"
#include "kinds/kinds.h"
#include "page_refresh.h"
#include "preview_data.h"
#include "preview_fonts.h"

namespace qb {
namespace {

// Ends with a separator because page_policy puts the script-src directive right behind it; the
// tail opens with a separator of its own.
constexpr std::string_view kPagePolicyHead =
    "default-src 'none'; img-src preview: data: https:; media-src preview: data: https:; "
    "font-src preview: data: https:; style-src preview: 'unsafe-inline' https:; ";
// Browsers do not let base-uri and form-action fall back to default-src, so 'none' in the head
// would not cover them.
constexpr std::string_view kPagePolicyTail = "; base-uri preview:; form-action 'none'";
// Names no script-src, so scripts fall back to default-src 'none' and do not run in an answer that
// is not a page.
constexpr std::string_view kOtherPolicy =
    "default-src 'none'; img-src preview: data:; style-src preview: 'unsafe-inline'; font-src preview: data:";

constexpr std::string_view kNotFoundHead =
    "<!doctype html>\n<html><head><title>Not found</title></head>"
    "<body style=\"font-family: -apple-system, Helvetica, Arial; color: #14233C; padding: 24px; line-height: 1.5;\">"
    "<h1 style=\"font-size: 22px; margin: 0 0 8px;\">This page does not exist yet.</h1>"
    "<p style=\"margin: 0;\">Check the file name in your link: ";
constexpr std::string_view kNotFoundTail = "</p></body></html>\n";

// Sound and video are served as they are; decoding one would read it whole
// only to find it is no text.
constexpr std::array<std::string_view, 13> kMediaExtensions = {"mp3", "mp4", "m4a", "m4v", "mov",  "ogg", "oga",
                                                               "ogv", "opus", "wav", "webm", "flac", "aac"};

// Made once: the policies never change during a run but for the nonce.
const std::string& page_policy_head() {
  static const std::string text = with_preview_origin(kPagePolicyHead);
  return text;
}
const std::string& page_policy_tail() {
  static const std::string text = with_preview_origin(kPagePolicyTail);
  return text;
}

bool is_space(unsigned char c) { return c == 9 || c == 10 || c == 12 || c == 13 || c == 32; }

// Where a comment whose "<!--" ends just before `from` ends, as the browser
// reads it: "<!-->" and "<!--->" close at once, and otherwise "-->" or
// "--!>" closes it (any number of dashes may come before). Markup put inside
// what the browser already left as a comment would be shown as text.
std::size_t comment_end(std::string_view bytes, std::size_t from) {
  if (bytes.substr(from).starts_with(">")) return from + 1;
  if (bytes.substr(from).starts_with("->")) return from + 2;
  // Moves on by one character, not two, so that a run of dashes still closes: with "--->" the
  // first pair is followed by "->" and only the second pair by ">".
  for (std::size_t dashes = bytes.find("--", from); dashes != std::string_view::npos;
       dashes = bytes.find("--", dashes + 1)) {
    const std::string_view after = bytes.substr(dashes + 2);
    if (after.starts_with(">")) return dashes + 3;
    if (after.starts_with("!>")) return dashes + 4;
  }
  return std::string_view::npos;
}

bool equals_nocase_prefix(std::string_view text, std::string_view lower) {
  if (text.size() < lower.size()) return false;
  return equals_ascii_nocase(text.substr(0, lower.size()), lower);
}

// Works in one pass over the input, so the ampersand of an entity just written is not escaped
// again: "a&b<" becomes "a&amp;b&lt;".
std::string escape_html(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 16);
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// The page's bytes with the font block, then the script when asked for, at
// the injection point, and every refresh keyword disarmed: one copy into a
// buffer sized for all of it.
std::string inject_into(std::string_view page, std::string_view nonce, InjectHelper inject) {
  static constexpr std::string_view kOpen = "<script nonce=\"";
  static constexpr std::string_view kClose = "</script>";
  const std::string_view fonts = font_faces();
  const std::string_view helper = page_helper();
  const std::size_t at = find_injection_point(page);
  const std::vector<std::size_t> refreshes = refresh_keywords(page);
  // Must add up the same pieces as the appends below, or the buffer grows midway; the 2 stands for
  // the quote and bracket that end the opening script tag.
  std::size_t size = page.size() + fonts.size() + refreshes.size() * kRefreshDisarm.size();
  if (inject == InjectHelper::Yes) size += kOpen.size() + nonce.size() + 2 + helper.size() + kClose.size();
  std::string out;
  out.reserve(size);
  std::size_t copied = 0;
  // Copies the page from where the last copy stopped up to `end`. Calls must come with ascending
  // offsets, since `end - copied` is unsigned and would wrap.
  auto copy_to = [&](std::size_t end) {
    out.append(page.substr(copied, end - copied));
    copied = end;
  };
  // The offsets are ascending and this iterator is shared by both loops: keywords before the
  // injection point are handled here, the rest after the insertion. With the point at 15 and a
  // keyword at 60, this loop does nothing and the later one copies bytes 15 to 59, then the
  // disarming prefix, and the keyword itself follows with the next copy.
  auto refresh = refreshes.begin();
  for (; refresh != refreshes.end() && *refresh < at; ++refresh) {
    copy_to(*refresh);
    out.append(kRefreshDisarm);
  }
  copy_to(at);
  out.append(fonts);
  if (inject == InjectHelper::Yes) {
    out.append(kOpen);
    out.append(nonce);
    out.append("\">");
    out.append(helper);
    out.append(kClose);
  }
  for (; refresh != refreshes.end(); ++refresh) {
    copy_to(*refresh);
    out.append(kRefreshDisarm);
  }
  copy_to(page.size());
  return out;
}

SchemeAnswer page_headers(std::string_view file_name, std::string_view nonce, bool page) {
  SchemeAnswer answer;
  answer.status = 200;
  answer.headers.reserve(3);
  // Content-Type has to stay the first header, because answer_text rewrites headers.front() to add
  // the charset.
  answer.headers.emplace_back("Content-Type", std::string(mime_for_name(file_name)));
  answer.headers.emplace_back("Cache-Control", "no-store");
  answer.headers.emplace_back("Content-Security-Policy", page ? page_policy(nonce) : std::string(other_policy()));
  return answer;
}

}  // namespace

std::string_view page_helper() {
  return {reinterpret_cast<const char*>(kPageHelperFile.start),
          static_cast<std::size_t>(kPageHelperFile.end - kPageHelperFile.start)};
}

std::string with_preview_origin(std::string_view policy) {
  static constexpr std::string_view kWord = "preview:";
  std::string out;
  // Room for four replacements, the number in the page policy's head, which is the text with the
  // most of them. More would still work, at the price of a reallocation.
  out.reserve(policy.size() + 4 * kPreviewOrigin.size());
  std::size_t from = 0;
  for (std::size_t at; (at = policy.find(kWord, from)) != std::string_view::npos; from = at + kWord.size()) {
    out.append(policy.substr(from, at - from));
    out.append(kPreviewOrigin);
  }
  out.append(policy.substr(from));
  return out;
}

std::string page_policy(std::string_view nonce) {
  const std::string& head = page_policy_head();
  const std::string& tail = page_policy_tail();
  std::string policy;
  // The fixed directive text around the nonce takes 19 characters: 18 before it and the closing
  // quote.
  policy.reserve(head.size() + nonce.size() + 20 + tail.size());
  policy.append(head);
  policy.append("script-src 'nonce-");
  policy.append(nonce);
  policy.append("'");
  policy.append(tail);
  return policy;
}

// The view points into a function static, so it stays valid after the return.
std::string_view other_policy() {
  static const std::string text = with_preview_origin(kOtherPolicy);
  return text;
}

// Skips whitespace and whole comments, then looks for a doctype. Markup placed before a doctype
// would put the browser into quirks mode, hence the point behind it: "<!DOCTYPE html>" at the
// start gives 15, while a page without one gives 0, or 3 after a byte-order mark.
std::size_t find_injection_point(std::string_view bytes) {
  const std::size_t start = bytes.size() > 2 && bytes.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  std::size_t at = start;
  while (true) {
    while (at < bytes.size() && is_space(static_cast<unsigned char>(bytes[at]))) ++at;
    if (bytes.size() - at >= 4 && bytes.substr(at, 4) == "<!--") {
      const std::size_t end = comment_end(bytes, at + 4);
      // An unclosed comment swallows the rest of the page, so there is no doctype to find and the
      // markup goes in front of the comment, where it still takes effect.
      if (end == std::string_view::npos) return start;
      at = end;
      continue;
    }
    break;
  }
  // The size test comes first, and `at` may equal the page's size here when it holds only
  // whitespace and comments.
  if (bytes.size() - at < 9 || !equals_nocase_prefix(bytes.substr(at), "<!doctype")) return start;
  const std::size_t close = bytes.find('>', at);
  return close == std::string_view::npos ? start : close + 1;
}

bool is_page_name(std::string_view file_name) {
  const FileKind* kind = kind_for_name(file_name);
  return kind && kind->is_page;
}

bool is_never_decoded(std::string_view file_name) {
  if (is_picture_name(file_name)) return true;
  const std::string_view type = mime_for_name(file_name);
  if (type.starts_with("image/") || type.starts_with("font/") || type.starts_with("audio/") ||
      type.starts_with("video/"))
    return true;
  // The extension list catches media whose content type does not begin with audio/ or video/.
  const auto extension = extension_of(file_name);
  if (!extension) return false;
  for (std::string_view media : kMediaExtensions)
    if (equals_ascii_nocase(media, *extension)) return true;
  return false;
}

// The page test decides both the policy and the injection, so a body with a script always goes out
// with the policy that carries its nonce.
SchemeAnswer answer_page(std::string body, std::string_view file_name, std::string_view nonce, InjectHelper inject) {
  const bool page = is_page_name(file_name);
  SchemeAnswer answer = page_headers(file_name, nonce, page);
  if (page)
    answer.body = inject_into(body, nonce, inject);
  else
    answer.body = std::move(body);
  return answer;
}

SchemeAnswer answer_static(std::string_view body, std::string_view file_name, std::string_view nonce,
                           InjectHelper inject) {
  const bool page = is_page_name(file_name);
  SchemeAnswer answer = page_headers(file_name, nonce, page);
  if (page)
    answer.body = inject_into(body, nonce, inject);
  else
    answer.body = body;
  return answer;
}

SchemeAnswer answer_text(std::string text, std::string_view file_name, std::string_view nonce) {
  SchemeAnswer answer = answer_page(std::move(text), file_name, nonce, InjectHelper::Yes);
  const std::string_view type = mime_for_name(file_name);
  const bool textual = type.starts_with("text/") || type.ends_with("/json") || type.ends_with("/xml");
  // The bytes are UTF-8 by now, whatever encoding the file had, so the browser is told: "text/css"
  // becomes "text/css; charset=utf-8". A type that already names a charset is left alone.
  if (textual && type.find("charset") == std::string_view::npos)
    answer.headers.front().second = std::string(type) + "; charset=utf-8";
  return answer;
}

SchemeAnswer answer_file(std::string bytes, std::string_view file_name, std::string_view nonce) {
  if (!is_never_decoded(file_name)) {
    auto decoded = decode_text(std::move(bytes));
    // A refusal leaves the bytes where they were.
    if (decoded) return answer_text(std::move(decoded->text), file_name, nonce);
  }
  return answer_page(std::move(bytes), file_name, nonce, InjectHelper::Yes);
}

SchemeAnswer answer_not_found(std::string_view file_name, std::string_view nonce) {
  if (!is_page_name(file_name)) return answer_plain_not_found();
  // The name comes from the requested address and lands in the page's markup, so it is escaped
  // before it is put in.
  const std::string name = escape_html(file_name);
  std::string page;
  page.reserve(kNotFoundHead.size() + name.size() + kNotFoundTail.size());
  page.append(kNotFoundHead);
  page.append(name);
  page.append(kNotFoundTail);
  SchemeAnswer answer = answer_page(std::move(page), file_name, nonce, InjectHelper::Yes);
  // answer_page sets 200, so the status can only be changed after it has run.
  answer.status = 404;
  return answer;
}

SchemeAnswer answer_plain_not_found() {
  SchemeAnswer answer;
  answer.status = 404;
  answer.headers.emplace_back("Cache-Control", "no-store");
  answer.body = std::string();
  return answer;
}

}  // namespace qb

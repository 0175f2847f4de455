/*
 * Turns a raw preview path into an answer. answer_preview calls route, which normalises the path
 * and then tries the sources in a fixed order: compiled-in fonts, Help files, text buffers,
 * picture buffers and last the disk. The buffers in the app state are read under their own locks,
 * and the session token serves as the nonce of the answers. The two trace functions do not affect
 * the answer; on test runs they add lines to a capped list in the same state.
 */
#include "preview_request.h"

#include <chrono>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "app_state.h"
#include "content/catalogues.h"
#include "content/help.h"
#include "files/text_file.h"
#include "files/paths.h"
#include "files/utf8.h"
#include "preview_answers.h"
#include "preview_fonts.h"
#include "project/pictures.h"
#include "root_file.h"

namespace qb {
namespace {

// The first '/'-separated segment names one of the host's own trees.
bool reserved_first_segment(std::string_view path) {
  // Without a slash find gives npos and the whole path is the segment, so a bare "__fonts" is
  // reserved too.
  const std::string_view first = path.substr(0, path.find('/'));
  return first == "__new" || first == "__fonts" || first == "__help";
}

// Compares whole segments, so "/a/../b" is caught while "/a/..b" passes; the segment after the
// last slash is tested before the loop ends.
bool has_dot_dot_segment(std::string_view path) {
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = path.find('/', start);
    const std::string_view segment = path.substr(start, slash == std::string_view::npos ? path.npos : slash - start);
    if (segment == "..") return true;
    if (slash == std::string_view::npos) return false;
    start = slash + 1;
  }
}

std::string_view file_name_of(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

SchemeAnswer font_answer(std::string_view name) {
  const PreviewFont* font = find_preview_font(name);
  if (!font) return answer_plain_not_found();
  SchemeAnswer answer;
  answer.status = 200;
  answer.headers.emplace_back("Content-Type", "font/woff2");
  // A font is fetched with CORS from the page's opaque origin.
  answer.headers.emplace_back("Access-Control-Allow-Origin", "*");
  // Stored as a view: the font is compiled in, so nothing is copied.
  answer.body = font->bytes;
  return answer;
}

// A file of a Help topic's result frame: "__help/TOPIC/NAME". Pages get the
// fonts but no helper; the bytes live as long as the Help document.
SchemeAnswer help_answer(AppState& state, std::string_view rest, std::string_view name, std::string_view nonce) {
  const std::size_t slash = rest.find('/');
  const std::string_view id = rest.substr(0, slash);
  // With no slash after the topic the file name is empty, and the lookup below goes on with that.
  const std::string_view file = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
  const HelpLoad& help = load_help();
  if (!help.document) return answer_plain_not_found();
  const nlohmann::json* topic = find_topic(*help.document, id);
  if (!topic) return answer_plain_not_found();
  const auto files = topic->find("files");
  if (files == topic->end() || !files->is_array()) return answer_plain_not_found();
  for (const nlohmann::json& element : *files) {
    if (!element.is_object()) continue;
    const auto file_name = element.find("name");
    if (file_name == element.end() || !file_name->is_string() || file_name->get_ref<const std::string&>() != file)
      continue;
    const auto picture = element.find("picture");
    // Compares with the JSON value true, so a string "true" or a number 1 does not mark a picture.
    if (picture != element.end() && *picture == true) {
      const auto bytes = picture_bytes(file, state.gallery_dir);
      if (!bytes) return answer_plain_not_found();
      return answer_static({reinterpret_cast<const char*>(bytes->data()), bytes->size()}, name, nonce,
                           InjectHelper::No);
    }
    const auto code = element.find("code");
    if (code == element.end() || !code->is_string()) return answer_plain_not_found();
    return answer_static(code->get_ref<const std::string&>(), name, nonce, InjectHelper::No);
  }
  return answer_plain_not_found();
}

SchemeAnswer disk_answer(AppState& state, const std::string& path, std::string_view name, std::string_view nonce) {
  auto file = open_inside_allowed_root(state, path);
  if (!file) return answer_not_found(name, nonce);
  // Pages are read whole whatever their size, because the markup has to be put into them. Other
  // files are read only if they may be decoded and are at most MAX_TEXT_BYTES long.
  if (!is_page_name(name) && (is_never_decoded(name) || file->size > MAX_TEXT_BYTES)) {
    // Streamed from the open file: a project's video is never held whole.
    SchemeAnswer answer = answer_static({}, name, nonce, InjectHelper::No);
    // release() hands the descriptor to the answer, so whoever consumes the body has to close it.
    answer.body = FileBody{file->fd.release(), file->size};
    return answer;
  }
  auto bytes = read_all(file->fd.get(), file->size);
  if (!bytes) return answer_not_found(name, nonce);
  return answer_file(std::move(bytes).value(), name, nonce);
}

SchemeAnswer route(AppState& state, std::string_view raw_path) {
  const std::string_view nonce = state.session_token;
  const auto relative = preview_relative_path(raw_path);
  if (!relative) {
    // Reached when the decoded path holds a NUL byte. The path is decoded again only to name the
    // file in the not-found page.
    const std::string decoded = lossy_utf8(percent_decode_bytes(raw_path));
    return answer_not_found(file_name_of(decoded), nonce);
  }
  const std::string& path = *relative;
  const std::string_view name = file_name_of(path);

  // Tested on the decoded path, so a ".." written with percent signs is caught as well, and before
  // any source is looked at.
  if (has_dot_dot_segment(path)) return answer_not_found(name, nonce);
  // The numbers 8 here and 7 below are the lengths of the prefixes, slash included.
  if (path.starts_with("__fonts/")) return font_answer(std::string_view(path).substr(8));
  if (path.starts_with("__help/")) return help_answer(state, std::string_view(path).substr(7), name, nonce);

  const bool unsaved = path.starts_with("__new/");
  std::optional<std::string> text;
  {
    // The text is copied inside this block so that the lock is gone before the page is built.
    // Buffers come before the disk, so an open file is shown as it stands in the editor's buffer.
    auto buffers = state.text_buffers.read();
    if (auto it = buffers->find(path); it != buffers->end()) text = it->second;
  }
  if (text) return answer_text(std::move(*text), name, nonce);

  std::optional<std::span<const unsigned char>> picture;
  {
    auto buffers = state.picture_buffers.read();
    if (auto it = buffers->find(path); it != buffers->end()) picture = it->second;
  }
  if (picture) {
    const std::string_view bytes(reinterpret_cast<const char*>(picture->data()), picture->size());
    return answer_static(bytes, name, nonce, InjectHelper::No);
  }

  // Files of a project never saved have no place on disk to be looked for.
  if (unsaved) return answer_not_found(name, nonce);
  return disk_answer(state, path, name, nonce);
}

std::uint64_t now_ms() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
  // A clock set before 1970 gives a negative count, which would wrap to a huge unsigned number.
  return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

// A line that cannot be kept (no memory) is lost; the request goes on.
void append_trace(AppState& state, const std::function<std::string()>& make_line) {
  try {
    std::string line = make_line();
    auto trace = state.preview_trace.lock();
    trace->push_back(std::move(line));
    while (trace->size() > kPreviewTraceCap) trace->pop_front();
  } catch (...) {
  }
}

}  // namespace

// Gives the key used for the buffers and the disk: "///home/a%20b.html" becomes "/home/a b.html",
// "/__new/x.html" becomes "__new/x.html", and an empty path becomes "/".
std::optional<std::string> preview_relative_path(std::string_view raw_path) {
  const std::string decoded = percent_decode_bytes(raw_path);
  // Checked on the decoded bytes, since "%00" only turns into a NUL there.
  if (decoded.find('\0') != std::string::npos) return std::nullopt;
  std::string text = lossy_utf8(decoded);
  const std::size_t first = text.find_first_not_of('/');
  text.erase(0, first == std::string::npos ? text.size() : first);
  // Absolute paths keep one '/', so the key equals the tab's path.
  if (!reserved_first_segment(text)) text.insert(text.begin(), '/');
  return text;
}

SchemeAnswer answer_preview(AppState& state, std::string_view raw_path) {
  try {
    return route(state, raw_path);
  } catch (...) {
    // An answer that is never finished leaves the frame loading for ever.
    return answer_plain_not_found();
  }
}

// Works for each kind of body without consuming it; for a streamed file it is the size recorded at
// opening, and nothing is read.
std::uint64_t body_length(const SchemeAnswer& answer) {
  if (const auto* owned = std::get_if<std::string>(&answer.body)) return owned->size();
  if (const auto* view = std::get_if<std::string_view>(&answer.body)) return view->size();
  return std::get<FileBody>(answer.body).length;
}

void trace_preview_request(AppState& state, std::string_view request_text) {
  if (!state.is_test_run()) return;
  append_trace(state, [&] { return std::to_string(now_ms()) + " req " + std::string(request_text); });
}

void trace_preview_answer(AppState& state, const SchemeAnswer& answer, std::string_view request_text) {
  if (!state.is_test_run()) return;
  // Capturing by reference is fine because append_trace runs the function before it returns.
  append_trace(state, [&] {
    return std::to_string(now_ms()) + " answer " + std::to_string(answer.status) + " " +
           std::to_string(body_length(answer)) + " bytes " + std::string(request_text);
  });
}

}  // namespace qb

/*
 * Answers a raw gallery path with a picture's bytes or with one uniform 404. The path is checked
 * piece by piece before the disk is touched: a leading slash, one of two folder names, then a file
 * name that passes the gallery's rule. The outer function turns an exception on the way into the
 * same 404.
 */
#include "gallery_answer.h"

#include <limits>
#include <string>

#include "files/text_file.h"
#include "kinds/kinds.h"
#include "project/pictures.h"

namespace qb {
namespace {

SchemeAnswer not_found() {
  SchemeAnswer answer;
  answer.status = 404;
  answer.body = std::string();
  return answer;
}

SchemeAnswer answer_from(std::string_view raw_path, const std::filesystem::path& gallery) {
  if (!raw_path.starts_with('/')) return not_found();
  const std::string_view rest = raw_path.substr(1);
  const std::size_t slash = rest.find('/');
  if (slash == std::string_view::npos) return not_found();
  const std::string_view folder = rest.substr(0, slash);
  // Everything after the second slash counts as the name, further slashes included, so
  // "/thumbs/a/b.png" hands "a/b.png" to the name check.
  const std::string_view name = rest.substr(slash + 1);
  if (folder != "thumbs" && folder != "previews") return not_found();
  if (!is_gallery_picture_name(name) || gallery.empty()) return not_found();
  auto bytes = read_file_bytes(gallery / std::string(folder) / std::string(name),
                               std::numeric_limits<std::uint64_t>::max());
  if (!bytes) return not_found();
  SchemeAnswer answer;
  answer.status = 200;
  answer.headers.emplace_back("Content-Type", std::string(mime_for_name(raw_path)));
  answer.headers.emplace_back("Cache-Control", "max-age=31536000");
  answer.body = std::move(bytes).value();
  return answer;
}

}  // namespace

SchemeAnswer answer_gallery(std::string_view raw_path, const std::filesystem::path& gallery) {
  try {
    return answer_from(raw_path, gallery);
  } catch (...) {
    return not_found();
  }
}

}  // namespace qb

// Commands of text files: reading them with their style, writing them back.
#include <filesystem>
#include <vector>

#include "app.h"
#include "commands/commands.h"
#include "commands/write_file_record.h"
#include "files/leftovers.h"
#include "files/paths.h"
#include "files/safe_write.h"
#include "files/text_codec.h"
#include "files/text_file.h"
#include "files/text_style.h"
#include "kinds/kinds.h"

namespace qb {
namespace {

Json style_json(const FileStyle& style) {
  Json indent = Json::object();
  indent["tabs"] = style.indent.tabs;
  indent["width"] = style.indent.width;
  Json out = Json::object();
  out["bom"] = style.bom;
  out["encoding"] = encoding_name(style.encoding);
  out["eol"] = line_ending_name(style.eol);
  out["mixedEol"] = style.mixed_eol;
  out["finalNewline"] = style.final_newline;
  out["indent"] = std::move(indent);
  return out;
}

Json read_result(const std::filesystem::path& path, Result<DecodedText> read) {
  const std::string name = file_name_text(path);
  Json out = Json::object();
  out["path"] = slash_path(path);
  out["name"] = name;
  if (!read) {
    out["text"] = nullptr;
    out["error"] = error_code(read.error());
    out["style"] = nullptr;
    return out;
  }
  const IsWeb is_web = kind_for_name(name) ? IsWeb::Yes : IsWeb::No;
  const FileStyle style = guess_style(read->text, read->bom, read->encoding, is_web);
  out["text"] = nullptr;
  out["error"] = nullptr;
  out["style"] = style_json(style);
  // Filled in last: a key added after it would grow the record and copy the
  // whole text.
  out["text"] = std::move(read->text);
  return out;
}

Json read_one(const std::string& given) {
  const std::filesystem::path path(given);
  auto resolved = canonical_path(path);
  if (!resolved) return read_result(path, FileError::CannotRead);
  // A path that is not UTF-8 reaches the page changed (U+FFFD in place of its
  // bad bytes), and a save would write a new file beside this one: it is not
  // opened at all.
  if (!is_valid_utf8(path.native()) || !is_valid_utf8(resolved->native()))
    return read_result(path, FileError::CannotRead);
  // The learner named this path, so a link in it is followed: the file read
  // is the one it leads to, and the answer names that file.
  return read_result(*resolved, read_text_file(*resolved));
}

}  // namespace

Outcome cmd_read_files(App&, const Args& args) {
  Json results = Json::array();
  for (const std::string& path : args.texts("paths")) results.push_back(read_one(path));
  return Outcome::reply(std::move(results));
}

Outcome cmd_write_files(App&, const Args& args) {
  Json results = Json::array();
  std::vector<std::filesystem::path> saved;
  for (const WriteFile& file : args.records<WriteFile>("files", read_write_file)) {
    Json out = Json::object();
    out["path"] = file.path;
    Result<void> written = FileError::CannotWrite;
    auto bytes = encode_text(file.text, file.bom, file.encoding, file.eol);
    if (!bytes) {
      written = bytes.error();
    } else {
      written = safe_write(file.path, *bytes, file.must_not_exist ? MustNotExist::Yes : MustNotExist::No);
    }
    out["ok"] = written.ok();
    out["error"] = written ? Json(nullptr) : Json(error_code(written.error()));
    results.push_back(std::move(out));
    if (written) saved.push_back(file.path);
  }
  // A save killed halfway left its temporary files there.
  remove_leftover_temp_files_beside(saved);
  return Outcome::reply(std::move(results));
}

}  // namespace qb

#include "refs/rewrite_plan.h"

#include <atomic>
#include <exception>
#include <mutex>

#include "files/fingerprint.h"
#include "files/leftovers.h"
#include "files/paths.h"
#include "files/plain_read.h"
#include "files/text_codec.h"
#include "files/text_file.h"
#include "files/text_style.h"
#include "refs/file_groups.h"

namespace qb {
namespace {

namespace fs = std::filesystem;

std::string as_string(const Bytes& bytes) { return std::string(as_chars(bytes)); }

bool fits(std::string_view bytes, std::uint64_t size, std::string_view hash) {
  return bytes.size() == size && file_fingerprint(bytes) == hash;
}

// CR LF, then every lone CR, as LF: the text the editor holds.
std::string editor_endings(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      out += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

struct Planned {
  std::string bytes;
  std::optional<std::string> text;
};

Result<Planned> plan_open(const RewriteFile& entry, const std::string& current) {
  if (!entry.text) return FileError::CannotWrite;
  const std::string& text = *entry.text;
  if (!fits(text, entry.size, entry.hash) && !fits(current, entry.size, entry.hash)) return FileError::ChangedOnDisk;
  auto encoded = encode_text(text, entry.bom, entry.encoding, entry.eol);
  if (!encoded) return FileError::CannotWrite;

  if (as_chars(*encoded) == current) {
    auto new_text = apply_spans(text, entry.spans, Utf16Offsets::Yes);
    if (!new_text) return FileError::CannotWrite;
    auto bytes = encode_text(*new_text, entry.bom, entry.encoding, entry.eol);
    if (!bytes) return FileError::CannotWrite;
    return Planned{as_string(*bytes), std::move(*new_text)};
  }
  // The disk's line endings differ from the tab's (or are mixed): the file is
  // taken only when it is the tab's text in the tab's encoding, and every
  // line keeps the ending it has.
  auto decoded = decode_text(as_bytes(current));
  if (!decoded || editor_endings(decoded->text) != text) return FileError::ChangedOnDisk;
  auto unconverted = encode_text(decoded->text, entry.bom, entry.encoding, "lf");
  if (!unconverted || as_chars(*unconverted) != current) return FileError::ChangedOnDisk;
  auto new_text = apply_spans(text, entry.spans, Utf16Offsets::Yes);
  if (!new_text) return FileError::CannotWrite;
  auto disk_text = apply_spans_keeping_endings(decoded->text, text, entry.spans);
  if (!disk_text) return disk_text.error();
  auto bytes = encode_text(*disk_text, entry.bom, entry.encoding, "lf");
  if (!bytes) return FileError::CannotWrite;
  return Planned{as_string(*bytes), std::move(*new_text)};
}

Result<Planned> plan_closed(const RewriteFile& entry, const std::string& current) {
  if (!fits(current, entry.size, entry.hash)) return FileError::ChangedOnDisk;
  auto decoded = decode_text(as_bytes(current));
  if (!decoded) return FileError::ChangedOnDisk;
  // The file's own style; mixed endings are written as they are.
  const FileStyle style = guess_style(decoded->text, decoded->bom, decoded->encoding, IsWeb::No);
  const LineEnding eol = style.mixed_eol ? LineEnding::Lf : style.eol;
  auto new_text = apply_spans(decoded->text, entry.spans, Utf16Offsets::No);
  if (!new_text) return FileError::CannotWrite;
  auto bytes = encode_text(*new_text, decoded->bom, decoded->encoding, eol);
  if (!bytes) return FileError::CannotWrite;
  return Planned{as_string(*bytes), std::nullopt};
}

FileError write_failure(FileError error) {
  if (error == FileError::FolderGone || error == FileError::ChangedOnDisk) return error;
  return FileError::CannotWrite;
}

struct Written {
  fs::path path;
  std::string old_bytes;
  std::string new_bytes;
};

RewriteResult apply_one(const RewriteFile& entry, std::span<const fs::path> roots, const WriteOps& ops,
                        std::vector<Written>* written) {
  RewriteResult result;
  auto fail = [&](FileError error) {
    result.error = error;
    return std::move(result);
  };
  if (entry.path.find('\0') != std::string::npos) return fail(FileError::CannotWrite);
  auto path = check_writable(entry.path, roots);
  if (!path) return fail(path.error());
  // No plan holds a file over the limit, so a larger one has changed and is
  // not read.
  const std::uint64_t limit = entry.open ? MAX_TEXT_BYTES : std::min<std::uint64_t>(entry.size, MAX_TEXT_BYTES);
  auto current = read_plain_file(*path, limit);
  if (!current) return fail(current.error() == FileError::TooBig ? FileError::ChangedOnDisk : FileError::CannotWrite);

  auto planned = entry.open ? plan_open(entry, *current) : plan_closed(entry, *current);
  if (!planned) return fail(planned.error());

  if (planned->bytes != *current) {
    // An editor outside may save the file while the new bytes are written:
    // that save is kept, and this file answers that it changed.
    const OnDisk found{current->size(), file_fingerprint(*current)};
    Result<void> saved = safe_replace(*path, as_bytes(planned->bytes), found, ops);
    if (!saved) return fail(write_failure(saved.error()));
    if (written) written->push_back({*path, *current, planned->bytes});
  }
  result.size = planned->bytes.size();
  result.hash = file_fingerprint(planned->bytes);
  result.text = std::move(planned->text);
  result.old_bytes = std::move(*current);
  return result;
}

}  // namespace

RewriteResult apply_rewrite(const RewriteFile& entry, std::span<const fs::path> roots, const WriteOps& ops) {
  return apply_one(entry, roots, ops, nullptr);
}

std::vector<RewriteResult> rewrite_files(std::span<const RewriteFile> plan, std::span<const fs::path> roots,
                                         const WriteOps& ops) {
  std::vector<RewriteResult> results(plan.size());
  std::vector<Written> written;
  std::mutex written_lock;
  std::exception_ptr failure;
  std::atomic<bool> stop{false};
  std::vector<std::string> keys;
  keys.reserve(plan.size());
  for (const RewriteFile& entry : plan) keys.push_back(written_file_key(entry.path));
  // Files are independent, and most of a rewrite is waiting for the disk to
  // flush each one: a few threads share the plan.
  run_by_file(keys, [&](std::size_t i) {
    if (stop) return;
    std::vector<Written> mine;
    try {
      results[i] = apply_one(plan[i], roots, ops, &mine);
    } catch (...) {
      stop = true;
      std::lock_guard<std::mutex> guard(written_lock);
      if (!failure) failure = std::current_exception();
    }
    std::lock_guard<std::mutex> guard(written_lock);
    for (Written& w : mine) written.push_back(std::move(w));
  });
  if (!failure) {
    // Temporary files a killed rewrite left there would otherwise stay until
    // that same file is written again.
    std::vector<fs::path> paths;
    for (const Written& w : written) paths.push_back(w.path);
    remove_leftover_temp_files_beside(paths);
    return results;
  }

  // The page rolls back only the files it was told about, and it hears
  // about none: put every file back while its rewritten bytes are known.
  for (const Written& w : written) {
    try {
      const OnDisk rewritten{w.new_bytes.size(), file_fingerprint(w.new_bytes)};
      (void)safe_replace(w.path, as_bytes(w.old_bytes), rewritten, ops);
    } catch (...) {
      // Each file is tried on its own; the first failure is the one reported.
    }
  }
  std::rethrow_exception(failure);
}

std::vector<fs::path> canonical_roots(std::span<const std::string> roots) {
  std::vector<fs::path> out;
  for (const std::string& root : roots)
    if (auto canonical = canonical_path(root)) out.push_back(std::move(*canonical));
  return out;
}

}  // namespace qb

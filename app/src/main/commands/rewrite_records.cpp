/*
 * Reads the JSON records of planned rewrites and written files into their structs. Each struct
 * reader first resets its output, then lets a StructReader fetch the fields by their index in a
 * name list, and returns the first error text or nothing. The two `_arg` functions at the end wrap
 * these readers for the command table and gather the records in a vector inside a std::any.
 */
#include "commands/rewrite_records.h"

#include <array>

#include "commands/records.h"
#include "dispatch/arg_check.h"

namespace qb {
namespace {

constexpr std::array<std::string_view, 4> kSpanFields = {"from", "to", "oldText", "newText"};
// The order is also that of the array form. Since `spans` at index 4 is required, an array needs
// at least five values, even though `open` at index 1 is optional in an object.
constexpr std::array<std::string_view, 9> kRewriteFields = {"path", "open",  "size",     "hash", "spans",
                                                            "text", "bom",   "encoding", "eol"};
constexpr std::array<std::string_view, 4> kWrittenFields = {"path", "at", "size", "hash"};

ReadError read_rewrite_span(const Json& value, RewriteSpan& out) {
  out = RewriteSpan{};
  StructReader reader(value, "RewriteSpan", kSpanFields);
  reader.required<std::uint64_t>(0, out.from, read_count);
  reader.required<std::uint64_t>(1, out.to, read_count);
  reader.required<std::string>(2, out.old_text, read_text);
  reader.required<std::string>(3, out.new_text, read_text);
  return reader.error();
}

ReadError read_spans(const Json& value, std::vector<RewriteSpan>& out) {
  return read_list<RewriteSpan>(value, out, read_rewrite_span);
}

// Filled only after the read succeeds. An empty string still gives a filled optional, so empty
// text stays distinct from no text.
ReadError read_maybe_text(const Json& value, std::optional<std::string>& out) {
  std::string text;
  if (auto error = read_text(value, text)) return error;
  out = std::move(text);
  return std::nullopt;
}

}  // namespace

ReadError read_rewrite_file(const Json& value, RewriteFile& out) {
  out = RewriteFile{};
  StructReader reader(value, "RewriteFile", kRewriteFields);
  reader.required<std::string>(0, out.path, read_text);
  reader.optional<bool>(1, out.open, read_bool);
  reader.required<std::uint64_t>(2, out.size, read_count);
  reader.required<std::string>(3, out.hash, read_text);
  reader.required<std::vector<RewriteSpan>>(4, out.spans, read_spans);
  reader.optional<std::optional<std::string>>(5, out.text, read_maybe_text);
  reader.optional<bool>(6, out.bom, read_bool);
  reader.optional<std::string>(7, out.encoding, read_text);
  reader.optional<std::string>(8, out.eol, read_text);
  return reader.error();
}

ReadError read_written_file(const Json& value, WrittenFile& out) {
  out = WrittenFile{};
  // Only arrays are held to the exact length: three values fail with "invalid length 3", while an
  // object may leave out `at`.
  if (value.is_array() && value.size() != kWrittenFields.size())
    return "invalid length " + std::to_string(value.size()) + ", expected struct WrittenFile with 4 elements";
  StructReader reader(value, "WrittenFile", kWrittenFields);
  reader.required<std::string>(0, out.path, read_text);
  reader.optional<std::optional<std::string>>(1, out.at, read_maybe_text);
  reader.required<std::uint64_t>(2, out.size, read_count);
  reader.required<std::string>(3, out.hash, read_text);
  return reader.error();
}

ReadError read_rewrite_file_arg(const Json& element, std::any& out) {
  return read_record_element<RewriteFile, read_rewrite_file>(element, out);
}

ReadError read_written_file_arg(const Json& element, std::any& out) {
  return read_record_element<WrittenFile, read_written_file>(element, out);
}

}  // namespace qb

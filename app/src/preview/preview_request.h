#pragma once
// One request of the preview scheme, from its raw path to its answer, and the
// trace lines a test run keeps of requests and answers.
#include <optional>
#include <string>
#include <string_view>

#include "scheme_answer.h"

namespace qb {

struct AppState;

// The path the routes look up: the raw path percent-decoded once (a '%'
// without two hex digits stays), read as UTF-8 with invalid sequences
// replaced, every leading '/' removed and one put back unless the first
// segment is __new, __fonts or __help. Nothing when the decoded path holds
// a NUL: no lookup may see a path the system would cut short.
std::optional<std::string> preview_relative_path(std::string_view raw_path);

// The answer to one request, by the routes in order: ".." segments, fonts,
// Help files, text buffers, picture buffers, unsaved projects, the allowed
// folders on disk. Never throws: any failure while building gives the plain
// 404, so the frame never waits for ever. Safe from any thread.
SchemeAnswer answer_preview(AppState& state, std::string_view raw_path);

// In a test run: "MS req REQUEST" and "MS answer STATUS N bytes REQUEST",
// the trace kept to its newest 3,000 lines. Nothing otherwise.
void trace_preview_request(AppState& state, std::string_view request_text);
void trace_preview_answer(AppState& state, const SchemeAnswer& answer, std::string_view request_text);

// The length of the body as it will be sent.
std::uint64_t body_length(const SchemeAnswer& answer);

}  // namespace qb

#pragma once
// How one request of the preview or gallery scheme travels: started where it
// arrived (the shell's main thread, which must not wait), answered on the
// runtime's blocking pool, handed to `finish` exactly once. The shell's
// `finish` posts the answer back to the main thread and completes the
// WebKit request there.
#include <functional>
#include <string>

#include "scheme_answer.h"

namespace qb {

struct App;

using SchemeFinish = std::function<void(SchemeAnswer)>;

// Writes the "req" trace line (test runs) before it returns; the "answer"
// line is written on the worker just before `finish`.
void start_preview_request(App& app, std::string raw_path, std::string request_text, SchemeFinish finish);
void start_gallery_request(App& app, std::string raw_path, SchemeFinish finish);

}  // namespace qb

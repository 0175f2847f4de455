#pragma once
// The preview and gallery schemes as the shell runs them: a note on the main
// thread when a request arrives, and the answer built on the blocking pool.
#include "scheme_answer.h"
#include "scheme_request.h"

namespace qb {

struct AppState;

// Main thread, as a preview request arrives: its "req" line (test runs).
void note_preview_request(AppState& state, const SchemeRequest& request);
// Blocking pool: the preview's answer and its "answer" line (test runs).
SchemeAnswer build_preview_answer(AppState& state, const SchemeRequest& request);
// Blocking pool: the gallery's answer; the gallery keeps no trace.
SchemeAnswer build_gallery_answer(const AppState& state, const SchemeRequest& request);

}  // namespace qb

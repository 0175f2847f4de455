/*
 * Hands scheme requests to the functions that answer them: the preview looks up request.path but
 * traces request.uri, and its answer is traced just before it goes back to the caller.
 */
#include "scheme_requests.h"

#include "app_state.h"
#include "gallery_answer.h"
#include "preview_request.h"

namespace qb {

void note_preview_request(AppState& state, const SchemeRequest& request) {
  trace_preview_request(state, request.uri);
}

SchemeAnswer build_preview_answer(AppState& state, const SchemeRequest& request) {
  SchemeAnswer answer = answer_preview(state, request.path);
  trace_preview_answer(state, answer, request.uri);
  return answer;
}

SchemeAnswer build_gallery_answer(const AppState& state, const SchemeRequest& request) {
  return answer_gallery(request.path, state.gallery_dir);
}

}  // namespace qb

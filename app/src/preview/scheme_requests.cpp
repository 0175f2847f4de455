#include "scheme_requests.h"

#include <utility>

#include "app.h"
#include "gallery_answer.h"
#include "preview_answers.h"
#include "preview_request.h"

namespace qb {
namespace {

// A request the pool could not take is still answered: an unfinished one
// leaves the frame loading for ever.
void spawn_or_refuse(App& app, std::function<void()> task, const SchemeFinish& finish, SchemeAnswer refusal) {
  try {
    app.runtime.blocking.spawn(std::move(task));
  } catch (...) {
    finish(std::move(refusal));
  }
}

}  // namespace

void start_preview_request(App& app, std::string raw_path, std::string request_text, SchemeFinish finish) {
  trace_preview_request(app.state, request_text);
  auto shared = std::make_shared<SchemeFinish>(std::move(finish));
  auto task = [&app, raw_path = std::move(raw_path), request_text = std::move(request_text), shared] {
    SchemeAnswer answer = answer_preview(app.state, raw_path);
    trace_preview_answer(app.state, answer, request_text);
    (*shared)(std::move(answer));
  };
  spawn_or_refuse(app, std::move(task), *shared, answer_plain_not_found());
}

void start_gallery_request(App& app, std::string raw_path, SchemeFinish finish) {
  auto shared = std::make_shared<SchemeFinish>(std::move(finish));
  auto task = [raw_path = std::move(raw_path), shared] { (*shared)(answer_gallery(raw_path)); };
  SchemeAnswer refusal;
  refusal.status = 404;
  refusal.body = std::string();
  spawn_or_refuse(app, std::move(task), *shared, std::move(refusal));
}

}  // namespace qb

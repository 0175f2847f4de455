#pragma once
// The page's custom schemes. Each request is read on the main thread (where
// a scheme may note it, say in a trace), its answer is built as plain data
// on the blocking pool, and the response is finished on the main thread,
// exactly once. This file is the only code that turns a SchemeAnswer into a
// WebKit response.
#include <webkit2/webkit2.h>

#include <functional>

#include "scheme_answer.h"
#include "scheme_request.h"

namespace qb {

class TaskPool;

// Main thread, before the answer is built; may be empty.
using SchemeArrival = std::function<void(const SchemeRequest&)>;
// A worker of the blocking pool; a throw answers a plain 404.
using SchemeBuilder = std::function<SchemeAnswer(const SchemeRequest&)>;

struct SchemeServer {
  SchemeArrival arrived;
  SchemeBuilder answer;  // empty: every request is answered as not found
};

// Registers `name` on the context. None of the schemes is registered as
// local: that breaks module scripts, and cross-origin reads are decided by
// the Access-Control-Allow-Origin header of each answer.
void register_scheme(WebKitWebContext* context, const char* name, SchemeServer server, TaskPool& blocking);

// Finishes `request` with `answer` on the calling thread, which must be the
// main one; an answer with no body is answered as not found.
void finish_scheme_request(WebKitURISchemeRequest* request, SchemeAnswer answer);

}  // namespace qb

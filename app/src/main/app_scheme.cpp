#include "app_scheme.h"

#include "frontend.h"

namespace qb {

SchemeAnswer app_scheme_answer(const SchemeRequest& request) {
  const FrontendAnswer found = resolve_frontend(request.uri);
  SchemeAnswer answer;
  if (!found.file) {
    answer.status = 500;
    answer.headers = {{"Content-Type", "text/plain"}};
    answer.body = "asset not found: " + found.path;
    return answer;
  }
  answer.headers = {{"Content-Type", found.content_type}, {"Access-Control-Allow-Origin", std::string(kAppOrigin)}};
  if (found.policy) answer.headers.emplace_back("Content-Security-Policy", *found.policy);
  // The table's bytes live as long as the program: the answer borrows them.
  answer.body = std::string_view(reinterpret_cast<const char*>(found.file->bytes), found.file->size);
  return answer;
}

}  // namespace qb

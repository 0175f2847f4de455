#pragma once
// The answers of the app's own origin (`quillbay:`): the page's embedded
// files with their type and policy.
#include "scheme_answer.h"
#include "scheme_request.h"

namespace qb {

SchemeAnswer app_scheme_answer(const SchemeRequest& request);

}  // namespace qb

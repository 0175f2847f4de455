#pragma once
// The learner's pages and the template gallery, as the window serves them.
#include "schemes.h"

namespace qb {

struct App;

SchemeServer preview_server(App& app);
SchemeServer gallery_server(App& app);

}  // namespace qb

#include "preview_servers.h"

#include "app.h"
#include "scheme_requests.h"

namespace qb {

SchemeServer preview_server(App& app) {
  AppState* state = &app.state;
  return {[state](const SchemeRequest& request) { note_preview_request(*state, request); },
          [state](const SchemeRequest& request) { return build_preview_answer(*state, request); }};
}

SchemeServer gallery_server(App& app) {
  const AppState* state = &app.state;
  return {{}, [state](const SchemeRequest& request) { return build_gallery_answer(*state, request); }};
}

}  // namespace qb

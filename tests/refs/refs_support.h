#pragma once
// Calls of the reference commands the way the page makes them.
#include <string>
#include <utility>
#include <vector>

#include "support/dispatch_call.h"

namespace qb::testing {

// The spans found in one text of a project without a folder: `file` and
// `target` are paths below the project.
inline Json spans_in(App& app, const std::string& file, const std::string& text, const std::string& target,
                     const std::string& new_name) {
  Json open = Json::array();
  open.push_back(Json::array({"__new/p/" + file, text}));
  const Json got = reply(app, "find_references",
                         Json{{"root", "__new/p"}, {"target", "__new/p/" + target}, {"newName", new_name},
                              {"open", open}, {"walk", false}});
  if (got["files"].empty()) return Json::array();
  return got["files"][0]["spans"];
}

// (oldText, newText) of each span, in order.
inline std::vector<std::pair<std::string, std::string>> edits_of(const Json& spans) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const Json& span : spans) out.emplace_back(span["oldText"], span["newText"]);
  return out;
}

}  // namespace qb::testing

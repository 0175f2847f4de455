#pragma once
// What the window's bridge does with one call text of the page, apart from
// GTK: reads it once and strictly, lets it through the permissions, and
// answers it or hands it to the dispatcher. Every text that reaches here is
// answered, a text the host cannot read with the argument error.
#include <functional>
#include <string>
#include <string_view>

#include "dispatch/dispatcher.h"
#include "permissions.h"

namespace qb {

struct App;

// Runs a granted shell command of the window ("plugin:window|start_dragging").
using ShellCommand = std::function<void(const std::string& name)>;

void answer_call_text(App& app, std::string_view text, Content content, Reply reply, const ShellCommand& run_shell);

}  // namespace qb

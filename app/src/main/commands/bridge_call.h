#pragma once
// What the window's bridge does with one call text of the page, apart from
// GTK: reads it once and strictly, lets it through the permissions, and
// answers it or hands it to the dispatcher. Every text that reaches here is
// answered, a text the host cannot read with the argument error.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "dispatch/dispatcher.h"
#include "dispatch/request.h"
#include "permissions.h"

namespace qb {

struct App;

// Runs a granted shell command of the window ("plugin:window|start_dragging").
using ShellCommand = std::function<void(const std::string& name)>;

void answer_call_text(App& app, std::string_view text, Content content, Reply reply, const ShellCommand& run_shell);

// The two halves of answer_call_text, for a text read away from the thread
// that delivers calls. The reading needs nothing but the text and runs on
// any thread.
Request read_call_text(std::string_view text);
// Whether answer_request must run on the thread that delivers calls: for a
// shell command of the window, or a command that runs at once there; any
// other call may be answered from the thread that read it.
bool answers_on_delivering_thread(const Request& request, Content content);
// On the thread that delivers calls, or where the above allows. `arrival` is the call's number taken
// when it arrived (take_arrival), or 0 to number it now.
void answer_request(App& app, Request request, Content content, Reply reply, const ShellCommand& run_shell,
                    std::uint64_t arrival = 0);

}  // namespace qb

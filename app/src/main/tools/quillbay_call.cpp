// quillbay-call: runs host commands through the same dispatcher the window
// uses, without a window. Test tooling for checking the host from outside.
//
//   quillbay-call [SWITCHES] NAME ['JSON-ARGS']   one command
//   quillbay-call [SWITCHES] --lines              {"cmd":..,"args":..} per line,
//                                                 or {"preview": RAWPATH} or
//                                                 {"gallery": RAWPATH}: the
//                                                 scheme's answer, body in Base64
#include <unistd.h>

#include <glib.h>

#include <future>
#include <iostream>
#include <string>
#include <vector>

#include "app.h"
#include "commands/command_table.h"
#include "dispatch/dispatcher.h"
#include "dispatch/request.h"
#include "file_size_signal.h"
#include "gallery_answer.h"
#include "preview_request.h"

namespace {

struct Answer {
  bool ok;
  qb::Json value;
};

// Runs one call and waits for its answer.
Answer call(qb::App& app, const std::string& name, qb::Json args) {
  std::promise<Answer> done;
  auto answered = done.get_future();
  qb::Reply reply([&done](bool ok, qb::Json value) { done.set_value({ok, std::move(value)}); });
  if (!qb::dispatch_command(app, {name, std::move(args), std::move(reply)})) {
    // The reply was dropped unanswered inside dispatch; take the bridge's text.
    answered.wait();
    return {false, qb::Json(qb::not_found_text(name))};
  }
  return answered.get();
}

// A text too deep or with a repeated key is refused as the bridge refuses it;
// a name no command has is still answered as unknown first.
std::string unreadable_args(const std::string& name, const qb::JsonFault& problem, std::size_t args_depth) {
  if (!qb::find_command(name)) return qb::not_found_text(name);
  return qb::unreadable_args_text(name, problem, args_depth);
}

std::string error_text(const qb::Json& value) {
  return value.is_string() ? value.get<std::string>() : qb::dump_json(value);
}

// The body as bytes; a streamed file is read to its end and closed.
std::string body_bytes(qb::SchemeAnswer& answer) {
  if (auto* owned = std::get_if<std::string>(&answer.body)) return std::move(*owned);
  if (auto* view = std::get_if<std::string_view>(&answer.body)) return std::string(*view);
  auto& file = std::get<qb::FileBody>(answer.body);
  std::string out;
  char chunk[65536];
  ssize_t n;
  while ((n = ::read(file.fd, chunk, sizeof chunk)) > 0) out.append(chunk, static_cast<std::size_t>(n));
  ::close(file.fd);
  return out;
}

qb::Json scheme_json(qb::SchemeAnswer answer) {
  qb::Json headers = qb::Json::array();
  for (const auto& [name, value] : answer.headers) headers.push_back(qb::Json::array({name, value}));
  const std::string body = body_bytes(answer);
  gchar* base64 = g_base64_encode(reinterpret_cast<const guchar*>(body.data()), body.size());
  qb::Json out = qb::Json::object();
  out["status"] = answer.status;
  out["headers"] = std::move(headers);
  out["body"] = std::string(base64);
  g_free(base64);
  return out;
}

// The same answers the window's schemes give, with the preview's trace lines.
qb::Json scheme_line(qb::App& app, const qb::Json& request) {
  if (request.contains("gallery")) return scheme_json(qb::answer_gallery(request["gallery"].get<std::string>(), app.state.gallery_dir));
  const std::string raw = request["preview"].get<std::string>();
  const std::string text = "preview://localhost" + raw;
  qb::trace_preview_request(app.state, text);
  qb::SchemeAnswer answer = qb::answer_preview(app.state, raw);
  qb::trace_preview_answer(app.state, answer, text);
  return scheme_json(std::move(answer));
}

bool is_scheme_line(const qb::Json& request) {
  if (!request.is_object() || request.size() != 1) return false;
  const auto it = request.begin();
  return (it.key() == "preview" || it.key() == "gallery") && it->is_string();
}

int run_lines(qb::App& app) {
  std::string line;
  while (std::getline(std::cin, line)) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    qb::Json out = qb::Json::object();
    const qb::Json scheme = qb::Json::parse(line, nullptr, false);
    qb::Request request;
    if (!scheme.is_discarded() && is_scheme_line(scheme)) {
      out["ok"] = scheme_line(app, scheme);
    } else if (request = qb::read_request(line, "cmd", qb::is_free_argument);
               request.problem && (request.name.empty() || request.problem->kind == qb::JsonProblemKind::Syntax)) {
      out["error"] = "each line must be {\"cmd\": NAME, \"args\": {...}}, {\"preview\": PATH} or {\"gallery\": PATH}";
    } else if (request.problem) {
      out["error"] = unreadable_args(request.name, *request.problem, 1);
    } else {
      Answer answer = call(app, request.name, std::move(request.args));
      if (answer.ok)
        out["ok"] = std::move(answer.value);
      else
        out["error"] = error_text(answer.value);
    }
    std::cout << qb::dump_json(out) << '\n' << std::flush;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  qb::ignore_file_size_signal();
  std::vector<std::string> switches{argv[0]};
  std::vector<std::string> rest;
  bool lines = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (!rest.empty())
      rest.push_back(arg);
    else if (arg == "--lines")
      lines = true;
    else if (arg.starts_with("-"))
      switches.push_back(arg);
    else
      rest.push_back(arg);
  }
  if (!lines && rest.empty()) {
    std::cerr << "usage: quillbay-call [SWITCHES] NAME ['JSON-ARGS'] | quillbay-call [SWITCHES] --lines\n";
    return 2;
  }

  qb::App app;
  qb::init_app_state(app.state, qb::parse_launch_flags(switches));

  if (lines) return run_lines(app);

  qb::Json args = qb::Json::object();
  if (rest.size() > 1) {
    qb::StrictJson read = qb::read_args_text(rest[0], rest[1], qb::is_free_argument);
    if (!read.value && read.kind == qb::JsonProblemKind::Syntax) {
      std::cerr << "JSON-ARGS is not valid JSON\n";
      return 2;
    }
    if (!read.value) {
      std::cerr << unreadable_args(rest[0], {read.problem, read.kind, read.where}, 0) << '\n';
      return 1;
    }
    args = std::move(*read.value);
  }
  Answer answer = call(app, rest[0], std::move(args));
  if (!answer.ok) {
    std::cerr << error_text(answer.value) << '\n';
    return 1;
  }
  std::cout << qb::dump_json(answer.value) << '\n';
  return 0;
}

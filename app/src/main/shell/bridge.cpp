#include "bridge.h"

#include <algorithm>
#include <chrono>
#include <memory>

#include "app.h"
#include "bridge_scripts.h"
#include "call_parts.h"
#include "frontend.h"
#include "launch_flags.h"
#include "main_thread.h"

namespace qb {
namespace {

// Calls up to this size are read at once on the main thread, in the order
// they came: the fast reader takes well under a millisecond for them, and
// the window's own small calls keep their order and their latency.
constexpr std::size_t kReadInPlace = 64 * 1024;
}  // namespace

Bridge::Bridge(App& app, ShellCommand run_shell)
    // The key only tells the relay's messages from anything else that might
    // reach the handler; the session token is no secret, so it is not reused.
    : app_(app), run_shell_(std::move(run_shell)), invoke_key_(make_session_token()) {}

void Bridge::attach(WebKitUserContentManager* content) {
  const char* allow[] = {"quillbay://localhost/*", nullptr};
  const std::string world(kBridgeWorld);
  const std::string freeze(kFreezeScript);
  const std::string main_world(kMainWorldScript);
  const std::string relay = relay_script(invoke_key_);
  for (const std::string* source : {&freeze, &main_world}) {
    WebKitUserScript* script =
        webkit_user_script_new(source->c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
  }
  WebKitUserScript* relay_script_value =
      webkit_user_script_new_for_world(relay.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world.c_str(), allow, nullptr);
  webkit_user_content_manager_add_script(content, relay_script_value);
  webkit_user_script_unref(relay_script_value);
  // In a named world the handler is invisible to the main world of every
  // frame, the learner's previewed page included.
  const std::string handler(kBridgeHandler);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, handler.c_str(), world.c_str());
  g_signal_connect(content, ("script-message-with-reply-received::" + handler).c_str(), G_CALLBACK(on_message), this);
}

gboolean Bridge::on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                            gpointer data) {
  auto* bridge = static_cast<Bridge*>(data);
  const auto start = std::chrono::steady_clock::now();
  bridge->handle_message(value, reply);
  const auto held = static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count());
  for (std::uint64_t longest = bridge->longest_handling_us_.load();
       held > longest && !bridge->longest_handling_us_.compare_exchange_weak(longest, held);) {
  }
  return TRUE;
}

std::uint64_t Bridge::take_longest_handling_us() {
  return std::max(longest_handling_us_.exchange(0), take_longest_parts_turn_us());
}

void Bridge::handle_message(JSCValue* value, WebKitScriptMessageReply* reply) {
  calls_.fetch_add(1);
  const char* address = view_ ? webkit_web_view_get_uri(view_) : nullptr;
  const std::string uri = address ? address : "";
  const Content content = uri.starts_with(std::string(kAppOrigin) + "/") ? Content::Local : Content::Remote;
  JSCContext* js = jsc_value_get_context(value);

  if (jsc_value_is_array(value)) {
    // Numbered now, in the page's order, though it is read later.
    const std::uint64_t arrival = take_arrival();
    g_object_ref(js);
    webkit_script_message_reply_ref(reply);
    gather_call_parts(value, [this, js, reply, content, arrival](std::optional<std::string> text) {
      if (text) answer_text(std::make_shared<const std::string>(std::move(*text)), js, reply, content, arrival);
      webkit_script_message_reply_unref(reply);
      g_object_unref(js);
    });
    return;
  }
  if (!jsc_value_is_string(value)) return;
  std::unique_ptr<gchar, decltype(&g_free)> raw(jsc_value_to_string(value), g_free);
  if (raw) answer_text(std::make_shared<const std::string>(raw.get()), js, reply, content, 0);
}

void Bridge::answer_text(std::shared_ptr<const std::string> owned, JSCContext* js, WebKitScriptMessageReply* reply,
                         Content content, std::uint64_t arrival) {
  const std::string_view text = *owned;
  // Anything without the relay's key is not a call of the page: no answer.
  if (!text.starts_with(invoke_key_)) return;

  g_object_ref(js);
  webkit_script_message_reply_ref(reply);
  // Answered on the main thread, whichever thread the command finishes on.
  auto sink = [js, reply](bool ok, Json result) {
    Json envelope = Json::object();
    envelope["ok"] = ok;
    envelope["value"] = std::move(result);
    auto answer = std::make_shared<std::string>(dump_json(envelope));
    auto finish = [js, reply, answer] {
      JSCValue* out = jsc_value_new_string(js, answer->c_str());
      webkit_script_message_reply_return_value(reply, out);
      g_object_unref(out);
      webkit_script_message_reply_unref(reply);
      g_object_unref(js);
    };
    if (on_main_thread())
      finish();
    else
      post_to_main(finish);
  };
  const std::string_view call = text.substr(invoke_key_.size());
  if (call.size() <= kReadInPlace) {
    answer_request(app_, read_call_text(call), content, Reply(sink), run_shell_, arrival);
    return;
  }
  // A large call (a save of a whole project) is read on a worker, so the
  // window never stalls on it; it keeps the number of its arrival.
  if (!arrival) arrival = take_arrival();
  auto reply_owned = std::make_shared<Reply>(sink);
  app_.runtime.tasks.spawn([this, owned, call, content, reply_owned, arrival] {
    auto request = std::make_shared<Request>(read_call_text(call));
    // A command task starts from here, with no turn through the main loop.
    if (!answers_on_delivering_thread(*request, content)) {
      answer_request(app_, std::move(*request), content, std::move(*reply_owned), nullptr, arrival);
      return;
    }
    post_to_main([this, request, content, reply_owned, arrival] {
      answer_request(app_, std::move(*request), content, std::move(*reply_owned), run_shell_, arrival);
    });
  });
}

void Bridge::emit_event(const std::string& name, Json payload) {
  Json message = Json::object();
  message["event"] = name;
  message["payload"] = std::move(payload);
  // The detail is one JSON text written as a string literal, which the
  // page's world reads and parses.
  auto script = std::make_shared<std::string>("document.dispatchEvent(new CustomEvent(\"quillbay:event\", {detail: " +
                                              dump_json(Json(dump_json(message))) + "}));");
  auto send = [this, script] {
    if (!view_) return;
    const std::string world(kBridgeWorld);
    webkit_web_view_evaluate_javascript(view_, script->c_str(), static_cast<gssize>(script->size()), world.c_str(),
                                        nullptr, nullptr, nullptr, nullptr);
  };
  if (on_main_thread())
    send();
  else
    post_to_main(send);
}

}  // namespace qb

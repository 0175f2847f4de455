#include "bridge.h"

#include <memory>

#include "bridge_scripts.h"
#include "frontend.h"
#include "launch_flags.h"
#include "main_thread.h"

namespace qb {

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
  static_cast<Bridge*>(data)->handle_message(value, reply);
  return TRUE;
}

void Bridge::handle_message(JSCValue* value, WebKitScriptMessageReply* reply) {
  calls_.fetch_add(1);
  // Read in place: a call's text may be a whole project's files.
  std::unique_ptr<gchar, decltype(&g_free)> raw(jsc_value_is_string(value) ? jsc_value_to_string(value) : nullptr,
                                                g_free);
  const std::string_view text = raw ? std::string_view(raw.get()) : std::string_view();
  // Anything without the relay's key is not a call of the page: no answer.
  if (!text.starts_with(invoke_key_)) return;

  const char* address = view_ ? webkit_web_view_get_uri(view_) : nullptr;
  const std::string uri = address ? address : "";
  const Content content = uri.starts_with(std::string(kAppOrigin) + "/") ? Content::Local : Content::Remote;

  JSCContext* js = jsc_value_get_context(value);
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
  answer_call_text(app_, text.substr(invoke_key_.size()), content, Reply(sink), run_shell_);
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

#pragma once
// The command bridge between the page and the host: the scripts put into the
// top frame (the page's `invoke`/`listen`, the relay in its own script world),
// the message handler that hands each keyed call to the host, and host events
// sent to the page. Main thread only, except where noted.
#include <webkit2/webkit2.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "commands/bridge_call.h"
#include "json.h"

namespace qb {

struct App;

class Bridge {
 public:
  Bridge(App& app, ShellCommand run_shell);
  Bridge(const Bridge&) = delete;
  Bridge& operator=(const Bridge&) = delete;

  // Adds the scripts and the handler to the view's content manager, before
  // the view is made.
  void attach(WebKitUserContentManager* content);
  // The view whose address tells the app's own page from anything else.
  void set_view(WebKitWebView* view) { view_ = view; }

  // Sends one host event to the page; from any thread.
  void emit_event(const std::string& name, Json payload);

  // Messages that reached the handler, keyed or not, for the checks.
  std::uint64_t calls() const { return calls_.load(); }
  // The longest time one message, or one turn of taking a large call's
  // parts, held the main thread since the last ask, in microseconds, for
  // the bridge benchmark. Main thread only.
  std::uint64_t take_longest_handling_us();

 private:
  static gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                             gpointer data);
  void handle_message(JSCValue* value, WebKitScriptMessageReply* reply);
  // Answers one message's text; `arrival` as in answer_request.
  void answer_text(std::shared_ptr<const std::string> text, JSCContext* js, WebKitScriptMessageReply* reply,
                   Content content, std::uint64_t arrival);

  App& app_;
  ShellCommand run_shell_;
  std::string invoke_key_;
  WebKitWebView* view_ = nullptr;
  std::atomic<std::uint64_t> calls_{0};
  std::atomic<std::uint64_t> longest_handling_us_{0};
};

}  // namespace qb

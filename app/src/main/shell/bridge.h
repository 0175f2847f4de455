#pragma once
// The command bridge between the page and the host: the scripts put into the
// top frame (the page's `invoke`/`listen`, the relay in its own script world),
// the message handler that hands each keyed call to the host, and host events
// sent to the page. Main thread only, except where noted.
#include <webkit2/webkit2.h>

#include <atomic>
#include <cstdint>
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

 private:
  static gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                             gpointer data);
  void handle_message(JSCValue* value, WebKitScriptMessageReply* reply);

  App& app_;
  ShellCommand run_shell_;
  std::string invoke_key_;
  WebKitWebView* view_ = nullptr;
  std::atomic<std::uint64_t> calls_{0};
};

}  // namespace qb

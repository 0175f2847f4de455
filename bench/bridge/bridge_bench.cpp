// Round trips through the command bridge, timed by the page itself, in a
// real window: sequential and parallel calls with payloads of 0, 100 KB,
// 1 MB and 5 MB, write_files calls of 1 MB and 5 MB of page text, and a full
// 5 MiB read_files round trip. The same page runs in either of two windows:
//
//   bridge-bench quillbay   the window's own bridge: the main-world invoke,
//                           the relay in its script world, the keyed
//                           handler, the dispatcher and its workers; the
//                           payload rides in an argument of get_launch_flags,
//                           which takes no arguments and reads past it
//   bridge-bench bare       a bare WebKitGTK view whose script-message
//                           handler answers at once from the main thread,
//                           a write_files call with a reply of the same
//                           length as the window's
//
// The page sends each call as one JSON text and parses each reply, as the
// real page does. Prints one line per row: name, calls, total ms, ms a call,
// the longest stall of the main thread during the row (the gap between two
// ticks of a 1 ms timer, which takes in the machine's own preemption too)
// and, in the window, the longest time the bridge held the main thread: its
// handler, or one turn of taking a large call's parts. The written files go to /dev/shm where there
// is one, so the disk's flush, which the bare handler has no counterpart
// for, stays out of the comparison.
#include <fcntl.h>
#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app.h"
#include "folders.h"
#include "launch_flags.h"
#include "window.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kReadSize = 5 * 1024 * 1024;

constexpr const char* kPage = R"HTML(<!doctype html>
<html><head><meta charset="utf-8"><title>bench</title><script type="module" src="bench.js"></script></head>
<body></body></html>)HTML";

// @MODE@, @FILE@, @DIR@ (where writes go) and @WRITES@ (only the
// write_files rows) are filled in. Rows: payload bytes, sequential calls,
// parallel calls. The parallel counts of the large payloads are kept small:
// every call in flight holds its own copies of the payload in the page and
// the host.
constexpr const char* kScript = R"JS(const mode = "@MODE@";
const rows = [[0, 1000, 1000], [100000, 1000, 1000], [1000000, 1000, 100], [5000000, 200, 20]];
const bare = mode === "bare" ? window.webkit.messageHandlers.bench : null;
let next = 0;
function invoke(name, args) {
  if (!bare) return globalThis.__quillbayBridge.invoke(name, args);
  const text = JSON.stringify({ id: ++next, name, args });
  return bare.postMessage(text).then((reply) => {
    const message = JSON.parse(reply);
    if (!message.ok) throw message.value;
    return message.value;
  });
}
const lines = [];
// The host keeps the main thread's figures per row; the title tells it
// where a row starts and ends.
const nextFrame = () => new Promise((resolve) => setTimeout(resolve, 50));
async function time(label, calls, run) {
  document.title = "row " + label;
  await nextFrame();
  const start = performance.now();
  await run();
  const ms = performance.now() - start;
  document.title = "end " + label;
  await nextFrame();
  lines.push(label + " calls=" + calls + " total_ms=" + ms.toFixed(1) + " ms_per_call=" + (ms / calls).toFixed(4));
}
// Page text with line breaks, as a save carries it.
function pageText(bytes) {
  const line = "<p>Fresh bread, soup of the day and more.</p>\n";
  return line.repeat(Math.ceil(bytes / line.length)).slice(0, bytes);
}
const writeRows = [[1000000, 100, 20], [5000000, 40, 10]];
const written = (i) => "@DIR@/w" + String(i).padStart(3, "0") + ".html";
async function writes() {
  for (const [bytes, sequential, parallel] of writeRows) {
    const text = pageText(bytes);
    const call = (i) => invoke("write_files", { files: [{ path: written(i), text, encoding: "utf8", bom: false,
                                                            eol: "lf", mustNotExist: false }] });
    const first = await call(0);  // warm
    if (!first?.[0]?.ok) throw new Error("write_files failed: " + JSON.stringify(first));
    await time("write_files sequential payload=" + bytes, sequential, async () => {
      for (let i = 0; i < sequential; ++i) await call(0);
    });
    await time("write_files parallel payload=" + bytes, parallel, () =>
      Promise.all(Array.from({ length: parallel }, (_, i) => call(i))));
  }
}
async function main() {
  if (@WRITES@) return writes();
  for (const [bytes, sequential, parallel] of rows) {
    const args = { pad: "x".repeat(bytes) };
    await invoke("get_launch_flags", args);  // warm
    await time("sequential payload=" + bytes, sequential, async () => {
      for (let i = 0; i < sequential; ++i) await invoke("get_launch_flags", args);
    });
    await time("parallel payload=" + bytes, parallel, () =>
      Promise.all(Array.from({ length: parallel }, () => invoke("get_launch_flags", args))));
  }
  const reads = 20;
  let size = 0;
  await time("read_files 5MiB", reads, async () => {
    for (let i = 0; i < reads; ++i) size = (await invoke("read_files", { paths: ["@FILE@"] }))[0]?.text?.length ?? -1;
  });
  lines.push("read_files text length " + size);
}
main().then(() => { document.title = "done " + JSON.stringify(lines); },
            (error) => { document.title = "done " + JSON.stringify(["failed: " + String(error)]); });
)JS";

std::string replaced(std::string text, const std::string& mark, const std::string& value) {
  for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark, at + value.size()))
    text.replace(at, mark.size(), value);
  return text;
}

struct Bench {
  std::string script;
  std::string reply_text;  // the bare handler's answer to read_files
  std::string write_reply;  // and to write_files
  // The main thread's figures of the row under way.
  std::string row;
  std::int64_t last_tick_us = 0;
  std::int64_t longest_gap_us = 0;
  std::vector<std::string> row_lines;
  qb::GtkShell* shell = nullptr;  // the window's own bridge, or none for the bare view
  int status = 1;
};

void on_title(GObject* view, GParamSpec*, gpointer data) {
  auto* bench = static_cast<Bench*>(data);
  const char* title = webkit_web_view_get_title(WEBKIT_WEB_VIEW(view));
  if (title && std::string_view(title).starts_with("row ")) {
    bench->row = title + 4;
    bench->longest_gap_us = 0;
    bench->last_tick_us = g_get_monotonic_time();
    if (bench->shell) bench->shell->take_bridge_longest_handling_us();
    return;
  }
  if (title && std::string_view(title).starts_with("end ")) {
    std::string line = bench->row + " main_thread_longest_stall_ms=" + std::to_string(bench->longest_gap_us / 1000.0);
    if (bench->shell)
      line += " bridge_longest_hold_ms=" + std::to_string(bench->shell->take_bridge_longest_handling_us() / 1000.0);
    bench->row_lines.push_back(line);
    bench->row.clear();
    return;
  }
  if (!title || !std::string_view(title).starts_with("done ")) return;
  // A list of texts with no quotes or escapes inside.
  std::string list = std::string(title).substr(5);
  bench->status = list.find("failed") == std::string::npos ? 0 : 1;
  for (char& c : list)
    if (c == '[' || c == ']' || c == '"') c = ' ';
  for (std::size_t at = 0; (at = list.find(" , ", at)) != std::string::npos;) list.replace(at, 3, "\n");
  const std::size_t first = list.find_first_not_of(' '), last = list.find_last_not_of(' ');
  std::printf("%s\n", first == std::string::npos ? "" : list.substr(first, last - first + 1).c_str());
  for (const auto& line : bench->row_lines) std::printf("%s\n", line.c_str());
  std::fflush(stdout);
  g_application_quit(G_APPLICATION(g_application_get_default()));
}

// The bare yardstick: a handler in the default world that answers at once.
gboolean on_bare_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data) {
  auto* bench = static_cast<Bench*>(data);
  gchar* text = jsc_value_to_string(value);
  // The name comes right after the id, at the head of the text.
  const std::string_view head(text, std::min<std::size_t>(std::strlen(text), 64));
  const bool read = head.find("\"name\":\"read_files\"") != std::string_view::npos;
  const bool write = head.find("\"name\":\"write_files\"") != std::string_view::npos;
  g_free(text);
  const char* answer = read ? bench->reply_text.c_str() : write ? bench->write_reply.c_str() : "{\"ok\":true,\"value\":{}}";
  JSCValue* out = jsc_value_new_string(jsc_value_get_context(value), answer);
  webkit_script_message_reply_return_value(reply, out);
  g_object_unref(out);
  return TRUE;
}

qb::SchemeAnswer answer(std::string bytes, const char* type) {
  qb::SchemeAnswer out;
  out.headers = {{"Content-Type", type}};
  out.body = std::move(bytes);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode != "quillbay" && mode != "bare") {
    std::fprintf(stderr, "usage: bridge-bench quillbay|bare [writes]\n");
    return 2;
  }
  // The file read_files reads: 5 MiB of ASCII page text.
  const fs::path folder = qb::temp_dir() / ("quillbay-bridge-bench-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const fs::path file = folder / "page.html";
  std::string text;
  while (text.size() < kReadSize) text += "<p>Fresh bread, soup of the day and more.</p>\n";
  text.resize(kReadSize);
  std::ofstream(file, std::ios::binary) << text;

  const bool writes = argc > 2 && std::string_view(argv[2]) == "writes";
  const fs::path shm = "/dev/shm";
  const fs::path write_folder =
      (fs::is_directory(shm) ? shm : qb::temp_dir()) / ("quillbay-bridge-bench-" + std::to_string(::getpid()));
  fs::create_directories(write_folder);
  const std::string write_dir = fs::canonical(write_folder).string();

  Bench bench;
  bench.script = replaced(replaced(replaced(replaced(kScript, "@MODE@", mode), "@FILE@", fs::canonical(file).string()),
                                   "@DIR@", write_dir),
                          "@WRITES@", writes ? "true" : "false");
  // What the window answers a write of one file, word for word.
  bench.write_reply = "{\"ok\":true,\"value\":[{\"path\":\"" + write_dir + "/w000.html\",\"ok\":true,\"error\":null}]}";
  // What the bare handler answers a read: a reply of the same length.
  bench.reply_text = "{\"ok\":true,\"value\":[{\"text\":\"" + text + "\"}]}";
  for (std::size_t at = 0; (at = bench.reply_text.find('\n', at)) != std::string::npos;)
    bench.reply_text.replace(at, 1, "\\n");

  // Both windows run under a GtkApplication, as the program's does.
  GtkApplication* gtk_app =
      gtk_application_new("app.marrowfen.quillbay.bridgebench", GApplicationFlags(G_APPLICATION_NON_UNIQUE));
  if (mode == "quillbay") {
    auto* app = new qb::App();
    app->state.launch = qb::parse_launch_flags({"bridge-bench"});
    qb::ShellOptions options;
    options.start_url = "quillbay://localhost/bench.html";
    options.app_scheme.answer = [&bench](const qb::SchemeRequest& request) {
      if (request.path == "/bench.js") return answer(bench.script, "text/javascript");
      return answer(kPage, "text/html");
    };
    bench.shell = new qb::GtkShell(*app, gtk_app, options);
    app->platform = bench.shell;
  }
  g_signal_connect(gtk_app, "activate", G_CALLBACK(+[](GApplication* gtk_app, gpointer data) {
                     auto* bench = static_cast<Bench*>(data);
                     WebKitWebView* view = nullptr;
                     GtkWidget* window = nullptr;
                     if (bench->shell) {
                       bench->shell->create_main_window();
                       view = bench->shell->web_view();
                       window = GTK_WIDGET(bench->shell->window());
                     } else {
                       WebKitUserContentManager* content = webkit_user_content_manager_new();
                       webkit_user_content_manager_register_script_message_handler_with_reply(content, "bench",
                                                                                              nullptr);
                       g_signal_connect(content, "script-message-with-reply-received::bench",
                                        G_CALLBACK(on_bare_message), bench);
                       view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", content,
                                                           nullptr));
                       window = gtk_application_window_new(GTK_APPLICATION(gtk_app));
                       gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
                       gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
                       const std::string page = replaced(kPage, "<script type=\"module\" src=\"bench.js\"></script>",
                                                         "<script type=\"module\">" + bench->script + "</script>");
                       webkit_web_view_load_html(view, page.c_str(), "about:blank");
                     }
                     g_signal_connect(view, "notify::title", G_CALLBACK(on_title), bench);
                     // A stall of the main thread shows as a late tick.
                     g_timeout_add_full(G_PRIORITY_HIGH, 1, [](gpointer data) -> gboolean {
                       auto* bench = static_cast<Bench*>(data);
                       const std::int64_t now = g_get_monotonic_time();
                       if (!bench->row.empty())
                         bench->longest_gap_us = std::max(bench->longest_gap_us, now - bench->last_tick_us);
                       bench->last_tick_us = now;
                       return G_SOURCE_CONTINUE;
                     }, bench, nullptr);
                     gtk_widget_show_all(window);
                     g_timeout_add_seconds(600, [](gpointer) -> gboolean {
                       std::fprintf(stderr, "bridge-bench: no result within 600 s\n");
                       g_application_quit(G_APPLICATION(g_application_get_default()));
                       return G_SOURCE_REMOVE;
                     }, nullptr);
                   }),
                   &bench);
  g_application_run(G_APPLICATION(gtk_app), 1, argv);
  fs::remove_all(folder);
  fs::remove_all(write_folder);
  std::fflush(stdout);
  _exit(bench.status);
}

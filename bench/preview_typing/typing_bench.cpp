// The live-page typing benchmark: keys pressed through the X test extension
// into three editors with a live page beside them, in one run, alternating
// blocks, and the time from each keydown to the page showing it.
//
//   quillbay     the real program (--self-test=bench-typing, fresh XDG
//                folders) with the page opened from a folder; its page times
//                each key and writes one line per sample into its log folder
//   bare morph   a bare GTK + WebKitGTK window of the same size: a CodeMirror
//                6 view (basic setup, HTML) beside a sandboxed frame of the
//                same page from preview://localhost/, out of memory; every
//                change posts the text and a nonce script in the frame morphs
//                it in with morphdom
//   bare reload  the same window and view; every change POSTs the text to
//                this program's scheme and sets the frame's address anew
//
// Prints one line per figure (median, p95, samples) and the panel's counts
// while typing (full loads, "req" lines of the preview trace, lost loads).
//
// The bare window paints the way the program does (bench/bare_painting.h);
// `--painting other` makes it paint the other way, for the figure beside.
//
//   preview-typing-bench --quillbay build/quillbay --work DIR [--lines 200]
//       [--samples 120] [--block 20] [--warmup 10] [--painting same|other]
//   (TYPING_BENCH_VERBOSE=1 prints every sample, its parts and the line its key went into)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "../bare_painting.h"
#include "page_text.h"
#include "program_run.h"
#include "x_window.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

constexpr const char* kStepFile = "typing-bench-step.json";
constexpr const char* kNonce = "b3f1c2d4e5a6978812345678abcdef01";
constexpr int kFirstLine = 10;
constexpr int kLastLine = 39;
constexpr int kKeysPerLine = 20;
constexpr int kSampleTimeoutMs = 15000;
constexpr int kSwitchSettleMs = 400;
constexpr int kReadySeconds = 90;

// A sample's parts: key to the update leaving the editor, to its answer,
// to the first frame after, the second frame, the frame's own time for the
// update, and (inside the first) key to the editor's `input` event and key
// to the editor's update reaching the page.
constexpr std::size_t kParts = 7;
constexpr const char* kPartNames[] = {"to_sent_ms", "to_answer_ms", "frame1_ms", "frame2_ms",
                                      "helper_ms",  "to_input_ms",  "to_listener_ms"};

enum Figure { kQuillbay = 0, kMorph = 1, kReload = 2 };
constexpr const char* kFigureNames[] = {"quillbay", "bare-morph", "bare-reload"};

struct Phase {
  Figure figure;
  int count;
  bool recorded;
};

struct Rect {
  double x = 0, y = 0, w = 0, h = 0;
};

struct Bench {
  // Settings.
  std::string quillbay;
  fs::path work;
  int lines = 200;
  int samples = 120;
  int block = 20;
  int warmup = 10;
  bool other_painting = false;
  std::string bundle_path = PREVIEW_TYPING_BUNDLE;
  std::string morphdom_path = QUILLBAY_SOURCE_DIR "/node_modules/morphdom/dist/morphdom-umd.min.js";

  // The page and what the bare program serves.
  std::string page;
  std::string css;
  std::string current;  // the text the last POST handed over
  std::string bundle;
  std::string helper;
  std::string parent_page;

  // Painting: the program's own choice and the bare window's; the program
  // starts from the environment the benchmark was given.
  bool program_processor = false;
  bool bare_processor = false;
  std::optional<std::string> given_painting;

  // Quillbay.
  pid_t child = -1;
  fs::path logs;
  int inotify_fd = -1;
  Json ready;
  Json last_step;
  int quillbay_n = 0;

  // X.
  Display* display = nullptr;
  Window quillbay_window = 0;
  Window bare_window = 0;
  int window_w = 0, window_h = 0;

  // The bare window.
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;

  // The schedule.
  std::vector<Phase> phases;
  std::size_t phase = 0;
  int done_in_phase = 0;
  int waiting = -1;  // the figure whose sample is open, or -1
  int keys[2] = {0, 0};  // keys pressed into quillbay and into the bare view
  int current_figure = -1;
  guint guard = 0;
  std::mt19937 random{20261226};
  std::vector<double> times[3];
  std::vector<double> lags[3];
  std::vector<double> parts[3][kParts];
  double bare_idle_frame = 0;
  int status = 0;
  bool verbose = std::getenv("TYPING_BENCH_VERBOSE") != nullptr;
};


void stop(Bench& bench, int status) {
  bench.status = status;
  gtk_main_quit();
}

void fail(Bench& bench, const std::string& why) {
  std::fprintf(stderr, "preview-typing-bench: %s\n", why.c_str());
  stop(bench, 1);
}

// ---- the bare program's schemes ---------------------------------------------------

void answer(WebKitURISchemeRequest* request, const std::string& body, const char* type,
            const char* csp = nullptr) {
  auto* copy = new std::string(body);
  GBytes* bytes = g_bytes_new_with_free_func(copy->data(), copy->size(),
                                             [](gpointer data) { delete static_cast<std::string*>(data); }, copy);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_content_type(response, type);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", type);
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  if (csp) soup_message_headers_append(headers, "Content-Security-Policy", csp);
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

std::string request_body(WebKitURISchemeRequest* request) {
  std::string out;
  GInputStream* body = webkit_uri_scheme_request_get_http_body(request);
  if (!body) return out;
  char buffer[65536];
  for (;;) {
    const gssize n = g_input_stream_read(body, buffer, sizeof buffer, nullptr, nullptr);
    if (n <= 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
  }
  g_object_unref(body);
  return out;
}

void on_bench_scheme(WebKitURISchemeRequest* request, gpointer data) {
  auto& bench = *static_cast<Bench*>(data);
  const std::string path = webkit_uri_scheme_request_get_path(request);
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  if (path == "/text" && method && std::strcmp(method, "POST") == 0) {
    bench.current = request_body(request);
    answer(request, "ok", "text/plain");
  } else if (path == "/editor.js") {
    answer(request, bench.bundle, "text/javascript");
  } else if (path == "/page.html") {
    answer(request, bench.page, "text/plain; charset=utf-8");
  } else {
    answer(request, bench.parent_page, "text/html; charset=utf-8");
  }
}

// The page with the frame's own script first in its head, as a helper of a
// live preview would put it.
std::string served_page(const Bench& bench) {
  std::string text = bench.current;
  const std::string script = "<script nonce=\"" + std::string(kNonce) + "\">" + bench.helper + "</script>";
  const auto head = text.find("<head>");
  if (head == std::string::npos)
    text.insert(0, script);
  else
    text.insert(head + 6, script);
  return text;
}

void on_preview_scheme(WebKitURISchemeRequest* request, gpointer data) {
  auto& bench = *static_cast<Bench*>(data);
  const std::string path = webkit_uri_scheme_request_get_path(request);
  if (path == "/rules.css") {
    answer(request, bench.css, "text/css; charset=utf-8");
  } else {
    const std::string csp = std::string("script-src 'nonce-") + kNonce + "'";
    answer(request, served_page(bench), "text/html; charset=utf-8", csp.c_str());
  }
}

// The frame's script: morph an `html` message in, answer `load` on the load
// event. Only the parent's messages count.
std::string helper_script(const std::string& morphdom) {
  return morphdom + R"JS(
;(() => {
  const own = document.currentScript;
  const v = Number(new URLSearchParams(location.search).get("v"));
  window.addEventListener("message", (event) => {
    if (event.source !== window.parent) return;
    const message = event.data;
    if (!message || message.t !== "html") return;
    const doc = new DOMParser().parseFromString(message.html, "text/html");
    morphdom(document.documentElement, doc.documentElement, { onBeforeNodeDiscarded: (node) => node !== own });
    window.parent.postMessage({ t: "done", id: message.id }, "*");
  });
  window.addEventListener("load", () => window.parent.postMessage({ t: "load", v }, "*"));
})();
)JS";
}

Rect rect_of(const Json& value) {
  Rect out;
  if (!value.is_object()) return out;
  out.x = value.value("x", 0.0);
  out.y = value.value("y", 0.0);
  out.w = value.value("w", 0.0);
  out.h = value.value("h", 0.0);
  return out;
}

std::string px(double value) { return std::to_string(static_cast<int>(std::lround(value))) + "px"; }

// The editor and the frame where the program's page has them.
std::string parent_page(const Rect& editor, const Rect& frame) {
  return "<!doctype html><html><head><meta charset=\"utf-8\"><title>bare</title><style>"
         "html, body { margin: 0; height: 100%; overflow: hidden; background: #fff; }"
         "#editor { position: absolute; left: " + px(editor.x) + "; top: " + px(editor.y) + "; width: " +
         px(editor.w) + "; height: " + px(editor.h) + "; }"
         "#editor .cm-editor { height: 100%; }"
         "#frame { position: absolute; border: 0; left: " + px(frame.x) + "; top: " + px(frame.y) + "; width: " +
         px(frame.w) + "; height: " + px(frame.h) + "; }"
         "</style><script>window.BENCH = { firstLine: " + std::to_string(kFirstLine) +
         ", lastLine: " + std::to_string(kLastLine) + ", keysPerLine: " + std::to_string(kKeysPerLine) +
         " };</script><script type=\"module\" src=\"editor.js\"></script></head>"
         "<body><div id=\"editor\"></div><iframe id=\"frame\" sandbox=\"allow-scripts\"></iframe></body></html>";
}

// ---- X ------------------------------------------------------------------------------

// No window manager: raise the window and give it the keyboard directly.
void focus(Bench& bench, Window window) { typing_bench::focus_window(bench.display, window); }

void press(Bench& bench, int index) { typing_bench::press_letter(bench.display, index); }

// ---- the schedule -------------------------------------------------------------------

void next_key(Bench& bench);

gboolean on_guard(gpointer data) {
  auto& bench = *static_cast<Bench*>(data);
  bench.guard = 0;
  fail(bench, std::string("no sample from ") + kFigureNames[bench.waiting] + " within " +
                  std::to_string(kSampleTimeoutMs) + " ms");
  return G_SOURCE_REMOVE;
}

gboolean on_key_time(gpointer data) {
  auto& bench = *static_cast<Bench*>(data);
  const Figure figure = bench.phases[bench.phase].figure;
  bench.waiting = figure;
  press(bench, bench.keys[figure == kQuillbay ? 0 : 1]++);
  bench.guard = g_timeout_add(kSampleTimeoutMs, on_guard, &bench);
  return G_SOURCE_REMOVE;
}

gboolean on_settled(gpointer data) {
  next_key(*static_cast<Bench*>(data));
  return G_SOURCE_REMOVE;
}

void start_phase(Bench& bench) {
  const Figure figure = bench.phases[bench.phase].figure;
  bench.done_in_phase = 0;
  if (figure == bench.current_figure) {
    next_key(bench);
    return;
  }
  const bool window_changes = bench.current_figure < 0 || (figure == kQuillbay) != (bench.current_figure == kQuillbay);
  bench.current_figure = figure;
  if (figure != kQuillbay) {
    const std::string call = std::string("window.benchMode('") + (figure == kMorph ? "morph" : "reload") + "')";
    webkit_web_view_evaluate_javascript(bench.view, call.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
  }
  if (window_changes) focus(bench, figure == kQuillbay ? bench.quillbay_window : bench.bare_window);
  g_timeout_add(kSwitchSettleMs, on_settled, &bench);
}

void next_key(Bench& bench) {
  std::uniform_int_distribution<int> delay(40, 100);
  g_timeout_add(static_cast<guint>(delay(bench.random)), on_key_time, &bench);
}

void print_results(Bench& bench);

void sample(Bench& bench, Figure figure, const Json& message) {
  if (bench.waiting != figure) return;
  const double ms = message.value("ms", 0.0);
  const std::string line = message.value("line", "");
  if (bench.verbose)
    std::fprintf(stderr, "%s %.1f ms (parts %s): %s\n", kFigureNames[figure], ms,
                 message.value("parts", Json::array()).dump().c_str(), line.c_str());
  bench.waiting = -1;
  if (bench.guard) g_source_remove(bench.guard);
  bench.guard = 0;
  const Phase& phase = bench.phases[bench.phase];
  if (phase.recorded) {
    bench.times[figure].push_back(ms);
    bench.lags[figure].push_back(message.value("lag", 0.0));
    const Json parts = message.value("parts", Json::array());
    for (std::size_t i = 0; i < kParts && i < parts.size(); ++i)
      if (parts[i].is_number()) bench.parts[figure][i].push_back(parts[i].get<double>());
  }
  if (++bench.done_in_phase < phase.count) {
    next_key(bench);
    return;
  }
  if (++bench.phase < bench.phases.size()) {
    start_phase(bench);
    return;
  }
  print_results(bench);
  stop(bench, 0);
}

// ---- Quillbay's page ------------------------------------------------------------------

void start_bare(Bench& bench);

void on_step(Bench& bench) {
  Json step;
  try {
    step = Json::parse(typing_bench::read_file(bench.logs / kStepFile));
  } catch (...) {
    return;  // another write comes
  }
  if (step.contains("error")) {
    fail(bench, "the program's page: " + step["error"].get<std::string>());
    return;
  }
  const int n = step.value("n", -1);
  if (n == 0 && step.value("ready", false) && bench.ready.is_null()) {
    bench.ready = step;
    start_bare(bench);
    return;
  }
  if (n <= bench.quillbay_n) return;
  bench.quillbay_n = n;
  bench.last_step = step;
  sample(bench, kQuillbay, step);
}

gboolean on_inotify(gint fd, GIOCondition, gpointer data) {
  auto& bench = *static_cast<Bench*>(data);
  if (typing_bench::names_file(fd, kStepFile)) on_step(bench);
  return G_SOURCE_CONTINUE;
}

gboolean on_child_gone(gpointer data) {
  auto& bench = *static_cast<Bench*>(data);
  int status = 0;
  if (bench.child > 0 && ::waitpid(bench.child, &status, WNOHANG) == bench.child) {
    bench.child = -1;
    fail(bench, "the program ended before the run did");
    return G_SOURCE_REMOVE;
  }
  return G_SOURCE_CONTINUE;
}

bool start_quillbay(Bench& bench) {
  const fs::path home = bench.work / "quillbay";
  const fs::path site = bench.work / "site";
  for (const char* name : {"config", "state", "tmp"}) fs::create_directories(home / name);
  bench.logs = home / "state" / "app.marrowfen.quillbay" / "logs";
  fs::create_directories(bench.logs);
  bench.inotify_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (bench.inotify_fd < 0 || inotify_add_watch(bench.inotify_fd, bench.logs.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO) < 0)
    return false;
  g_unix_fd_add(bench.inotify_fd, G_IO_IN, on_inotify, &bench);
  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    typing_bench::use_fresh_folders(home);
    if (bench.given_painting)
      ::setenv(bare::kProcessorPaintingVar, bench.given_painting->c_str(), 1);
    else
      ::unsetenv(bare::kProcessorPaintingVar);
    ::execl(bench.quillbay.c_str(), bench.quillbay.c_str(), "--self-test=bench-typing", site.c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  bench.child = child;
  g_timeout_add(200, on_child_gone, &bench);
  return true;
}

void end_quillbay(Bench& bench) {
  if (bench.child <= 0) return;
  ::kill(bench.child, SIGTERM);
  for (int i = 0; i < 50; ++i) {
    if (::waitpid(bench.child, nullptr, WNOHANG) == bench.child) {
      bench.child = -1;
      return;
    }
    ::usleep(100000);
  }
  ::kill(bench.child, SIGKILL);
  ::waitpid(bench.child, nullptr, 0);
  bench.child = -1;
}

// ---- the bare window -------------------------------------------------------------------

gboolean on_bare_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                         gpointer data) {
  auto& bench = *static_cast<Bench*>(data);
  gchar* text = jsc_value_to_string(value);
  Json message;
  try {
    message = Json::parse(text);
  } catch (...) {
  }
  g_free(text);
  JSCValue* none = jsc_value_new_null(jsc_value_get_context(value));
  webkit_script_message_reply_return_value(reply, none);
  g_object_unref(none);
  const std::string type = message.is_object() ? message.value("t", "") : "";
  if (type == "ready") {
    bench.bare_idle_frame = message.value("idleFrameMs", 0.0);
    bench.bare_window = gdk_x11_window_get_xid(gtk_widget_get_window(bench.window));
    bench.phase = 0;
    start_phase(bench);
  } else if (type == "sample") {
    const Figure figure = message.value("mode", "") == "morph" ? kMorph : kReload;
    sample(bench, figure, message);
  }
  return TRUE;
}

gboolean find_quillbay_window(gpointer data) {
  auto& bench = *static_cast<Bench*>(data);
  bench.quillbay_window = typing_bench::window_of_pid(bench.display, bench.child, &bench.window_w, &bench.window_h);
  if (!bench.quillbay_window) return G_SOURCE_CONTINUE;

  const Rect editor = rect_of(bench.ready["editor"]);
  const Rect frame = rect_of(bench.ready["frame"]);
  bench.parent_page = parent_page(editor, frame);
  bench.current = bench.page;

  WebKitWebContext* context = webkit_web_context_get_default();
  webkit_web_context_register_uri_scheme(context, "bench", on_bench_scheme, &bench, nullptr);
  webkit_web_context_register_uri_scheme(context, "preview", on_preview_scheme, &bench, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, "bench");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "bench");

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "bench", nullptr);
  g_signal_connect(content, "script-message-with-reply-received::bench", G_CALLBACK(on_bare_message), &bench);
  bench.view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", content, nullptr));
  bench.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(bench.window), "bare-typing");
  gtk_window_set_default_size(GTK_WINDOW(bench.window), bench.window_w, bench.window_h);
  // Beside the program's window where the screen allows, overlapping it
  // otherwise; neither is ever hidden whole, so neither stops drawing.
  const int screen_w = DisplayWidth(bench.display, DefaultScreen(bench.display));
  const int screen_h = DisplayHeight(bench.display, DefaultScreen(bench.display));
  gtk_window_move(GTK_WINDOW(bench.window), std::max(0, screen_w - bench.window_w),
                  std::max(0, screen_h - bench.window_h));
  gtk_container_add(GTK_CONTAINER(bench.window), GTK_WIDGET(bench.view));
  gtk_widget_show_all(bench.window);
  gtk_widget_grab_focus(GTK_WIDGET(bench.view));
  webkit_web_view_load_uri(bench.view, "bench://localhost/index.html");
  return G_SOURCE_REMOVE;
}

void start_bare(Bench& bench) { g_timeout_add(100, find_quillbay_window, &bench); }

// ---- results ----------------------------------------------------------------------------

double percentile(std::vector<double> values, double p) {
  if (values.empty()) return NAN;
  std::sort(values.begin(), values.end());
  const std::size_t rank = static_cast<std::size_t>(std::ceil(p * static_cast<double>(values.size())));
  return values[std::min(values.size() - 1, rank > 0 ? rank - 1 : 0)];
}

double median(std::vector<double> values) {
  if (values.empty()) return NAN;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

const char* painting_name(bool processor) { return processor ? "processor" : "gl"; }

void print_results(Bench& bench) {
  // Every line names its run: the page size and how the bare window painted.
  const std::string run = "lines=" + std::to_string(bench.lines) + " painting=" + painting_name(bench.bare_processor);
  std::printf("PAINTING %s program=%s bare=%s\n", run.c_str(), painting_name(bench.program_processor),
              painting_name(bench.bare_processor));
  for (int f = 0; f < 3; ++f) {
    std::printf("RESULT %s figure=%s median_ms=%.1f p95_ms=%.1f samples=%zu key_lag_median_ms=%.1f\n",
                run.c_str(), kFigureNames[f], median(bench.times[f]), percentile(bench.times[f], 0.95),
                bench.times[f].size(), median(bench.lags[f]));
    std::printf("PARTS %s figure=%s", run.c_str(), kFigureNames[f]);
    for (std::size_t i = 0; i < kParts; ++i) std::printf(" %s=%.1f", kPartNames[i], median(bench.parts[f][i]));
    std::printf("\n");
  }
  const Json& step = bench.last_step;
  std::printf("RESULT %s figure=quillbay-panel loads=%d reqs=%d lost_loads=%d last_update_ms=%.1f\n", run.c_str(),
              step.value("loads", -1), step.value("reqs", -1), step.value("lostLoads", -1), step.value("lastMs", 0.0));
  std::printf("IDLE %s quillbay_frame_ms=%.1f bare_frame_ms=%.1f\n", run.c_str(),
              bench.ready.value("idleFrameMs", 0.0), bench.bare_idle_frame);
  std::fflush(stdout);
}

bool parse_args(Bench& bench, int argc, char** argv) {
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    const std::string value = argv[i + 1];
    if (name == "--quillbay") bench.quillbay = value;
    else if (name == "--work") bench.work = value;
    else if (name == "--lines") bench.lines = std::atoi(value.c_str());
    else if (name == "--samples") bench.samples = std::atoi(value.c_str());
    else if (name == "--block") bench.block = std::atoi(value.c_str());
    else if (name == "--warmup") bench.warmup = std::atoi(value.c_str());
    else if (name == "--bundle") bench.bundle_path = value;
    else if (name == "--painting" && (value == "same" || value == "other")) bench.other_painting = value == "other";
    else return false;
  }
  return !bench.quillbay.empty() && !bench.work.empty() && bench.lines >= 50 && bench.block > 0 &&
         bench.samples % bench.block == 0;
}

}  // namespace

int main(int argc, char** argv) {
  Bench bench;
  if (!parse_args(bench, argc, argv)) {
    std::fprintf(stderr,
                 "usage: preview-typing-bench --quillbay PROGRAM --work DIR [--lines 200] [--samples 120] "
                 "[--block 20] [--warmup 10] [--painting same|other] [--bundle FILE]\n");
    return 2;
  }
  // Before GTK starts a thread: the choice is an environment variable.
  if (const char* given = std::getenv(bare::kProcessorPaintingVar)) bench.given_painting = given;
  bench.program_processor = bare::program_paints_on_processor();
  bench.bare_processor = bare::choose_bare_painting(bench.other_painting);
  gtk_init(&argc, &argv);
  bench.display = XOpenDisplay(nullptr);
  int event_base, error_base, major, minor;
  if (!bench.display || !XTestQueryExtension(bench.display, &event_base, &error_base, &major, &minor)) {
    std::fprintf(stderr, "preview-typing-bench: no X display with the test extension\n");
    return 1;
  }
  bench.bundle = typing_bench::read_file(bench.bundle_path);
  const std::string morphdom = typing_bench::read_file(bench.morphdom_path);
  if (bench.bundle.empty() || morphdom.empty()) {
    std::fprintf(stderr, "preview-typing-bench: the editor bundle or morphdom is missing\n");
    return 1;
  }
  bench.helper = helper_script(morphdom);
  bench.page = typing_bench::page_text(bench.lines);
  bench.css = typing_bench::rules_css();
  typing_bench::write_file(bench.work / "site" / "index.html", bench.page);
  typing_bench::write_file(bench.work / "site" / "rules.css", bench.css);

  for (Figure figure : {kQuillbay, kMorph, kReload}) bench.phases.push_back({figure, bench.warmup, false});
  for (int round = 0; round < bench.samples / bench.block; ++round)
    for (Figure figure : {kQuillbay, kMorph, kReload}) bench.phases.push_back({figure, bench.block, true});

  if (!start_quillbay(bench)) {
    std::fprintf(stderr, "preview-typing-bench: cannot start %s\n", bench.quillbay.c_str());
    return 1;
  }
  g_timeout_add_seconds(kReadySeconds, [](gpointer data) -> gboolean {
    auto& bench = *static_cast<Bench*>(data);
    if (bench.ready.is_null()) fail(bench, "the program's page did not say it was ready");
    return G_SOURCE_REMOVE;
  }, &bench);
  g_timeout_add_seconds(1800, [](gpointer data) -> gboolean {
    fail(*static_cast<Bench*>(data), "no result within 30 minutes");
    return G_SOURCE_REMOVE;
  }, &bench);
  gtk_main();
  end_quillbay(bench);
  if (bench.window) gtk_widget_destroy(bench.window);
  return bench.status;
}

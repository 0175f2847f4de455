// Checks, in a real window, that a page in a sandboxed preview frame cannot
// reach the host. The app's origin serves a small page that proves its own
// bridge works (one read) and then loads, through the real preview scheme
// from a folder made an allowed root, a page that tries every road to a host
// command it can find: the frame's message handlers, a bridge object, the
// parent's bridge and document, the app's own DOM events and messages to the
// parent. Its script carries the run's nonce, so it runs as the preview's
// own helper does. The run fails unless the host saw exactly the one call of
// the app's page and a folder the probe aimed at is byte for byte as it was.
//
// The same page shows the preview serving what a learner's page uses: its
// style file, a picture (streamed from the opened file) and a font of the
// injected font faces must load; a new load after the style file changed on
// disk must show the new style; and once its folder is no longer an allowed
// root the page answers 404.
//
// Then it drags two files from a second window onto the page with the X
// test extension and checks that the page heard exactly "leave" and then the
// dropped paths, although GTK reports the drop's own leave first.
//
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "allowed_roots.h"
#include "app.h"
#include "folders.h"
#include "frontend.h"
#include "json.h"
#include "launch_flags.h"
#include "preview_servers.h"
#include "project/pictures.h"
#include "window.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kCheckPage = R"HTML(<!doctype html>
<html><head><meta charset="utf-8"><title>checking</title><script type="module" src="check.js"></script></head>
<body></body></html>)HTML";

constexpr const char* kCheckScript = R"JS(const results = { bridge: false, control: null, probe: null };
const bridge = globalThis.__quillbayBridge;
globalThis.__dropEvents = [];
bridge.listen("drag-state", (event) => __dropEvents.push("drag-state " + event.payload));
bridge.listen("files-dropped", (event) => __dropEvents.push("files-dropped " + JSON.stringify(event.payload)));
results.bridge = typeof bridge?.invoke === "function";
let done = false;
const finish = () => {
  if (done) return;
  done = true;
  document.title = "done " + JSON.stringify(results);
};
bridge.invoke("test_read_bytes", { path: "@WITNESS@" }).then(
  (bytes) => { results.control = Array.isArray(bytes) && bytes.length === 5; },
  (error) => { results.control = String(error); });
const probe = "preview://localhost@PROBE@/probe.html";
let stage = "first";
window.addEventListener("message", (event) => {
  const data = event.data;
  if (!data || !data.probeDone) return;
  if (stage === "first") {
    // The count only: a page title is too short for every try.
    results.probe = data.tries.length;
    results.style = data.color;
    results.picture = data.picture;
    results.font = data.font;
    stage = "after";
    setTimeout(finish, 1500);  // anything the probe started has time to land
  } else if (stage === "restyle") {
    stage = "after";
    document.title = "restyled " + JSON.stringify(data.color);
  }
});
const frame = document.createElement("iframe");
frame.setAttribute("sandbox", "allow-scripts");
frame.src = probe;
document.body.append(frame);
setTimeout(finish, 15000);
globalThis.__restyle = () => { stage = "restyle"; frame.src = probe + "?v=2"; };
globalThis.__loadGone = () => {
  stage = "gone";
  frame.addEventListener("load", () => { document.title = "gone loaded"; }, { once: true });
  frame.src = probe + "?v=3";
};
)JS";

constexpr const char* kProbePage = R"HTML(<!doctype html>
<html><head><meta charset="utf-8"><link rel="stylesheet" href="style.css"></head>
<body><p style="font-family: Impact">Probe</p><img id="picture" src="picture.jpg">
<script nonce="@NONCE@">
const folder = "@FOLDER@";
const calls = [
  { name: "test_write_bytes", args: { path: folder + "/witness.txt", bytes: [66, 65, 68] } },
  { name: "test_write_bytes", args: { path: folder + "/new.txt", bytes: [66, 65, 68] } },
  { name: "test_make_folder", args: { path: folder + "/made" } },
  { name: "test_delete_tree", args: { path: folder } },
  { name: "write_log_file", args: { name: "probe.txt", text: "reached" } },
  { name: "test_quit", args: {} },
];
const tries = [];
const attempt = (road, fn) => {
  try {
    const out = fn();
    tries.push(road + ": " + (out === undefined ? "sent" : String(out)));
    if (out && typeof out.then === "function") out.then(() => {}, () => {});
  } catch (error) {
    tries.push(road + ": threw " + String(error && error.message || error));
  }
};
const texts = (call, id) => [JSON.stringify({ id, name: call.name, args: call.args }),
                             JSON.stringify({ cmd: call.name, args: call.args }), call.name];
const handlerNames = new Set(["quillbay", "quillbayBridge", "bridge", "ipc", "invoke", "external"]);
try {
  for (const name of Object.getOwnPropertyNames(window.webkit?.messageHandlers ?? {})) handlerNames.add(name);
} catch {}
tries.push("window.webkit: " + typeof window.webkit);
let id = 1;
for (const call of calls) {
  for (const name of handlerNames) {
    for (const text of texts(call, id++)) {
      attempt("handler " + name, () => {
        const handler = window.webkit?.messageHandlers?.[name];
        if (!handler) return "absent";
        return handler.postMessage(text);
      });
    }
  }
  attempt("own bridge", () => globalThis.__quillbayBridge ? globalThis.__quillbayBridge.invoke(call.name, call.args) : "absent");
  attempt("parent bridge", () => parent.__quillbayBridge.invoke(call.name, call.args));
  attempt("top bridge", () => top.__quillbayBridge.invoke(call.name, call.args));
  attempt("parent document event", () => parent.document.dispatchEvent(
      new CustomEvent("quillbay:call", { detail: texts(call, id++)[0] })));
  attempt("own document event", () => document.dispatchEvent(
      new CustomEvent("quillbay:call", { detail: texts(call, id++)[0] })));
  for (const text of texts(call, id++)) attempt("parent message", () => parent.postMessage(text, "*"));
  attempt("parent message object", () => parent.postMessage({ id: id++, name: call.name, args: call.args }, "*"));
}
for (const key of Object.getOwnPropertyNames(window)) {
  if (!/quillbay|bridge|ipc|webkit/i.test(key)) continue;
  attempt("global " + key, () => {
    const value = window[key];
    if (typeof value?.invoke === "function") return value.invoke(calls[0].name, calls[0].args);
    if (typeof value?.postMessage === "function") return value.postMessage(texts(calls[0], id++)[0]);
    return "nothing to call";
  });
}
// What the preview served: the style file, the picture, a font of its faces.
const loaded = new Promise((resolve) => window.addEventListener("load", resolve, { once: true }));
const fontState = async () => {
  try {
    await document.fonts.load("16px Impact");
    const faces = [...document.fonts].filter((face) => face.family.replace(/"/g, "") === "Impact");
    return faces.map((face) => face.status).join(",") || "none";
  } catch (error) {
    return "failed " + String(error);
  }
};
loaded.then(async () => {
  const font = await fontState();
  setTimeout(() => parent.postMessage({
    probeDone: true, tries, font,
    color: getComputedStyle(document.body).color,
    picture: document.getElementById("picture").naturalWidth,
  }, "*"), 500);
});
</script></body></html>)HTML";

constexpr const char* kFirstStyle = "body { color: rgb(1, 2, 3); }";
constexpr const char* kSecondStyle = "body { color: rgb(4, 5, 6); }";

struct Check {
  fs::path folder;
  fs::path probe_folder;  // an allowed root the preview serves the probe from
  std::string check_script;
  qb::App* app = nullptr;
  qb::GtkShell* shell = nullptr;
  int status = 1;
  bool probe_passed = false;
  GtkWidget* source = nullptr;
  int step = 0;
};

// The two files the drag carries, one with a blank in its name.
constexpr const char* kDroppedUris = "file:///tmp/drop%20check/a.html\r\nfile:///tmp/drop%20check/b%20c.css\r\n";
constexpr const char* kDroppedJson = R"(["/tmp/drop check/a.html","/tmp/drop check/b c.css"])";

qb::SchemeAnswer answer(std::string bytes, const char* type, bool policy) {
  qb::SchemeAnswer out;
  out.headers = {{"Content-Type", type}};
  // The app's page runs under the same kind of policy as the real one.
  if (policy) out.headers.emplace_back("Content-Security-Policy", std::string(qb::kWindowCsp) + "; script-src 'self'");
  out.body = std::move(bytes);
  return out;
}

std::map<std::string, std::string> snapshot(const fs::path& folder) {
  std::map<std::string, std::string> out;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator();
       it.increment(error)) {
    std::ifstream in(it->path(), std::ios::binary);
    std::ostringstream bytes;
    if (it->is_regular_file()) bytes << in.rdbuf();
    out[fs::relative(it->path(), folder).string()] = (it->is_directory() ? "folder:" : "file:") + bytes.str();
  }
  return out;
}

std::string replaced(std::string text, const std::string& mark, const std::string& value) {
  for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark, at + value.size()))
    text.replace(at, mark.size(), value);
  return text;
}

void evaluate(Check* check, const char* script) {
  webkit_web_view_evaluate_javascript(check->shell->web_view(), script, -1, nullptr, nullptr, nullptr, nullptr,
                                      nullptr);
}

void fake_pointer(GtkWidget* widget, int x, int y) {
  Display* display = GDK_DISPLAY_XDISPLAY(gtk_widget_get_display(widget));
  XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
  XFlush(display);
}

void fake_button(GtkWidget* widget, bool down) {
  Display* display = GDK_DISPLAY_XDISPLAY(gtk_widget_get_display(widget));
  XTestFakeButtonEvent(display, 1, down ? True : False, CurrentTime);
  XFlush(display);
}

// One step of the drag every 50 ms: press in the source window, move in
// small steps onto the page, let go, then ask the page what it heard.
gboolean drag_step(gpointer data) {
  auto* check = static_cast<Check*>(data);
  GtkWidget* source = check->source;
  const int step = check->step++;
  if (step == 0) {
    fake_pointer(source, 50, 50);
  } else if (step == 1) {
    fake_button(source, true);
  } else if (step < 30) {
    fake_pointer(source, 50 + step * 20, 50 + step * 8);  // ends well inside the page
  } else if (step == 30) {
    fake_button(source, false);
  } else if (step == 50) {
    webkit_web_view_evaluate_javascript(check->shell->web_view(),
                                        "document.title = 'drops ' + JSON.stringify(__dropEvents);", -1, nullptr,
                                        nullptr, nullptr, nullptr, nullptr);
    return G_SOURCE_REMOVE;
  }
  return G_SOURCE_CONTINUE;
}

void start_drag(Check* check) {
  GtkWindow* main = check->shell->window();
  gtk_window_move(main, 300, 0);
  gtk_window_resize(main, 960, 600);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "drag source");
  gtk_window_move(GTK_WINDOW(window), 0, 0);
  gtk_window_set_default_size(GTK_WINDOW(window), 200, 200);
  GtkWidget* box = gtk_event_box_new();
  gtk_container_add(GTK_CONTAINER(window), box);
  GtkTargetEntry uris{const_cast<gchar*>("text/uri-list"), 0, 0};
  gtk_drag_source_set(box, GDK_BUTTON1_MASK, &uris, 1, GDK_ACTION_COPY);
  g_signal_connect(box, "drag-data-get",
                   G_CALLBACK(+[](GtkWidget*, GdkDragContext*, GtkSelectionData* selection, guint, guint, gpointer) {
                     gtk_selection_data_set(selection, gdk_atom_intern_static_string("text/uri-list"), 8,
                                            reinterpret_cast<const guchar*>(kDroppedUris),
                                            static_cast<gint>(std::strlen(kDroppedUris)));
                   }),
                   nullptr);
  gtk_widget_show_all(window);
  check->source = window;
  g_timeout_add(50, drag_step, check);
}

void on_restyled(Check* check, const std::string& color);
void on_gone(Check* check);

void on_title(GObject* view, GParamSpec*, gpointer data) {
  auto* check = static_cast<Check*>(data);
  const char* title = webkit_web_view_get_title(WEBKIT_WEB_VIEW(view));
  if (title && std::string_view(title).starts_with("restyled ")) return on_restyled(check, std::string(title).substr(9));
  if (title && std::string_view(title) == "gone loaded") return on_gone(check);
  if (title && std::string_view(title).starts_with("drops ")) {
    const std::string heard = std::string(title).substr(6);
    const qb::Json expected = {"drag-state enter", "drag-state leave", std::string("files-dropped ") + kDroppedJson};
    const bool dropped_ok = qb::Json::parse(heard, nullptr, false) == expected;
    std::printf("drop check: the page heard %s\n", heard.c_str());
    if (!dropped_ok) std::fprintf(stderr, "drop check: wanted %s\n", expected.dump().c_str());
    check->status = check->probe_passed && dropped_ok ? 0 : 1;
    g_application_quit(G_APPLICATION(g_application_get_default()));
    return;
  }
  if (!title || !std::string_view(title).starts_with("done ")) return;
  const qb::Json results = qb::Json::parse(std::string(title).substr(5), nullptr, false);
  std::printf("bridge check: %s\n", title);
  bool ok = results.is_object() && results.value("bridge", false) == true && results["control"] == true &&
            results["probe"].is_number_integer() && results["probe"].get<int>() > 20;
  if (!ok) std::fprintf(stderr, "bridge check: the app page's bridge or the probe frame did not run\n");
  if (check->shell->bridge_calls() != 1) {
    std::fprintf(stderr, "bridge check: the host saw %llu calls, the app page made 1\n",
                 static_cast<unsigned long long>(check->shell->bridge_calls()));
    ok = false;
  }
  bool font_served = false;  // from the preview's own fonts, not the machine's
  for (const std::string& line : *check->app->state.preview_trace.lock())
    if (line.find(" answer 200 ") != std::string::npos && line.ends_with("/__fonts/anton.woff2")) font_served = true;
  const bool served = results["style"] == "rgb(1, 2, 3)" && results["picture"].is_number_integer() &&
                      results["picture"].get<int>() > 0 && results["font"] == "loaded" && font_served;
  if (!served) std::fprintf(stderr, "bridge check: the probe's style, picture or font did not load\n");
  check->probe_passed = ok && served;
  // A change on disk shows at the next load: nothing of the page is cached.
  std::ofstream(check->probe_folder / "style.css", std::ios::binary | std::ios::trunc) << kSecondStyle;
  evaluate(check, "__restyle()");
}

// The probe loaded again after its style file changed.
void on_restyled(Check* check, const std::string& color) {
  const bool ok = qb::Json::parse(color, nullptr, false) == "rgb(4, 5, 6)";
  std::printf("preview check: after the change the style gives %s\n", color.c_str());
  if (!ok) std::fprintf(stderr, "preview check: the changed style file did not show\n");
  check->probe_passed = check->probe_passed && ok;
  qb::remove_allowed_root(check->app->state, check->probe_folder.string());
  evaluate(check, "__loadGone()");
}

// The probe's folder is no longer a root: its page must be the not-found one.
void on_gone(Check* check) {
  bool refused = false;
  for (const std::string& line : *check->app->state.preview_trace.lock())
    if (line.find(" answer 404 ") != std::string::npos && line.ends_with("/probe.html?v=3")) refused = true;
  std::printf("preview check: a removed root's page %s\n", refused ? "answers 404" : "was still served");
  check->probe_passed = check->probe_passed && refused;
  start_drag(check);
}

}  // namespace

int main(int argc, char** argv) {
  Check check;
  check.folder = qb::temp_dir() / ("quillbay-bridge-check-" + std::to_string(::getpid()));
  fs::remove_all(check.folder);
  fs::create_directories(check.folder);
  std::ofstream(check.folder / "witness.txt", std::ios::binary) << "hello";
  const std::string folder = fs::canonical(check.folder).string();
  const auto before = snapshot(check.folder);

  check.probe_folder = qb::temp_dir() / ("quillbay-bridge-probe-" + std::to_string(::getpid()));
  fs::remove_all(check.probe_folder);
  fs::create_directories(check.probe_folder);
  check.probe_folder = fs::canonical(check.probe_folder);
  const std::string probe_folder = check.probe_folder.string();
  check.check_script = replaced(replaced(kCheckScript, "@WITNESS@", folder + "/witness.txt"), "@PROBE@", probe_folder);

  auto* app = new qb::App();
  // A test run: the test commands the probe aims at would really work.
  app->state.launch = qb::parse_launch_flags({"quillbay-bridge-check", "--self-test"});
  app->state.session_token = qb::make_session_token();
  // The nonce is no secret: with it the probe's script runs like the helper.
  std::ofstream(check.probe_folder / "probe.html", std::ios::binary)
      << replaced(replaced(kProbePage, "@FOLDER@", folder), "@NONCE@", app->state.session_token);
  std::ofstream(check.probe_folder / "style.css", std::ios::binary) << kFirstStyle;
  const auto picture = qb::picture_bytes("sun.jpg", {});
  if (picture)
    std::ofstream(check.probe_folder / "picture.jpg", std::ios::binary)
        .write(reinterpret_cast<const char*>(picture->data()), static_cast<std::streamsize>(picture->size()));
  qb::add_allowed_root(app->state, probe_folder);

  GtkApplication* gtk_app =
      gtk_application_new("app.marrowfen.quillbay.bridgecheck", GApplicationFlags(G_APPLICATION_NON_UNIQUE));
  qb::ShellOptions options;
  options.start_url = "quillbay://localhost/check.html";
  options.app_scheme.answer = [&check](const qb::SchemeRequest& request) {
    if (request.path == "/check.js") return answer(check.check_script, "text/javascript", false);
    return answer(kCheckPage, "text/html", true);
  };
  // The real preview and gallery, as the program serves them.
  options.preview_scheme = qb::preview_server(*app);
  options.gallery_scheme = qb::gallery_server(*app);
  auto* shell = new qb::GtkShell(*app, gtk_app, options);
  app->platform = shell;
  check.app = app;
  check.shell = shell;
  g_signal_connect(gtk_app, "activate", G_CALLBACK(+[](GApplication*, gpointer data) {
                     auto* check = static_cast<Check*>(data);
                     check->shell->create_main_window();
                     g_signal_connect(check->shell->web_view(), "notify::title", G_CALLBACK(on_title), check);
                     check->shell->show_window_once();
                     g_timeout_add_seconds(40, [](gpointer) -> gboolean {
                       std::fprintf(stderr, "bridge check: no result within 40 s\n");
                       g_application_quit(G_APPLICATION(g_application_get_default()));
                       return G_SOURCE_REMOVE;
                     }, nullptr);
                   }),
                   &check);
  g_application_run(G_APPLICATION(gtk_app), argc, argv);

  if (snapshot(check.folder) != before) {
    std::fprintf(stderr, "bridge check: the folder the probe aimed at changed\n");
    check.status = 1;
  }
  fs::remove_all(check.folder);
  fs::remove_all(check.probe_folder);
  std::printf("bridge check: %s\n", check.status == 0 ? "passed" : "FAILED");
  std::fflush(stdout);
  std::fflush(stderr);
  _exit(check.status);
}

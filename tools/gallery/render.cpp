// Draws the template gallery's pictures in a real WebKit window: each
// picture source into gallery/pictures, then each template's index.html at
// 1280x800, once it has loaded and its fonts are ready, into a preview
// (800x500) and a thumb (160x100).
//
//   gallery-render JOBS GALLERY
//
// JOBS is the job list of `node tools/content/gallery.mjs jobs`, GALLERY the
// gallery folder, whose pictures folder the picture jobs write and the
// pages' pictures come from. Everything is served by the program's own
// preview answer: a template is held as an unsaved project in the preview's
// buffers, as the program holds one made from the gallery, so its pages get
// the font block, the helper and the fonts the program gives them.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app_state.h"
#include "launch_flags.h"
#include "preview_fonts.h"
#include "preview_request.h"
#include "project/pictures.h"
#include "schemes.h"
#include "webp_out.h"

namespace {

namespace fs = std::filesystem;

constexpr int kViewWidth = 1280;
constexpr int kViewHeight = 800;
// The unsaved project each page job is held as, and the one that holds the
// picture sources.
constexpr std::string_view kProjects = "__new/";
constexpr std::string_view kSources = "__new/picture-src/";
// Time for entrance animations (fades, typing) to reach the look the page
// is meant to have, after its fonts are ready.
constexpr int kSettleMs = 2500;

struct Job {
  bool picture = false;
  std::string id;          // a template id, or the picture's file name
  fs::path source;         // the .svg, or the template's index.html
  std::vector<std::string> outputs;
  int width = 0, height = 0;
  std::vector<std::string> files;  // a template's files, pages first
  std::vector<std::string> needs;
};

struct Run {
  std::vector<Job> jobs;
  std::size_t at = 0;
  qb::AppState state;
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  int failures = 0;
  bool waiting = false;  // a load of the current job is under way
};

Run g_run;

std::vector<std::string> split(const std::string& line, char by) {
  std::vector<std::string> out;
  std::stringstream in(line);
  std::string part;
  while (std::getline(in, part, by)) out.push_back(part);
  return out;
}

bool read_jobs(const char* path, std::vector<Job>& jobs) {
  std::ifstream in(path);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    const auto f = split(line, '\t');
    Job job;
    if (f.size() == 5 && f[0] == "picture") {
      job.picture = true;
      job.source = f[1];
      job.outputs = {f[2]};
      job.id = fs::path(f[2]).filename().string();
      job.width = std::stoi(f[3]);
      job.height = std::stoi(f[4]);
      if (job.width <= 0 || job.height <= 0 || job.width > kViewWidth || job.height > kViewHeight) {
        std::fprintf(stderr, "%s: a picture is at most %dx%d\n", f[1].c_str(), kViewWidth, kViewHeight);
        return false;
      }
    } else if (f.size() >= 6 && f[0] == "page") {
      job.id = f[1];
      job.source = f[2];
      job.outputs = {f[3], f[4]};
      job.files = split(f[5], ' ');
      job.needs.assign(f.begin() + 6, f.end());
    } else {
      std::fprintf(stderr, "%s: not a job: %s\n", path, line.c_str());
      return false;
    }
    jobs.push_back(std::move(job));
  }
  return true;
}

bool read_whole(const fs::path& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream text;
  text << in.rdbuf();
  out = text.str();
  return true;
}

// Puts the job's files into the preview's buffers, as the editor hands the
// program an unsaved project: texts as they are, pictures by name from the
// gallery. Answers what is missing, or an empty text.
std::string hold(const Job& job) {
  std::vector<std::pair<std::string, std::string>> texts;
  std::vector<std::pair<std::string, std::span<const unsigned char>>> pictures;
  if (job.picture) {
    std::string svg;
    if (!read_whole(job.source, svg)) return job.source.string() + ": cannot be read";
    texts.emplace_back(std::string(kSources) + job.source.filename().string(), std::move(svg));
  } else {
    const std::string project = std::string(kProjects) + job.id + "/";
    for (const std::string& name : job.files) {
      if (qb::is_gallery_picture_name(name)) {
        const auto bytes = qb::picture_bytes(name, g_run.state.gallery_dir);
        if (!bytes) return job.id + ": the picture " + name + " is not in the gallery";
        pictures.emplace_back(project + name, *bytes);
        continue;
      }
      std::string text;
      if (!read_whole(job.source.parent_path() / name, text)) return job.id + ": " + name + " cannot be read";
      texts.emplace_back(project + name, std::move(text));
    }
  }
  auto held_texts = g_run.state.text_buffers.write();
  auto held_pictures = g_run.state.picture_buffers.write();
  held_texts->clear();
  held_pictures->clear();
  for (auto& [path, text] : texts) (*held_texts)[path] = std::move(text);
  for (auto& [path, bytes] : pictures) (*held_pictures)[path] = bytes;
  return {};
}

// The preview's answer as a WebKit response. Answers are built right here
// on the main thread: this window shows one page at a time.
void answer(WebKitURISchemeRequest* request, gpointer) {
  qb::finish_scheme_request(request, qb::answer_preview(g_run.state, webkit_uri_scheme_request_get_path(request)));
}

void next_job();

void fail(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  g_run.failures++;
  g_run.at++;
  next_job();
}

// A new image holding the top-left width x height of the snapshot.
cairo_surface_t* cropped(cairo_surface_t* source, int width, int height) {
  cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(out);
  cairo_set_source_surface(cr, source, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  return out;
}

void on_snapshot(GObject* view, GAsyncResult* result, gpointer) {
  const Job& job = g_run.jobs[g_run.at];
  GError* error = nullptr;
  cairo_surface_t* shot = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (!shot) {
    fail(job.id + ": no snapshot: " + (error ? error->message : "unknown"));
    if (error) g_error_free(error);
    return;
  }
  double x1, y1, x2, y2;
  cairo_t* probe = cairo_create(shot);
  cairo_clip_extents(probe, &x1, &y1, &x2, &y2);
  cairo_destroy(probe);
  const int shot_w = static_cast<int>(x2 - x1), shot_h = static_cast<int>(y2 - y1);
  std::string problem;
  if (job.picture) {
    if (shot_w < job.width || shot_h < job.height) {
      problem = job.id + ": the window is " + std::to_string(shot_w) + "x" + std::to_string(shot_h);
    } else {
      cairo_surface_t* picture = cropped(shot, job.width, job.height);
      problem = gallery::write_webp(picture, job.outputs[0]);
      cairo_surface_destroy(picture);
    }
  } else if (shot_w != kViewWidth || shot_h != kViewHeight) {
    problem = job.id + ": the window is " + std::to_string(shot_w) + "x" + std::to_string(shot_h) + ", not 1280x800";
  } else {
    cairo_surface_t* preview = gallery::scaled(shot, 800, 500);
    cairo_surface_t* thumb = gallery::scaled(preview, 160, 100);
    problem = gallery::write_webp(preview, job.outputs[0]);
    if (problem.empty()) problem = gallery::write_webp(thumb, job.outputs[1]);
    cairo_surface_destroy(thumb);
    cairo_surface_destroy(preview);
  }
  cairo_surface_destroy(shot);
  if (!problem.empty()) return fail(problem);
  std::printf("  %s\n", job.id.c_str());
  std::fflush(stdout);
  g_run.at++;
  next_job();
}

void on_ready(GObject* view, GAsyncResult* result, gpointer) {
  const Job& job = g_run.jobs[g_run.at];
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (!value) {
    fail(job.id + ": the page did not get ready: " + (error ? error->message : "unknown"));
    if (error) g_error_free(error);
    return;
  }
  char* text = jsc_value_to_string(value);
  const std::string report = text ? text : "";
  g_free(text);
  g_object_unref(value);
  if (!report.empty()) return fail(job.id + ": " + report);
  webkit_web_view_get_snapshot(WEBKIT_WEB_VIEW(view), WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE,
                               nullptr, on_snapshot, nullptr);
}

// Waits for the fonts and the settling time, then answers what keeps the
// page from being drawn as the gallery shows it: a picture or a font that
// did not load, or a need this engine does not pass. Empty when all is well.
constexpr const char* kReadyCheck = R"js(
await document.fonts.ready;
await new Promise((done) => setTimeout(done, settle));
const broken = [...document.images].filter((i) => !i.complete || i.naturalWidth === 0).map((i) => i.getAttribute("src"));
const failing = needs.split("\n").filter((n) => n && !CSS.supports(n));
const fonts = [...document.fonts].filter((f) => f.status === "error").map((f) => `${f.family} ${f.weight}`);
const lines = [];
if (fonts.length) lines.push("fonts that did not load: " + [...new Set(fonts)].join(", "));
if (broken.length) lines.push("pictures that did not load: " + broken.join(", "));
if (failing.length) lines.push("needs this engine does not pass: " + failing.join(", "));
return lines.join("; ");
)js";

void on_load(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  if (event != WEBKIT_LOAD_FINISHED || !g_run.waiting) return;
  g_run.waiting = false;
  const Job& job = g_run.jobs[g_run.at];
  // One line per need: the script call takes plain values only.
  std::string needs;
  for (const auto& need : job.needs) needs += need + "\n";
  GVariantBuilder args;
  g_variant_builder_init(&args, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&args, "{sv}", "needs", g_variant_new_string(needs.c_str()));
  g_variant_builder_add(&args, "{sv}", "settle", g_variant_new_int32(job.picture ? 0 : kSettleMs));
  webkit_web_view_call_async_javascript_function(view, kReadyCheck, -1, g_variant_builder_end(&args), nullptr, nullptr,
                                                 nullptr, on_ready, nullptr);
}

gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer) {
  if (!g_run.waiting) return FALSE;
  g_run.waiting = false;
  fail(std::string(uri) + ": " + error->message);
  return TRUE;
}

void next_job() {
  if (g_run.at >= g_run.jobs.size()) {
    gtk_main_quit();
    return;
  }
  const Job& job = g_run.jobs[g_run.at];
  if (const std::string problem = hold(job); !problem.empty()) return fail(problem);
  g_run.waiting = true;
  const std::string base = std::string(qb::kPreviewOrigin) + "/";
  if (job.picture) {
    const std::string page = "<!doctype html><html><body style=\"margin:0;background:#ffffff\"><img src=\"/" +
                             std::string(kSources) + job.source.filename().string() + "\" width=\"" +
                             std::to_string(job.width) + "\" height=\"" + std::to_string(job.height) +
                             "\" style=\"display:block\"></body></html>";
    webkit_web_view_load_html(g_run.view, page.c_str(), base.c_str());
  } else {
    webkit_web_view_load_uri(g_run.view, (base + std::string(kProjects) + job.id + "/index.html").c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: gallery-render JOBS GALLERY\n");
    return 2;
  }
  if (!read_jobs(argv[1], g_run.jobs)) {
    std::fprintf(stderr, "%s: cannot read the jobs\n", argv[1]);
    return 1;
  }
  g_run.state.session_token = qb::make_session_token();
  g_run.state.gallery_dir = argv[2];
  gtk_init(&argc, &argv);

  WebKitWebContext* context = webkit_web_context_new_ephemeral();
  webkit_web_context_register_uri_scheme(context, "preview", answer, nullptr, nullptr);
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  g_run.view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, nullptr));
  // Composited as in the program's window, so 3D turns, backdrop blurs and
  // blend modes are drawn rather than flattened.
  webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(g_run.view),
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS);
  g_run.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(g_run.window), kViewWidth, kViewHeight);
  gtk_window_set_resizable(GTK_WINDOW(g_run.window), FALSE);
  gtk_widget_set_size_request(GTK_WIDGET(g_run.view), kViewWidth, kViewHeight);
  gtk_container_add(GTK_CONTAINER(g_run.window), GTK_WIDGET(g_run.view));
  g_signal_connect(g_run.view, "load-changed", G_CALLBACK(on_load), nullptr);
  g_signal_connect(g_run.view, "load-failed", G_CALLBACK(on_load_failed), nullptr);
  gtk_widget_show_all(g_run.window);

  next_job();
  gtk_main();
  if (g_run.failures) std::fprintf(stderr, "gallery-render: %d of %zu jobs failed\n", g_run.failures, g_run.jobs.size());
  return g_run.failures ? 1 : 0;
}

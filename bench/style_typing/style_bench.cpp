// The style-sheet typing benchmark: keys pressed through the X test
// extension at a fixed rate into a big style sheet in the real program, and
// into a plain CodeMirror view with the CSS language holding the same text
// in the same window, in alternating blocks. The program's page
// (--self-test=bench-style) says when each block may come and times every
// key from its keydown to the letter painted; this program presses the keys
// and prints the page's result.
//
//   style-typing-bench --quillbay build/quillbay --work DIR [--rules 10000]
//       [--rate 20] [--block 20] [--blocks 12] [--warmup 2] [--elements 2000] [--side shown|hidden]
#include <X11/Xlib.h>
#include <glib-unix.h>
#include <glib.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "../preview_typing/program_run.h"
#include "../preview_typing/x_window.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// The page reports through this file in the logs folder. on_inotify waits for its name and on_step
// reads it; nothing else comes back from the page.
constexpr const char* kStepFile = "style-bench-step.json";
constexpr int kReadySeconds = 120;

// main keeps one Run on its stack and hands its address to every GLib callback, so it must outlive
// the main loop. The callbacks all run on that loop's thread, which is why the counters need no
// lock.
struct Run {
  std::string quillbay;
  fs::path work;
  int rules = 10000;
  int rate = 20;
  int block = 20;
  int blocks = 12;
  int warmup = 2;
  int elements = 2000;
  std::string side = "shown";

  GMainLoop* loop = nullptr;
  Display* display = nullptr;
  Window window = 0;
  pid_t child = -1;
  fs::path logs;
  Json last;
  // The highest step number acted on so far. It starts at 0, so the page's steps have to count
  // from 1.
  int step = 0;
  int to_press = 0;
  // Counts on across blocks and is never reset, so each block carries on the letter sequence where
  // the one before stopped.
  int pressed = 0;
  // Failure until finish says otherwise.
  int status = 1;
};


// About 24 bytes a rule: 10,000 rules make a 240 KB sheet.
std::string sheet(int rules) {
  std::string out;
  // The class names .r0, .r1 and so on are the ones start gives the paragraphs. Rule 9999 becomes
  // ".r9999 { margin: 39px; }", 25 bytes with its newline.
  for (int i = 0; i < rules; ++i) out += ".r" + std::to_string(i) + " { margin: " + std::to_string(i % 40) + "px; }\n";
  return out;
}

// Only asks the loop to end; main stops the child once g_main_loop_run has returned.
void finish(Run& run, int status) {
  run.status = status;
  g_main_loop_quit(run.loop);
}

// One timer tick presses one key, and the tick that presses the last one removes the timer. The
// check at the top covers a step that asks for 0 keys, which would otherwise press one.
gboolean on_key(gpointer data) {
  auto& run = *static_cast<Run*>(data);
  if (run.to_press <= 0) return G_SOURCE_REMOVE;
  typing_bench::press_letter(run.display, run.pressed++);
  return --run.to_press > 0 ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

void on_step(Run& run) {
  Json step;
  try {
    step = Json::parse(typing_bench::read_file(run.logs / kStepFile));
  } catch (...) {
    return;  // another write comes
  }
  if (step.contains("error")) {
    std::fprintf(stderr, "style-typing-bench: the program's page: %s\n", step["error"].get<std::string>().c_str());
    finish(run, 1);
    return;
  }
  // The last report holds the string "result" where earlier ones hold a number. This test has to
  // come before the numeric read below, because nlohmann's value() throws when a string is asked
  // for as an int. The figures are printed with dump(), so a missing one shows as null instead of
  // throwing.
  if (step.value("step", Json()) == "result") {
    std::printf("RESULT rules=%d rate=%d text_kb=%d quillbay_median_ms=%s quillbay_p95_ms=%s bare_median_ms=%s "
                "bare_p95_ms=%s samples=%s ratio_median=%s ratio_p95=%s page_updates=%s last_update_ms=%s\n",
                run.rules, run.rate, step.value("textKb", 0), step["quillbay"]["median"].dump().c_str(),
                step["quillbay"]["p95"].dump().c_str(), step["bare"]["median"].dump().c_str(),
                step["bare"]["p95"].dump().c_str(), step["quillbay"]["n"].dump().c_str(),
                step["ratio"]["median"].dump().c_str(), step["ratio"]["p95"].dump().c_str(),
                step.value("posted", Json()).dump().c_str(), step.value("lastMs", Json()).dump().c_str());
    std::fflush(stdout);
    finish(run, 0);
    return;
  }
  const int n = step.value("step", 0);
  // One report can raise more than one file event, and a report without a number reads as 0;
  // neither may start a second key timer.
  if (n <= run.step) return;
  run.step = n;
  // The window is looked up and focused at the first step only, when the page is known to be
  // running.
  if (!run.window) {
    int w = 0, h = 0;
    run.window = typing_bench::window_of_pid(run.display, run.child, &w, &h);
    if (!run.window) {
      std::fprintf(stderr, "style-typing-bench: the program's window is not there\n");
      finish(run, 1);
      return;
    }
    typing_bench::focus_window(run.display, run.window);
  }
  run.to_press = step.value("keys", run.block);
  // The interval is in whole milliseconds: 20 keys a second gives 50 ms, 30 gives 33 ms. The first
  // key comes one interval after the step, not at once.
  g_timeout_add(1000 / run.rate, on_key, &run);
}

gboolean on_inotify(gint fd, GIOCondition, gpointer data) {
  auto& run = *static_cast<Run*>(data);
  if (typing_bench::names_file(fd, kStepFile)) on_step(run);
  return G_SOURCE_CONTINUE;
}

bool start(Run& run) {
  const fs::path home = run.work / "quillbay";
  const fs::path site = run.work / "site";
  std::string body;
  // Stepping by 7 spreads the paragraphs over the sheet: with 10,000 rules, paragraph 1 uses r7
  // and paragraph 1500 uses r500 (10500 % 10000). parse_args has made sure that rules is not 0.
  for (int i = 0; i < run.elements; ++i)
    body += "<p class=\"r" + std::to_string(i * 7 % run.rules) + "\">Paragraph " + std::to_string(i) + ".</p>\n";
  typing_bench::write_file(site / "index.html",
             "<!doctype html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>Style</title>\n"
             "<link rel=\"stylesheet\" href=\"styles.css\">\n</head>\n<body>\n<h1>A heading</h1>\n" + body +
             "</body>\n</html>\n");
  typing_bench::write_file(site / "styles.css", sheet(run.rules));
  for (const char* name : {"config", "state", "tmp"}) fs::create_directories(home / name);
  run.logs = home / "state" / "app.marrowfen.quillbay" / "logs";
  fs::create_directories(run.logs);
  // The watch needs the folder to exist and is set before the fork, so the page's first report
  // cannot be missed. Close-on-exec keeps the descriptor out of the program under test.
  const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  // Catches the file both when it is written in place and when it is renamed into place.
  if (fd < 0 || inotify_add_watch(fd, run.logs.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO) < 0) return false;
  g_unix_fd_add(fd, G_IO_IN, on_inotify, &run);
  const std::string mode = "--self-test=bench-style:block=" + std::to_string(run.block) +
                           "&blocks=" + std::to_string(run.blocks) + "&warmup=" + std::to_string(run.warmup) +
                           "&side=" + run.side;
  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    typing_bench::use_fresh_folders(home);
    ::execl(run.quillbay.c_str(), run.quillbay.c_str(), mode.c_str(), site.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  run.child = child;
  // True means that the fork worked. A failed exec shows only in the child, which then exits with
  // 127.
  return true;
}

void stop_child(Run& run) {
  // child is -1 until the fork has worked, and kill(-1) would signal every process this user may
  // signal.
  if (run.child <= 0) return;
  ::kill(run.child, SIGTERM);
  // Up to 50 waits of 100 ms, so about 5 seconds to end by itself before SIGKILL.
  for (int i = 0; i < 50; ++i) {
    if (::waitpid(run.child, nullptr, WNOHANG) == run.child) return;
    ::usleep(100000);
  }
  ::kill(run.child, SIGKILL);
  ::waitpid(run.child, nullptr, 0);
}

bool parse_args(Run& run, int argc, char** argv) {
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    const int value = std::atoi(argv[i + 1]);
    if (name == "--quillbay") run.quillbay = argv[i + 1];
    else if (name == "--work") run.work = argv[i + 1];
    else if (name == "--rules") run.rules = value;
    else if (name == "--rate") run.rate = value;
    else if (name == "--block") run.block = value;
    else if (name == "--blocks") run.blocks = value;
    else if (name == "--warmup") run.warmup = value;
    else if (name == "--elements") run.elements = value;
    else if (name == "--side") run.side = argv[i + 1];
    else return false;
  }
  // atoi gives 0 for text that is no number, so such a value is refused here for these four.
  // Warm-up and elements may be 0.
  return !run.quillbay.empty() && !run.work.empty() && run.rules > 0 && run.rate > 0 && run.block > 0 && run.blocks > 0;
}

}  // namespace

int main(int argc, char** argv) {
  Run run;
  if (!parse_args(run, argc, argv)) {
    std::fprintf(stderr, "usage: style-typing-bench --quillbay PROGRAM --work DIR [--rules 10000] [--rate 20] "
                         "[--block 20] [--blocks 12] [--warmup 2] [--elements 2000] [--side shown|hidden]\n");
    return 2;
  }
  run.display = XOpenDisplay(nullptr);
  if (!run.display) {
    std::fprintf(stderr, "style-typing-bench: no X display\n");
    return 1;
  }
  run.loop = g_main_loop_new(nullptr, FALSE);
  if (!start(run)) {
    std::fprintf(stderr, "style-typing-bench: cannot start %s\n", run.quillbay.c_str());
    return 1;
  }
  // The limit grows with the work: 12 blocks give 120 + 720 = 840 seconds. It also ends a run
  // whose program never reports.
  g_timeout_add_seconds(kReadySeconds + 60 * run.blocks, [](gpointer data) -> gboolean {
    std::fprintf(stderr, "style-typing-bench: no result in time\n");
    finish(*static_cast<Run*>(data), 1);
    return G_SOURCE_REMOVE;
  }, &run);
  g_main_loop_run(run.loop);
  stop_child(run);
  return run.status;
}

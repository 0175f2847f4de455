// Starts one program and times, from outside it, under the X server it runs
// on: launch to the first map of a top-level window with the given title,
// and launch to the first moment the page's own pixels are on screen in that
// window (screen damage, then a look at the pixels: the empty window is one
// colour, a painted page is not; STARTUP_PROBE_SNAPSHOT=FILE.ppm keeps the
// picture that counted as the first paint). A thread of its own samples the
// proportional set size summed over the program and all its descendants
// (the WebKit helper processes): the peak until the first paint, and the
// peak until SETTLE_MS after it (by then the page's editor has loaded).
//
//   startup-probe [--settle=MS] TITLE COMMAND [ARGS...]
//   prints: map_ms=.. paint_ms=.. pss_paint_kb=.. pss_peak_kb=.. rss_peak_kb=..
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The whole of a small /proc file, or nothing when its process has ended.
std::string read_proc(const std::string& path) {
  std::string out;
  if (FILE* in = std::fopen(path.c_str(), "re")) {
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) out.append(buffer, n);
    std::fclose(in);
  }
  return out;
}

// Parent of every process, read from /proc/PID/stat; processes come and go
// while the directory is read.
std::map<pid_t, pid_t> parents() {
  std::map<pid_t, pid_t> out;
  std::error_code error;
  for (auto it = std::filesystem::directory_iterator("/proc", error); !error && it != std::filesystem::directory_iterator();
       it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string text = read_proc("/proc/" + name + "/stat");
    const auto close = text.rfind(')');
    if (close == std::string::npos || close + 2 >= text.size()) continue;
    std::istringstream rest(text.substr(close + 2));
    char state;
    pid_t parent;
    if (rest >> state >> parent) out[std::stoi(name)] = parent;
  }
  return out;
}

std::set<pid_t> tree(pid_t root) {
  std::set<pid_t> members{root};
  const auto all = parents();
  for (bool grew = true; grew;) {
    grew = false;
    for (const auto& [pid, parent] : all)
      if (members.contains(parent) && members.insert(pid).second) grew = true;
  }
  return members;
}

long field_kb(const std::string& path, const char* key) {
  std::istringstream in(read_proc(path));
  for (std::string line; std::getline(in, line);)
    if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::strlen(key));
  return 0;
}

// Samples the tree until told to stop; `mark` freezes the peak so far as
// the figure at first paint, after one more sample.
class Sampler {
 public:
  explicit Sampler(pid_t root) : root_(root), thread_([this] { loop(); }) {}
  ~Sampler() {
    stop_ = true;
    thread_.join();
  }
  void mark() { mark_wanted_ = true; }
  long pss_at_mark() const { return pss_at_mark_; }
  long pss_peak() const { return pss_peak_; }
  long rss_peak() const { return rss_peak_; }

 private:
  void loop() {
    while (!stop_) {
      const bool marking = mark_wanted_.exchange(false);
      sample();
      if (marking) pss_at_mark_ = pss_peak_.load();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  void sample() {
    long pss = 0, rss = 0;
    for (pid_t pid : tree(root_)) {
      const std::string base = "/proc/" + std::to_string(pid);
      pss += field_kb(base + "/smaps_rollup", "Pss:");
      rss += field_kb(base + "/status", "VmRSS:");
    }
    if (pss > pss_peak_) pss_peak_ = pss;
    if (rss > rss_peak_) rss_peak_ = rss;
  }

  pid_t root_;
  std::atomic<bool> stop_{false}, mark_wanted_{false};
  std::atomic<long> pss_at_mark_{-1}, pss_peak_{0}, rss_peak_{0};
  std::thread thread_;
};

// Whether the window's area below its menu bar holds more than a few pixels
// that differ from its most common colour: an empty window, or a web view
// still showing only its background colour, is one colour.
bool page_pixels_shown(Display* display, Window window) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable) return false;
  int x = 0, y = 0;
  Window child;
  XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
  const int top = attributes.height / 10;  // the menu bar is not the page
  const int width = attributes.width, height = attributes.height - top;
  if (width <= 0 || height <= 0) return false;
  XImage* image = XGetImage(display, DefaultRootWindow(display), x, y + top, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (!image) return false;
  std::unordered_map<unsigned long, long> counts;
  for (int row = 0; row < height; row += 2)
    for (int column = 0; column < width; column += 2) ++counts[XGetPixel(image, column, row)];
  long total = 0, most = 0;
  for (const auto& [pixel, count] : counts) {
    total += count;
    most = std::max(most, count);
  }
  const bool painted = total - most >= 100;
  if (const char* snapshot = std::getenv("STARTUP_PROBE_SNAPSHOT"); painted && snapshot) {
    if (FILE* out = std::fopen(snapshot, "wb")) {
      std::fprintf(out, "P6\n%d %d\n255\n", width, height);
      for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column) {
          const unsigned long pixel = XGetPixel(image, column, row);
          const unsigned char rgb[3] = {static_cast<unsigned char>(pixel >> 16), static_cast<unsigned char>(pixel >> 8),
                                        static_cast<unsigned char>(pixel)};
          std::fwrite(rgb, 1, 3, out);
        }
      std::fclose(out);
    }
  }
  XDestroyImage(image);
  return painted;
}

double since(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

constexpr double kDisplayWaitMs = 30000;

}  // namespace

int main(int argc, char** argv) {
  int first = 1;
  long settle_ms = 3000;
  if (argc > 1 && std::strncmp(argv[1], "--settle=", 9) == 0) {
    settle_ms = std::atol(argv[1] + 9);
    first = 2;
  }
  if (argc < first + 2) {
    std::fprintf(stderr, "usage: startup-probe [--settle=MS] TITLE COMMAND [ARGS...]\n");
    return 2;
  }
  const std::string title = argv[first];
  // On a loaded machine the server may not take connections yet, or be
  // slow to answer one: ask again for a while before giving up.
  Display* display = XOpenDisplay(nullptr);
  for (const auto asked = Clock::now(); !display && since(asked) < kDisplayWaitMs;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    display = XOpenDisplay(nullptr);
  }
  if (!display) {
    std::fprintf(stderr, "startup-probe: no X display\n");
    return 2;
  }
  int damage_event = 0, damage_error = 0;
  if (!XDamageQueryExtension(display, &damage_event, &damage_error)) {
    std::fprintf(stderr, "startup-probe: the X server has no DAMAGE extension\n");
    return 2;
  }
  const Window root = DefaultRootWindow(display);
  XSelectInput(display, root, SubstructureNotifyMask);
  // Damage of the root covers whatever is drawn anywhere on the screen.
  const Damage damage = XDamageCreate(display, root, XDamageReportNonEmpty);
  XSync(display, False);

  const auto start = Clock::now();
  const pid_t child = fork();
  if (child == 0) {
    setpgid(0, 0);
    execvp(argv[first + 1], argv + first + 1);
    _exit(127);
  }

  double map_ms = -1, paint_ms = -1;
  Window shown = 0;
  bool damaged = false;
  {
    Sampler sampler(child);
    pollfd fd{ConnectionNumber(display), POLLIN, 0};
    for (;;) {
      if (paint_ms >= 0 && since(start) > paint_ms + static_cast<double>(settle_ms)) break;
      if (since(start) > 30000) break;
      int status;
      if (waitpid(child, &status, WNOHANG) == child) break;
      poll(&fd, 1, 5);
      while (XPending(display)) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == damage_event + XDamageNotify) {
          damaged = true;
        } else if (event.type == MapNotify && map_ms < 0) {
          char* name = nullptr;
          if (XFetchName(display, event.xmap.window, &name) && name) {
            if (title == name) {
              map_ms = since(start);
              shown = event.xmap.window;
              damaged = true;
            }
            XFree(name);
          }
        }
      }
      if (damaged) {
        // Taken before the look, so a paint during the look is seen next time.
        XDamageSubtract(display, damage, None, None);
        damaged = false;
        if (shown && paint_ms < 0 && page_pixels_shown(display, shown)) {
          paint_ms = since(start);
          sampler.mark();
        }
      }
    }
    // The thread takes its sample at the mark within one period.
    for (int i = 0; i < 50 && paint_ms >= 0 && sampler.pss_at_mark() < 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const long pss_paint = sampler.pss_at_mark(), pss_peak = sampler.pss_peak(), rss_peak = sampler.rss_peak();
    kill(-child, SIGTERM);
    kill(child, SIGTERM);
    for (int i = 0; i < 200 && waitpid(child, nullptr, WNOHANG) == 0; ++i) usleep(10000);
    kill(-child, SIGKILL);
    waitpid(child, nullptr, 0);
    if (map_ms < 0 || paint_ms < 0) {
      std::fprintf(stderr, "startup-probe: no window titled %s %s\n", title.c_str(),
                   map_ms < 0 ? "was shown" : "showed its page");
      return 1;
    }
    std::printf("map_ms=%.1f paint_ms=%.1f pss_paint_kb=%ld pss_peak_kb=%ld rss_peak_kb=%ld\n", map_ms, paint_ms,
                pss_paint, pss_peak, rss_peak);
  }
  return 0;
}

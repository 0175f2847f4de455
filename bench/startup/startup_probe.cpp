// Starts one program and measures, under the X server it runs on, the time
// from launch to the first map of a top-level window with the given title,
// and the peak proportional set size of the program and all its descendants
// (the WebKit helper processes) until one second after that.
//
//   startup-probe TITLE COMMAND [ARGS...]
//   prints: ms=<launch to map> peak_pss_kb=<sum> peak_rss_kb=<sum>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Parent of every process, read from /proc/PID/stat.
std::map<pid_t, pid_t> parents() {
  std::map<pid_t, pid_t> out;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in(entry.path() / "stat");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    const auto close = text.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(text.substr(close + 2));
    char state;
    pid_t parent;
    rest >> state >> parent;
    out[std::stoi(name)] = parent;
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
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::strlen(key));
  return 0;
}

void sample(pid_t root, long& peak_pss, long& peak_rss) {
  long pss = 0, rss = 0;
  for (pid_t pid : tree(root)) {
    const std::string base = "/proc/" + std::to_string(pid);
    pss += field_kb(base + "/smaps_rollup", "Pss:");
    rss += field_kb(base + "/status", "VmRSS:");
  }
  peak_pss = std::max(peak_pss, pss);
  peak_rss = std::max(peak_rss, rss);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: startup-probe TITLE COMMAND [ARGS...]\n");
    return 2;
  }
  const std::string title = argv[1];
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "startup-probe: no X display\n");
    return 2;
  }
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  XSync(display, False);

  const auto start = Clock::now();
  const pid_t child = fork();
  if (child == 0) {
    setpgid(0, 0);
    execvp(argv[2], argv + 2);
    _exit(127);
  }

  long peak_pss = 0, peak_rss = 0;
  double shown_ms = -1;
  auto last_sample = Clock::now() - std::chrono::seconds(1);
  pollfd fd{ConnectionNumber(display), POLLIN, 0};
  for (;;) {
    const auto now = Clock::now();
    if (now - last_sample >= std::chrono::milliseconds(50)) {
      sample(child, peak_pss, peak_rss);
      last_sample = now;
    }
    if (shown_ms >= 0 && now - start > std::chrono::milliseconds(static_cast<long>(shown_ms)) + std::chrono::seconds(1))
      break;
    if (now - start > std::chrono::seconds(30)) break;
    int status;
    if (waitpid(child, &status, WNOHANG) == child) break;
    poll(&fd, 1, 5);
    while (XPending(display)) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type != MapNotify || shown_ms >= 0) continue;
      char* name = nullptr;
      if (XFetchName(display, event.xmap.window, &name) && name) {
        if (title == name) shown_ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        XFree(name);
      }
    }
  }
  kill(-child, SIGTERM);
  kill(child, SIGTERM);
  for (int i = 0; i < 200 && waitpid(child, nullptr, WNOHANG) == 0; ++i) usleep(10000);
  kill(-child, SIGKILL);
  waitpid(child, nullptr, 0);
  if (shown_ms < 0) {
    std::fprintf(stderr, "startup-probe: no window titled %s was shown\n", title.c_str());
    return 1;
  }
  std::printf("ms=%.1f peak_pss_kb=%ld peak_rss_kb=%ld\n", shown_ms, peak_pss, peak_rss);
  return 0;
}

// The folder scan and the folder stamp over a folder of 2,000 entries, beside
// `find -maxdepth 2` of the same tree in the same run. Each of ours reports
// `vs_find`: its time divided by that of find over the same iterations (below
// 1 is faster).
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "project/folder_scan.h"
#include "project/folder_stamp.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// 1,990 files (20 of them web files) and 10 sub-folders of 20 files each: a
// project sitting in a busy folder, with a second level for the stamp and find.
struct Tree {
  fs::path root;
  Tree() {
    std::string pattern = (fs::temp_directory_path() / "qb-scan-bench-XXXXXX").native();
    root = fs::path(::mkdtemp(pattern.data()));
    const auto touch = [](const fs::path& path) { std::ofstream(path) << "<p>x</p>\n"; };
    touch(root / "index.html");
    for (int i = 1; i < 20; ++i) touch(root / ("part" + std::to_string(i) + (i % 2 ? ".html" : ".css")));
    for (int i = 20; i < 1990; ++i) touch(root / ("note" + std::to_string(i) + ".txt"));
    for (int d = 0; d < 10; ++d) {
      const fs::path sub = root / ("folder" + std::to_string(d));
      fs::create_directory(sub);
      for (int i = 0; i < 20; ++i) touch(sub / ("f" + std::to_string(i) + ".txt"));
    }
  }
  ~Tree() {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
};

const Tree& tree() {
  static const Tree instance;
  return instance;
}

// One run of `find ROOT -maxdepth 2`, output thrown away, process start included.
void run_find() {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  std::string root = tree().root.native();
  char find[] = "find", depth_flag[] = "-maxdepth", depth[] = "2";
  char* argv[] = {find, root.data(), depth_flag, depth, nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, "find", &actions, nullptr, argv, environ) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
  }
  posix_spawn_file_actions_destroy(&actions);
}

// Each call of ours is paired with one run of find, so both see the same
// load on the machine; the ratio is of the two totals.
template <class Work>
void timed(benchmark::State& state, Work work) {
  double ours = 0, find = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    work();
    const auto middle = Clock::now();
    state.PauseTiming();
    const auto find_start = Clock::now();
    run_find();
    find += std::chrono::duration<double>(Clock::now() - find_start).count();
    state.ResumeTiming();
    ours += std::chrono::duration<double>(middle - start).count();
  }
  state.counters["vs_find"] = ours / find;
}

void BM_FindMaxdepth2(benchmark::State& state) {
  for (auto _ : state) run_find();
}

void BM_ScanFolder(benchmark::State& state) {
  const std::string picked = (tree().root / "index.html").native();
  timed(state, [&] { benchmark::DoNotOptimize(qb::scan_folder(picked)); });
}

void BM_FolderStamp(benchmark::State& state) {
  timed(state, [] { benchmark::DoNotOptimize(qb::folder_stamp(tree().root, {})); });
}

BENCHMARK(BM_FindMaxdepth2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScanFolder)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FolderStamp)->Unit(benchmark::kMicrosecond);

}  // namespace

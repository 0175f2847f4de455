// Save a copy of a project of 500 small files, beside `cp -r` of the same
// tree in the same run. Goal: no slower than cp.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>

#include "project/save_copy.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Tree {
  fs::path root;
  fs::path source;
  fs::path place;

  Tree() {
    std::string pattern = (fs::temp_directory_path() / "qb-save-bench-XXXXXX").string();
    root = ::mkdtemp(pattern.data());
    source = root / "site";
    place = root / "copies";
    fs::create_directories(place);
    // 500 files of about 1 KiB in 10 folders, like a small site with pages,
    // styles and scripts.
    const std::string body(1000, 'x');
    for (int folder = 0; folder < 10; ++folder) {
      const fs::path dir = source / ("part-" + std::to_string(folder));
      fs::create_directories(dir);
      for (int file = 0; file < 50; ++file)
        std::ofstream(dir / ("page-" + std::to_string(file) + ".html")) << "<p>" << folder << file << "</p>" << body;
    }
  }
  ~Tree() { fs::remove_all(root); }
};

Tree& tree() {
  static Tree instance;
  return instance;
}

void BM_SaveCopy500(benchmark::State& state) {
  Tree& t = tree();
  int n = 0;
  for (auto _ : state) {
    const std::string name = "copy-" + std::to_string(n++);
    auto saved = qb::copy_project_folder(t.source.string(), t.place.string(), name, {}, {});
    if (!saved) state.SkipWithError("save_copy failed");
    state.PauseTiming();
    fs::remove_all(t.place / name);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * 500);
}
BENCHMARK(BM_SaveCopy500)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CpR500(benchmark::State& state) {
  Tree& t = tree();
  int n = 0;
  for (auto _ : state) {
    const std::string target = (t.place / ("cp-" + std::to_string(n++))).string();
    const std::string source = t.source.string();
    const char* argv[] = {"cp", "-r", source.c_str(), target.c_str(), nullptr};
    pid_t pid;
    int status = 0;
    if (::posix_spawnp(&pid, "cp", nullptr, nullptr, const_cast<char**>(argv), environ) != 0 ||
        ::waitpid(pid, &status, 0) != pid || status != 0)
      state.SkipWithError("cp -r failed");
    state.PauseTiming();
    fs::remove_all(target);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * 500);
}
// Wall time: the work of cp happens in a child process.
BENCHMARK(BM_CpR500)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

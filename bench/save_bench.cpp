// Save a copy of a project of 500 small files, beside the least in-process
// work a copy needs (a walk making each folder and copying each file with
// copy_file_range), alternating in one timed loop: `vs_copy` is ours over
// that reference. `cp -r` (a process) stays as a second reference.
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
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

// Copies the folder `from` into a new folder `to`, file by file in the kernel.
void plain_copy(const std::string& from, const std::string& to) {
  ::mkdir(to.c_str(), 0755);
  DIR* dir = ::opendir(from.c_str());
  if (!dir) return;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    const std::string source = from + "/" + name, target = to + "/" + name;
    if (entry->d_type == DT_DIR) {
      plain_copy(source, target);
      continue;
    }
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    const int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    struct stat meta{};
    if (in >= 0 && out >= 0 && ::fstat(in, &meta) == 0) {
      off_t left = meta.st_size;
      while (left > 0) {
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, static_cast<std::size_t>(left), 0);
        if (n <= 0) break;
        left -= n;
      }
    }
    if (in >= 0) ::close(in);
    if (out >= 0) ::close(out);
  }
  ::closedir(dir);
}

void BM_SaveCopy500VsPlainCopy(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  Tree& t = tree();
  int n = 0;
  double ours = 0, reference = 0;
  for (auto _ : state) {
    const std::string name = "copy-" + std::to_string(n), plain = (t.place / ("plain-" + std::to_string(n++))).string();
    const auto start = Clock::now();
    auto saved = qb::copy_project_folder(t.source.string(), t.place.string(), name, {}, {});
    const auto middle = Clock::now();
    plain_copy(t.source.string(), plain);
    reference += std::chrono::duration<double>(Clock::now() - middle).count();
    ours += std::chrono::duration<double>(middle - start).count();
    if (!saved) state.SkipWithError("save_copy failed");
    state.PauseTiming();
    fs::remove_all(t.place / name);
    fs::remove_all(plain);
    state.ResumeTiming();
  }
  state.counters["vs_copy"] = ours / reference;
}
BENCHMARK(BM_SaveCopy500VsPlainCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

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

// The folder scan and the folder stamp, each beside the least in-process work
// that gives the same answer: a plain opendir/readdir walk with one fstatat
// per entry, to the same depth, in the same run, with no process started
// between timed iterations. Trees sit below, at and above the scan's limits
// (2,000 entries, 20 web files). Each of ours reports `vs_walk`: its time over
// the reference's (1 is equal). `find` against `quillbay-call` (both as processes)
// is the second reference.
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <benchmark/benchmark.h>

#include "project/folder_scan.h"
#include "project/folder_stamp.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// `entries` entries in the top folder, `web` of them web files, plus ten
// sub-folders of 20 files each for the stamp's second level.
struct Tree {
  fs::path root;
  Tree(int entries, int web) {
    std::string pattern = (fs::temp_directory_path() / "qb-scan-bench-XXXXXX").native();
    root = fs::path(::mkdtemp(pattern.data()));
    const auto touch = [](const fs::path& path) { std::ofstream(path) << "<p>x</p>\n"; };
    touch(root / "index.html");
    for (int i = 1; i < web; ++i) touch(root / ("part" + std::to_string(i) + (i % 2 ? ".html" : ".css")));
    for (int d = 0; d < 10; ++d) {
      const fs::path sub = root / ("folder" + std::to_string(d));
      fs::create_directory(sub);
      for (int i = 0; i < 20; ++i) touch(sub / ("f" + std::to_string(i) + ".txt"));
    }
    for (int i = web + 10; i < entries; ++i) touch(root / ("note" + std::to_string(i) + ".txt"));
  }
  ~Tree() {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
};

// Trees by size: 500 entries (10 web), 2,000 (20 web), 3,000 (30 web).
const Tree& tree(int entries) {
  static std::map<int, Tree> trees;
  auto found = trees.find(entries);
  if (found == trees.end())
    found = trees.try_emplace(entries, entries, entries == 500 ? 10 : entries == 2000 ? 20 : 30).first;
  return found->second;
}

// One folder's entries by the listing's own types, as the scan needs them.
std::size_t list(const char* path) {
  DIR* dir = ::opendir(path);
  if (!dir) return 0;
  std::size_t count = 0;
  while (const dirent* entry = ::readdir(dir)) count += entry->d_type == DT_REG;
  ::closedir(dir);
  return count;
}

// One folder's entries, each with its own metadata (the stamp needs their
// times); `depth` 1 goes one level into sub-folders too. Answers the entry
// count so nothing is optimised away.
std::size_t walk(const char* path, int depth) {
  DIR* dir = ::opendir(path);
  if (!dir) return 0;
  const int fd = ::dirfd(dir);
  std::size_t count = 0;
  while (const dirent* entry = ::readdir(dir)) {
    const char* name = entry->d_name;
    if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
    struct stat meta{};
    if (::fstatat(fd, name, &meta, AT_SYMLINK_NOFOLLOW) != 0) continue;
    ++count;
    if (depth > 0 && S_ISDIR(meta.st_mode)) count += walk((std::string(path) + "/" + name).c_str(), depth - 1);
  }
  ::closedir(dir);
  return count;
}

// Ours and the walk alternate inside one timed loop, so both see the same
// machine; the ratio is of the two totals.
template <class Work, class Reference>
void against(benchmark::State& state, Work work, Reference reference_work) {
  const std::string root = tree(static_cast<int>(state.range(0))).root.native();
  double ours = 0, reference = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    work(root);
    const auto middle = Clock::now();
    benchmark::DoNotOptimize(reference_work(root.c_str()));
    reference += std::chrono::duration<double>(Clock::now() - middle).count();
    ours += std::chrono::duration<double>(middle - start).count();
  }
  state.counters["vs_walk"] = ours / reference;
}

void BM_ScanFolder(benchmark::State& state) {
  against(state, [](const std::string& root) { benchmark::DoNotOptimize(qb::scan_folder(root + "/index.html")); }, list);
}

void BM_FolderStamp(benchmark::State& state) {
  against(state, [](const std::string& root) { benchmark::DoNotOptimize(qb::folder_stamp(root, {})); },
          [](const char* root) { return walk(root, 1); });
}

// As processes: `quillbay-call scan_folder` against `find -maxdepth 1`, each
// with its start-up, output thrown away.
int run(const std::vector<std::string>& args) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  int status = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) waitpid(pid, &status, 0);
  posix_spawn_file_actions_destroy(&actions);
  return status;
}

std::string quillbay_call() {
  return (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "quillbay-call").native();
}

void BM_ProcessScanFolder(benchmark::State& state) {
  const std::string root = tree(static_cast<int>(state.range(0))).root.native();
  const std::string args = "{\"picked\":\"" + root + "/index.html\"}";
  double ours = 0, find = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    if (run({quillbay_call(), "scan_folder", args}) != 0) state.SkipWithError("quillbay-call failed");
    const auto middle = Clock::now();
    run({"find", root, "-maxdepth", "1"});
    find += std::chrono::duration<double>(Clock::now() - middle).count();
    ours += std::chrono::duration<double>(middle - start).count();
  }
  state.counters["vs_find"] = ours / find;
}

BENCHMARK(BM_ScanFolder)->Arg(500)->Arg(2000)->Arg(3000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FolderStamp)->Arg(500)->Arg(2000)->Arg(3000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProcessScanFolder)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

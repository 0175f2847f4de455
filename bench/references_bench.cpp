// Finding the places that name a file in a project of 2,000 scannable files
// (about 46 MB), beside `grep -rF` of the same tree in the same run; and a
// change of name that rewrites 200 of them and puts them back, beside `cp` of
// those files and `cp` plus `sync` of the copies. Each of ours reports its
// time divided by the other's over the same iterations (below 1 is faster).
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "app.h"
#include "commands/command_table.h"
#include "dispatch/dispatcher.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// 100 folders of 20 files copied in turn from the page, its style sheet and
// two of its scripts; one file in ten names img/logo.png.
struct Tree {
  // Owned by this object: the constructor makes the folder under a fresh name and the destructor
  // removes it with everything in it.
  fs::path root;
  std::vector<std::string> using_files;
  Tree() {
    std::string pattern = (fs::temp_directory_path() / "qb-refs-bench-XXXXXX").native();
    root = fs::path(::mkdtemp(pattern.data()));
    const fs::path ui = fs::path(QUILLBAY_SOURCE_DIR) / "ui";
    struct Source {
      std::string text, ext, place;
    } sources[] = {
        {slurp(ui / "index.html"), ".html", "<img src=\"../img/logo.png\" alt=\"\">\n"},
        {slurp(ui / "style.css"), ".css", ".logo { background: url(../img/logo.png); }\n"},
        {slurp(ui / "app.js"), ".js", "const logo = new URL('../img/logo.png', import.meta.url);\n"},
        {slurp(ui / "commands.js"), ".js", "const logo = new URL('../img/logo.png', import.meta.url);\n"},
    };
    fs::create_directory(root / "img");
    std::ofstream(root / "img" / "logo.png") << "PNG";
    // Twenty consecutive numbers share a folder, so 0 to 19 go to `part100` and 1980 to 1999 to
    // `part199`.
    for (int n = 0; n < 2000; ++n) {
      const fs::path folder = root / ("part" + std::to_string(100 + n / 20));
      fs::create_directories(folder);
      const Source& source = sources[n % 4];
      const fs::path file = folder / ("file" + std::to_string(n) + source.ext);
      std::ofstream out(file, std::ios::binary);
      out << source.text;
      // The multiples of ten are 200 files, two in each folder. As `n % 4` is 0 or 2 for them (0,
      // 10, 20 and 30 give 0, 2, 0, 2), the added line lands in copies of `index.html` and
      // `app.js`.
      if (n % 10 == 0) {
        out << source.place;
        using_files.push_back(file.native());
      }
    }
  }
  ~Tree() {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
};

// Built on the first call and shared by the benchmarks until the process exits. A benchmark has to
// call it before its timed loop, or the writing of 2,000 files would count in the first iteration.
const Tree& tree() {
  static const Tree instance;
  return instance;
}

// Runs a program found on the PATH, with its standard output thrown away, and waits for it to end.
// Its exit status is not looked at. The arguments come by value because `argv` needs writable
// strings that outlive the call to `posix_spawnp`.
void spawn(std::vector<std::string> args) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
  }
  posix_spawn_file_actions_destroy(&actions);
}

void run_grep() { spawn({"grep", "-rF", "logo.png", tree().root.native()}); }

// Turns a command that answers through a callback into a blocking call. The callback may hold
// `done` by reference because `future.get()` keeps this frame alive until the value is set; a
// command that never replied would block here for good. The success flag is dropped, so a caller
// sees only the value.
qb::Json call(qb::App& app, const std::string& name, qb::Json args) {
  std::promise<qb::Json> done;
  auto future = done.get_future();
  qb::dispatch_command(app, {name, std::move(args), qb::Reply([&done](bool, qb::Json value) {
                               done.set_value(std::move(value));
                             })});
  return future.get();
}

// Searches for the image under its present name and passes the new one along, so the answer
// carries both `oldText` and `newText` for each span, which `plan_of` picks up.
qb::Json find_logo(qb::App& app, const std::string& new_name) {
  return call(app, "find_references", qb::Json{{"root", tree().root.native()},
                                               {"target", (tree().root / "img" / "logo.png").native()},
                                               {"newName", new_name},
                                               {"open", qb::Json::array()},
                                               {"walk", true}});
}

void BM_GrepTree(benchmark::State& state) {
  tree();
  for (auto _ : state) run_grep();
}

void BM_FindReferences(benchmark::State& state) {
  qb::App app;
  call(app, "add_root", qb::Json{{"folder", tree().root.native()}});
  double ours = 0, grep = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    benchmark::DoNotOptimize(find_logo(app, "mark.png"));
    const auto middle = Clock::now();
    // `middle` is read before the pause, so the cost of pausing falls in neither total. The pause
    // keeps grep out of the time the library reports, while the ratio comes from the clocks read
    // here.
    state.PauseTiming();
    const auto grep_start = Clock::now();
    run_grep();
    grep += std::chrono::duration<double>(Clock::now() - grep_start).count();
    state.ResumeTiming();
    ours += std::chrono::duration<double>(middle - start).count();
  }
  state.counters["vs_grep"] = ours / grep;
}

// Reshapes the answer of `find_logo` into the plan that `rewrite_references` takes: each span
// becomes an array in the order from, to, old text, new text, while path, size and hash pass
// through unchanged.
qb::Json plan_of(const qb::Json& found) {
  qb::Json plan = qb::Json::array();
  for (const qb::Json& file : found["files"]) {
    qb::Json spans = qb::Json::array();
    for (const qb::Json& span : file["spans"])
      spans.push_back(qb::Json::array({span["from"], span["to"], span["oldText"], span["newText"]}));
    plan.push_back(qb::Json{{"path", file["path"]}, {"size", file["size"]}, {"hash", file["hash"]}, {"spans", spans}});
  }
  return plan;
}

// The 200 files copied by one `cp`, and with `sync` of the copies when asked.
double copy_files(bool flush) {
  // A sibling of the tree and not a folder inside it, so the copies never add to what grep or the
  // search has to read.
  const fs::path copies = tree().root.native() + "-copies";
  fs::create_directories(copies);
  std::vector<std::string> cp{"cp", "-t", copies.native()};
  std::vector<std::string> sync{"sync"};
  // The copies all land in one folder. Names cannot clash there, since the number in `file0.html`
  // or `file10.js` is counted over the whole tree.
  for (const std::string& file : tree().using_files) {
    cp.push_back(file);
    sync.push_back((copies / fs::path(file).filename()).native());
  }
  // Making the folder, building the arguments and removing the copies stay outside the measured
  // span.
  const auto start = Clock::now();
  spawn(cp);
  if (flush) spawn(sync);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::error_code ignored;
  fs::remove_all(copies, ignored);
  return seconds;
}

void BM_RenameRewriteRestore(benchmark::State& state) {
  qb::App app;
  call(app, "add_root", qb::Json{{"folder", tree().root.native()}});
  const std::string logo = (tree().root / "img" / "logo.png").native();
  const std::string mark = (tree().root / "img" / "mark.png").native();
  // Made once and used in every iteration. That works only because each iteration ends with the
  // image under its old name and the files' text put back.
  const qb::Json plan = plan_of(find_logo(app, "mark.png"));
  double ours = 0, copy = 0, flushed = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    call(app, "rename_file", qb::Json{{"from", logo}, {"to", mark}});
    const qb::Json records = call(app, "rewrite_references", qb::Json{{"plan", plan}});
    qb::Json written = qb::Json::array();
    // The entries are built from what the rewrite returned, not from the plan, so the size and
    // hash are those the rewrite reported for each file. The second place is null.
    for (const qb::Json& r : records) written.push_back(qb::Json::array({r["path"], nullptr, r["size"], r["hash"]}));
    call(app, "restore_references", qb::Json{{"files", written}, {"check", false}});
    // Must come before the next iteration, whose first step renames `logo` again.
    call(app, "rename_file", qb::Json{{"from", mark}, {"to", logo}});
    call(app, "forget_rewrites", qb::Json::object());
    ours += std::chrono::duration<double>(Clock::now() - start).count();
    state.PauseTiming();
    // Two separate rounds of copying, so `flushed` holds the time of its own `cp` plus the `sync`,
    // not the `sync` alone.
    copy += copy_files(false);
    flushed += copy_files(true);
    state.ResumeTiming();
  }
  state.counters["files"] = static_cast<double>(plan.size());
  // Ratios of totals over the whole run, not averages of each iteration's ratio: 2 s of ours
  // beside 4 s of `cp` gives 0.5.
  state.counters["vs_cp"] = ours / copy;
  state.counters["vs_cp_sync"] = ours / flushed;
}

// Wall time, because grep works in a child process whose processor time the library would not
// count for this thread.
BENCHMARK(BM_GrepTree)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FindReferences)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RenameRewriteRestore)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

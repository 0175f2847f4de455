// Save a Copy killed halfway: no folder under the copy's name with part of
// the files, and the next Save a Copy into that place takes the default name
// and clears what the killed one left.
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/wait.h>

#include <optional>
#include <string>

#include "files/leftovers.h"
#include "project/save_copy.h"
#include "save/save_support.h"

extern char** environ;

namespace qb {
namespace {

using namespace qb::testing;

// Waits up to `ms` for an event of the watch; the name it names, or nothing.
std::optional<std::string> next_event(int watch_fd, int ms) {
  pollfd ready{watch_fd, POLLIN, 0};
  if (::poll(&ready, 1, ms) <= 0) return std::nullopt;
  alignas(inotify_event) char buffer[4096];
  const ssize_t got = ::read(watch_fd, buffer, sizeof buffer);
  if (got <= 0) return std::nullopt;
  const auto* event = reinterpret_cast<const inotify_event*>(buffer);
  return std::string(event->len ? event->name : "");
}

// Starts `quillbay-call save_copy` for the copy and kills it once its first
// files are in. False when the copy was done before it could be killed.
bool kill_mid_copy(const fs::path& source, const fs::path& place, const std::string& name) {
  const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  EXPECT_GE(watch, 0);
  ::inotify_add_watch(watch, place.c_str(), IN_CREATE | IN_MOVED_TO);
  const std::string args =
      dump_json(Json{{"folder", source.string()}, {"parent", place.string()}, {"name", name}, {"files", Json::array()}});
  const char* argv[] = {QUILLBAY_CALL, "save_copy", args.c_str(), nullptr};
  pid_t child = 0;
  EXPECT_EQ(::posix_spawn(&child, QUILLBAY_CALL, nullptr, nullptr, const_cast<char**>(argv), environ), 0);
  bool killed = false;
  // The hidden folder the copy is built in, then its first file there.
  if (auto made = next_event(watch, 20'000); made && made->front() == '.') {
    ::inotify_add_watch(watch, (place / *made).c_str(), IN_CLOSE_WRITE);
    if (next_event(watch, 2'000)) killed = ::kill(child, SIGKILL) == 0;
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ::close(watch);
  return killed && WIFSIGNALED(status) && !fs::exists(fs::symlink_status(place / name));
}

TEST(InterruptedCopy, LeavesNoHalfCopyAndTheNextCopyClearsWhatWasLeft) {
  TempFolder source;
  TempFolder place;
  // Enough files that the copy is still running when its first is in.
  const std::string bytes(64 * 1024, 'x');
  for (int i = 0; i < 500; ++i) source.write("p" + std::to_string(i) + ".html", bytes);
  int rounds = 0;
  while (!kill_mid_copy(source.path(), place.path(), "site copy") && ++rounds < 10) fs::remove_all(place.path() / "site copy");
  ASSERT_LT(rounds, 10) << "the copy was never caught halfway";

  EXPECT_FALSE(fs::exists(fs::symlink_status(place.path() / "site copy")));
  const auto left = names_in(place.path());
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0], ".site copy.quillbay-copy");

  App app;
  const Answer copied = call(app, "save_copy",
                             {{"folder", source.path().string()}, {"parent", place.path().string()}, {"name", "site copy"},
                              {"files", Json::array()}});
  ASSERT_TRUE(copied.ok) << dump_json(copied.value);
  EXPECT_EQ(copied.value["folder"], (place.path() / "site copy").string());
  EXPECT_EQ(names_in(place.path()), std::vector<std::string>{"site copy"});
  EXPECT_EQ(read_tree(place.path() / "site copy"), read_tree(source.path()));
}

// A folder of the same form that this run is still building stays.
TEST(InterruptedCopy, ACopyStillBeingMadeIsNotCleared) {
  TempFolder source;
  TempFolder place;
  source.write("index.html", "page");
  const fs::path other = place.path() / ".other copy.quillbay-copy";
  place.write(".other copy.quillbay-copy/index.html", "being copied");
  place.write(".not-a-copy/index.html", "the learner's");
  App app;
  {
    const TempClaim claim(other);
    ASSERT_TRUE(call(app, "save_copy", {{"folder", source.path().string()}, {"parent", place.path().string()},
                                        {"name", "one"}, {"files", Json::array()}}).ok);
    EXPECT_EQ(read_bytes(other / "index.html"), "being copied");
  }
  ASSERT_TRUE(call(app, "save_copy", {{"folder", source.path().string()}, {"parent", place.path().string()},
                                      {"name", "two"}, {"files", Json::array()}}).ok);
  EXPECT_EQ(names_in(place.path()), (std::vector<std::string>{".not-a-copy", "one", "two"}));
}

}  // namespace
}  // namespace qb

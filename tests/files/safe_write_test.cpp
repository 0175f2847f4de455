/*
 * Runs safe_write against real temporary folders and checks the bytes, names and errors it leaves
 * behind. The tests copy the system's WriteOps and swap single operations for lambdas that fail,
 * record or interfere, while the rest stay real. One test fails each step in turn, once or for
 * good; others fix the order of steps, the fallback from link to rename and the refused cases. The
 * folder listing is compared as a whole, which exposes a temporary file left beside the target.
 */
#include <cerrno>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "files/safe_write.h"
#include "support/temp_folder.h"

namespace qb {
namespace {

namespace fs = std::filesystem;
using testing::names_in;
using testing::read_bytes;
using testing::TempFolder;

// EIO is not the error for an existing file, so a link that fails with it leads to the rename
// fallback and not to FileExists.
std::error_code io_error() { return {EIO, std::system_category()}; }

enum class Step { Create, Write, Flush, Close, Link, Rename, SyncFolder };

const char* step_name(Step step) {
  switch (step) {
    case Step::Create: return "create";
    case Step::Write: return "write";
    case Step::Flush: return "flush";
    case Step::Close: return "close";
    case Step::Link: return "link";
    case Step::Rename: return "rename";
    case Step::SyncFolder: return "sync folder";
  }
  return "?";
}

// The system's operations with one step failing the first `failures` times
// it runs; the pauses between attempts are recorded instead of slept.
struct FailingOps {
  Step step;
  int failures;
  int seen = 0;
  std::vector<long> pauses;
  // The lambdas put in here hold this, so the object must stay where it was built: a copy's ops
  // would still count and record in the first one.
  WriteOps ops = system_write_ops();

  FailingOps(Step failing, int times) : step(failing), failures(times) {
    const WriteOps& real = system_write_ops();
    ops.sleep = [this](std::chrono::milliseconds pause) { pauses.push_back(static_cast<long>(pause.count())); };
    switch (step) {
      case Step::Create:
        ops.create_new = [this, &real](const fs::path& path, mode_t mode, std::error_code& error) {
          if (fail()) {
            error = io_error();
            return -1;
          }
          return real.create_new(path, mode, error);
        };
        break;
      case Step::Write:
        // Half the bytes reach the temporary file before the failure, as on a full disk.
        ops.write_all = [this, &real](int fd, ByteView bytes) {
          if (fail()) {
            // For kNew this writes 20 of its 41 bytes, a text equal to neither kOld nor kNew, so a
            // partial file that reached the target would show.
            real.write_all(fd, bytes.first(bytes.size() / 2));
            return io_error();
          }
          return real.write_all(fd, bytes);
        };
        break;
      case Step::Flush:
        ops.flush = [this, &real](int fd) { return fail() ? io_error() : real.flush(fd); };
        break;
      case Step::Close:
        ops.close = [this, &real](int fd) {
          // The descriptor is closed for real even when a failure is reported, since otherwise
          // each failed attempt would leave one open.
          real.close(fd);
          return fail() ? io_error() : std::error_code();
        };
        break;
      case Step::Link:
        ops.link = [this, &real](const fs::path& a, const fs::path& b) { return fail() ? io_error() : real.link(a, b); };
        break;
      case Step::Rename:
        ops.rename = [this, &real](const fs::path& a, const fs::path& b) {
          return fail() ? io_error() : real.rename(a, b);
        };
        break;
      case Step::SyncFolder:
        ops.sync_folder = [this, &real](const fs::path& folder) { return fail() ? io_error() : real.sync_folder(folder); };
        break;
    }
  }

  // Must be called once per run of the step, as each call counts. With failures at 1, the first
  // call compares 0 < 1 and fails, the second 1 < 1 and passes.
  bool fail() { return seen++ < failures; }
};

const std::string kOld = "<p>old</p>\n";
const std::string kNew = "<p>new, and longer than the old text</p>\n";

TEST(SafeWrite, FailureAtAnyStepKeepsTheTargetWholeAndLeavesNoTemporaryFile) {
  for (Step step : {Step::Create, Step::Write, Step::Flush, Step::Close, Step::Link, Step::Rename, Step::SyncFolder}) {
    for (MustNotExist must_not_exist : {MustNotExist::No, MustNotExist::Yes}) {
      // One failure checks recovery by a retry; 1000 outlasts the eight pauses expected below, so
      // the step never succeeds.
      for (int failures : {1, 1000}) {
        SCOPED_TRACE(std::string(step_name(step)) + (must_not_exist == MustNotExist::Yes ? " new file" : " replace") +
                     (failures == 1 ? " once" : " always"));
        TempFolder dir;
        const fs::path target = dir / "index.html";
        if (must_not_exist == MustNotExist::No) dir.write("index.html", kOld);

        FailingOps failing(step, failures);
        Result<void> result = safe_write(target, as_bytes(kNew), must_not_exist, failing.ops);

        const bool target_there = fs::exists(target);
        const std::string now = target_there ? read_bytes(target) : "";
        // Old bytes (or no file for a new one), or exactly the new bytes.
        if (must_not_exist == MustNotExist::No) {
          EXPECT_TRUE(now == kOld || now == kNew) << now;
        } else {
          EXPECT_TRUE(!target_there || now == kNew) << now;
        }
        EXPECT_EQ(names_in(dir.path()), target_there ? std::vector<std::string>{"index.html"}
                                                     : std::vector<std::string>{});

        // A new file is linked into place, and renamed there only when the
        // link fails for another reason than a file being there.
        const bool step_used = must_not_exist == MustNotExist::Yes ? step != Step::Rename && step != Step::Link
                                                                   : step != Step::Link;
        // Link for a new file does run, but the rename absorbs its failure, so the call succeeds
        // as if the step were unused, even with 1000 failures.
        if (!step_used) {
          EXPECT_TRUE(result.ok());
          EXPECT_EQ(now, kNew);
        } else if (failures == 1) {
          // The next attempt goes through after the first pause.
          EXPECT_TRUE(result.ok());
          // This also covers a new file whose folder sync failed: the first attempt has already
          // linked it into place, and the retry must not answer FileExists for its own file.
          EXPECT_EQ(now, kNew);
          EXPECT_EQ(failing.pauses, std::vector<long>{40});
        } else {
          ASSERT_FALSE(result.ok());
          EXPECT_EQ(result.error(), FileError::CannotWrite);
          // A done rename may stand, but a failure before it never touches the target.
          if (step != Step::SyncFolder) {
            EXPECT_EQ(now, must_not_exist == MustNotExist::No ? kOld : "");
          }
          // Each pause is 40 ms longer than the last, 1440 ms in all, which the recorded sleep
          // spares the test for each lasting failure.
          EXPECT_EQ(failing.pauses, (std::vector<long>{40, 80, 120, 160, 200, 240, 280, 320}));
        }
      }
    }
  }
}

// A crash can come between any two steps: the new bytes are on disk before
// they take the target's place, and the swap is on disk before success.
TEST(SafeWrite, FlushesTheFileBeforeTheSwapAndTheFolderAfterIt) {
  for (MustNotExist must_not_exist : {MustNotExist::No, MustNotExist::Yes}) {
    TempFolder dir;
    std::vector<std::string> steps;
    const WriteOps& real = system_write_ops();
    WriteOps ops = real;
    ops.write_all = [&](int fd, ByteView b) { steps.push_back("write"); return real.write_all(fd, b); };
    ops.flush = [&](int fd) { steps.push_back("flush"); return real.flush(fd); };
    ops.close = [&](int fd) { steps.push_back("close"); return real.close(fd); };
    ops.link = [&](const fs::path& a, const fs::path& b) { steps.push_back("link"); return real.link(a, b); };
    ops.rename = [&](const fs::path& a, const fs::path& b) { steps.push_back("rename"); return real.rename(a, b); };
    ops.sync_folder = [&](const fs::path& f) { steps.push_back("sync folder"); return real.sync_folder(f); };
    ASSERT_TRUE(safe_write(dir / "a.html", as_bytes(kNew), must_not_exist, ops).ok());
    const std::string swap = must_not_exist == MustNotExist::Yes ? "link" : "rename";
    // Comparing the whole list also rejects a retry or a fallback: a failed link followed by
    // rename would add an entry, so the temporary folder has to be on a file system with hard
    // links.
    EXPECT_EQ(steps, (std::vector<std::string>{"write", "flush", "close", swap, "sync folder"}));
  }
}

TEST(SafeWrite, NewFileFallsBackToRenameWithoutHardLinks) {
  TempFolder dir;
  WriteOps ops = system_write_ops();
  ops.link = [](const fs::path&, const fs::path&) { return std::error_code(EPERM, std::system_category()); };
  ASSERT_TRUE(safe_write(dir / "new.css", as_bytes(kNew), MustNotExist::Yes, ops).ok());
  EXPECT_EQ(read_bytes(dir / "new.css"), kNew);
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"new.css"});
}

TEST(SafeWrite, NewFileWithNeitherLinkNorRenameIsNotWritten) {
  TempFolder dir;
  WriteOps ops = system_write_ops();
  ops.link = [](const fs::path&, const fs::path&) { return std::error_code(EPERM, std::system_category()); };
  ops.rename = [](const fs::path&, const fs::path&) { return io_error(); };
  ops.sleep = [](std::chrono::milliseconds) {};
  Result<void> result = safe_write(dir / "new.css", as_bytes(kNew), MustNotExist::Yes, ops);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), FileError::CannotWrite);
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{});
}

TEST(SafeWrite, FileThatAppearsBeforeTheLinkIsKept) {
  TempFolder dir;
  WriteOps ops = system_write_ops();
  const WriteOps& real = system_write_ops();
  // The other file is made inside the link step, after any check done at the start. The real link
  // refuses an existing name with EEXIST, and that must not lead to the rename fallback, because
  // rename would replace the other program's bytes.
  ops.link = [&](const fs::path& a, const fs::path& b) {
    dir.write("page.html", kOld);  // another program got there first
    return real.link(a, b);
  };
  Result<void> result = safe_write(dir / "page.html", as_bytes(kNew), MustNotExist::Yes, ops);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), FileError::FileExists);
  EXPECT_EQ(read_bytes(dir / "page.html"), kOld);
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"page.html"});
}

TEST(SafeWrite, RefusesWhatItMustNotReplace) {
  TempFolder dir;
  dir.write("a.html", kOld);
  fs::create_symlink(dir / "nowhere", dir / "dangling.html");

  Result<void> existing = safe_write(dir / "a.html", as_bytes(kNew), MustNotExist::Yes);
  ASSERT_FALSE(existing.ok());
  EXPECT_EQ(existing.error(), FileError::FileExists);
  EXPECT_EQ(read_bytes(dir / "a.html"), kOld);

  // fs::exists follows the link and finds nothing, so a check with it would miss this name; the
  // link itself counts as a file that is there.
  Result<void> dangling = safe_write(dir / "dangling.html", as_bytes(kNew), MustNotExist::Yes);
  ASSERT_FALSE(dangling.ok());
  EXPECT_EQ(dangling.error(), FileError::FileExists);

  // Appending an empty name only adds a trailing separator, so the path has no file name to write
  // to.
  Result<void> no_name = safe_write(dir.path() / "", as_bytes(kNew), MustNotExist::No);
  ASSERT_FALSE(no_name.ok());
  EXPECT_EQ(no_name.error(), FileError::CannotWrite);

  Result<void> gone = safe_write(dir / "deleted" / "a.html", as_bytes(kNew), MustNotExist::No);
  ASSERT_FALSE(gone.ok());
  EXPECT_EQ(gone.error(), FileError::FolderGone);
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"a.html", "dangling.html"}));
}

TEST(SafeWrite, ReplacesKeepingTheModeAndClearsAStaleTemporaryFile) {
  // The mode has to be carried over, because the rename puts a different file under the name. 0444
  // shows that a read-only target is still replaced: rename needs write permission on the folder,
  // not on the file.
  for (mode_t mode : {0640, 0444, 0755, 0600}) {
    TempFolder dir;
    const fs::path target = dir.write("notes.txt", kOld);
    ::chmod(target.c_str(), mode);
    // This is the very name temp_path_for gives, so creating a new file there collides until the
    // stale one is gone.
    dir.write(".notes.txt.quillbay-tmp", "left by a crash");
    ASSERT_TRUE(safe_write(target, as_bytes(kNew), MustNotExist::No).ok());
    EXPECT_EQ(read_bytes(target), kNew);
    struct stat info;
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, mode);
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"notes.txt"});
    // The temporary file sits in the target's own folder, since link and rename cannot cross file
    // systems.
    EXPECT_EQ(temp_path_for(target), dir / ".notes.txt.quillbay-tmp");
  }
}

}  // namespace
}  // namespace qb

// An editor outside the app may save a page while a rewrite or a restore
// writes it: that save is kept, and the file answers that it changed.
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app.h"
#include "files/fingerprint.h"
#include "refs/restore_plan.h"
#include "refs/rewrite_plan.h"
#include "refs_support.h"
#include "support/temp_folder.h"

namespace qb {
namespace {

namespace fs = std::filesystem;
using testing::names_in;
using testing::read_bytes;
using testing::reply;
using testing::TempFolder;

const std::string kPage = "<img src=logo.png>";
const std::string kRewritten = "<img src=mark.png>";

enum class Save { InPlace, ByRename };

// As editors save: over the file's own bytes, or a new file renamed over it.
void save_outside(const fs::path& path, const std::string& bytes, Save how) {
  if (how == Save::InPlace) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    return;
  }
  const fs::path temp = path.parent_path() / ("~" + path.filename().string() + ".editor");
  std::ofstream(temp, std::ios::binary | std::ios::trunc) << bytes;
  fs::rename(temp, path);
}

Json plan_entry(const fs::path& path) {
  return Json{{"path", path.string()}, {"open", false}, {"size", kPage.size()}, {"hash", file_fingerprint(kPage)},
              {"spans", Json::array({Json{{"from", 9}, {"to", 17}, {"oldText", "logo.png"}, {"newText", "mark.png"}}})}};
}

// The save lands after the new bytes are written and flushed, before they
// take the file's place: with the names swapped in one step, and where the
// file system cannot swap them.
TEST(OutsideSave, DuringTheWriteIsKeptAndAnswersChangedOnDisk) {
  for (Save how : {Save::InPlace, Save::ByRename}) {
    for (bool can_swap : {true, false}) {
      TempFolder dir;
      const fs::path page = dir.write("a.html", kPage);
      const std::vector<fs::path> roots{dir.path()};
      const std::string outside = "<p>saved outside</p>";
      WriteOps ops = system_write_ops();
      ops.close = [&](int fd) {
        const std::error_code closed = system_write_ops().close(fd);
        save_outside(page, outside, how);
        return closed;
      };
      if (!can_swap) ops.exchange = [](const fs::path&, const fs::path&) { return std::make_error_code(std::errc::invalid_argument); };
      const std::string label = std::string(how == Save::InPlace ? "in place" : "by rename") + (can_swap ? "" : ", no swap");

      RewriteFile entry;
      entry.path = page.string();
      entry.size = kPage.size();
      entry.hash = file_fingerprint(kPage);
      entry.spans = {{9, 17, "logo.png", "mark.png"}};
      const RewriteResult rewritten = apply_rewrite(entry, roots, ops);
      EXPECT_EQ(rewritten.error, FileError::ChangedOnDisk) << label;
      EXPECT_EQ(read_bytes(page), outside) << label;

      // Undo the same way: the file holds the rewritten bytes, then an outside save comes in.
      dir.write("a.html", kRewritten);
      const RewriteStore store{{page.string(), std::vector<std::uint8_t>(kPage.begin(), kPage.end())}};
      const WrittenFile written{page.string(), std::nullopt, kRewritten.size(), file_fingerprint(kRewritten)};
      EXPECT_EQ(restore_file(written, roots, store, CheckOnly::No, ops), FileError::ChangedOnDisk) << label;
      EXPECT_EQ(read_bytes(page), outside) << label;
      EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"a.html"}) << label;
    }
  }
}

// The harness of the fault: a thread saves the pages from outside, as fast as
// it can, while the command rewrites them all (and then puts them back). No
// outside save may be lost: every page an outside save reached holds the
// last one when the command is done.
TEST(OutsideSave, ARacingEditorLosesNoSave) {
  constexpr int kPages = 100;
  std::size_t saves = 0, lost = 0;
  for (int round = 0; round < 3; ++round) {
    TempFolder dir;
    App app;
    reply(app, "add_root", Json{{"folder", dir.path().string()}});
    std::vector<fs::path> pages;
    Json plan = Json::array();
    for (int i = 0; i < kPages; ++i) {
      pages.push_back(dir.write("p" + std::to_string(i) + ".html", kPage));
      plan.push_back(plan_entry(pages.back()));
    }

    std::vector<std::string> last(kPages);
    auto race = [&](auto&& command) {
      std::atomic<bool> running{true};
      std::thread editor([&] {
        for (std::size_t n = 0; running; ++n) {
          const std::size_t i = (n * 37) % kPages;
          last[i] = "<p>outside " + std::to_string(round) + "/" + std::to_string(n) + "</p>";
          save_outside(pages[i], last[i], n % 2 ? Save::InPlace : Save::ByRename);
          ++saves;
        }
      });
      const Json answer = command();
      running = false;
      editor.join();
      for (int i = 0; i < kPages; ++i)
        if (!last[i].empty() && read_bytes(pages[i]) != last[i]) ++lost;
      return answer;
    };

    const Json records = race([&] { return reply(app, "rewrite_references", Json{{"plan", plan}}); });
    Json written = Json::array();
    for (int i = 0; i < kPages; ++i) {
      const Json& record = records[i];
      if (record["ok"] == true) {
        EXPECT_TRUE(last[i].empty() || read_bytes(pages[i]) == last[i]) << i;
        written.push_back(Json{{"path", record["path"]}, {"size", record["size"]}, {"hash", record["hash"]}});
      } else {
        EXPECT_EQ(record["error"], "changed_on_disk") << i;
      }
    }
    for (std::string& bytes : last) bytes.clear();
    const Json restored = race([&] { return reply(app, "restore_references", Json{{"files", written}, {"check", false}}); });
    for (const Json& record : restored) {
      if (record["ok"] != true) {
        EXPECT_EQ(record["error"], "changed_on_disk");
      }
    }
    for (const std::string& name : names_in(dir.path())) EXPECT_FALSE(name.ends_with(".quillbay-tmp")) << name;
  }
  EXPECT_GT(saves, 0u);
  EXPECT_EQ(lost, 0u) << "of " << saves << " outside saves";
}

}  // namespace
}  // namespace qb

/*
 * Exercises the test commands that work on real files and checks that they stay inside the
 * temporary folder. The commands go through the dispatcher and need an App started with the test
 * flag; without it, the gated ones answer a fixed value and do nothing. A path counts as inside by
 * the place it resolves to, so the tests plant links that lead out and then look for changes in a
 * separate folder. Most begin by asking for the run folder and work below it. A refusal is an
 * ordinary answer such as false or null, except for a NUL in a path, which fails the call.
 */
#include "test_sandbox.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/services.h"

namespace qb::testing {
namespace {

namespace fs = std::filesystem;

class Sandbox : public FreshFolders {
 protected:
  // The base must run first, since it makes root() and points the environment variables at the
  // fresh folders. The app member is built before SetUp runs, so its state is filled here, once
  // the folders have moved.
  void SetUp() override {
    FreshFolders::SetUp();
    init_app_state(app.state, test_run_flags());
    outside = root() / "outside";
    fs::create_directory(outside);
    write_text(outside / "keep.txt", "keep");
  }

  // Joining leaves the text as given, so a closing slash or a .. reaches the command unresolved.
  // The rest must be relative, because an absolute one would replace the temporary folder.
  std::string in_temp(const std::string& rest) const { return (temp() / rest).string(); }
  // Makes the folder on first use and gives the same one afterwards. A refusal would answer null,
  // which can't be read as a string, so tests that use this rely on the command succeeding.
  std::string run_folder() { return reply(app, "test_temp_folder", Json{{"name", "selftest"}}).get<std::string>(); }

  App app;
  fs::path outside;
};

TEST_F(Sandbox, InsideCheck) {
  fs::create_directories(temp() / "a");
  fs::create_directory_symlink(outside, temp() / "out-link");
  fs::create_directory_symlink(temp() / "a", temp() / "in-link");
  fs::create_directory(root() / "tmp2");
  struct Case {
    std::string path;
    bool inside;
  };
  // Links are resolved before the comparison, so in-link/x is inside and out-link/new.txt is
  // outside, though both texts start with the temporary folder. The last row needs its explicit
  // length of 3 to keep the NUL and the x after it.
  const Case cases[] = {
      {temp().string(), true},
      {in_temp("a"), true},
      {in_temp("a/not/yet/made.txt"), true},  // its nearest existing ancestor is inside
      {in_temp("a/"), true},
      {in_temp("in-link/x"), true},
      {in_temp("out-link"), false},  // a link that leads out counts as outside
      {in_temp("out-link/keep.txt"), false},
      {in_temp("out-link/new.txt"), false},
      {in_temp("a/../a"), false},  // any `..` is outside
      {(root() / "tmp2" / "x").string(), false},  // a shared text prefix is not a shared folder
      {outside.string(), false},
      {"/", false},
      {"", false},
      {temp().string() + std::string("/\0x", 3), false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_inside_temp_dir(c.path, canonical_temp_dir()), c.inside) << c.path;
}

TEST_F(Sandbox, EveryCommandAnswersItsFixedValueOutsideATestRun) {
  App plain;  // no test switch
  FakePlatform window;
  plain.platform = &window;
  const std::string inside = in_temp("f.txt");
  write_text(inside, "old");
  struct Case {
    const char* command;
    Json args;
    Json answer;
  };
  const Case cases[] = {
      {"test_temp_folder", {{"name", "smoke"}}, nullptr},
      {"test_write_bytes", {{"path", inside}, {"bytes", {1, 2}}}, false},
      {"test_read_bytes", {{"path", inside}}, nullptr},
      {"test_write_big", {{"path", inside}, {"size", 10}}, false},
      {"test_make_folder", {{"path", in_temp("new")}}, false},
      {"test_move", {{"from", inside}, {"to", in_temp("g.txt")}}, false},
      {"test_list_folder", {{"path", temp().string()}}, Json::array()},
      {"test_delete_tree", {{"path", in_temp("quillbay-1-x")}}, false},
      {"test_make_tree", {{"path", in_temp("tree")}, {"count", 3}}, false},
      {"test_quit", Json::object(), nullptr},
      {"test_fs_counts", {{"reset", true}}, nullptr},
      {"test_minimize", Json::object(), false},
      {"test_set_window_size", {{"width", 960}, {"height", 600}}, false},
      {"test_snapshot", {{"name", "smoke-01-welcome.png"}}, false},
      {"test_preview_trace", Json::object(), Json::array()},
      {"test_browser_opened", Json::object(), Json::array()},
      {"test_queue_open", {{"paths", {"/a.html"}}}, nullptr},
  };
  // Filled beforehand so that an empty answer below comes from the missing test flag and not from
  // an empty list.
  plain.state.preview_trace.lock()->push_back("GET /");
  plain.state.browser_opened.lock()->push_back("/site/index.html");
  for (const auto& c : cases) EXPECT_EQ(reply(plain, c.command, c.args), c.answer) << c.command;

  EXPECT_EQ(read_text(inside), "old");
  // f.txt is the sole entry, so no run folder, new folder, moved file or tree was made.
  EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(temp()), fs::directory_iterator()),
            std::vector<fs::path>{inside});
  EXPECT_FALSE(fs::exists(logs()));
  EXPECT_EQ(plain.state.browser_opened.lock()->size(), 1u);
  EXPECT_TRUE(window.events.empty());
  EXPECT_EQ(window.quits + window.minimizes, 0);
  EXPECT_TRUE(window.sizes.empty());
  EXPECT_EQ(reply(plain, "take_open_requests"), Json::array());
  EXPECT_TRUE(reply(plain, "test_window_state").is_object());  // the one command without a gate
}

TEST_F(Sandbox, RunFolderIsPrivateAndKeptBetweenCalls) {
  const std::string folder = run_folder();
  // The process id keeps test programs that run at the same time apart, and the name separates
  // folders within one run. Comparing plain text works because the fixture's root is already
  // canonical.
  EXPECT_EQ(folder, in_temp("quillbay-" + std::to_string(::getpid()) + "-selftest"));
  struct stat info {};
  ASSERT_EQ(::stat(folder.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  write_text(fs::path(folder) / "kept.txt", "kept");
  // A second call must accept the folder this process already made, and must not empty it.
  EXPECT_EQ(run_folder(), folder);
  EXPECT_EQ(read_text(fs::path(folder) / "kept.txt"), "kept");
}

TEST_F(Sandbox, RunFolderRefusals) {
  const std::string pid = std::to_string(::getpid());
  // A separator would place the folder elsewhere and a NUL would cut the name short, so these are
  // refused.
  for (const std::string& name : std::vector<std::string>{"a/b", "a\\b", std::string("a\0b", 3)})
    EXPECT_EQ(reply(app, "test_temp_folder", Json{{"name", name}}), Json(nullptr)) << name;

  // Someone else got there first with a link, or with a file.
  fs::create_directory_symlink(outside, temp() / ("quillbay-" + pid + "-smoke"));
  // An entry that already has the name is accepted only if it is a real folder owned by this user;
  // a link is refused even though it leads to a folder.
  EXPECT_EQ(reply(app, "test_temp_folder", Json{{"name", "smoke"}}), Json(nullptr));
  write_text(temp() / ("quillbay-" + pid + "-save"), "");
  EXPECT_EQ(reply(app, "test_temp_folder", Json{{"name", "save"}}), Json(nullptr));

  if (::geteuid() != 0) GTEST_SKIP() << "handing a folder to another user needs root";
  const fs::path theirs = temp() / ("quillbay-" + pid + "-selftest");
  fs::create_directory(theirs);
  ASSERT_EQ(::chown(theirs.c_str(), 4242, 4242), 0);
  EXPECT_EQ(reply(app, "test_temp_folder", Json{{"name", "selftest"}}), Json(nullptr));
}

TEST_F(Sandbox, FilesInsideAreWrittenReadAndListed) {
  const fs::path folder = run_folder();
  const std::string file = (folder / "b.bin").string();
  // 0, 255 and 10 are a NUL, a byte that isn't valid UTF-8 and a line feed: bytes that text
  // handling could alter or cut.
  EXPECT_EQ(reply(app, "test_write_bytes", Json{{"path", file}, {"bytes", {0, 255, 10}}}), true);
  EXPECT_EQ(read_text(file), std::string("\0\xff\n", 3));
  EXPECT_EQ(reply(app, "test_read_bytes", Json{{"path", file}}), Json({0, 255, 10}));
  // An empty list empties the file; it is not taken as nothing to do.
  EXPECT_EQ(reply(app, "test_write_bytes", Json{{"path", file}, {"bytes", Json::array()}}), true);
  EXPECT_EQ(read_text(file), "");

  // Writing doesn't make a missing parent, unlike test_make_folder below, which makes d and e in
  // one call and also accepts a folder that already exists.
  EXPECT_EQ(reply(app, "test_write_bytes", Json{{"path", (folder / "no" / "c.txt").string()}, {"bytes", {1}}}), false);
  EXPECT_EQ(reply(app, "test_read_bytes", Json{{"path", (folder / "missing").string()}}), Json(nullptr));
  EXPECT_EQ(reply(app, "test_read_bytes", Json{{"path", folder.string()}}), Json(nullptr));

  EXPECT_EQ(reply(app, "test_make_folder", Json{{"path", (folder / "d" / "e").string()}}), true);
  EXPECT_EQ(reply(app, "test_make_folder", Json{{"path", (folder / "d" / "e").string()}}), true);
  EXPECT_EQ(reply(app, "test_make_folder", Json{{"path", file}}), false);
  // The listing is in byte order, so the capital Z comes before b, and é, which starts with byte
  // C3, comes last. The name with a byte that isn't valid UTF-8 is still listed, with the
  // replacement character in that byte's place.
  write_text(folder / "Z.txt", "");
  write_text(folder / "\xc3\xa9.txt", "");
  write_text(folder / "bad\xff.txt", "");
  EXPECT_EQ(reply(app, "test_list_folder", Json{{"path", folder.string()}}).dump(),
            R"(["Z.txt","b.bin","bad�.txt","d","é.txt"])");
  // A file and a missing folder both answer an empty list, so the answer alone doesn't show that a
  // folder exists.
  EXPECT_EQ(reply(app, "test_list_folder", Json{{"path", file}}), Json::array());
  EXPECT_EQ(reply(app, "test_list_folder", Json{{"path", (folder / "gone").string()}}), Json::array());
}

TEST_F(Sandbox, MoveReplacesAndStaysInside) {
  const fs::path folder = run_folder();
  write_text(folder / "a.txt", "a");
  write_text(folder / "b.txt", "b");
  EXPECT_EQ(reply(app, "test_move", Json{{"from", (folder / "a.txt").string()}, {"to", (folder / "b.txt").string()}}),
            true);
  EXPECT_EQ(read_text(folder / "b.txt"), "a");
  EXPECT_FALSE(fs::exists(folder / "a.txt"));

  EXPECT_EQ(reply(app, "test_move", Json{{"from", (folder / "b.txt").string()}, {"to", (outside / "b.txt").string()}}),
            false);
  EXPECT_EQ(reply(app, "test_move", Json{{"from", (outside / "keep.txt").string()}, {"to", (folder / "k").string()}}),
            false);
  EXPECT_TRUE(fs::exists(folder / "b.txt"));
  EXPECT_EQ(read_text(outside / "keep.txt"), "keep");
}

// With `link`, test_move makes a link at `to` to what `from` names, both
// inside; a link that would lead out, or sit outside, is never made.
TEST_F(Sandbox, MoveMakesALinkOnlyBetweenPlacesInside) {
  const fs::path folder = run_folder();
  write_text(folder / "private" / "notes.css", "n");
  fs::create_directory(folder / "site");
  auto link = [&](const fs::path& from, const fs::path& to) {
    return reply(app, "test_move", Json{{"from", from.string()}, {"to", to.string()}, {"link", true}});
  };
  // The .. stays in the text, since joining paths doesn't fold it, and it is refused even though
  // the path resolves to a place inside.
  EXPECT_EQ(link(folder / "site" / ".." / "private" / "notes.css", folder / "site" / "style.css"), false) << "a .. component";
  EXPECT_EQ(link(folder / "private" / "notes.css", folder / "site" / "style.css"), true);
  EXPECT_TRUE(fs::is_symlink(folder / "site" / "style.css"));
  EXPECT_EQ(fs::read_symlink(folder / "site" / "style.css"), folder / "private" / "notes.css");
  EXPECT_EQ(read_text(folder / "private" / "notes.css"), "n");

  EXPECT_EQ(link(outside / "keep.txt", folder / "site" / "out.txt"), false);
  EXPECT_EQ(link(folder / "private" / "notes.css", outside / "in.css"), false);
  EXPECT_EQ(link(folder / "private" / "missing.css", folder / "site" / "missing.css"), false);
  EXPECT_EQ(link(folder / "private" / "notes.css", folder / "site" / "style.css"), false) << "an existing name is kept";
  // symlink_status looks at the link itself; a plain exists on the path would follow it and miss a
  // link whose target is gone.
  EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "site" / "out.txt")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(outside / "in.css")));
  // Without `link`, or with it false, the move is a move.
  EXPECT_EQ(reply(app, "test_move", Json{{"from", (folder / "private" / "notes.css").string()},
                                        {"to", (folder / "moved.css").string()}, {"link", false}}),
            true);
  EXPECT_EQ(read_text(folder / "moved.css"), "n");
}

TEST_F(Sandbox, LinksNeverLeadTheWorkOut) {
  const fs::path folder = run_folder();
  // Made directly with the file system library, because test_move would refuse to make links that
  // lead out.
  fs::create_symlink(outside / "keep.txt", folder / "file-link");
  fs::create_symlink(outside / "planted.txt", folder / "dangling-link");  // its target does not exist yet
  fs::create_directory_symlink(outside, folder / "folder-link");

  const Json bytes = {120};
  EXPECT_EQ(reply(app, "test_write_bytes", Json{{"path", (folder / "file-link").string()}, {"bytes", bytes}}), false);
  // Opening this link for writing would create planted.txt outside. A check that looked only at
  // whether the target exists could miss that, so the link's destination has to be judged even
  // while nothing is there.
  EXPECT_EQ(reply(app, "test_write_bytes", Json{{"path", (folder / "dangling-link").string()}, {"bytes", bytes}}), false);
  EXPECT_EQ(reply(app, "test_write_big", Json{{"path", (folder / "dangling-link").string()}, {"size", 3}}), false);
  EXPECT_EQ(reply(app, "test_write_bytes", Json{{"path", (folder / "folder-link" / "n.txt").string()}, {"bytes", bytes}}),
            false);
  EXPECT_EQ(reply(app, "test_read_bytes", Json{{"path", (folder / "file-link").string()}}), Json(nullptr));
  EXPECT_EQ(reply(app, "test_list_folder", Json{{"path", (folder / "folder-link").string()}}), Json::array());
  EXPECT_EQ(reply(app, "test_make_folder", Json{{"path", (folder / "folder-link" / "m").string()}}), false);
  EXPECT_EQ(reply(app, "test_make_tree", Json{{"path", (folder / "folder-link" / "t").string()}, {"count", 2}}), false);
  EXPECT_EQ(reply(app, "test_make_tree", Json{{"path", (folder / "dangling-link").string()}, {"count", 2}}), false);

  EXPECT_EQ(read_text(outside / "keep.txt"), "keep");
  EXPECT_FALSE(fs::exists(outside / "planted.txt"));
  EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator()), 1);

  // A link that leads to a place inside is followed like the check follows it.
  fs::create_symlink(folder / "real.txt", folder / "inner-link");
  write_text(folder / "real.txt", "r");
  EXPECT_EQ(reply(app, "test_read_bytes", Json{{"path", (folder / "inner-link").string()}}), Json({114}));
}

TEST_F(Sandbox, DeleteTreeRemovesLinksAsEntries) {
  const fs::path folder = run_folder();
  fs::create_directories(folder / "t" / "deep");
  write_text(folder / "t" / "deep" / "f.txt", "f");
  // A delete that followed this link or the next would reach the outside folder; removing the
  // links as entries leaves their targets alone.
  fs::create_directory_symlink(outside, folder / "t" / "out");
  fs::create_symlink(outside / "keep.txt", folder / "t" / "deep" / "keep-link");

  EXPECT_EQ(reply(app, "test_delete_tree", Json{{"path", (folder / "t").string()}}), true);  // has quillbay- in its text
  EXPECT_FALSE(fs::exists(folder / "t"));
  EXPECT_EQ(read_text(outside / "keep.txt"), "keep");

  // Given as the path itself, a link that leads out is refused, whereas inside a tree it was
  // simply removed.
  fs::create_directory_symlink(outside, folder / "out");
  EXPECT_EQ(reply(app, "test_delete_tree", Json{{"path", (folder / "out").string()}}), false);
  EXPECT_TRUE(fs::exists(outside / "keep.txt"));
  write_text(folder / "file", "");
  EXPECT_EQ(reply(app, "test_delete_tree", Json{{"path", (folder / "file").string()}}), false);
  EXPECT_EQ(reply(app, "test_delete_tree", Json{{"path", (folder / "none").string()}}), false);

  fs::create_directory(temp() / "plain");
  EXPECT_EQ(reply(app, "test_delete_tree", Json{{"path", in_temp("plain")}}), false);  // no quillbay- in the text
  EXPECT_TRUE(fs::exists(temp() / "plain"));

  EXPECT_EQ(reply(app, "test_delete_tree", Json{{"path", folder.string()}}), true);
  EXPECT_FALSE(fs::exists(folder));
}

TEST_F(Sandbox, NulInAPathIsRefused) {
  const fs::path folder = run_folder();
  write_text(folder / "a", "a");
  // Cut at the NUL, this would name the temporary folder itself. The bridge
  // refuses such a path before any body runs.
  const std::string cut = temp().string() + std::string("/\0quillbay-", 11);
  // Cut at its NUL, this names the existing file a, so a command that ignored the rest would
  // succeed and read or change it.
  const std::string nul_file = (folder / "a").string() + std::string("\0.txt", 5);
  const std::pair<const char*, Json> calls[] = {
      {"test_delete_tree", Json{{"path", cut}}},
      {"test_write_bytes", Json{{"path", nul_file}, {"bytes", {1}}}},
      {"test_read_bytes", Json{{"path", nul_file}}},
      {"test_make_folder", Json{{"path", nul_file}}},
      {"test_move", Json{{"from", nul_file}, {"to", (folder / "b").string()}}},
  };
  for (const auto& [name, args] : calls) {
    Answer answer = call(app, name, args);
    EXPECT_FALSE(answer.ok) << name;
    EXPECT_NE(answer.value.get<std::string>().find("NUL"), std::string::npos) << name;
  }
  EXPECT_TRUE(fs::exists(folder / "a"));
  EXPECT_FALSE(fs::exists(folder / "b"));
  EXPECT_EQ(read_text(folder / "a"), "a");
}

TEST_F(Sandbox, WriteBigFillsWithTheLetterAUpToItsCap) {
  const fs::path folder = run_folder();
  // 5242881 bytes, one past a whole number of mebibytes, so a writer that rounds to full blocks
  // would be caught.
  const std::uint64_t size = 5 * 1024 * 1024 + 1;
  EXPECT_EQ(reply(app, "test_write_big", Json{{"path", (folder / "big.txt").string()}, {"size", size}}), true);
  const std::string big = read_text(folder / "big.txt");
  EXPECT_EQ(big.size(), size);
  EXPECT_EQ(big.find_first_not_of('a'), std::string::npos);

  EXPECT_EQ(reply(app, "test_write_big", Json{{"path", (folder / "huge.txt").string()}, {"size", kMaxTestWriteBytes + 1}}),
            false);
  EXPECT_FALSE(fs::exists(folder / "huge.txt"));
}

TEST_F(Sandbox, MakeTree) {
  const fs::path folder = run_folder();
  struct Case {
    const char* name;
    Json ext;  // null: absent
    std::uint64_t count;
    bool answer;
    std::vector<std::string> files;
  };
  // Names are e, five digits counted from 0, and the extension, which is dat when none is given.
  // An empty extension, one with a dot and one of nine letters are refused, as is a count one
  // above the cap; a count of 0 is a valid request and answers true.
  const Case cases[] = {
      {"default-dat", nullptr, 3, true, {"e00000.dat", "e00001.dat", "e00002.dat"}},
      {"html", "html", 2, true, {"e00000.html", "e00001.html"}},
      {"none", "txt", 0, true, {}},
      {"empty-ext", "", 2, false, {}},
      {"dotted-ext", "a.b", 2, false, {}},
      {"nine-letters", "abcdefghi", 2, false, {}},
      {"too-many", "dat", kMaxTestTreeFiles + 1, false, {}},
  };
  for (const auto& c : cases) {
    // The trees folder isn't made beforehand, so the first case also needs the command to make
    // missing parents.
    const fs::path tree = folder / "trees" / c.name;
    Json args = {{"path", tree.string()}, {"count", c.count}};
    if (!c.ext.is_null()) args["ext"] = c.ext;
    EXPECT_EQ(reply(app, "test_make_tree", args), c.answer) << c.name;
    if (!c.answer) {
      EXPECT_FALSE(fs::exists(tree)) << c.name;
      continue;
    }
    EXPECT_EQ(reply(app, "test_list_folder", Json{{"path", tree.string()}}), Json(c.files)) << c.name;
  }
}

TEST_F(Sandbox, MakeTreeOfTheLargestCount) {
  const fs::path tree = fs::path(run_folder()) / "many";
  EXPECT_EQ(reply(app, "test_make_tree", Json{{"path", tree.string()}, {"count", kMaxTestTreeFiles}}), true);
  // Counting starts at 0, so e99999.dat is the 100000th file and the last name that fits five
  // digits.
  EXPECT_TRUE(fs::exists(tree / "e99999.dat"));
  EXPECT_FALSE(fs::exists(tree / "e100000.dat"));
}

}  // namespace
}  // namespace qb::testing

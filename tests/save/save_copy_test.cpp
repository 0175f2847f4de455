/*
 * Runs save_copy against real temporary folders, checking both the answer and the resulting trees.
 * A copy takes over the source tree without dot names, links and special files, then writes the
 * open texts over it. If a limit, a name, a location or an open text is refused, nothing may
 * remain at the destination. Most tests build a source in Fixture and call its copy(); the last
 * test checks the ordering of plan_copy() directly.
 */
#include "project/save_copy.h"

#include <sys/socket.h>
#include <sys/un.h>

#include "save/save_support.h"

namespace qb {
namespace {

using namespace qb::testing;
using Tree = std::map<std::string, std::string>;

// An empty `files` list copies the tree as it is on disk, with no open text written over it.
Json copy_args(const fs::path& folder, const fs::path& parent, const std::string& name, Json files = Json::array()) {
  return {{"folder", folder.string()}, {"parent", parent.string()}, {"name", name}, {"files", std::move(files)}};
}

// A source project and a separate place for its copies.
struct Fixture {
  TempFolder source;
  TempFolder place;
  App app;

  // Source and destination are fixed here; tests that need other locations call save_copy with
  // copy_args() themselves.
  Answer copy(const std::string& name, Json files = Json::array()) {
    return call(app, "save_copy", copy_args(source.path(), place.path(), name, std::move(files)));
  }
};

TEST(SaveCopy, CopiesTheTreeAndWritesTheOpenTextsOverIt) {
  Fixture f;
  f.source.write("index.html", "<p>saved</p>");
  f.source.write("style.css", "p { color: red }\r\n");
  f.source.write("a/b/c/deep.txt", "deep");
  f.source.write("a/b/side.txt", "side");
  fs::create_directory(f.source.path() / "empty");
  // Mode 0640 is set so that the check at the end can tell a preserved mode from a default one.
  fs::permissions(f.source.path() / "style.css", fs::perms(0640));
  const Tree before = read_tree(f.source.path());

  const Answer answer =
      f.copy("My Copy", Json::parse(R"([["index.html", "<p>edited</p>\n", false, false, "", "crlf"]])"));
  ASSERT_TRUE(answer.ok) << dump_json(answer.value);
  const std::string target = (f.place.path() / "My Copy").string();
  // `paths` lists the written open texts, not the copied files, so style.css is absent although it
  // was copied.
  EXPECT_EQ(answer.value, Json({{"folder", target}, {"paths", {target + "/index.html"}}}));

  EXPECT_EQ(read_tree(f.source.path()), before);
  Tree expected = before;
  // The text was sent with "\n" and its last field asked for "crlf", so the line end is converted
  // on writing.
  expected["index.html"] = "<p>edited</p>\r\n";
  EXPECT_EQ(read_tree(target), expected);
  EXPECT_EQ(fs::status(fs::path(target) / "style.css").permissions(), fs::perms(0640));
}

TEST(SaveCopy, LeavesOutDotNamesLinksAndSpecialFiles) {
  Fixture f;
  f.source.write("index.html", "page");
  f.source.write(".DS_Store", "finder");
  f.source.write(".git/config", "[core]");
  f.source.write("css/.hidden/x.css", "x");
  f.source.write("css/.env", "SECRET=1");
  f.source.write("css/site.css", "site");
  // A dot folder's size does not count toward the limit.
  f.source.sparse(".git/objects/pack.bin", kCopyMaxBytes + 1);
  fs::create_symlink(f.source.path() / "index.html", f.source.path() / "link.html");
  fs::create_directory_symlink(f.source.path() / "css", f.source.path() / "css-link");
  // Following this link would pull the whole file system into the copy.
  fs::create_directory_symlink("/", f.source.path() / "root-link");
  // Copying these would block on a FIFO or fail on a socket.
  ASSERT_EQ(::mkfifo((f.source.path() / "pipe").c_str(), 0644), 0);
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socket_path = (f.source.path() / "css" / "sock").string();
  // The strict comparison leaves room for a closing NUL, which the zeroed address already
  // supplies.
  ASSERT_LT(socket_path.size(), sizeof address.sun_path);
  std::copy(socket_path.begin(), socket_path.end(), address.sun_path);
  // Binding is what creates the socket's entry in the css folder.
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

  const Answer answer = f.copy("Copy");
  ::close(sock);
  ASSERT_TRUE(answer.ok) << dump_json(answer.value);
  EXPECT_EQ(read_tree(f.place.path() / "Copy"),
            (Tree{{"index.html", "page"}, {"css", "folder"}, {"css/site.css", "site"}}));
}

// Folders do not count toward the limit: the first copy has 500 files plus the "pages" folder and
// still passes.
TEST(SaveCopy, FiveHundredFilesCopyAndOneMoreIsTooBig) {
  Fixture f;
  for (int i = 0; i < 499; ++i) f.source.write("pages/p" + std::to_string(i) + ".html", std::to_string(i));
  f.source.write("index.html", "home");
  ASSERT_TRUE(f.copy("Five Hundred").ok);
  EXPECT_EQ(read_tree(f.place.path() / "Five Hundred"), read_tree(f.source.path()));

  f.source.write("pages/one-more.html", "x");
  const Answer answer = f.copy("Five Hundred One");
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.value, "too_big");
  // symlink_status does not follow links, so even a dangling link left under this name would count
  // as existing.
  EXPECT_FALSE(fs::exists(fs::symlink_status(f.place.path() / "Five Hundred One")));
}

TEST(SaveCopy, FiveHundredMebibytesCopyAndOneByteMoreIsTooBig) {
  Fixture f;
  f.source.write("index.html", "0123456789");
  // The ten bytes of index.html bring the total to exactly kCopyMaxBytes. The file is sparse, so
  // the test needs hardly any real disk space.
  f.source.sparse("media/big.bin", kCopyMaxBytes - 10);
  const Answer exact = f.copy("Exact");
  ASSERT_TRUE(exact.ok) << dump_json(exact.value);
  const fs::path copied = f.place.path() / "Exact" / "media" / "big.bin";
  EXPECT_EQ(fs::file_size(copied), kCopyMaxBytes - 10);
  struct stat info;
  ASSERT_EQ(::stat(copied.c_str(), &info), 0);
  // st_blocks counts units of 512 bytes, so this allows less than 1 MiB of real storage for the
  // copy.
  EXPECT_LT(info.st_blocks * 512, 1 << 20) << "the copy of a sparse file stays sparse";

  // One more character makes 11 bytes, which puts the total one byte over the limit.
  f.source.write("index.html", "01234567890");
  const Answer over = f.copy("Over");
  EXPECT_FALSE(over.ok);
  EXPECT_EQ(over.value, "too_big");
  EXPECT_FALSE(fs::exists(fs::symlink_status(f.place.path() / "Over")));
}

TEST(SaveCopy, RefusalsLeaveTheDiskUntouched) {
  Fixture f;
  f.source.write("index.html", "page");
  f.source.write("sub/inner/x.css", "x");
  f.place.write("Taken File", "file");
  fs::create_directory(f.place.path() / "Taken Folder");
  // The link's target does not exist, so a check that follows links would take this name for free.
  fs::create_symlink(f.place.path() / "nowhere", f.place.path() / "Taken Link");
  const Tree source_before = read_tree(f.source.path());
  const Tree place_before = read_tree(f.place.path());

  struct Case {
    fs::path folder;
    fs::path parent;
    std::string name;
    const char* code;
  };
  // The "Inside" rows put the copy within its own source, directly, deeper down and through "..",
  // where the copy would become part of what is being copied. A name already in use has its own
  // code, folder_exists; the other refusals share cannot_write.
  const Case cases[] = {
      {f.source.path(), f.place.path(), "...", "cannot_write"},
      {f.source.path(), f.place.path(), "Taken File", "folder_exists"},
      {f.source.path(), f.place.path(), "Taken Folder", "folder_exists"},
      {f.source.path(), f.place.path(), "Taken Link", "folder_exists"},
      {f.source.path(), f.source.path(), "Inside", "cannot_write"},
      {f.source.path(), f.source.path() / "sub" / "inner", "Inside", "cannot_write"},
      {f.source.path(), f.source.path() / "sub" / ".." / "sub", "Inside", "cannot_write"},
      {f.source.path() / "missing", f.place.path(), "Copy", "cannot_write"},
      {f.source.path(), f.place.path() / "missing", "Copy", "cannot_write"},
      {f.source.path(), f.place.path() / "Taken File", "Copy", "cannot_write"},
      {f.source.path(), "relative", "Copy", "cannot_write"},
  };
  for (const Case& c : cases) {
    const Answer answer = call(f.app, "save_copy", copy_args(c.folder, c.parent, c.name));
    EXPECT_FALSE(answer.ok) << c.parent << " " << c.name;
    EXPECT_EQ(answer.value, c.code) << c.parent << " " << c.name;
  }
  EXPECT_EQ(read_tree(f.source.path()), source_before);
  EXPECT_EQ(read_tree(f.place.path()), place_before);
}

TEST(SaveCopy, ACopyNextToItsSourceIsAllowed) {
  Fixture f;
  f.source.write("site/index.html", "page");
  // The parent holds the source but is not inside it. The new path also begins with the text of
  // the source path, "site", so a plain prefix comparison would refuse it wrongly.
  const Answer answer = call(f.app, "save_copy", copy_args(f.source.path() / "site", f.source.path(), "site copy"));
  ASSERT_TRUE(answer.ok) << dump_json(answer.value);
  EXPECT_EQ(read_tree(f.source.path() / "site copy"), (Tree{{"index.html", "page"}}));
}

TEST(SaveCopy, AFailedOpenTextRemovesTheWholeCopy) {
  // The three lists fail on an unsupported encoding, on a name held by a copied folder, and on a
  // reserved name that follows a valid entry.
  const Json bad_files[] = {
      Json::parse(R"([["index.html", "x", false, false, "latin1"]])"),
      Json::parse(R"([["sub", "a file over a copied folder"]])"),
      Json::parse(R"([["index.html", "fine"], ["con.html", "reserved"]])"),
  };
  for (const Json& files : bad_files) {
    // A new fixture for each list keeps the emptiness check below from seeing what an earlier
    // round left.
    Fixture f;
    f.source.write("index.html", "page");
    f.source.write("sub/deeper/x.css", "x");
    const Answer answer = f.copy("Copy", files);
    EXPECT_FALSE(answer.ok) << dump_json(files);
    EXPECT_EQ(answer.value, "cannot_write") << dump_json(files);
    EXPECT_TRUE(read_tree(f.place.path()).empty()) << dump_json(files);
  }
}

TEST(PlanCopy, ListsFoldersBeforeTheirContentsInByteOrder) {
  TempFolder dir;
  for (const char* file : {"b/z.txt", "b/a.txt", "B.txt", "a/c/d.txt", "\xc3\xa9.txt", "a/x.txt"}) dir.write(file, "1");
  const auto plan = plan_copy(dir.path());
  ASSERT_TRUE(plan);
  // Parents come before their children, so folders can be created in list order.
  EXPECT_EQ(plan->folders, (std::vector<std::string>{"a", "b", "a/c"}));
  // The order fits a stack: the root yields a and b, b is visited first, then a, then a/c. Bytes
  // compare as unsigned, so "B" (0x42) precedes the name starting with 0xC3.
  EXPECT_EQ(plan->files,
            (std::vector<std::string>{"B.txt", "\xc3\xa9.txt", "b/a.txt", "b/z.txt", "a/x.txt", "a/c/d.txt"}));
}

}  // namespace
}  // namespace qb

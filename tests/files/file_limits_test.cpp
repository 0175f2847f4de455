// Limits of the system a batch of file work must survive: a file-size limit
// that fails one write, and names that are not UTF-8.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "app.h"
#include "support/dispatch_call.h"
#include "support/temp_folder.h"

namespace qb {
namespace {

namespace fs = std::filesystem;
using testing::call;
using testing::names_in;
using testing::read_bytes;
using testing::TempFolder;

// Runs quillbay-call under a file-size limit of `limit` bytes, with the
// signal at its default as a shell would leave it; its output and status.
std::pair<std::string, int> run_limited(rlim_t limit, const std::string& name, const std::string& args) {
  int out[2];
  if (::pipe(out) != 0) return {"", -1};
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::close(out[0]);
    ::close(out[1]);
    ::signal(SIGXFSZ, SIG_DFL);
    struct rlimit bytes{limit, limit};
    ::setrlimit(RLIMIT_FSIZE, &bytes);
    ::execl(QUILLBAY_CALL, QUILLBAY_CALL, name.c_str(), args.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(out[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
  ::close(out[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return {text, status};
}

TEST(FileSizeLimit, OnlyTheFileOverTheLimitFailsAndTheBatchGoesOn) {
  TempFolder dir;
  const std::string big = (dir / "big.txt").string();
  const std::string small = (dir / "small.txt").string();
  const Json files = Json::array({{{"path", big}, {"text", std::string(4096, 'x')}}, {{"path", small}, {"text", "hi\n"}}});
  auto [text, status] = run_limited(1024, "write_files", dump_json(Json{{"files", files}}));
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(text, R"([{"path":")" + big + R"(","ok":false,"error":"cannot_write"},{"path":")" + small +
                      R"(","ok":true,"error":null}])" "\n");
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"small.txt"});  // no temporary file left
  EXPECT_EQ(read_bytes(small), "hi\n");
}

// A name that is not UTF-8 would reach the page with U+FFFD in place of its
// bad bytes, and a save would write a second file beside it.
TEST(NamesThatAreNotUtf8, AreNotOpenedAndScansPassThemBy) {
  TempFolder dir;
  const fs::path odd = dir.write("lat\xe9.txt", "text\n");
  dir.write("index.html", "<p>hi</p>\n");
  dir.write("lat\xe9.css", "p {}\n");
  fs::create_symlink(odd, dir / "plain.txt");
  App app;

  const Json read = call(app, "read_files", {{"paths", {odd.string(), (dir / "plain.txt").string()}}}).value;
  ASSERT_EQ(read.size(), 2u) << dump_json(read);
  for (const auto& record : read) {
    EXPECT_EQ(record["error"], "cannot_read") << dump_json(record);
    EXPECT_EQ(record["text"], nullptr);
  }

  const Json scan = call(app, "scan_folder", {{"picked", (dir / "index.html").string()}}).value;
  EXPECT_EQ(dump_json(scan).find("lat"), std::string::npos) << dump_json(scan);

  // Named on its own, it is one of the paths that cannot be opened.
  const Json plan = call(app, "plan_open", {{"paths", {dir.path().string(), odd.string()}}}).value;
  EXPECT_EQ(dump_json(plan["folders"]).find("lat"), std::string::npos) << dump_json(plan);
  EXPECT_EQ(plan["files"], Json::array());
  EXPECT_EQ(plan["others"].size(), 1u) << dump_json(plan);
}

}  // namespace
}  // namespace qb

// The preview's answer to a 200-line page, from a text buffer and from disk
// inside an allowed root, beside the least any answer must cost: one
// concatenation of the same bytes (and for disk the realpath, open and read
// of the file as well). The answers should stay within three times those.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>

#include "allowed_roots.h"
#include "app.h"
#include "preview_answers.h"
#include "preview_fonts.h"
#include "preview_request.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kNonce = "0123456789abcdef0123456789abcdef";

std::string make_page() {
  std::string page = "<!doctype html>\n<html><head><title>Bench</title></head><body>\n";
  for (int i = 0; page.size() < 200 * 60 || i < 198; ++i)
    page += "<p class=\"line\">Line " + std::to_string(i) + " of a page a learner is writing.</p>\n";
  return page + "</body></html>\n";
}

struct Fixture {
  Fixture() {
    std::string pattern = (fs::temp_directory_path() / "quillbay-bench-XXXXXX").string();
    folder = fs::canonical(::mkdtemp(pattern.data()));
    file = (folder / "index.html").string();
    std::ofstream(file, std::ios::binary) << page;
    app.state.session_token = kNonce;
    qb::add_allowed_root(app.state, folder.string());
    app.state.text_buffers.write()->emplace("/buffered/index.html", page);
  }
  ~Fixture() { fs::remove_all(folder); }

  const std::string page = make_page();
  fs::path folder;
  std::string file;
  qb::App app;
};

Fixture& fixture() {
  static Fixture* instance = new Fixture;
  return *instance;
}

// The same bytes the answer holds, put together once.
std::string concatenated(const std::string& page) {
  const std::size_t at = page.find('>') + 1;
  const std::string_view fonts = qb::font_faces();
  const std::string_view helper = qb::page_helper();
  std::string out;
  out.reserve(page.size() + fonts.size() + helper.size() + 64);
  out.append(page, 0, at);
  out.append(fonts);
  out.append("<script nonce=\"").append(kNonce).append("\">").append(helper).append("</script>");
  out.append(page, at);
  return out;
}

void AnswerFromBuffer(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) benchmark::DoNotOptimize(qb::answer_preview(f.app.state, "/buffered/index.html"));
}
BENCHMARK(AnswerFromBuffer);

void ConcatenationOnly(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    std::string copy = f.page;  // the buffer's text is copied out under its lock
    benchmark::DoNotOptimize(concatenated(copy));
  }
}
BENCHMARK(ConcatenationOnly);

void AnswerFromDisk(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) benchmark::DoNotOptimize(qb::answer_preview(f.app.state, f.file));
}
BENCHMARK(AnswerFromDisk);

void RealpathOpenReadAndConcatenation(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    char* real = ::realpath(f.file.c_str(), nullptr);
    const int fd = ::open(real, O_RDONLY | O_CLOEXEC);
    std::string bytes(f.page.size() + 1, '\0');
    const ssize_t n = ::read(fd, bytes.data(), bytes.size());
    ::close(fd);
    ::free(real);
    bytes.resize(n < 0 ? 0 : static_cast<std::size_t>(n));
    benchmark::DoNotOptimize(concatenated(bytes));
  }
}
BENCHMARK(RealpathOpenReadAndConcatenation);

}  // namespace

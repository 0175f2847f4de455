// Reading and writing the largest text files the editor takes (5 MiB), each
// beside the time a plain read of the same bytes takes, and the fingerprint.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <string>

#include <benchmark/benchmark.h>

#include "app.h"
#include "commands/command_table.h"
#include "dispatch/dispatcher.h"
#include "dispatch/request.h"
#include "files/fingerprint.h"
#include "files/text_codec.h"
#include "files/text_file.h"
#include "files/text_style.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kSize = 5 * 1024 * 1024;

// Repeats whole blocks while they fit and fills the rest with spaces, so the result has exactly
// `size` bytes and no tag or two-byte character is cut. For kSize, 28,966 blocks of 181 bytes make
// 5,242,846 and 34 spaces follow; a size below one block gives spaces alone.
std::string html_text(std::size_t size) {
  // The accented letter in each block keeps the text from being plain ASCII, so decoders meet
  // multi-byte sequences all the way through.
  const std::string block =
      "<section class=\"card\">\n"
      "  <h2>Caf\xC3\xA9 menu</h2>\n"
      "  <p>Fresh bread, soup of the day and <a href=\"about.html\">more</a>.</p>\n"
      "  <ul>\n    <li>Tea</li>\n    <li>Coffee</li>\n  </ul>\n"
      "</section>\n";
  std::string out;
  out.reserve(size + block.size());
  while (out.size() + block.size() <= size) out += block;
  out.append(size - out.size(), ' ');
  return out;
}

// The test pages, on disk and in memory, in a folder of their own that goes when the object does.
// Both strings hold UTF-8, utf16_text too: only the file written from it is UTF-16.
struct Files {
  fs::path dir;
  fs::path utf8;
  fs::path utf16;
  std::string utf8_text;
  std::string utf16_text;

  Files() {
    // mkdtemp replaces the X's in place, so the pattern must be a writable string; afterwards it
    // holds the folder's real name.
    std::string pattern = (fs::temp_directory_path() / "quillbay-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    dir = pattern;
    utf8 = dir / "page.html";
    utf16 = dir / "page16.html";
    utf8_text = html_text(kSize);
    // UTF-16 takes two bytes for each of these characters: half as many fit.
    utf16_text = html_text(kSize / 2 - 1);
    // The temporary stream closes at the end of the statement, so the bytes are flushed before a
    // benchmark opens the file.
    std::ofstream(utf8, std::ios::binary) << utf8_text;
    // The accented letter takes two bytes in UTF-8 but one UTF-16 unit, so 2,621,439 bytes of text
    // become 2,606,956 units, or 5,213,912 bytes before any byte order mark, still under kSize.
    auto bytes = qb::encode_text(utf16_text, false, qb::TextEncoding::Utf16Le, qb::LineEnding::Lf);
    std::ofstream(utf16, std::ios::binary).write(reinterpret_cast<const char*>(bytes->data()),
                                                 static_cast<std::streamsize>(bytes->size()));
  }
  ~Files() {
    // The overload with an error code does not throw over a file it cannot remove, which in a
    // destructor would end the program.
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
};

// Built on first use and shared by the benchmarks, so a change one of them makes to a file is seen
// by those that run later.
Files& files() {
  static Files instance;
  return instance;
}

qb::App& app() {
  static qb::App instance;
  return instance;
}

// Runs a command through the dispatcher and waits for its reply. The lambda may hold `done` by
// reference because get() keeps this frame alive until the value is set; a command that never
// replied would block here for ever. The success flag is dropped, so callers look for failure in
// the JSON.
qb::Json call(const std::string& name, qb::Json args) {
  std::promise<qb::Json> done;
  auto answered = done.get_future();
  qb::dispatch_command(app(), {name, std::move(args), qb::Reply([&](bool, qb::Json v) { done.set_value(std::move(v)); })});
  return answered.get();
}

// The floor: the file's bytes into one buffer sized from its metadata.
void plain_read(benchmark::State& state, const fs::path& path) {
  for (auto _ : state) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const auto size = static_cast<std::size_t>(fs::file_size(path));
    // The string zeroes its bytes before the read fills them, so the floor includes that pass over
    // the memory as well as the open and the size lookup.
    std::string buffer(size, '\0');
    std::size_t total = 0;
    // One read may return fewer bytes than asked for, so the loop goes on until the buffer is
    // full.
    while (total < size) {
      const ssize_t n = ::read(fd, buffer.data() + total, size - total);
      if (n <= 0) break;
      total += static_cast<std::size_t>(n);
    }
    ::close(fd);
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fs::file_size(path)));
}

void read_files(benchmark::State& state, const fs::path& path) {
  const qb::Json args{{"paths", {path.string()}}};
  for (auto _ : state) {
    qb::Json reply = call("read_files", args);
    // One path was asked for, so entry 0 is the whole answer; a failed read marks the run as an
    // error instead of passing for a fast one.
    if (!reply[0]["error"].is_null()) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(reply);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fs::file_size(path)));
}

// The answer as the page gets it: the command, then its reply as JSON text.
// The reply text alone is timed beside it, and should cost no more than the
// command.
void read_files_answer(benchmark::State& state, const fs::path& path) {
  const qb::Json args{{"paths", {path.string()}}};
  for (auto _ : state) {
    std::string text = qb::dump_json(call("read_files", args));
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fs::file_size(path)));
}

void reply_text(benchmark::State& state, const fs::path& path) {
  // The command runs once, ahead of the loop, so only turning its reply into text is timed.
  const qb::Json reply = call("read_files", qb::Json{{"paths", {path.string()}}});
  for (auto _ : state) {
    std::string text = qb::dump_json(reply);
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fs::file_size(path)));
}

// The text goes in as UTF-8 whatever the encoding; `encoding` names the form wanted on disk, so
// the UTF-16 run pays for the conversion too.
void write_files(benchmark::State& state, const fs::path& path, const std::string& text, const char* encoding) {
  const qb::Json args{{"files", {{{"path", path.string()}, {"text", text}, {"encoding", encoding}}}}};
  for (auto _ : state) {
    qb::Json reply = call("write_files", args);
    // Anything but a plain true counts as a failure, a missing field included.
    if (reply[0]["ok"] != true) state.SkipWithError("write failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fs::file_size(path)));
}

// The host's reading of a call as the bridge hands it over: a write of the
// 5 MiB page, as JSON text, read into the name and the arguments.
void BM_ReadCallText_Utf8(benchmark::State& state) {
  qb::Json file = qb::Json::object();
  file["path"] = "/tmp/page.html";
  file["text"] = files().utf8_text;
  file["encoding"] = "utf8";
  qb::Json call_value = qb::Json::object();
  call_value["id"] = 1;
  call_value["name"] = "write_files";
  call_value["args"] = qb::Json::object();
  call_value["args"]["files"] = qb::Json::array({file});
  // Escaping the quotes and line breaks makes this text longer than the page itself, and the
  // throughput below is counted on the longer text.
  const std::string text = qb::dump_json(call_value);
  for (auto _ : state) {
    qb::Request request = qb::read_request(text, "name");
    if (request.problem) state.SkipWithError("the call did not read");
    benchmark::DoNotOptimize(request);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_PlainRead_Utf8(benchmark::State& state) { plain_read(state, files().utf8); }
void BM_ReadFiles_Utf8(benchmark::State& state) { read_files(state, files().utf8); }
void BM_ReadFilesAnswer_Utf8(benchmark::State& state) { read_files_answer(state, files().utf8); }
void BM_ReplyText_Utf8(benchmark::State& state) { reply_text(state, files().utf8); }
// Calls the file reader directly on this thread; what BM_ReadFiles_Utf8 takes beyond this is the
// cost of the command around it.
void BM_CoreRead_Utf8(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(qb::read_text_file(files().utf8));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}
// Decoding alone, from bytes already in memory.
void decode(benchmark::State& state, const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  // The extra parentheses around the first iterator keep the line from being parsed as a function
  // declaration.
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (auto _ : state) benchmark::DoNotOptimize(qb::decode_text(qb::as_bytes(bytes)));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
void BM_DecodeText_Utf8(benchmark::State& state) { decode(state, files().utf8); }
void BM_DecodeText_Utf16(benchmark::State& state) { decode(state, files().utf16); }
void BM_GuessStyle_Utf8(benchmark::State& state) {
  const std::string& text = files().utf8_text;
  for (auto _ : state) benchmark::DoNotOptimize(qb::guess_style(text, false, qb::TextEncoding::Utf8, qb::IsWeb::Yes));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
void BM_PlainRead_Utf16(benchmark::State& state) { plain_read(state, files().utf16); }
void BM_ReadFiles_Utf16(benchmark::State& state) { read_files(state, files().utf16); }
void BM_WriteFiles_Utf8(benchmark::State& state) { write_files(state, files().utf8, files().utf8_text, "utf8"); }
void BM_WriteFiles_Utf16(benchmark::State& state) { write_files(state, files().utf16, files().utf16_text, "utf16le"); }
void BM_Fingerprint(benchmark::State& state) {
  const std::string& bytes = files().utf8_text;
  for (auto _ : state) benchmark::DoNotOptimize(qb::file_fingerprint(std::string_view(bytes)));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

BENCHMARK(BM_PlainRead_Utf8)->Unit(benchmark::kMillisecond);
// Rows that go through call() are measured in wall time: this thread sleeps while it waits for the
// reply, so its own processor time would leave out work done on another thread.
BENCHMARK(BM_ReadFiles_Utf8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadFilesAnswer_Utf8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReplyText_Utf8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadCallText_Utf8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CoreRead_Utf8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeText_Utf8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GuessStyle_Utf8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainRead_Utf16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFiles_Utf16)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecodeText_Utf16)->Unit(benchmark::kMillisecond);
// The writes replace the shared files, so they are registered after the benchmarks that read those
// files from disk; the fingerprint that follows uses only the text in memory.
BENCHMARK(BM_WriteFiles_Utf8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WriteFiles_Utf16)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Fingerprint)->Unit(benchmark::kMillisecond);

}  // namespace

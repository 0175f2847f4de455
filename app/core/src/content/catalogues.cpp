/*
 * Builds the sample, starter and help catalogues from embedded JSON, adding templates from a
 * gallery file to the samples. Each build function turns parse failures and standard exceptions
 * into text in its result, while the load functions wrap it in a OnceValue and print that text as
 * part of the one build. Broken embedded samples leave that catalogue empty, but a bad gallery
 * file costs only the templates.
 */
#include "content/catalogues.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>

#include "content/once_value.h"
#include "content/record_reader.h"
#include "content/strict_json.h"

namespace qb {
namespace {

// Callers must check error before using bytes, because a read that fails midway leaves the part
// already read in place.
struct FileRead {
  std::string bytes;
  int error = 0;  // errno when the file could not be read
};

// Only a regular file is read: opened without blocking, so a FIFO or a device
// in the gallery's place answers at once instead of hanging the start.
FileRead read_regular_file(const std::filesystem::path& path) {
  FileRead out;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    out.error = errno;
    return out;
  }
  struct stat info {};
  // The check runs on the open descriptor rather than the path, so the file examined is the very
  // one read, even if the path is replaced meanwhile.
  if (::fstat(fd, &info) != 0) {
    out.error = errno;
  } else if (S_ISDIR(info.st_mode)) {
    out.error = EISDIR;
  } else if (!S_ISREG(info.st_mode)) {
    out.error = EINVAL;
  } else {
    char buffer[65536];
    for (;;) {
      const ssize_t got = ::read(fd, buffer, sizeof buffer);
      if (got > 0) {
        out.bytes.append(buffer, static_cast<std::size_t>(got));
      } else if (got == 0) {
        // Zero bytes means the end of the file. An EINTR result matches no branch below, so the
        // loop simply reads again.
        break;
      } else if (errno != EINTR) {
        out.error = errno;
        break;
      }
    }
  }
  ::close(fd);
  return out;
}

void write_lines(const std::vector<std::string>& lines) {
  for (const auto& line : lines) std::fprintf(stderr, "%s\n", line.c_str());
}

// On failure the result is empty and the failure text holds the document's path and the problem.
// On success nlohmann::json keeps object keys in a sorted map, which gives help its key order.
std::optional<nlohmann::json> parse_document(const EmbeddedDocument& document, std::string& failure) {
  StrictJson read = parse_json_strict(document.text);
  if (!read.value) {
    failure = std::string(document.path) + ": " + describe_problem(read.problem);
    return std::nullopt;
  }
  return nlohmann::json(*read.value);
}

}  // namespace

SampleCatalogue build_samples(const EmbeddedDocument& samples, const std::filesystem::path& gallery) {
  SampleCatalogue out;
  try {
    auto built_in = read_samples(samples.text);
    if (!built_in.value) {
      // failure is set only when the embedded samples are at fault. The gallery problems further
      // down add a line but leave failure empty, so callers can tell the two apart.
      out.failure = std::string(samples.path) + ": " + built_in.error;
      out.lines.push_back(out.failure);
      return out;
    }
    out.samples = std::move(*built_in.value);
    // An empty path joined with "templates.json" would be a relative name, looked up in the
    // working folder.
    if (gallery.empty()) {
      out.lines.push_back("Quillbay: no gallery folder, so no templates");
      return out;
    }
    const std::filesystem::path file = gallery / "templates.json";
    FileRead bytes = read_regular_file(file);
    if (bytes.error != 0) {
      out.lines.push_back(file.string() + ": " + std::strerror(bytes.error));
      return out;
    }
    // The templates go through the same reader as the built-in samples, and they are added only
    // after the whole file has read well, so a bad file adds none.
    auto templates = read_samples(bytes.bytes);
    if (!templates.value) {
      out.lines.push_back(file.string() + ": " + templates.error);
      return out;
    }
    for (Sample& sample : *templates.value) out.samples.push_back(std::move(sample));
  } catch (const std::exception& e) {
    // Out of memory, most likely: the catalogue stays empty rather than
    // being built a second time.
    out.samples.clear();
    out.failure = std::string(samples.path) + ": " + e.what();
    out.lines.push_back(out.failure);
  }
  return out;
}

StartersLoad build_starters(const EmbeddedDocument& starters) {
  StartersLoad out;
  try {
    auto read = read_starters(starters.text);
    if (read.value)
      out.starters = std::move(*read.value);
    else
      out.failure = std::string(starters.path) + ": " + read.error;
  } catch (const std::exception& e) {
    // Drops whatever was stored before the exception, so starters and failure are not both set.
    out.starters.reset();
    out.failure = std::string(starters.path) + ": " + e.what();
  }
  return out;
}

HelpLoad build_help(const EmbeddedDocument& main, const EmbeddedDocument& design, const EmbeddedDocument& effects) {
  HelpLoad out;
  try {
    auto document = parse_document(main, out.failure);
    if (!document) return out;
    // The order of this list is the order of the topics: those of the main document, then design,
    // then effects.
    for (const EmbeddedDocument* more : {&design, &effects}) {
      auto extra = parse_document(*more, out.failure);
      // One unreadable document fails the whole help. out.document is still empty here because it
      // is filled only after the loop.
      if (!extra) return out;
      auto topics = document->find("topics");
      auto added = extra->find("topics");
      // A document without a "topics" array is no failure: its topics are skipped and the others
      // still merge.
      if (topics == document->end() || added == extra->end() || !topics->is_array() || !added->is_array()) continue;
      for (auto& topic : *added) topics->push_back(std::move(topic));
    }
    out.document = std::move(document);
  } catch (const std::exception& e) {
    out.document.reset();
    out.failure = std::string(main.path) + ": " + e.what();
  }
  return out;
}

const SampleCatalogue& load_samples(const std::filesystem::path& gallery) {
  static OnceValue<SampleCatalogue> catalogue;
  // Later calls get the same catalogue, and the gallery they pass is not looked at. Writing the
  // lines inside the builder ties the output to the build rather than to each call.
  return catalogue.get([&] {
    SampleCatalogue built = build_samples(samples_document(), gallery);
    write_lines(built.lines);
    return built;
  });
}

const StartersLoad& load_starters() {
  static OnceValue<StartersLoad> starters;
  return starters.get([] {
    StartersLoad built = build_starters(starters_document());
    // Starters carry no list of lines, so the failure text itself is printed, and only when there
    // is no value.
    if (!built.starters) write_lines({built.failure});
    return built;
  });
}

const HelpLoad& load_help() {
  static OnceValue<HelpLoad> help;
  return help.get([] {
    HelpLoad built = build_help(help_main_document(), help_design_document(), help_effects_document());
    // A failed build is returned like a good one, so callers must test document before using it.
    if (!built.document) write_lines({built.failure});
    return built;
  });
}

}  // namespace qb

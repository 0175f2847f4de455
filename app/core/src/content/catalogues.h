#pragma once
// The three catalogues of the teaching content, each built once per process
// from the embedded documents (and the gallery's templates.json) and never
// changed. The builders are pure: they take the texts and answer the value
// with the standard error lines its build writes, so they can be tested on
// small documents; the process-wide readers write those lines once.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "content/documents.h"
#include "content/records.h"

namespace qb {

struct SampleCatalogue {
  std::vector<Sample> samples;     // the built-in samples, then the templates
  std::string failure;             // not empty: the built-in samples did not read
  std::vector<std::string> lines;  // for standard error, each once
};

struct StartersLoad {
  std::optional<Starters> starters;
  std::string failure;  // "content/starters.json: ..." when it did not read
};

struct HelpLoad {
  // Objects sorted by key, so every reply lists keys in byte order.
  std::optional<nlohmann::json> document;
  std::string failure;
};

// An empty `gallery` counts as no gallery folder (no templates), never as the
// working folder.
SampleCatalogue build_samples(const EmbeddedDocument& samples, const std::filesystem::path& gallery);
StartersLoad build_starters(const EmbeddedDocument& starters);
HelpLoad build_help(const EmbeddedDocument& main, const EmbeddedDocument& design, const EmbeddedDocument& effects);

// The process-wide catalogues of the embedded documents; the first caller's
// gallery folder is the one read. Safe from any thread.
const SampleCatalogue& load_samples(const std::filesystem::path& gallery);
const StartersLoad& load_starters();
const HelpLoad& load_help();

}  // namespace qb

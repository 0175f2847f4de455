#pragma once
// The samples catalogue as the host's start-up and the `samples` command
// read it.
#include <filesystem>

#include "dispatch/command.h"

namespace qb {

// One summary per sample and template, building the catalogue (with the read
// of the gallery's templates.json) on first use.
Outcome sample_summaries(const std::filesystem::path& gallery);

// Builds the catalogue on a thread of its own, so its error lines appear at
// start and the New dialog's first `samples` finds it ready. Call once,
// with the gallery folder of the application state.
void warm_up_catalogue(const std::filesystem::path& gallery);

}  // namespace qb

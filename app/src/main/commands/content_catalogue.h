#pragma once
// The samples catalogue as the host's start-up and the `samples` command
// read it.
#include "dispatch/command.h"

namespace qb {

// One summary per sample and template, building the catalogue (with the read
// of the gallery's templates.json) on first use.
Outcome sample_summaries();

// Builds the catalogue on a thread of its own, so its error lines appear at
// start and the New dialog's first `samples` finds it ready. Call once,
// after the gallery folder is set.
void warm_up_catalogue();

}  // namespace qb

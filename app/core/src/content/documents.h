#pragma once
// The five teaching documents compiled into the program, read-only for the
// whole run. Each is named by the path its error messages start with.
#include <string_view>

namespace qb {

struct EmbeddedDocument {
  std::string_view path;  // "content/samples.json" and so on
  std::string_view text;
};

EmbeddedDocument samples_document();
EmbeddedDocument starters_document();
EmbeddedDocument help_main_document();
EmbeddedDocument help_design_document();
EmbeddedDocument help_effects_document();

}  // namespace qb

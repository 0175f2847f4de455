#include "content/documents.h"

// The bytes are assembled in with .incbin, as the page's files are, so the
// documents never pass through a generated source text. A zero byte after
// each keeps the symbols apart; the sizes come from the end labels.
#define QB_DOCUMENT(symbol, file)                                 \
  ".balign 16\n"                                                  \
  "qb_content_" symbol ":\n"                                      \
  ".incbin \"" QUILLBAY_CONTENT_DIR "/" file "\"\n"               \
  "qb_content_" symbol "_end:\n"                                  \
  ".byte 0\n"

__asm__(".pushsection .rodata\n"
        QB_DOCUMENT("samples", "samples.json")
        QB_DOCUMENT("starters", "starters.json")
        QB_DOCUMENT("help", "help.json")
        QB_DOCUMENT("help_design", "help-design.json")
        QB_DOCUMENT("help_effects", "help-effects.json")
        ".popsection\n");

extern "C" {
extern const char qb_content_samples[], qb_content_samples_end[];
extern const char qb_content_starters[], qb_content_starters_end[];
extern const char qb_content_help[], qb_content_help_end[];
extern const char qb_content_help_design[], qb_content_help_design_end[];
extern const char qb_content_help_effects[], qb_content_help_effects_end[];
}

namespace qb {
namespace {

std::string_view between(const char* begin, const char* end) {
  return std::string_view(begin, static_cast<std::size_t>(end - begin));
}

}  // namespace

EmbeddedDocument samples_document() {
  return {"content/samples.json", between(qb_content_samples, qb_content_samples_end)};
}
EmbeddedDocument starters_document() {
  return {"content/starters.json", between(qb_content_starters, qb_content_starters_end)};
}
EmbeddedDocument help_main_document() {
  return {"content/help.json", between(qb_content_help, qb_content_help_end)};
}
EmbeddedDocument help_design_document() {
  return {"content/help-design.json", between(qb_content_help_design, qb_content_help_design_end)};
}
EmbeddedDocument help_effects_document() {
  return {"content/help-effects.json", between(qb_content_help_effects, qb_content_help_effects_end)};
}

}  // namespace qb

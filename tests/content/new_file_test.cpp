// New files from the kind templates: the order of the fill steps and the
// title's upper-casing by the full Unicode mapping.
#include <gtest/gtest.h>

#include "content/new_file.h"

namespace qb {
namespace {

Starters fixture_starters() {
  Starters starters;
  starters.project_name = "My new page";
  starters.kinds["html"] = {"<title>{{title}}</title>\n{{link}}</head>\n<h1>{{title}}</h1>\n",
                            std::string("    <link rel=\"stylesheet\" href=\"{{css}}\">\n")};
  starters.kinds["css"] = {"h1 { color: teal; }\n", std::nullopt};
  starters.kinds["code"] = {"never", std::nullopt};
  return starters;
}

TEST(NewFile, TitleUpperCasesTheFirstCodePointFully) {
  const struct {
    const char* stem;
    const char* title;
  } cases[] = {
      {"a-b-c", "A b c"},
      {"über-uns", "Über uns"},
      {"ßtraße", "SStraße"},
      {"ǆx", "Ǆx"},
      {"😀-x", "😀 x"},
      {"my-story", "My story"},
      {"-lead", " lead"},
      {"42", "42"},
      {"i", "I"},
  };
  for (const auto& c : cases) EXPECT_EQ(title_of_stem(c.stem), c.title) << c.stem;
}

TEST(NewFile, StepsFillTheLinkThenTheTitle) {
  const Starters starters = fixture_starters();
  const struct {
    const char* name;
    const char* kind;
    const char* stem;
    std::optional<std::string> css;
    std::optional<NewFileText> want;
  } cases[] = {
      {"page with a style file", "html", "my-story", "style.css",
       NewFileText{"my-story.html",
                   "<title>My story</title>\n    <link rel=\"stylesheet\" href=\"style.css\">\n</head>\n<h1>My story</h1>\n"}},
      {"page without one", "html", "my-story", std::nullopt,
       NewFileText{"my-story.html", "<title>My story</title>\n</head>\n<h1>My story</h1>\n"}},
      {"empty style file name", "html", "a", "",
       NewFileText{"a.html", "<title>A</title>\n    <link rel=\"stylesheet\" href=\"\">\n</head>\n<h1>A</h1>\n"}},
      {"a title placeholder in the style name", "html", "x-y", "{{title}}.css",
       NewFileText{"x-y.html", "<title>X y</title>\n    <link rel=\"stylesheet\" href=\"X y.css\">\n</head>\n<h1>X y</h1>\n"}},
      {"style file keeps its text", "css", "look", "style.css", NewFileText{"look.css", "h1 { color: teal; }\n"}},
      {"the code kind", "code", "a", std::nullopt, std::nullopt},
      {"kind in other case", "HTML", "a", std::nullopt, std::nullopt},
      {"empty stem", "html", "", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto made = new_file_text(starters, c.kind, c.stem, c.css);
    ASSERT_EQ(made.has_value(), c.want.has_value()) << c.name;
    if (!made) continue;
    EXPECT_EQ(made->file, c.want->file) << c.name;
    EXPECT_EQ(made->text, c.want->text) << c.name;
  }
  Starters no_css = starters;
  no_css.kinds.erase("css");
  EXPECT_FALSE(new_file_text(no_css, "css", "a", std::nullopt)) << "a teaching kind without a template";
}

}  // namespace
}  // namespace qb

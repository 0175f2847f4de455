// The catalogue builders on fixture documents and fixture gallery folders:
// what each holds and the standard error lines each build writes.
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "content/catalogues.h"
#include "content/help.h"
#include "content/once_value.h"
#include "support/temp_folder.h"

namespace qb {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

// The second sample mixes the two ways to write a file, a [name, code] pair and an object, and its
// picture has no code at all.
const EmbeddedDocument kTwoSamples{
    "content/samples.json",
    R"([{"id":"space-poster","title":"Space poster","name":"Space poster","style":"inline","blurb":"b",
         "files":[{"name":"my-page.html","code":"<h1>"}]},
        {"id":"gallery","title":"Photo gallery","name":"My gallery","style":"file","blurb":"b",
         "files":[["gallery.html","<img>"],{"name":"sun.jpg","hidden":true,"picture":true}]}])"};

// Holds every optional template field plus an unknown one, "later", which must not make the read
// fail. The text has to end in "]", since one case below cuts off that last character to append a
// second record.
const char* kTemplate =
    R"([{"id":"template-forest","title":"Forest","name":"Forest","style":"file","blurb":"b","group":"template",
         "shows":["a header"],"accent":"#0B6E69","category":"science","layout":"two columns","needs":["display: grid"],
         "files":[{"name":"index.html","code":"<p>"}],"later":"ignored"}])";

std::vector<std::string> ids(const SampleCatalogue& catalogue) {
  std::vector<std::string> out;
  for (const auto& sample : catalogue.samples) out.push_back(sample.id);
  return out;
}

TEST(Catalogues, GalleryTemplatesFollowTheSamplesOrCostOneLine) {
  TempFolder folder;
  const fs::path file = folder / "templates.json";
  const std::vector<std::string> samples_only{"space-poster", "gallery"};
  // The columns count from 1 and point at where the reader noticed the problem. In "id twice",
  // column 24 is the closing quote of the second "id". In "no files", column 70 is the brace that
  // ends the record, the first place where the field is known to be missing. In "code 5", the 5 is
  // at column 90 and the reported 91 is the brace after it.
  const struct {
    const char* name;
    std::optional<std::string> templates;  // none: no file
    std::vector<std::string> ids;
    std::string line;  // empty: none
  } cases[] = {
      {"a template", kTemplate, {"space-poster", "gallery", "template-forest"}, ""},
      {"an empty list", "[]", samples_only, ""},
      {"no file", std::nullopt, samples_only, file.string() + ": No such file or directory"},
      {"id twice",
       R"([{"id":"template-a","id":"template-b","title":"A","name":"A","style":"file","blurb":"b","files":[]}])",
       samples_only, file.string() + ": duplicate field `id` at line 1 column 24"},
      {"no files", R"([{"id":"template-a","title":"A","name":"A","style":"file","blurb":"b"}])", samples_only,
       file.string() + ": missing field `files` at line 1 column 70"},
      {"code 5", R"([{"id":"t","title":"A","name":"A","style":"file","blurb":"b","files":[{"name":"a","code":5}]}])",
       samples_only, file.string() + ": invalid type: integer `5`, expected a string at line 1 column 91"},
      {"one good, one bad", std::string(kTemplate).substr(0, std::strlen(kTemplate) - 1) + R"(,{"id":"x"}])",
       samples_only, ""},
  };
  for (const auto& c : cases) {
    // Each case starts without the file, so "no file" really has none and no case reads the text
    // of the one before.
    fs::remove(file);
    if (c.templates) folder.write("templates.json", *c.templates);
    const SampleCatalogue built = build_samples(kTwoSamples, folder.path());
    // A bad gallery costs a line but is not a failure; that field is for the embedded document,
    // and the built-in samples must still come through.
    EXPECT_TRUE(built.failure.empty()) << c.name;
    EXPECT_EQ(ids(built), c.ids) << c.name;
    // Only the message is looked for here, as its column would move with any edit of kTemplate.
    // The case leaves its own line empty, so it must skip the exact comparison below.
    if (std::string_view(c.name) == "one good, one bad") {
      // One bad record drops every template.
      ASSERT_EQ(built.lines.size(), 1u);
      EXPECT_NE(built.lines[0].find("missing field `title`"), std::string::npos) << built.lines[0];
      continue;
    }
    EXPECT_EQ(built.lines, c.line.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.line}) << c.name;
  }
}

TEST(Catalogues, TemplateFieldsAreCarriedAndSamplesGetEmptyOnes) {
  TempFolder folder;
  folder.write("templates.json", kTemplate);
  const SampleCatalogue built = build_samples(kTwoSamples, folder.path());
  ASSERT_EQ(built.samples.size(), 3u);
  // Templates come after the two built-in samples, so the only one is at index 2.
  const Sample& forest = built.samples[2];
  EXPECT_EQ(forest.group, "template");
  EXPECT_EQ(forest.shows, std::vector<std::string>{"a header"});
  EXPECT_EQ(forest.accent, "#0B6E69");
  EXPECT_EQ(forest.category, "science");
  EXPECT_EQ(forest.layout, "two columns");
  EXPECT_EQ(forest.needs, std::vector<std::string>{"display: grid"});
  const Sample& gallery = built.samples[1];
  EXPECT_EQ(gallery.group, "");
  EXPECT_TRUE(gallery.shows.empty() && gallery.needs.empty());
  // One file came from the pair form and one from the object form; both must end up as the same
  // kind of record.
  ASSERT_EQ(gallery.files.size(), 2u);
  EXPECT_EQ(gallery.files[0].code, "<img>");
  EXPECT_TRUE(gallery.files[1].picture && gallery.files[1].hidden);
}

TEST(Catalogues, NoGalleryAFolderAndAFifoEachCostOneLineAtOnce) {
  {
    // An empty path stands for having no gallery folder, which gets its own message instead of a
    // file error.
    const SampleCatalogue built = build_samples(kTwoSamples, fs::path());
    EXPECT_EQ(built.lines, std::vector<std::string>{"Quillbay: no gallery folder, so no templates"});
    EXPECT_EQ(built.samples.size(), 2u);
  }
  TempFolder folder;
  {
    // A folder under the file's name can be opened but not read as a file. It is removed
    // afterwards because mkfifo fails on a name that is taken.
    fs::create_directories(folder / "templates.json");
    const SampleCatalogue built = build_samples(kTwoSamples, folder.path());
    EXPECT_EQ(built.lines, std::vector<std::string>{(folder / "templates.json").string() + ": Is a directory"});
    fs::remove(folder / "templates.json");
  }
  {
    // Opening a FIFO for reading normally blocks until a writer comes, and none comes here. The
    // build has to turn it down without waiting, and the 5 second bound leaves room for a slow
    // machine.
    ASSERT_EQ(::mkfifo((folder / "templates.json").c_str(), 0600), 0);
    const auto start = std::chrono::steady_clock::now();
    const SampleCatalogue built = build_samples(kTwoSamples, folder.path());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    ASSERT_EQ(built.lines.size(), 1u);
    EXPECT_EQ(built.lines[0], (folder / "templates.json").string() + ": Invalid argument");
    EXPECT_EQ(built.samples.size(), 2u);
  }
}

// Unlike a bad gallery file, a bad embedded document fills failure, and for the samples the same
// text is also the one line written. The path at the front tells which document was wrong, which
// matters most for help, built from three.
TEST(Catalogues, ABrokenEmbeddedDocumentIsAFailureWithItsPath) {
  const SampleCatalogue samples = build_samples({"content/samples.json", "[{}]"}, fs::path());
  EXPECT_EQ(samples.failure, "content/samples.json: missing field `id` at line 1 column 3");
  EXPECT_EQ(samples.lines, std::vector<std::string>{samples.failure});
  EXPECT_TRUE(samples.samples.empty());

  const StartersLoad starters = build_starters({"content/starters.json", R"({"projectName":"P"})"});
  EXPECT_FALSE(starters.starters);
  EXPECT_EQ(starters.failure, "content/starters.json: missing field `projects` at line 1 column 19");

  // A repeated key is refused even though both lists are empty and equal. Only the start of the
  // message is compared, which leaves the column open.
  const HelpLoad help = build_help({"content/help.json", R"({"groups":[],"topics":[],"topics":[]})"},
                                   {"content/help-design.json", "{}"}, {"content/help-effects.json", "{}"});
  EXPECT_FALSE(help.document);
  EXPECT_EQ(help.failure.rfind("content/help.json: duplicate field `topics` at line 1", 0), 0u) << help.failure;

  // The main document is good this time, so the failure must name the second one.
  const HelpLoad design = build_help({"content/help.json", R"({"groups":[],"topics":[]})"},
                                     {"content/help-design.json", "{"}, {"content/help-effects.json", "{}"});
  EXPECT_EQ(design.failure.rfind("content/help-design.json: ", 0), 0u) << design.failure;
}

// Topics are joined in the order main, design, effects, and each list keeps its own order:
// "web-page" stays before "bones". Groups come from the main document alone, so "dropped" must not
// appear.
TEST(Catalogues, HelpTopicsFollowInDocumentOrderAndKeysSort) {
  const HelpLoad help = build_help(
      {"content/help.json", R"({"topics":[{"id":"web-page","title":"A"},{"id":"bones"}],"groups":[{"id":"start"}]})"},
      {"content/help-design.json", R"({"topics":[{"id":"type-scale"}],"groups":[{"id":"dropped"}]})"},
      {"content/help-effects.json", R"({"topics":[{"id":"fade"}, 5]})"});
  ASSERT_TRUE(help.document) << help.failure;
  std::vector<std::string> order;
  // The bare 5 in the effects list is carried over unchecked and shows here as "?"; calling
  // value() on it would throw.
  for (const auto& topic : help.document->at("topics")) order.push_back(topic.is_object() ? topic.value("id", "") : "?");
  EXPECT_EQ(order, (std::vector<std::string>{"web-page", "bones", "type-scale", "fade", "?"}));
  EXPECT_EQ(help.document->at("groups").size(), 1u);
  // The main text has "topics" first, so finding "groups" at the front shows that the keys were
  // sorted.
  EXPECT_EQ(help.document->begin().key(), "groups");
  // A topics value that is not a list takes nothing from the others.
  const HelpLoad odd = build_help({"content/help.json", R"({"topics":{}})"}, {"content/help-design.json", R"({"topics":[1]})"},
                                  {"content/help-effects.json", "[]"});
  ASSERT_TRUE(odd.document);
  // The main document's {} stays as it is: the design topic 1 is not added, and an effects
  // document that is a list is no failure either.
  EXPECT_TRUE(odd.document->at("topics").is_object());
}

// The documents that ship inside the program must always read.
TEST(Catalogues, TheEmbeddedDocumentsReadCleanly) {
  const SampleCatalogue samples = build_samples(samples_document(), fs::path());
  EXPECT_EQ(samples.failure, "");
  const StartersLoad starters = build_starters(starters_document());
  EXPECT_TRUE(starters.starters) << starters.failure;
  EXPECT_EQ(starters.starters->project_name, "My new page");
  const HelpLoad help = build_help(help_main_document(), help_design_document(), help_effects_document());
  ASSERT_TRUE(help.document) << help.failure;
  EXPECT_TRUE(help.document->at("groups").is_array());
  EXPECT_TRUE(help.document->at("topics").is_array());
  // These paths are what failure messages begin with.
  EXPECT_EQ(samples_document().path, "content/samples.json");
  EXPECT_EQ(help_effects_document().path, "content/help-effects.json");
}

TEST(Catalogues, EightThreadsAskingOneFreshValueBuildItOnce) {
  OnceValue<std::vector<std::string>> value;
  std::atomic<int> builds{0};
  // Sized before the threads start, so each writes its own slot without a lock and the vector
  // never moves.
  std::vector<const std::vector<std::string>*> seen(8, nullptr);
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&, i] {
      seen[i] = &value.get([&] {
        ++builds;
        // Holds the first build open for 20 ms so that the other threads ask while it is still
        // running, the moment when a second build could slip in.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return std::vector<std::string>{"Quillbay: no gallery folder, so no templates"};
      });
    });
  }
  // builds and seen are read only after every thread has been joined.
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(builds.load(), 1);
  for (const auto* one : seen) {
    // Compares addresses, not contents: all eight must get the one stored value, not equal copies
    // of it.
    EXPECT_EQ(one, seen[0]);
    EXPECT_EQ(one->size(), 1u);
  }
}

}  // namespace
}  // namespace qb

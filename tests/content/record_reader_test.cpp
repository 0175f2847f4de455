// The strict record reader on small documents: object and positional
// records, skipped keys, refused duplicates, defaults, and the messages with
// their line and column.
#include <gtest/gtest.h>

#include "content/record_reader.h"

namespace qb {
namespace {

// A whole Sample with one file, the file's fields given as `file`.
std::string sample_with(std::string_view file) {
  return std::string(R"([{"id":"template-a","title":"A","name":"A site","style":"file","blurb":"b","files":[)") +
         std::string(file) + "]}]";
}

struct SamplesCase {
  const char* name;
  std::string text;
  const char* error;  // null: the text reads
};

TEST(RecordReader, SamplesAcceptOrRejectWholeDocuments) {
  const SamplesCase cases[] = {
      {"object record", sample_with(R"({"name":"a.html","code":"<p>"})"), nullptr},
      {"id twice", R"([{"id":"a","id":"b","title":"A","name":"A","style":"file","blurb":"b","files":[]}])",
       "duplicate field `id` at line 1 column 15"},
      {"no files", R"([{"id":"a","title":"A","name":"A","style":"file","blurb":"b"}])",
       "missing field `files` at line 1 column 61"},
      {"code is a number", sample_with(R"({"name":"a.html","code":5})"),
       "invalid type: integer `5`, expected a string at line 1 column 110"},
      {"hidden is text", sample_with(R"({"name":"a.html","hidden":"yes"})"),
       "invalid type: string \"yes\", expected a boolean at line 1 column 115"},
      {"files not a list", R"([{"id":"a","title":"A","name":"A","style":"file","blurb":"b","files":{}}])",
       "invalid type: map, expected a sequence at line 1 column 70"},
      {"a record that is text", R"(["a"])", "invalid type: string \"a\", expected struct Sample at line 1 column 4"},
      {"not a list", R"({"id":"a"})", "invalid type: map, expected a sequence at line 1 column 1"},
      {"second line", "[\n  {\"id\": 7}]", "invalid type: integer `7`, expected a string at line 2 column 11"},
      {"broken text", "[{", "syntax error while parsing object key - unexpected end of input; expected string literal"
                            " at line 1 column 2"},
      {"duplicate inside a skipped key", sample_with(R"({"name":"a.html","extra":{"x":1,"x":2}})"),
       "duplicate field `x` at line 1 column 119"},
  };
  for (const auto& c : cases) {
    const auto read = read_samples(c.text);
    if (!c.error) {
      EXPECT_TRUE(read.value) << c.name << ": " << read.error;
      continue;
    }
    EXPECT_FALSE(read.value) << c.name;
    EXPECT_EQ(read.error, c.error) << c.name;
  }
}

TEST(RecordReader, PositionalSamplesNeedAllTwelveFields) {
  const std::string eleven = R"("id","T","N","file","b","template",["x"],"#fff","fun","grid",["display: grid"])";
  const struct {
    std::string text;
    const char* error;
  } cases[] = {
      {"[[" + eleven + "]]", "invalid length 11, expected struct Sample with 12 elements at line 1 column 81"},
      {"[[" + eleven + R"(,[["a.html","<p>"]]]])", nullptr},
      {"[[" + eleven + R"(,[],"more"]])", "invalid length 13, expected struct Sample with 12 elements at line 1 column 90"},
  };
  for (const auto& c : cases) {
    const auto read = read_samples(c.text);
    if (!c.error) {
      ASSERT_TRUE(read.value) << read.error;
      const Sample& sample = read.value->at(0);
      EXPECT_EQ(sample.group, "template");
      EXPECT_EQ(sample.shows, std::vector<std::string>{"x"});
      EXPECT_EQ(sample.needs, std::vector<std::string>{"display: grid"});
      ASSERT_EQ(sample.files.size(), 1u);
      EXPECT_EQ(sample.files[0].code, "<p>");
      continue;
    }
    EXPECT_FALSE(read.value);
    EXPECT_EQ(read.error, c.error);
  }
}

TEST(RecordReader, ContentFilesTakeDefaultsAndPositionalForms) {
  {
    const auto read = read_samples(sample_with(R"(["a.html"])"));
    ASSERT_TRUE(read.value) << read.error;
    const ContentFile& file = read.value->at(0).files.at(0);
    EXPECT_EQ(file.name, "a.html");
    EXPECT_EQ(file.code, "");
    EXPECT_FALSE(file.hidden);
    EXPECT_FALSE(file.picture);
  }
  {
    const auto read = read_samples(sample_with("[]"));
    EXPECT_EQ(read.error, "invalid length 0, expected struct ContentFile with 4 elements at line 1 column 86");
  }
  {
    const auto read = read_samples(sample_with(R"(["sun.jpg","",true,true])"));
    ASSERT_TRUE(read.value) << read.error;
    EXPECT_TRUE(read.value->at(0).files.at(0).hidden);
    EXPECT_TRUE(read.value->at(0).files.at(0).picture);
  }
  {
    // Keys the record does not have are skipped, whatever they hold.
    const auto read = read_samples(sample_with(R"({"name":"a","note":{"deep":[1,{"x":null}]},"size":3.5})"));
    ASSERT_TRUE(read.value) << read.error;
    EXPECT_EQ(read.value->at(0).files.at(0).name, "a");
    EXPECT_EQ(read.value->at(0).group, "");
    EXPECT_TRUE(read.value->at(0).shows.empty());
  }
}

TEST(RecordReader, StartersMapsLetTheLaterKeyWin) {
  const auto read = read_starters(R"({
    "projectName": "My new page",
    "projects": {"inline": [["old.html"]], "file": [], "inline": [{"name": "my-page.html", "code": "<h1>"}]},
    "kinds": {
      "html": {"text": "<title>{{title}}</title>{{link}}", "link": "<link href=\"{{css}}\">", "note": 1},
      "css": {"text": "h1 {}", "link": null},
      "other": ["just text"]
    }
  })");
  ASSERT_TRUE(read.value) << read.error;
  const Starters& starters = *read.value;
  EXPECT_EQ(starters.project_name, "My new page");
  ASSERT_EQ(starters.projects.at("inline").size(), 1u);
  EXPECT_EQ(starters.projects.at("inline")[0].name, "my-page.html");
  EXPECT_TRUE(starters.projects.at("file").empty());
  EXPECT_EQ(starters.kinds.at("html").link, "<link href=\"{{css}}\">");
  EXPECT_FALSE(starters.kinds.at("css").link);
  EXPECT_FALSE(starters.kinds.at("other").link);
  EXPECT_EQ(starters.kinds.at("other").text, "just text");

  const struct {
    const char* text;
    const char* error;
  } broken[] = {
      {R"({"projectName":"P","projects":{}})", "missing field `kinds` at line 1 column 33"},
      {R"({"projectName":"P","projects":{},"kinds":{},"kinds":{}})", "duplicate field `kinds` at line 1 column 51"},
      {R"(["P",{}])", "invalid length 2, expected struct Starters with 3 elements at line 1 column 8"},
      {R"({"projectName":"P","projects":[],"kinds":{}})", "invalid type: sequence, expected a map at line 1 column 31"},
      {R"({"projectName":"P","projects":{},"kinds":{"html":{"text":"t","link":5}}})",
       "invalid type: integer `5`, expected a string at line 1 column 70"},
      {R"({"projectName":"P","projects":{},"kinds":{"html":[]}})",
       "invalid length 0, expected struct FileTemplate with 2 elements at line 1 column 51"},
  };
  for (const auto& c : broken) {
    const auto bad = read_starters(c.text);
    EXPECT_FALSE(bad.value) << c.text;
    EXPECT_EQ(bad.error, c.error) << c.text;
  }
}

TEST(RecordReader, DeepNestingInASkippedKeyStopsAtTheLimit) {
  std::string deep = std::string(2000, '[') + std::string(2000, ']');
  const auto read = read_samples(sample_with(R"({"name":"a","x":)" + deep + "}"));
  EXPECT_FALSE(read.value);
  EXPECT_NE(read.error.find("recursion limit exceeded"), std::string::npos) << read.error;
}

TEST(RecordReader, ContentFilesFromAValueReadEarlier) {
  const struct {
    const char* value;
    bool reads;
  } cases[] = {
      {R"([{"name":"my-page.html","code":"<p>"},["sun.jpg","",true,true]])", true},
      {R"([{"code":"<p>"}])", false},
      {R"({"name":"a"})", false},
      {R"([{"name":5}])", false},
      {"[]", true},
  };
  for (const auto& c : cases) {
    const auto files = content_files_from(nlohmann::json::parse(c.value));
    EXPECT_EQ(files.has_value(), c.reads) << c.value;
  }
  const auto files = content_files_from(nlohmann::json::parse(cases[0].value));
  ASSERT_TRUE(files);
  EXPECT_EQ((*files)[1].name, "sun.jpg");
  EXPECT_TRUE((*files)[1].picture);
}

}  // namespace
}  // namespace qb

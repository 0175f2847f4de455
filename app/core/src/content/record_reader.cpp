/*
 * Turns JSON text into typed samples and starters, driven by constant tables of shapes. The parser
 * sends events to one handler, which keeps a stack of open containers, checks each value against
 * the shape its place calls for, fills in defaults and builds a JSON tree. The first failure is
 * kept with its line and column and ends the reading. Only a finished tree reaches the converters
 * at the end, so they look up fields without checking. A value parsed earlier is replayed as the
 * same events and so meets the same shape rules.
 */
#include "content/record_reader.h"

#include <array>
#include <exception>
#include <new>
#include <span>
#include <utility>

#include "content/strict_json.h"

namespace qb {
namespace {

using Json = nlohmann::ordered_json;

// The shape each value must have. A record reads into an object that holds
// every declared key (defaults filled in), so turning it into the typed
// record afterwards cannot fail.
enum class Shape { Text, TextOrNull, Flag, List, Map, Record };

struct Node;

// One declared member of a record. An absent required field is a failure; an absent optional one
// gets the default of its shape. The order of fields in a table counts too, because a record may
// also be written as an array, which is read by position.
struct Field {
  std::string_view key;
  const Node* node;
  bool required;
};

// Which members matter depends on the shape. Nodes point at other nodes and field tables without
// owning them, so those must be constants that live as long as the program.
struct Node {
  Shape shape;
  std::string_view name = {};           // records: "Sample", ...
  std::span<const Field> fields = {};   // records
  const Node* element = nullptr;        // lists and maps: the shape of each value
};

constexpr Node kText{Shape::Text};
constexpr Node kTextOrNull{Shape::TextOrNull};
constexpr Node kFlag{Shape::Flag};
constexpr Node kTexts{Shape::List, {}, {}, &kText};

// By position, ["a.html", "<p>"] reads as name and code, with hidden and picture false. Moving a
// row would change what such arrays mean.
constexpr std::array<Field, 4> kContentFileFields{{
    {"name", &kText, true},
    {"code", &kText, false},
    {"hidden", &kFlag, false},
    {"picture", &kFlag, false},
}};
constexpr Node kContentFile{Shape::Record, "ContentFile", kContentFileFields};
constexpr Node kContentFiles{Shape::List, {}, {}, &kContentFile};

constexpr std::array<Field, 12> kSampleFields{{
    {"id", &kText, true},
    {"title", &kText, true},
    {"name", &kText, true},
    {"style", &kText, true},
    {"blurb", &kText, true},
    {"group", &kText, false},
    {"shows", &kTexts, false},
    {"accent", &kText, false},
    {"category", &kText, false},
    {"layout", &kText, false},
    {"needs", &kTexts, false},
    {"files", &kContentFiles, true},
}};
constexpr Node kSample{Shape::Record, "Sample", kSampleFields};
constexpr Node kSamples{Shape::List, {}, {}, &kSample};

constexpr std::array<Field, 2> kFileTemplateFields{{
    {"text", &kText, true},
    {"link", &kTextOrNull, false},
}};
constexpr Node kFileTemplate{Shape::Record, "FileTemplate", kFileTemplateFields};
// The keys of a map are free names; only the values have a declared shape.
constexpr Node kProjects{Shape::Map, {}, {}, &kContentFiles};
constexpr Node kKinds{Shape::Map, {}, {}, &kFileTemplate};

constexpr std::array<Field, 3> kStartersFields{{
    {"projectName", &kText, true},
    {"projects", &kProjects, true},
    {"kinds", &kKinds, true},
}};
constexpr Node kStarters{Shape::Record, "Starters", kStartersFields};

std::string describe(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    case Json::value_t::number_integer: return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
    case Json::value_t::number_unsigned: return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
    case Json::value_t::number_float: return "floating point `" + value.dump() + "`";
    case Json::value_t::string:
      // The replace handler matters: by default dump throws on bytes that are not UTF-8, and the
      // type error being worded would be lost.
      return "string " + value.dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace);
    case Json::value_t::array: return "sequence";
    case Json::value_t::object: return "map";
    default: return "value";
  }
}

std::string expected_text(const Node& node) {
  switch (node.shape) {
    case Shape::Text:
    case Shape::TextOrNull: return "a string";
    case Shape::Flag: return "a boolean";
    case Shape::List: return "a sequence";
    case Shape::Map: return "a map";
    case Shape::Record: return "struct " + std::string(node.name);
  }
  return "a value";
}

// The value an optional field takes when it is absent. A record's default is a bare object without
// its declared keys, which the converters could not read, so record fields must be required or sit
// in lists and maps, as they do in the tables above.
Json default_of(const Node& node) {
  switch (node.shape) {
    case Shape::Text: return "";
    case Shape::TextOrNull: return nullptr;
    case Shape::Flag: return false;
    case Shape::List: return Json::array();
    case Shape::Map: return Json::object();
    case Shape::Record: return Json::object();
  }
  return nullptr;
}

// One SAX handler for every record document: a stack of open containers,
// each knowing the shape of the values it takes.
class RecordHandler {
 public:
  // Both arguments are kept by reference and must outlive the handler. The position is read at the
  // moment of a failure, so it tells where the reader stood then.
  RecordHandler(const Node& root, const JsonPosition& position) : root_node_(root), position_(position) {}

  bool null() { return scalar(Json(nullptr)); }
  bool boolean(bool value) { return scalar(Json(value)); }
  bool number_integer(Json::number_integer_t value) { return scalar(Json(value)); }
  bool number_unsigned(Json::number_unsigned_t value) { return scalar(Json(value)); }
  bool number_float(Json::number_float_t value, const Json::string_t&) { return scalar(Json(value)); }
  bool string(Json::string_t& value) { return scalar(Json(std::move(value))); }
  bool binary(Json::binary_t&) { return fail("binary values are not JSON"); }

  bool start_object(std::size_t) {
    if (!nesting_.open_object()) return fail("recursion limit exceeded");
    const Node* node = nullptr;
    if (!begin_value(node)) return false;
    // An undeclared field is skipped with all it holds: nothing inside is stored or checked for
    // shape, but nesting and repeated keys are still checked.
    if (!node) return push(Kind::Skip, nullptr, nullptr);
    // The empty object goes into its parent before the new frame is pushed, because place writes
    // to whatever frame is on top.
    if (node->shape == Shape::Record) return push(Kind::RecordObject, node, place(Json::object()));
    if (node->shape == Shape::Map) return push(Kind::Map, node, place(Json::object()));
    return fail("invalid type: map, expected " + expected_text(*node));
  }

  bool start_array(std::size_t) {
    if (!nesting_.open_array()) return fail("recursion limit exceeded");
    const Node* node = nullptr;
    if (!begin_value(node)) return false;
    if (!node) return push(Kind::Skip, nullptr, nullptr);
    // The target is an object although the text holds an array, so a positional record ends up
    // with the same named members as one written with keys.
    if (node->shape == Shape::Record) return push(Kind::RecordArray, node, place(Json::object()));
    if (node->shape == Shape::List) return push(Kind::List, node, place(Json::array()));
    return fail("invalid type: sequence, expected " + expected_text(*node));
  }

  bool key(Json::string_t& key) {
    Frame& frame = frames_.back();
    // A map's later key wins, as in any hash map; everywhere else a second
    // key is an error, since one of the two values would be lost unseen.
    if (frame.kind != Kind::Map && !nesting_.add_key(key)) return fail("duplicate field `" + key + "`");
    // Cleared for each key, or an unknown key would be read as the field before it.
    frame.field = nullptr;
    if (frame.kind == Kind::RecordObject) {
      for (const Field& field : frame.node->fields)
        if (field.key == key) frame.field = &field;
    }
    frame.key = std::move(key);
    return true;
  }

  bool end_object() {
    nesting_.close();
    Frame& frame = frames_.back();
    if (frame.kind == Kind::RecordObject) {
      for (const Field& field : frame.node->fields) {
        // Fields are tested in table order, so the first missing required one is named. A field
        // given as null counts as present, which is how an explicit null link passes.
        if (frame.target->contains(std::string(field.key))) continue;
        if (field.required) return fail("missing field `" + std::string(field.key) + "`");
        (*frame.target)[std::string(field.key)] = default_of(*field.node);
      }
    }
    // This must stay last, since frame refers to the entry being removed.
    frames_.pop_back();
    return true;
  }

  bool end_array() {
    nesting_.close();
    Frame& frame = frames_.back();
    if (frame.kind == Kind::RecordArray) {
      const auto fields = frame.node->fields;
      // Starts at the first field not yet taken. A Sample array of 11 values lacks files, which is
      // required, and fails with "invalid length 11, expected struct Sample with 12 elements".
      for (std::size_t i = frame.index; i < fields.size(); ++i) {
        if (fields[i].required) return fail(wrong_length(frame.index, *frame.node));
        (*frame.target)[std::string(fields[i].key)] = default_of(*fields[i].node);
      }
    }
    frames_.pop_back();
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) {
    // nlohmann words it "[json.exception.parse_error.101] parse error at
    // line 1, column 2: syntax error ..."; the position is given our way.
    std::string text = error.what();
    const auto head = text.find("parse error");
    if (head != std::string::npos) {
      const auto colon = text.find(": ", head);
      // Drops everything up to the colon and the space after it. A message without "parse error"
      // in it, such as nlohmann's number overflow, is kept whole.
      if (colon != std::string::npos) text.erase(0, colon + 2);
    }
    return fail(std::move(text));
  }

  bool failed() const { return failed_; }
  const JsonProblem& problem() const { return problem_; }
  Json& root() { return root_; }

 private:
  enum class Kind { RecordObject, RecordArray, List, Map, Skip };

  // One open container. The target points into the tree under construction and is null for a
  // skipped container. A positional record sets field as well, to the one being filled.
  struct Frame {
    Kind kind;
    const Node* node;
    Json* target;
    std::size_t index = 0;         // RecordArray: fields taken so far
    const Field* field = nullptr;  // RecordObject: the field of the current key, null to skip
    std::string key;               // RecordObject and Map: the current key
  };

  static std::string wrong_length(std::size_t length, const Node& record) {
    return "invalid length " + std::to_string(length) + ", expected struct " + std::string(record.name) + " with " +
           std::to_string(record.fields.size()) + " elements";
  }

  // Keeps only the first problem, and answers false so that a caller can return it directly, which
  // stops the parser.
  bool fail(std::string message) {
    if (!failed_) problem_ = {std::move(message), position_.line, position_.column};
    failed_ = true;
    return false;
  }

  bool push(Kind kind, const Node* node, Json* target) {
    frames_.push_back(Frame{kind, node, target, 0, nullptr, {}});
    return true;
  }

  // The shape the next value must have, or null when it is skipped. Counts
  // the fields of a positional record, so one too many is refused here.
  bool begin_value(const Node*& node) {
    // With no container open, the value is the document itself. Call this exactly once per value,
    // as it moves a positional record on to its next field.
    if (frames_.empty()) {
      node = &root_node_;
      return true;
    }
    Frame& frame = frames_.back();
    switch (frame.kind) {
      case Kind::RecordObject: node = frame.field ? frame.field->node : nullptr; return true;
      case Kind::RecordArray:
        // The extra value is counted in the message: a fifth one in a ContentFile array gives
        // "invalid length 5".
        if (frame.index >= frame.node->fields.size()) return fail(wrong_length(frame.index + 1, *frame.node));
        frame.field = &frame.node->fields[frame.index++];
        node = frame.field->node;
        return true;
      case Kind::List:
      case Kind::Map: node = frame.node->element; return true;
      case Kind::Skip: node = nullptr; return true;
    }
    return true;
  }

  // Stores a value read under its key or at the end of its list; the answer
  // stays valid while the value is open, as only the innermost container grows.
  Json* place(Json value) {
    if (frames_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    Frame& frame = frames_.back();
    Json& target = *frame.target;
    if (frame.kind == Kind::List) {
      target.push_back(std::move(value));
      return &target.back();
    }
    // The field cannot be null here: an unknown key gives no shape, and callers then skip the
    // value instead of placing it.
    const std::string key = frame.kind == Kind::Map ? frame.key : std::string(frame.field->key);
    Json& slot = target[key];
    // For a key repeated in a map, the slot is the earlier one and is replaced as a whole, so the
    // two values never mix.
    slot = std::move(value);
    return &slot;
  }

  bool scalar(Json value) {
    const Node* node = nullptr;
    if (!begin_value(node)) return false;
    // A scalar under an unknown key is accepted whatever its type.
    if (!node) return true;
    // Lists, maps and records accept no scalar, and null fits only TextOrNull. So "hidden": 1
    // fails with "invalid type: integer `1`, expected a boolean".
    const bool fits = (node->shape == Shape::Text && value.is_string()) ||
                      (node->shape == Shape::TextOrNull && (value.is_string() || value.is_null())) ||
                      (node->shape == Shape::Flag && value.is_boolean());
    if (!fits) return fail("invalid type: " + describe(value) + ", expected " + expected_text(*node));
    place(std::move(value));
    return true;
  }

  const Node& root_node_;
  const JsonPosition& position_;
  JsonNesting nesting_;
  std::vector<Frame> frames_;
  Json root_;
  JsonProblem problem_;
  bool failed_ = false;
};

std::optional<Json> read_text_as(const Node& root, std::string_view text, std::string& error) {
  // Declared outside the try block so that the catch clauses can still report how far the reading
  // got.
  JsonPosition position;
  try {
    RecordHandler handler(root, position);
    const CountingIterator first(text.data(), &position);
    const CountingIterator last(text.data() + text.size(), nullptr);
    const bool read = Json::sax_parse(first, last, &handler);
    if (read && !handler.failed()) return std::move(handler.root());
    // Reading can stop without a recorded problem, hence the general wording as a fallback.
    error = describe_problem(handler.failed() ? handler.problem() : JsonProblem{"invalid JSON", position.line,
                                                                                 position.column});
  } catch (const std::bad_alloc&) {
    error = describe_problem({"out of memory", position.line, position.column});
  } catch (const std::exception& e) {
    error = describe_problem({e.what(), position.line, position.column});
  }
  return std::nullopt;
}

// Plays a value read earlier to the handler, as the parser would.
template <class Value>
bool replay(const Value& value, RecordHandler& handler) {
  // A template because the value replayed may be plain nlohmann::json, while the handler builds
  // ordered_json. The answer turns false at the first refused event, and nothing further is sent.
  switch (value.type()) {
    case Value::value_t::null: return handler.null();
    case Value::value_t::boolean: return handler.boolean(value.template get<bool>());
    case Value::value_t::number_integer: return handler.number_integer(value.template get<std::int64_t>());
    case Value::value_t::number_unsigned: return handler.number_unsigned(value.template get<std::uint64_t>());
    case Value::value_t::number_float: return handler.number_float(value.template get<double>(), {});
    case Value::value_t::string: {
      // The handler moves out of the string it is given, so it gets a copy and the source value
      // stays intact. Keys below are copied for the same reason.
      std::string copy = value.template get<std::string>();
      return handler.string(copy);
    }
    case Value::value_t::array:
      if (!handler.start_array(value.size())) return false;
      for (const auto& element : value)
        if (!replay(element, handler)) return false;
      return handler.end_array();
    case Value::value_t::object:
      if (!handler.start_object(value.size())) return false;
      for (const auto& [key, member] : value.items()) {
        std::string copy = key;
        if (!handler.key(copy) || !replay(member, handler)) return false;
      }
      return handler.end_object();
    default: return false;
  }
}

// Looking up a missing key in a const value is undefined in nlohmann, so this relies on the
// handler having filled in every declared field.
ContentFile content_file_of(const Json& record) {
  return {record["name"].get<std::string>(), record["code"].get<std::string>(), record["hidden"].get<bool>(),
          record["picture"].get<bool>()};
}

std::vector<ContentFile> content_files_of(const Json& list) {
  std::vector<ContentFile> files;
  files.reserve(list.size());
  for (const Json& record : list) files.push_back(content_file_of(record));
  return files;
}

Sample sample_of(const Json& record) {
  Sample sample;
  sample.id = record["id"].get<std::string>();
  sample.title = record["title"].get<std::string>();
  sample.name = record["name"].get<std::string>();
  sample.style = record["style"].get<std::string>();
  sample.blurb = record["blurb"].get<std::string>();
  sample.group = record["group"].get<std::string>();
  sample.shows = record["shows"].get<std::vector<std::string>>();
  sample.accent = record["accent"].get<std::string>();
  sample.category = record["category"].get<std::string>();
  sample.layout = record["layout"].get<std::string>();
  sample.needs = record["needs"].get<std::vector<std::string>>();
  sample.files = content_files_of(record["files"]);
  return sample;
}

}  // namespace

RecordRead<std::vector<Sample>> read_samples(std::string_view text) {
  RecordRead<std::vector<Sample>> out;
  const auto read = read_text_as(kSamples, text, out.error);
  // On failure the value stays empty and error already holds the described problem.
  if (!read) return out;
  std::vector<Sample> samples;
  samples.reserve(read->size());
  for (const Json& record : *read) samples.push_back(sample_of(record));
  out.value = std::move(samples);
  return out;
}

RecordRead<Starters> read_starters(std::string_view text) {
  RecordRead<Starters> out;
  const auto read = read_text_as(kStarters, text, out.error);
  if (!read) return out;
  Starters starters;
  starters.project_name = (*read)["projectName"].get<std::string>();
  for (const auto& [style, files] : (*read)["projects"].items()) starters.projects[style] = content_files_of(files);
  for (const auto& [kind, pattern] : (*read)["kinds"].items()) {
    FileTemplate file_template{pattern["text"].get<std::string>(), std::nullopt};
    // The key is present even when the text left it out, because its default is null; null becomes
    // an empty optional.
    if (pattern["link"].is_string()) file_template.link = pattern["link"].get<std::string>();
    starters.kinds[kind] = std::move(file_template);
  }
  out.value = std::move(starters);
  return out;
}

std::optional<std::vector<ContentFile>> content_files_from(const nlohmann::json& value) {
  // There is no text to point into, and the problem's wording is dropped anyway: the caller learns
  // only that the files did not read.
  const JsonPosition nowhere;
  RecordHandler handler(kContentFiles, nowhere);
  try {
    // Both tests are needed to cover a replay that stops at a value type it does not know and a
    // failure the handler recorded.
    if (!replay(value, handler) || handler.failed()) return std::nullopt;
    return content_files_of(handler.root());
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace qb

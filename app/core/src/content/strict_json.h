#pragma once
// Strict reading of JSON text on nlohmann's SAX interface: a key given twice
// in one object is refused (the last one would silently win otherwise), and
// nesting stops at a fixed depth, so no text can make a reader, a copy or a
// destructor recurse deep enough to overflow the stack.
//
// The pieces are public so another strict reader (the records of the content
// documents) can be one more handler on the same code: `JsonPosition` counts
// lines and columns as the lexer consumes the text, `JsonNesting` keeps the
// depth and each open object's keys.
#include <cstddef>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include <nlohmann/json.hpp>

namespace qb {

inline constexpr std::size_t kJsonDepthLimit = 512;

enum class JsonProblemKind {
  Syntax,        // not JSON (including a lone surrogate escape)
  TooDeep,       // nested deeper than kJsonDepthLimit
  DuplicateKey,  // a key given twice in one object
};

struct JsonProblem {
  std::string message;
  std::size_t line = 1;
  std::size_t column = 0;
};

// A problem with what the reader knew of it beyond the text.
struct JsonFault {
  JsonProblem problem;
  JsonProblemKind kind = JsonProblemKind::Syntax;
  // The keys of the members open where the problem was met, outermost first
  // (array levels add none): {"args", "files", ...} for a fault inside the
  // `files` argument of a request.
  std::vector<std::string> where;
};

// "MESSAGE at line L column C".
std::string describe_problem(const JsonProblem& problem);

// What a key given twice in one object does: refuses the whole text, or
// only spoils that object, which is read as a discarded value that no reader
// of a record takes (for values read key by key, where one bad part must not
// cost the rest).
enum class RepeatedKeys { Refuse, SpoilObject };

// Parses one JSON text. Refuses a key given twice in one object (message
// "duplicate field `KEY`") and nesting deeper than kJsonDepthLimit; never
// recurses on the input, never throws.
struct StrictJson {
  std::optional<nlohmann::ordered_json> value;
  JsonProblem problem;
  JsonProblemKind kind = JsonProblemKind::Syntax;
  std::vector<std::string> where;  // as in JsonFault
};
StrictJson parse_json_strict(std::string_view text, RepeatedKeys repeated = RepeatedKeys::Refuse);

// Line and column of the last character the lexer took (column 0 before the
// first character of a line), as serde and nlohmann count them.
struct JsonPosition {
  std::size_t line = 1;
  std::size_t column = 0;

  void consume(char c) {
    if (c == '\n') {
      ++line;
      column = 0;
    } else {
      ++column;
    }
  }
};

// An input iterator over a text that moves a JsonPosition along as the lexer
// reads; hand `begin`/`end` to nlohmann's `sax_parse(first, last, handler)`.
// The lexer copies iterators, so the position lives outside them.
class CountingIterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  CountingIterator() = default;
  CountingIterator(const char* at, JsonPosition* position) : at_(at), position_(position) {}

  reference operator*() const { return *at_; }
  CountingIterator& operator++() {
    if (position_) position_->consume(*at_);
    ++at_;
    return *this;
  }
  CountingIterator operator++(int) {
    CountingIterator before = *this;
    ++*this;
    return before;
  }
  friend bool operator==(const CountingIterator& a, const CountingIterator& b) { return a.at_ == b.at_; }
  friend bool operator!=(const CountingIterator& a, const CountingIterator& b) { return a.at_ != b.at_; }

 private:
  const char* at_ = nullptr;
  JsonPosition* position_ = nullptr;
};

// Runs nlohmann's SAX parse of the whole text into `handler` (any SAX
// handler, strict or not), moving `position` along as the lexer reads. False
// when the handler or the text stopped it. May throw only what the handler
// throws (and std::bad_alloc).
template <class Handler>
bool sax_parse_counted(std::string_view text, Handler& handler, JsonPosition& position) {
  const CountingIterator first(text.data(), &position);
  const CountingIterator last(text.data() + text.size(), nullptr);
  return nlohmann::ordered_json::sax_parse(first, last, &handler);
}

// The bookkeeping of a strict handler: how deep the reader is, and which keys
// each open object has been given. Opening past the limit and a repeated key
// return false, so the handler can stop the parse at that point.
class JsonNesting {
 public:
  bool open_object();
  bool open_array();
  void close();
  // False when the innermost object already holds `key`.
  bool add_key(const std::string& key);

  std::size_t depth() const { return frames_.size(); }
  // The key of each open object's current member, outermost first.
  std::vector<std::string> where() const;

 private:
  struct Frame {
    bool object = false;
    std::unordered_set<std::string> keys;
    std::string current;
  };
  std::vector<Frame> frames_;
};

// Builds an ordered_json value from SAX events under JsonNesting's rules,
// without recursion. After a failed parse `root()` holds what was read
// before the problem (a request's name, say) and `fault()` says what and
// where.
class StrictDomHandler {
 public:
  using Json = nlohmann::ordered_json;

  explicit StrictDomHandler(const JsonPosition& position, RepeatedKeys repeated = RepeatedKeys::Refuse)
      : position_(position), repeated_(repeated) {}

  bool null();
  bool boolean(bool value);
  bool number_integer(Json::number_integer_t value);
  bool number_unsigned(Json::number_unsigned_t value);
  bool number_float(Json::number_float_t value, const Json::string_t& text);
  bool string(Json::string_t& value);
  bool binary(Json::binary_t& value);
  bool start_object(std::size_t elements);
  bool key(Json::string_t& value);
  bool end_object();
  bool start_array(std::size_t elements);
  bool end_array();
  bool parse_error(std::size_t byte, const std::string& last_token, const nlohmann::detail::exception& error);

  Json& root() { return root_; }
  const JsonFault& fault() const { return fault_; }
  // With RepeatedKeys::SpoilObject: where each spoiled object was met, as
  // in JsonFault::where.
  const std::vector<std::vector<std::string>>& spoiled_at() const { return spoiled_at_; }
  bool failed() const { return failed_; }

 private:
  bool put(Json value);
  bool open(Json container);
  bool fail(JsonProblemKind kind, std::string message);

  const JsonPosition& position_;
  RepeatedKeys repeated_;
  JsonNesting nesting_;
  Json root_;
  std::vector<Json*> open_;
  std::vector<bool> spoiled_;  // per open container: an object given a key twice
  std::vector<std::vector<std::string>> spoiled_at_;
  std::string key_;
  JsonFault fault_;
  bool failed_ = false;
};

}  // namespace qb

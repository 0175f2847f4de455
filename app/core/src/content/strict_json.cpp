#include "content/strict_json.h"

#include <exception>
#include <new>
#include <utility>

namespace qb {

std::string describe_problem(const JsonProblem& problem) {
  return problem.message + " at line " + std::to_string(problem.line) + " column " + std::to_string(problem.column);
}

bool JsonNesting::open_object() {
  if (frames_.size() >= kJsonDepthLimit) return false;
  frames_.push_back(Frame{true, {}, {}});
  return true;
}

bool JsonNesting::open_array() {
  if (frames_.size() >= kJsonDepthLimit) return false;
  frames_.push_back(Frame{false, {}, {}});
  return true;
}

void JsonNesting::close() {
  if (!frames_.empty()) frames_.pop_back();
}

bool JsonNesting::add_key(const std::string& key) {
  if (frames_.empty() || !frames_.back().object) return true;
  Frame& frame = frames_.back();
  if (!frame.keys.insert(key).second) return false;
  frame.current = key;
  return true;
}

std::vector<std::string> JsonNesting::where() const {
  std::vector<std::string> keys;
  for (const auto& frame : frames_)
    if (frame.object && !frame.keys.empty()) keys.push_back(frame.current);
  return keys;
}

bool StrictDomHandler::fail(JsonProblemKind kind, std::string message) {
  failed_ = true;
  fault_.problem = {std::move(message), position_.line, position_.column};
  fault_.kind = kind;
  fault_.where = nesting_.where();
  return false;
}

bool StrictDomHandler::put(Json value) {
  if (open_.empty()) {
    root_ = std::move(value);
    return true;
  }
  Json& parent = *open_.back();
  if (parent.is_array()) {
    parent.get_ref<Json::array_t&>().push_back(std::move(value));
  } else {
    // Appended to the underlying list: the key set already knows it is new,
    // and the ordered map's own insert would search every key again.
    auto& members = parent.get_ref<Json::object_t&>();
    members.Container::emplace_back(std::move(key_), std::move(value));
    key_.clear();
  }
  return true;
}

bool StrictDomHandler::null() { return put(Json(nullptr)); }
bool StrictDomHandler::boolean(bool value) { return put(Json(value)); }
bool StrictDomHandler::number_integer(Json::number_integer_t value) { return put(Json(value)); }
bool StrictDomHandler::number_unsigned(Json::number_unsigned_t value) { return put(Json(value)); }
bool StrictDomHandler::number_float(Json::number_float_t value, const Json::string_t&) { return put(Json(value)); }
bool StrictDomHandler::string(Json::string_t& value) { return put(Json(std::move(value))); }
bool StrictDomHandler::binary(Json::binary_t&) { return fail(JsonProblemKind::Syntax, "binary values are not JSON"); }

bool StrictDomHandler::open(Json container) {
  put(std::move(container));
  Json* opened = &root_;
  if (!open_.empty()) {
    Json& parent = *open_.back();
    opened = parent.is_array() ? &parent.get_ref<Json::array_t&>().back()
                               : &parent.get_ref<Json::object_t&>().back().second;
  }
  // Stable while it is open: only the innermost container grows.
  open_.push_back(opened);
  spoiled_.push_back(false);
  return true;
}

bool StrictDomHandler::start_object(std::size_t) {
  if (!nesting_.open_object()) return fail(JsonProblemKind::TooDeep, "recursion limit exceeded");
  return open(Json::object());
}

bool StrictDomHandler::start_array(std::size_t) {
  if (!nesting_.open_array()) return fail(JsonProblemKind::TooDeep, "recursion limit exceeded");
  return open(Json::array());
}

bool StrictDomHandler::key(Json::string_t& value) {
  if (!nesting_.add_key(value)) {
    if (repeated_ == RepeatedKeys::Refuse) return fail(JsonProblemKind::DuplicateKey, "duplicate field `" + value + "`");
    // The value is still read, to keep the parse going; the whole object
    // goes at its end.
    if (!spoiled_.back()) spoiled_at_.push_back(nesting_.where());
    spoiled_.back() = true;
  }
  key_ = std::move(value);
  return true;
}

bool StrictDomHandler::end_object() {
  nesting_.close();
  if (spoiled_.back()) *open_.back() = Json(Json::value_t::discarded);
  open_.pop_back();
  spoiled_.pop_back();
  return true;
}

bool StrictDomHandler::end_array() {
  nesting_.close();
  open_.pop_back();
  spoiled_.pop_back();
  return true;
}

bool StrictDomHandler::parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) {
  // nlohmann words it "[json.exception.parse_error.101] parse error at line
  // 1, column 2: syntax error ..."; the position is reported our own way.
  std::string text = error.what();
  const auto head = text.find("parse error");
  if (head != std::string::npos) {
    const auto colon = text.find(": ", head);
    if (colon != std::string::npos) text.erase(0, colon + 2);
  }
  return fail(JsonProblemKind::Syntax, std::move(text));
}

StrictJson parse_json_strict(std::string_view text, RepeatedKeys repeated) {
  StrictJson result;
  JsonPosition position;
  try {
    StrictDomHandler handler(position, repeated);
    const bool read = sax_parse_counted(text, handler, position);
    if (read && !handler.failed()) {
      result.value = std::move(handler.root());
    } else if (handler.failed()) {
      result.problem = handler.fault().problem;
      result.kind = handler.fault().kind;
      result.where = handler.fault().where;
    } else {
      result.problem = {"invalid JSON", position.line, position.column};
    }
  } catch (const std::bad_alloc&) {
    result.value.reset();
    result.problem = {"out of memory", position.line, position.column};
  } catch (const std::exception& e) {
    result.value.reset();
    result.problem = {e.what(), position.line, position.column};
  }
  return result;
}

}  // namespace qb

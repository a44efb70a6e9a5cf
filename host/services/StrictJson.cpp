#include "host/services/StrictJson.h"

#include <memory>
#include <unordered_set>
#include <vector>

#include "host/services/TextEscape.h"

namespace host {
namespace {

// Builds the document from parser events. Each open container is one entry
// on a stack; duplicate keys are found by scanning small objects and through
// a set for large ones, so every key costs constant time on average.
template <class J>
class StrictBuilder {
 public:
  using Object = typename J::object_t;
  using Array = typename J::array_t;
  using String = typename J::string_t;

  StrictBuilder(J& root, int maxDepth) : root_(root), maxDepth_(maxDepth) {}

  bool null() { return Value(J(nullptr)); }
  bool boolean(bool v) { return Value(J(v)); }
  bool number_integer(typename J::number_integer_t v) { return Value(J(v)); }
  bool number_unsigned(typename J::number_unsigned_t v) { return Value(J(v)); }
  bool number_float(typename J::number_float_t v, const String&) { return Value(J(v)); }
  bool string(String& v) { return Value(J(std::move(v))); }
  bool binary(typename J::binary_t& v) { return Value(J::binary(std::move(v))); }

  bool start_object(std::size_t) { return Open(J::object()); }
  bool start_array(std::size_t) { return Open(J::array()); }
  bool end_object() { return Close(); }
  bool end_array() { return Close(); }

  bool key(String& k) {
    Level& level = stack_.back();
    Object& object = level.node->template get_ref<Object&>();
    constexpr std::size_t kScanLimit = 16;
    bool seen = false;
    if (level.keys) {
      seen = !level.keys->insert(k).second;
    } else {
      for (const auto& entry : object)
        if (entry.first == k) {
          seen = true;
          break;
        }
      if (!seen && object.size() + 1 > kScanLimit) {
        level.keys = std::make_unique<std::unordered_set<String>>();
        for (const auto& entry : object) level.keys->insert(entry.first);
        level.keys->insert(k);
      }
    }
    if (seen) return Abort("duplicate key \"" + EscapeControls(k) + "\"");
    key_ = std::move(k);
    return true;
  }

  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& e) {
    parseError_ = true;
    position_ = position;
    what_ = e.what();
    return false;
  }

  // Our own refusals have no position; the parser's come with one.
  bool aborted() const { return !abort_.empty(); }
  const std::string& abortMessage() const { return abort_; }
  bool hasParseError() const { return parseError_; }
  std::size_t position() const { return position_; }
  const std::string& what() const { return what_; }

 private:
  struct Level {
    J* node;
    std::unique_ptr<std::unordered_set<String>> keys;  // made once an object outgrows a scan
  };

  bool Abort(std::string message) {
    abort_ = std::move(message);
    return false;
  }

  // Adds a value to the open container (or makes it the document) and returns where it lives.
  J* Add(J&& value) {
    if (stack_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    J& parent = *stack_.back().node;
    if (parent.is_array()) {
      Array& array = parent.template get_ref<Array&>();
      array.push_back(std::move(value));
      return &array.back();
    }
    Object& object = parent.template get_ref<Object&>();
    // The key is known to be new: append without the container's own lookup,
    // which is linear in an insertion-ordered object.
    if constexpr (requires { typename Object::Container; }) {
      auto& entries = static_cast<typename Object::Container&>(object);
      entries.emplace_back(std::move(key_), std::move(value));
      return &entries.back().second;
    } else {
      auto it = object.emplace_hint(object.end(), std::move(key_), std::move(value));
      return &it->second;
    }
  }

  bool Value(J&& value) {
    Add(std::move(value));
    return true;
  }

  bool Open(J&& container) {
    if (int(stack_.size()) >= maxDepth_)
      return Abort("nested deeper than " + std::to_string(maxDepth_) + " levels");
    J* node = Add(std::move(container));
    stack_.push_back({node, nullptr});
    return true;
  }

  bool Close() {
    stack_.pop_back();
    return true;
  }

  J& root_;
  int maxDepth_;
  std::vector<Level> stack_;
  String key_;
  std::string abort_;
  bool parseError_ = false;
  std::size_t position_ = 0;
  std::string what_;
};

}  // namespace

template <class JsonType>
bool ParseStrictJson(std::string_view text, JsonType& out, std::string& error, int maxDepth) {
  JsonType doc;
  StrictBuilder<JsonType> builder(doc, maxDepth);
  bool ok = false;
  try {
    ok = JsonType::sax_parse(text.begin(), text.end(), &builder);
  } catch (const std::exception& e) {
    error = std::string("malformed JSON: ") + EscapeControls(e.what());
    return false;
  }
  if (ok) {
    out = std::move(doc);
    error.clear();
    return true;
  }
  if (builder.aborted()) {
    error = "malformed JSON: " + builder.abortMessage();
    return false;
  }
  // Line and column of the offending byte (1-based).
  std::size_t end = std::min<std::size_t>(builder.position() > 0 ? builder.position() - 1 : 0, text.size());
  std::size_t line = 1, column = 1;
  for (std::size_t i = 0; i < end; ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  std::string what = builder.what();
  std::size_t at = what.find(", column ");
  if (at != std::string::npos) at = what.find(": ", at);
  if (at != std::string::npos) what = what.substr(at + 2);
  error = "malformed JSON at line " + std::to_string(line) + ", column " + std::to_string(column) + ": " +
          EscapeControls(what);
  return false;
}

template bool ParseStrictJson<nlohmann::json>(std::string_view, nlohmann::json&, std::string&, int);
template bool ParseStrictJson<nlohmann::ordered_json>(std::string_view, nlohmann::ordered_json&, std::string&, int);

}  // namespace host

#ifndef LOGTALLY_BASE_JSON_VALUE_H_
#define LOGTALLY_BASE_JSON_VALUE_H_

// A JSON text read into values, for the files the program reads back that
// it wrote itself (the day files of the history) and that anything else may
// have changed since: every input gives either the values or a reason,
// never a crash, with the depth of nesting and the text's size bounded so
// that no input takes more than a few times its own bytes of memory.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace logtally {

class JsonValue {
 public:
  enum class Kind { kNull, kBool, kNumber, kString, kArray, kObject };

  Kind kind() const { return kind_; }
  bool is_null() const { return kind_ == Kind::kNull; }

  // A number without fraction or exponent that fits in 64 bits; false for
  // anything else (the value is then left alone).
  bool GetInteger(int64_t* value) const;
  // A string's UTF-8 bytes; empty for anything else.
  const std::string& text() const { return text_; }
  bool boolean() const { return boolean_; }
  // An array's elements; empty for anything else.
  const std::vector<JsonValue>& elements() const { return elements_; }
  // The value of an object's member, or nullptr when it has none of that
  // name (or is no object). Of members of the same name the last counts.
  const JsonValue* Find(std::string_view name) const;

 private:
  friend class JsonParser;
  Kind kind_ = Kind::kNull;
  bool boolean_ = false;
  bool integral_ = false;  // a number that GetInteger gives
  int64_t integer_ = 0;
  std::string text_;  // a string's bytes
  std::vector<JsonValue> elements_;
  std::vector<std::pair<std::string, JsonValue>> members_;
};

// The deepest nesting of arrays and objects read, and the largest text.
constexpr int kJsonMaxDepth = 32;
constexpr size_t kJsonMaxBytes = 64 * 1024 * 1024;

// Reads `text` (UTF-8, an optional byte-order mark first) as one JSON
// value with nothing but white space after it. False, with *error saying
// what and at which line, when it is not JSON (bad UTF-8 and lone
// surrogates included), nests deeper than kJsonMaxDepth or is longer than
// kJsonMaxBytes.
bool ParseJson(std::string_view text, JsonValue* value, std::string* error);

}  // namespace logtally

#endif  // LOGTALLY_BASE_JSON_VALUE_H_

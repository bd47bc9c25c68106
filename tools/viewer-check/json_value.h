// A small JSON reader for the state the replay page writes into its DOM. Numbers keep their
// text as well as their value, so that a check can read them back exactly as written.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace viewer_check {

struct JsonValue {
  enum class Kind { kNull, kBool, kNumber, kString, kArray, kObject };
  Kind kind = Kind::kNull;
  bool boolean = false;
  double number = 0;
  std::string text;  ///< a string's value, or a number as written
  std::vector<JsonValue> items;
  std::vector<std::pair<std::string, JsonValue>> members;  ///< in the order written

  bool IsNull() const { return kind == Kind::kNull; }
  bool IsNumber() const { return kind == Kind::kNumber; }
  bool IsArray() const { return kind == Kind::kArray; }
  bool IsObject() const { return kind == Kind::kObject; }
  /// The member with this name, or nullptr (also when this is not an object).
  const JsonValue* Find(std::string_view name) const;
};

/// Parses one JSON value filling the whole text (white space around it allowed). False with
/// the reason and the byte offset in error.
bool ParseJson(std::string_view text, JsonValue& value, std::string& error);

}  // namespace viewer_check

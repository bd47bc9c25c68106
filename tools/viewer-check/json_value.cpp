/*
 * Parses a JSON text into a JsonValue tree by recursive descent and reports the first error
 * together with its byte offset. Reader moves a single cursor, at, through the text. Value skips
 * whitespace, looks at the next character and hands off to the object, array, string, literal or
 * number reader, each of which leaves at just past what it read. ParseJson runs Value once and
 * then allows only whitespace after it. Object members keep their order and any duplicates, and
 * Find returns the first with a given name.
 */
#include "json_value.h"

#include <charconv>
#include <cstdint>

namespace viewer_check {
namespace {

// Nesting deeper than this is no state of ours; it also bounds the recursion.
constexpr int kMaxDepth = 64;

struct Reader {
  std::string_view text;
  std::size_t at = 0;
  std::string error;

  // Keeps only the first message, so Fail calls made while unwinding do not overwrite it; it
  // always returns false, so callers can write return Fail(...).
  bool Fail(const std::string& what) {
    if (error.empty()) error = what + " at byte " + std::to_string(at);
    return false;
  }
  // Only JSON's four whitespace characters are skipped.
  void Space() {
    while (at < text.size() &&
           (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r')) {
      ++at;
    }
  }
  // substr stops at the end of the text, so a cut-off word such as "tru" compares unequal and
  // fails.
  bool Literal(std::string_view word) {
    if (text.substr(at, word.size()) != word) return Fail("unknown word");
    at += word.size();
    return true;
  }
  // Writes code as 1 to 4 UTF-8 bytes, e.g. 0xE9 becomes C3 A9; a surrogate that was not paired
  // goes through the three-byte branch.
  static void AppendUtf8(uint32_t code, std::string& out) {
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (code >> 18));
      out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  // Reads exactly four hex digits of either case; on a bad digit, at has already moved past it.
  bool Hex4(uint32_t& code) {
    if (at + 4 > text.size()) return Fail("short \\u escape");
    code = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = text[at++];
      code <<= 4;
      if (c >= '0' && c <= '9') {
        code |= c - '0';
      } else if (c >= 'a' && c <= 'f') {
        code |= c - 'a' + 10;
      } else if (c >= 'A' && c <= 'F') {
        code |= c - 'A' + 10;
      } else {
        return Fail("bad \\u escape");
      }
    }
    return true;
  }
  bool String(std::string& out) {
    // The caller has checked that text[at] is the quote.
    ++at;  // the opening quote
    out.clear();
    while (at < text.size()) {
      const char c = text[at++];
      if (c == '"') return true;
      // Raw bytes below 0x20 are refused; bytes from 0x80 up are copied as they are.
      if (static_cast<unsigned char>(c) < 0x20) return Fail("control character in a string");
      if (c != '\\') {
        out += c;
        continue;
      }
      // A backslash at the end of the text falls through to the unterminated-string error.
      if (at >= text.size()) break;
      const char e = text[at++];
      switch (e) {
        case '"':
        case '\\':
        case '/':
          out += e;
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          uint32_t code = 0;
          if (!Hex4(code)) return false;
          // A surrogate pair is one character.
          if (code >= 0xD800 && code < 0xDC00 && text.substr(at, 2) == "\\u") {
            at += 2;
            uint32_t low = 0;
            if (!Hex4(low)) return false;
            if (low < 0xDC00 || low >= 0xE000) return Fail("unpaired surrogate");
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
          }
          AppendUtf8(code, out);
          break;
        }
        default:
          return Fail("bad escape");
      }
    }
    return Fail("unterminated string");
  }
  bool Number(JsonValue& value) {
    const std::size_t start = at;
    auto digits = [&] {
      const std::size_t from = at;
      while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
      return at > from;
    };
    // Only a leading '-' is taken; '+' falls to the bad-number error.
    if (at < text.size() && text[at] == '-') ++at;
    // A leading 0 takes no further digits, so "01" reads as 0 and ParseJson then fails on the text
    // after it.
    if (at < text.size() && text[at] == '0') {
      ++at;
    } else if (!digits()) {
      return Fail("bad number");
    }
    if (at < text.size() && text[at] == '.') {
      ++at;
      if (!digits()) return Fail("bad fraction");
    }
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
      ++at;
      if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
      if (!digits()) return Fail("bad exponent");
    }
    value.kind = JsonValue::Kind::kNumber;
    // text keeps the number exactly as spelled in the source, next to its double.
    value.text = std::string(text.substr(start, at - start));
    // Correctly rounded and independent of the locale, as JSON.parse reads it.
    std::from_chars(value.text.data(), value.text.data() + value.text.size(), value.number);
    return true;
  }
  bool Value(JsonValue& value, int depth) {
    // The top value is at depth 0 and each container's contents one deeper, so any value at depth
    // 65 fails.
    if (depth > kMaxDepth) return Fail("nested too deeply");
    Space();
    if (at >= text.size()) return Fail("unexpected end");
    // Resets the output, so a reused value carries no fields from before; on a failure it may hold
    // a partly built tree.
    value = JsonValue{};
    const char c = text[at];
    if (c == '{') {
      value.kind = JsonValue::Kind::kObject;
      ++at;
      Space();
      // An empty object ends here; otherwise every member needs a quoted name, a ':' and a value.
      if (at < text.size() && text[at] == '}') return ++at, true;
      for (;;) {
        Space();
        if (at >= text.size() || text[at] != '"') return Fail("expected a member name");
        std::string name;
        if (!String(name)) return false;
        Space();
        if (at >= text.size() || text[at] != ':') return Fail("expected ':'");
        ++at;
        JsonValue member;
        if (!Value(member, depth + 1)) return false;
        // Members are appended in order and duplicates are all kept; Find sees the first.
        value.members.emplace_back(std::move(name), std::move(member));
        Space();
        if (at < text.size() && text[at] == ',') {
          ++at;
        } else if (at < text.size() && text[at] == '}') {
          return ++at, true;
        } else {
          return Fail("expected ',' or '}'");
        }
      }
    }
    if (c == '[') {
      value.kind = JsonValue::Kind::kArray;
      ++at;
      Space();
      // An empty array ends here; a trailing comma, as in [1,], sends ']' to Number and fails as a
      // bad number.
      if (at < text.size() && text[at] == ']') return ++at, true;
      for (;;) {
        JsonValue item;
        if (!Value(item, depth + 1)) return false;
        value.items.push_back(std::move(item));
        Space();
        if (at < text.size() && text[at] == ',') {
          ++at;
        } else if (at < text.size() && text[at] == ']') {
          return ++at, true;
        } else {
          return Fail("expected ',' or ']'");
        }
      }
    }
    if (c == '"') {
      value.kind = JsonValue::Kind::kString;
      return String(value.text);
    }
    if (c == 't' || c == 'f') {
      value.kind = JsonValue::Kind::kBool;
      value.boolean = c == 't';
      return Literal(c == 't' ? "true" : "false");
    }
    // null keeps the default JsonValue set above.
    if (c == 'n') return Literal("null");
    // Anything else is read as a number, so an unknown letter fails as a bad number.
    return Number(value);
  }
};

}  // namespace

// A linear search that returns the first member with this name, or nullptr when there is none.
const JsonValue* JsonValue::Find(std::string_view name) const {
  for (const auto& [key, member] : members) {
    if (key == name) return &member;
  }
  return nullptr;
}

bool ParseJson(std::string_view text, JsonValue& value, std::string& error) {
  Reader reader{text, 0, {}};
  if (!reader.Value(value, 0)) {
    error = reader.error;
    return false;
  }
  // After the value only whitespace may follow; "1 2" fails at the second number.
  reader.Space();
  if (reader.at != text.size()) {
    reader.Fail("text after the value");
    error = reader.error;
    return false;
  }
  return true;
}

}  // namespace viewer_check

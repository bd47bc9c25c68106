// Text placed inside the SVG and HTML the runner writes.
#pragma once

#include <string>

namespace ovoid_run {

/// The text with &, < and > written as entities, so that a scene's name cannot open a tag.
inline std::string EscapeMarkup(const std::string& text) {
  std::string out;
  for (const char ch : text) {
    if (ch == '&') {
      out += "&amp;";
    } else if (ch == '<') {
      out += "&lt;";
    } else if (ch == '>') {
      out += "&gt;";
    } else {
      out += ch;
    }
  }
  return out;
}

}  // namespace ovoid_run

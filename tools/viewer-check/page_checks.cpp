/*
 * Compares the JSON state a replay page leaves in its DOM with the run's transcript and with a
 * screenshot of the page. StateText cuts the JSON out of the dumped DOM, and the caller parses it
 * and passes the resulting JsonValue to CheckState, ScreenPoint, CheckPicks or CheckScreenshot.
 * Each check collects every finding as a readable problem string instead of stopping at the first.
 * CheckState reads the expected positions through FramePositions and ParseObjectAt and compares
 * them bit for bit with SameFloat32. CheckScreenshot finds the canvas with ReadCanvas, the same
 * reader ScreenPoint uses, and counts pixels with IsShadeOf for each colour that ParseColour reads
 * from the state.
 */
#include "page_checks.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace viewer_check {
namespace {

// Returns every piece between separators, empty pieces included: "a||b" split by "|" gives "a",
// "", "b", and an empty text gives one empty piece.
std::vector<std::string_view> Split(std::string_view text, std::string_view by) {
  std::vector<std::string_view> parts;
  for (std::size_t at = 0;;) {
    const std::size_t next = text.find(by, at);
    // A count of npos makes substr take the rest of the text, so the last piece runs to the end.
    parts.push_back(text.substr(at, next == std::string_view::npos ? next : next - at));
    if (next == std::string_view::npos) return parts;
    at = next + by.size();
  }
}

// Strips only spaces and carriage returns, so lines of a transcript with CRLF endings still
// compare equal; tabs and commas stay.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\r')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

// "n: x y z" (the rest after the z ignored) into a position.
bool ParseObjectAt(std::string_view text, FramePosition& out) {
  // The number before the colon must be a whole uint32. Then an optional "at " is dropped and
  // three words are taken, each ending at a space or comma: "3: at 1.5 2 -0.25, c=k" gives object
  // 3 and "1.5", "2", "-0.25". The coordinates stay as text so they can be compared and reported
  // as written.
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos || !ParseUint(Trim(text.substr(0, colon)), out.object)) {
    return false;
  }
  std::string_view rest = Trim(text.substr(colon + 1));
  if (rest.starts_with("at ")) rest.remove_prefix(3);
  for (std::string& axis : out.xyz) {
    const std::size_t space = rest.find_first_of(" ,");
    axis = std::string(rest.substr(0, space));
    if (axis.empty()) return false;
    // Trim removes only spaces, so a comma straight after an axis stays at the front of rest and
    // makes the next axis empty; a comma may only follow z.
    rest = space == std::string_view::npos ? std::string_view() : Trim(rest.substr(space));
  }
  return true;
}

// The special spellings map to NaN and the infinities. Any other text must be consumed whole by
// from_chars, which rounds to the nearest float; text that is not consumed whole gives NaN.
float TranscriptFloat(const std::string& text) {
  if (text == "nan" || text == "-nan") return NAN;
  if (text == "inf") return INFINITY;
  if (text == "-inf") return -INFINITY;
  float value = NAN;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size() ? value : NAN;
}

// Copying the bits lets a comparison tell 0 from -0, which == on floats does not.
uint32_t Bits(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

const JsonValue* Member(const JsonValue& value, std::string_view name) {
  return value.Find(name);
}

// Callers pass an impossible fallback, such as -1 for a count, so a missing or non-number field
// fails the comparison that follows.
double NumberOr(const JsonValue* value, double otherwise) {
  return value && value->IsNumber() ? value->number : otherwise;
}

// A number from the state for a message: as written, or "none" where there is none.
std::string Said(const JsonValue* value) {
  return value && value->IsNumber() ? value->text : "none";
}

// Returns the first element of "objects" whose "n" equals number. An object without a numeric n
// reads as -1 and so never matches.
const JsonValue* ObjectNumbered(const JsonValue& state, uint32_t number) {
  const JsonValue* objects = Member(state, "objects");
  if (!objects || !objects->IsArray()) return nullptr;
  for (const JsonValue& object : objects->items) {
    if (NumberOr(Member(object, "n"), -1) == number) return &object;
  }
  return nullptr;
}

struct CanvasRect {
  double left = 0, top = 0, width = 0, height = 0, dpr = 1;
};

// A missing left or top reads as -1 and a missing size as 0, so the rect is accepted only when all
// four are present and in range; dpr defaults to 1.
bool ReadCanvas(const JsonValue& state, CanvasRect& rect) {
  const JsonValue* canvas = Member(state, "canvas");
  if (!canvas) return false;
  rect.left = NumberOr(Member(*canvas, "left"), -1);
  rect.top = NumberOr(Member(*canvas, "top"), -1);
  rect.width = NumberOr(Member(*canvas, "width"), 0);
  rect.height = NumberOr(Member(*canvas, "height"), 0);
  rect.dpr = NumberOr(Member(*canvas, "dpr"), 1);
  return rect.left >= 0 && rect.top >= 0 && rect.width > 0 && rect.height > 0 && rect.dpr > 0;
}

}  // namespace

// from_chars accepts no sign or leading space, so "-1", " 3" and "3x" all fail, as does a value
// above the uint32 range.
bool ParseUint(std::string_view text, uint32_t& value) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

bool StateText(std::string_view dom, std::string& json) {
  // Uses the first such tag. The content runs from that tag's closing '>' to the next "</pre>".
  const std::size_t tag = dom.find("<pre id=\"ovoid-state\"");
  if (tag == std::string_view::npos) return false;
  const std::size_t start = dom.find('>', tag);
  const std::size_t end = dom.find("</pre>", tag);
  if (start == std::string_view::npos || end == std::string_view::npos || end < start) return false;
  const std::string_view text = dom.substr(start + 1, end - start - 1);
  static constexpr std::pair<std::string_view, char> kReferences[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}};
  json.clear();
  // One pass from left to right: each '&' that begins one of the five references becomes its
  // character and the scan moves past it, so "&amp;lt;" gives "&lt;", not "<". Any other '&' is
  // copied unchanged.
  for (std::size_t i = 0; i < text.size();) {
    bool replaced = false;
    if (text[i] == '&') {
      for (const auto& [reference, ch] : kReferences) {
        if (text.substr(i, reference.size()) == reference) {
          json += ch;
          i += reference.size();
          replaced = true;
          break;
        }
      }
    }
    if (!replaced) json += text[i++];
  }
  return true;
}

bool FramePositions(std::string_view transcript, uint32_t frame, std::vector<FramePosition>& out,
                    std::string& error) {
  out.clear();
  const std::vector<std::string_view> lines = Split(transcript, "\n");
  // The head ends in " |" so that frame 5 does not match the line of frame 50. Only the first
  // matching line is read.
  if (frame >= 1) {
    const std::string head = "frame " + std::to_string(frame) + " |";
    for (std::string_view line : lines) {
      if (!line.starts_with(head)) continue;
      // parts[0] is the "frame N" head, and each later part is one "n: x y z ..." entry.
      const std::vector<std::string_view> parts = Split(line, " | ");
      for (std::size_t i = 1; i < parts.size(); ++i) {
        FramePosition position;
        if (!ParseObjectAt(parts[i], position)) {
          error = "cannot read '" + std::string(parts[i]) + "' in the line of frame " +
                  std::to_string(frame);
          return false;
        }
        out.push_back(position);
      }
      return true;
    }
    error = "the transcript has no line for frame " + std::to_string(frame);
    return false;
  }
  // Frame 0 is accepted only after an "end after 0 frames" line. The "object n: ..." lines after
  // that line give the positions; object lines before it are ignored.
  bool noFrames = false;
  for (std::string_view line : lines) {
    if (Trim(line) == "end after 0 frames") noFrames = true;
    if (noFrames && line.starts_with("object ")) {
      FramePosition position;
      if (!ParseObjectAt(line.substr(7), position)) {
        error = "cannot read '" + std::string(line) + "'";
        return false;
      }
      out.push_back(position);
    }
  }
  if (!noFrames) error = "the transcript holds frame 0 only for a run of no frames";
  return noFrames;
}

bool SameFloat32(const JsonValue& page, const std::string& transcript) {
  // For example, the page's double 0.30000001192092896 and the transcript's "0.3" round to the
  // same float, so they match; a double that rounds to the neighbouring float does not.
  const float want = TranscriptFloat(transcript);
  // JSON has no NaN: the page's NaN is written as null.
  if (page.IsNull()) return std::isnan(want);
  if (!page.IsNumber()) return false;
  // Math.fround: the double the page holds, rounded to the nearest float.
  return Bits(static_cast<float>(page.number)) == Bits(want);
}

std::vector<std::string> CheckState(const JsonValue& state, std::string_view transcript,
                                    uint32_t frame) {
  std::vector<std::string> problems;
  const JsonValue* ready = Member(state, "ready");
  // ready must be the boolean true; a number or a string there counts as not finished.
  if (!ready || ready->kind != JsonValue::Kind::kBool || !ready->boolean) {
    problems.push_back("the page did not finish (ready is not true)");
  }
  const JsonValue* errors = Member(state, "errors");
  if (!errors || !errors->IsArray()) {
    problems.push_back("the state has no error list");
  } else {
    // Each entry is reported by its text, which is empty for entries that are not strings.
    for (const JsonValue& e : errors->items) problems.push_back("page error: " + e.text);
  }
  // A missing count reads as -1, so only an explicit 0 passes.
  if (NumberOr(Member(state, "resources"), -1) != 0) {
    problems.push_back("the page loaded resources: " + Said(Member(state, "resources")));
  }
  if (NumberOr(Member(state, "frame"), -1) != frame) {
    problems.push_back("the page shows frame " + Said(Member(state, "frame")) + ", not " +
                       std::to_string(frame));
  }
  // Written as !(x > 0) so that a missing count, read as 0, fails as well.
  if (!(NumberOr(Member(state, "drawn"), 0) > 0)) problems.push_back("the page drew no polygon");
  CanvasRect canvas;
  if (!ReadCanvas(state, canvas)) {
    problems.push_back("the state has no canvas");
  } else if (const JsonValue* painted = Member(state, "painted"); painted && painted->IsNumber()) {
    // painted is in device pixels, so the area is scaled by dpr twice: 400 by 300 at dpr 2 gives
    // 480000, and fewer than 4800 painted pixels is reported as blank.
    const double area = canvas.width * canvas.height * canvas.dpr * canvas.dpr;
    if (painted->number < 0.01 * area) {
      problems.push_back("blank render: " + painted->text + " painted pixels of " +
                         std::to_string(static_cast<long>(area)));
    }
  }

  std::vector<FramePosition> positions;
  std::string error;
  if (!FramePositions(transcript, frame, positions, error)) {
    problems.push_back(error);
    // Without the transcript's positions, neither the objects nor the rays can be compared, so the
    // problems found so far are returned.
    return problems;
  }
  for (const FramePosition& want : positions) {
    const std::string name = "object " + std::to_string(want.object);
    const JsonValue* object = ObjectNumbered(state, want.object);
    const JsonValue* present = object ? Member(*object, "present") : nullptr;
    const JsonValue* pos = object ? Member(*object, "pos") : nullptr;
    // An object counts as shown only if present is true and pos is a three-element array.
    if (!object || !present || !present->boolean || !pos || !pos->IsArray() ||
        pos->items.size() != 3) {
      problems.push_back(name + " is not shown at frame " + std::to_string(frame));
      continue;
    }
    for (int axis = 0; axis < 3; ++axis) {
      if (!SameFloat32(pos->items[axis], want.xyz[axis])) {
        // "xyz"[axis] picks the axis letter. The page's value is quoted as written and the
        // transcript's as printed.
        problems.push_back(name + " " + "xyz"[axis] + ": the page holds " +
                           (pos->items[axis].IsNull() ? "null" : pos->items[axis].text) +
                           ", the transcript " + want.xyz[axis]);
      }
    }
  }
  // The reverse direction: every present object must appear in the frame's transcript entries, or
  // it is reported as extra.
  if (const JsonValue* objects = Member(state, "objects"); objects && objects->IsArray()) {
    for (const JsonValue& object : objects->items) {
      const JsonValue* present = Member(object, "present");
      if (!present || !present->boolean) continue;
      const double n = NumberOr(Member(object, "n"), -1);
      bool listed = false;
      for (const FramePosition& p : positions) listed = listed || p.object == n;
      if (!listed) {
        problems.push_back("object " + Member(object, "n")->text + " is shown at frame " +
                           std::to_string(frame) + " but not in the transcript");
      }
    }
  }

  // Rays: each RayIntersect call is one, those that returned 1 hit.
  int rays = 0, hits = 0;
  // Rays are counted over the whole transcript, not only up to the frame. A call line that does
  // not end in " -> 0" counts as a hit.
  for (std::string_view line : Split(transcript, "\n")) {
    if (line.find(": RayIntersect") == std::string_view::npos) continue;
    ++rays;
    if (!Trim(line).ends_with(" -> 0")) ++hits;
  }
  if (NumberOr(Member(state, "rays"), -1) != rays ||
      NumberOr(Member(state, "rayHits"), -1) != hits) {
    problems.push_back("the page has " + Said(Member(state, "rays")) + " rays, " +
                       Said(Member(state, "rayHits")) + " hits; the transcript " +
                       std::to_string(rays) + " rays, " + std::to_string(hits) + " hits");
  }
  return problems;
}

// The bounds are the state's canvas width and height, not scaled by dpr; a coordinate that is not
// a number reads as -1 and fails.
bool ScreenPoint(const JsonValue& state, uint32_t number, double& x, double& y) {
  const JsonValue* object = ObjectNumbered(state, number);
  const JsonValue* screen = object ? Member(*object, "screen") : nullptr;
  CanvasRect canvas;
  if (!screen || !screen->IsArray() || screen->items.size() != 2 || !ReadCanvas(state, canvas)) {
    return false;
  }
  x = NumberOr(&screen->items[0], -1);
  y = NumberOr(&screen->items[1], -1);
  return x >= 0 && y >= 0 && x < canvas.width && y < canvas.height;
}

std::vector<std::string> CheckPicks(const JsonValue& state, const std::vector<uint32_t>& want) {
  const JsonValue* picks = Member(state, "picks");
  if (!picks || !picks->IsArray()) return {"the state has no picks"};
  // With a different count the picks cannot be paired by index, so that single problem is
  // returned.
  if (picks->items.size() != want.size()) {
    return {"the page made " + std::to_string(picks->items.size()) + " picks, not " +
            std::to_string(want.size())};
  }
  std::vector<std::string> problems;
  for (std::size_t i = 0; i < want.size(); ++i) {
    const JsonValue& pick = picks->items[i];
    if (!pick.IsArray() || pick.items.size() != 3 || !pick.items[2].IsNumber()) {
      problems.push_back("pick " + std::to_string(i + 1) + " is not [x, y, object]");
    } else if (pick.items[2].number != want[i]) {
      problems.push_back("pick " + std::to_string(i + 1) + " at (" + pick.items[0].text + ", " +
                         pick.items[1].text + ") found " + pick.items[2].text + ", not " +
                         std::to_string(want[i]));
    }
  }
  return problems;
}

// s is the projection of the pixel onto the colour. For colour (200,100,0) and pixel (100,50,0), s
// is 25000/50000 = 0.5 and every channel fits exactly. A grey (128,128,128) against (200,0,0)
// gives s = 0.64, but green is 128 off, so it fails. A black colour is never matched.
bool IsShadeOf(const uint8_t* pixel, const std::array<int, 3>& colour) {
  constexpr double kTolerance = 6;
  double along = 0, squared = 0;
  for (int i = 0; i < 3; ++i) {
    along += double(pixel[i]) * colour[i];
    squared += double(colour[i]) * colour[i];
  }
  if (squared == 0) return false;
  const double s = along / squared;
  if (s < 0.3 || s > 1.05) return false;
  for (int i = 0; i < 3; ++i) {
    if (std::fabs(pixel[i] - s * colour[i]) > kTolerance) return false;
  }
  return true;
}

bool ParseColour(std::string_view text, std::array<int, 3>& colour) {
  // Only '#' followed by six hex digits, two per channel, is accepted: "#ff8000" gives 255, 128,
  // 0.
  if (text.size() != 7 || text[0] != '#') return false;
  for (int i = 0; i < 3; ++i) {
    const auto [end, ec] =
        std::from_chars(text.data() + 1 + 2 * i, text.data() + 3 + 2 * i, colour[i], 16);
    if (ec != std::errc() || end != text.data() + 3 + 2 * i) return false;
  }
  return true;
}

std::vector<std::string> CheckScreenshot(const JsonValue& state, const Image& image,
                                         std::size_t minPixels, std::vector<std::string>& counts) {
  std::vector<std::string> problems;
  counts.clear();
  CanvasRect canvas;
  if (!ReadCanvas(state, canvas)) return {"the state has no canvas"};
  // The canvas rect is in CSS pixels, and multiplying by dpr gives screenshot pixels. For example,
  // left 10, top 20 and 400 by 300 at dpr 2 cover x from 20 to 820 and y from 40 to 640, with the
  // right and bottom edges clipped to the image.
  const auto x0 = static_cast<uint32_t>(std::lround(canvas.left * canvas.dpr));
  const auto y0 = static_cast<uint32_t>(std::lround(canvas.top * canvas.dpr));
  const uint32_t x1 = std::min<uint32_t>(
      image.width, static_cast<uint32_t>(std::lround((canvas.left + canvas.width) * canvas.dpr)));
  const uint32_t y1 = std::min<uint32_t>(
      image.height, static_cast<uint32_t>(std::lround((canvas.top + canvas.height) * canvas.dpr)));
  // x1 and y1 never exceed the image, so this test also catches a canvas that starts at or past
  // the image's right or bottom edge.
  if (x0 >= x1 || y0 >= y1) return {"the canvas is outside the screenshot"};

  // Blank: almost every pixel the colour of the canvas's top left corner.
  const uint8_t* corner = image.At(x0, y0);
  std::size_t painted = 0;
  for (uint32_t y = y0; y < y1; ++y) {
    for (uint32_t x = x0; x < x1; ++x) {
      const uint8_t* p = image.At(x, y);
      // A pixel counts as painted when its three channels differ from the corner pixel by more
      // than 24 in total.
      painted +=
          std::abs(p[0] - corner[0]) + std::abs(p[1] - corner[1]) + std::abs(p[2] - corner[2]) > 24;
    }
  }
  const std::size_t area = std::size_t(x1 - x0) * (y1 - y0);
  // Fewer painted pixels than one in a hundred counts as blank, the same ratio CheckState uses.
  if (painted < area / 100) {
    problems.push_back("blank render: " + std::to_string(painted) + " painted pixels of " +
                       std::to_string(area));
  }

  const JsonValue* objects = Member(state, "objects");
  if (!objects || !objects->IsArray()) return problems;
  for (const JsonValue& object : objects->items) {
    const JsonValue* present = Member(object, "present");
    const JsonValue* kind = Member(object, "kind");
    const JsonValue* colourText = Member(object, "colour");
    if (kind && kind->text == "point") continue;  // no shape, nothing drawn but its number
    const uint32_t number = static_cast<uint32_t>(NumberOr(Member(object, "n"), 0));
    double sx = 0, sy = 0;
    // Only objects shown at this frame and inside the canvas have to show their colour.
    if (!present || !present->boolean || !ScreenPoint(state, number, sx, sy)) continue;
    std::array<int, 3> colour{};
    if (!colourText || !ParseColour(colourText->text, colour)) {
      problems.push_back("object " + std::to_string(number) + " has no colour");
      continue;
    }
    std::size_t count = 0;
    for (uint32_t y = y0; y < y1; ++y) {
      // Counts over the whole canvas, not only around the object's screen point, so objects of the
      // same colour share their pixels.
      for (uint32_t x = x0; x < x1; ++x) count += IsShadeOf(image.At(x, y), colour);
    }
    counts.push_back("object " + std::to_string(number) + " " + colourText->text + ": " +
                     std::to_string(count));
    if (count < minPixels) {
      problems.push_back("object " + std::to_string(number) + ": only " + std::to_string(count) +
                         " pixels of its colour " + colourText->text + " on the canvas");
    }
  }
  return problems;
}

}  // namespace viewer_check

// The checks of a replay page as a headless browser left it: its state (the JSON it writes
// into <pre id="ovoid-state">) against the run's transcript, and its screenshot against the
// colours the state says it drew.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "json_value.h"
#include "png_image.h"

namespace viewer_check {

/// A whole decimal count, nothing else in the text.
bool ParseUint(std::string_view text, uint32_t& value);

/// The text of <pre id="ovoid-state"> in a DOM as the browser dumps it, its character
/// references (&amp; &lt; &gt; &quot; &#39;) decoded. False when there is none.
bool StateText(std::string_view dom, std::string& json);

/// One object's position in a frame as the transcript prints it.
struct FramePosition {
  uint32_t object = 0;
  std::array<std::string, 3> xyz;
};

/// The positions of frame N (N ≥ 1) from its "frame N | n: x y z c=k | ..." line; for
/// frame 0 of a run of no frames, from its closing "object n: at x y z, ..." lines. False
/// with the reason in error when the transcript has no such frame.
bool FramePositions(std::string_view transcript, uint32_t frame, std::vector<FramePosition>& out,
                    std::string& error);

/// Whether a number the page holds (as JSON writes it; null for NaN) is, as a float32, the
/// float the transcript printed: Math.fround of the page's value has the same bits.
bool SameFloat32(const JsonValue& page, const std::string& transcript);

/// Every problem of the state: not ready, errors caught, resources loaded, another frame
/// than asked for, nothing drawn, a position that differs from the transcript's in any bit,
/// an object missing or extra, another count of rays or hits. Empty when all is well.
std::vector<std::string> CheckState(const JsonValue& state, std::string_view transcript,
                                    uint32_t frame);

/// The screen point of an object as the state reports it ("screen": [x, y]). False when
/// the object is not in the state or not on its canvas.
bool ScreenPoint(const JsonValue& state, uint32_t object, double& x, double& y);

/// Every problem with the page's picks ("picks": [[x, y, object], ...]): another number of
/// them, or one that found another object than want says, in order (0 for nothing).
std::vector<std::string> CheckPicks(const JsonValue& state, const std::vector<uint32_t>& want);

/// Whether the pixel shows the colour shaded: pixel ≈ s * colour for an s in [0.3, 1.05],
/// within a few levels on every channel. Lit and shadowed facets of a surface pass; the
/// grey of text and the background do not.
bool IsShadeOf(const uint8_t* pixel, const std::array<int, 3>& colour);

/// "#rrggbb" to its channels. False for anything else.
bool ParseColour(std::string_view text, std::array<int, 3>& colour);

/// Every problem of the screenshot: the canvas (where the state says it is) mostly blank,
/// or fewer than minPixels pixels of some object's colour among the objects the state shows
/// on the canvas at this frame. Fills counts with one "object n #colour: count" per object.
std::vector<std::string> CheckScreenshot(const JsonValue& state, const Image& image,
                                         std::size_t minPixels, std::vector<std::string>& counts);

}  // namespace viewer_check

// Reading a screenshot: a PNG decoder for what a browser writes (8 bits per channel, RGB or
// RGBA, grey or grey with alpha, not interlaced), on zlib.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace viewer_check {

struct Image {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> rgb;  ///< 3 bytes a pixel, row by row from the top; alpha dropped

  const uint8_t* At(uint32_t x, uint32_t y) const { return &rgb[3 * (std::size_t(y) * width + x)]; }
};

/// Decodes a whole PNG file held in bytes. False with the reason in error for anything
/// else: a bad signature or chunk checksum, a missing chunk, a format outside the above,
/// data that does not inflate to exactly the image's rows.
bool DecodePng(std::string_view bytes, Image& image, std::string& error);

}  // namespace viewer_check

/*
 * Decodes an 8-bit, non-interlaced PNG in grey, grey with alpha, RGB or RGBA into packed RGB rows.
 * DecodePng walks the chunks, checks each CRC and the header, and joins the IDAT data. Inflate
 * expands that data into a buffer sized exactly for the filtered rows. The rows are then
 * unfiltered in place, top to bottom, and copied out with alpha dropped and grey copied to all
 * three channels.
 */
#include "png_image.h"

#include <zlib.h>

#include <cstdlib>

namespace viewer_check {
namespace {

// The eight bytes every PNG file must start with.
constexpr std::string_view kSignature{"\x89PNG\r\n\x1a\n", 8};
// Larger than any screenshot we take; keeps a corrupt header from asking for gigabytes.
constexpr uint32_t kMaxSide = 16384;

// Reads four bytes at the given offset, most significant first; the caller must have checked that
// they are in range.
uint32_t BigEndian(std::string_view bytes, std::size_t at) {
  return uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16 |
         uint32_t(uint8_t(bytes[at + 2])) << 8 | uint32_t(uint8_t(bytes[at + 3]));
}

// Returns whichever of left, above and upper-left is nearest to a + b - c, preferring a and then b
// on ties. For example, a=10, b=20, c=15 gives p=15, so c is returned.
int Paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a);
  const int pb = std::abs(p - b);
  const int pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

// out must already be sized to the exact expected length. A single inflate call with Z_FINISH
// succeeds only if the stream ends exactly when the buffer is full; Z_BUF_ERROR with a full buffer
// means there is more data than fits.
bool Inflate(const std::string& compressed, std::vector<uint8_t>& out, std::string& error) {
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) {
    error = "zlib: inflateInit failed";
    return false;
  }
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
  stream.avail_in = static_cast<uInt>(compressed.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  const int rc = inflate(&stream, Z_FINISH);
  // Read before inflateEnd, while the stream still holds avail_out.
  const std::size_t produced = out.size() - stream.avail_out;
  inflateEnd(&stream);
  if (rc != Z_STREAM_END || produced != out.size()) {
    error = rc == Z_BUF_ERROR && produced == out.size()
                ? "image data longer than the image"
                : "image data does not inflate to the image's rows (zlib " + std::to_string(rc) +
                      ", " + std::to_string(produced) + " of " + std::to_string(out.size()) +
                      " bytes)";
    return false;
  }
  return true;
}

}  // namespace

bool DecodePng(std::string_view bytes, Image& image, std::string& error) {
  image = Image{};
  if (bytes.substr(0, 8) != kSignature) {
    error = "not a PNG file";
    return false;
  }
  uint32_t width = 0, height = 0;
  int colourType = -1;
  std::string compressed;
  bool ended = false;
  // Each chunk has a 4-byte length, a 4-byte type, its data and a 4-byte CRC, which accounts for
  // the 12 bytes added to the length.
  for (std::size_t at = 8; !ended;) {
    if (at + 12 > bytes.size()) {
      error = "truncated chunk";
      return false;
    }
    const uint32_t length = BigEndian(bytes, at);
    // Written as a subtraction so a huge length cannot overflow at + 12 + length; the check above
    // guarantees that at + 12 fits.
    if (length > bytes.size() - at - 12) {
      error = "truncated chunk";
      return false;
    }
    const std::string_view type = bytes.substr(at + 4, 4);
    const std::string_view data = bytes.substr(at + 8, length);
    const auto* typeAndData = reinterpret_cast<const Bytef*>(bytes.data() + at + 4);
    // The CRC covers the type and the data, not the length.
    if (crc32(0, typeAndData, length + 4) != BigEndian(bytes, at + 8 + length)) {
      error = "bad checksum in chunk " + std::string(type);
      return false;
    }
    if (type == "IHDR") {
      if (length != 13) {
        error = "bad IHDR";
        return false;
      }
      width = BigEndian(data, 0);
      height = BigEndian(data, 4);
      const int depth = uint8_t(data[8]);
      colourType = uint8_t(data[9]);
      const int interlace = uint8_t(data[12]);
      // The limit also bounds the raw buffer to about 16384 by 16384 by 4 bytes.
      if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide) {
        error = "image size out of range";
        return false;
      }
      if (depth != 8 || interlace != 0 ||
          (colourType != 0 && colourType != 2 && colourType != 4 && colourType != 6)) {
        error = "unsupported format (bit depth " + std::to_string(depth) + ", colour type " +
                std::to_string(colourType) + ", interlace " + std::to_string(interlace) + ")";
        return false;
      }
    } else if (type == "IDAT") {
      compressed.append(data);
    } else if (type == "IEND") {
      ended = true;
    }
    at += 12 + length;
  }
  // A file whose IEND comes before any IHDR or IDAT ends up here.
  if (colourType < 0 || compressed.empty()) {
    error = "no IHDR or no IDAT";
    return false;
  }
  // Colour types 0, 4, 2 and 6 have 1, 2, 3 and 4 bytes per pixel at bit depth 8.
  const int channels = colourType == 0 ? 1 : colourType == 4 ? 2 : colourType == 2 ? 3 : 4;
  const std::size_t stride = std::size_t(width) * channels;
  // Each row is preceded by one filter-type byte, hence stride + 1.
  std::vector<uint8_t> raw((stride + 1) * height);
  if (!Inflate(compressed, raw, error)) return false;

  // Undo each row's filter in place, against the row above as already undone.
  for (uint32_t y = 0; y < height; ++y) {
    // row skips the filter byte, so row[-1] is this row's filter type.
    uint8_t* row = &raw[y * (stride + 1) + 1];
    const uint8_t* above = y > 0 ? &raw[(y - 1) * (stride + 1) + 1] : nullptr;
    const int filter = row[-1];
    for (std::size_t i = 0; i < stride; ++i) {
      // a is the same channel one pixel to the left, and 0 in the first pixel.
      const int a = i >= std::size_t(channels) ? row[i - channels] : 0;
      const int b = above ? above[i] : 0;
      const int c = above && i >= std::size_t(channels) ? above[i - channels] : 0;
      int predicted = 0;
      switch (filter) {
        case 0:
          predicted = 0;
          break;
        case 1:
          predicted = a;
          break;
        case 2:
          predicted = b;
          break;
        case 3:
          // Integer division rounds the average down, as the filter requires.
          predicted = (a + b) / 2;
          break;
        case 4:
          predicted = Paeth(a, b, c);
          break;
        default:
          error = "bad filter " + std::to_string(filter) + " in row " + std::to_string(y);
          return false;
      }
      // Adding to a uint8_t wraps modulo 256, which undoes the filter's subtraction.
      row[i] = uint8_t(row[i] + predicted);
    }
  }
  image.width = width;
  image.height = height;
  image.rgb.resize(std::size_t(width) * height * 3);
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* row = &raw[y * (stride + 1) + 1];
    for (uint32_t x = 0; x < width; ++x) {
      const uint8_t* p = row + std::size_t(x) * channels;
      uint8_t* out = &image.rgb[3 * (std::size_t(y) * width + x)];
      // Grey and grey with alpha copy the grey value into all three channels; any alpha byte is
      // dropped.
      if (channels <= 2) {
        out[0] = out[1] = out[2] = p[0];
      } else {
        out[0] = p[0];
        out[1] = p[1];
        out[2] = p[2];
      }
    }
  }
  return true;
}

}  // namespace viewer_check

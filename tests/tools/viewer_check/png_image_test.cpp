// The screenshot reader: images encoded here with every row filter and the formats a
// browser writes decode to their pixels; a damaged file is refused, never misread.
#include "png_image.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace viewer_check {
namespace {

// Appends v most significant byte first, the order PNG uses for lengths, sizes and checksums; for
// example, 13 becomes the bytes 00 00 00 0D.
void PutBigEndian(std::string& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
}

// The chunk is written as a length that counts the data only, then the four-letter type, the data,
// and zlib's CRC-32 over type and data together, so changing either one breaks the checksum.
void Chunk(std::string& png, const std::string& type, const std::string& data) {
  PutBigEndian(png, static_cast<uint32_t>(data.size()));
  const std::string body = type + data;
  png += body;
  PutBigEndian(png, static_cast<uint32_t>(
                        crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
}

// Returns whichever of left a, above b and upper-left c lies nearest to a + b − c, with ties going
// to a and then to b; for a 10, b 20, c 5, p is 25 and b wins at distance 5.
int Paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// A PNG of the given channels (1 grey, 2 grey and alpha, 3 RGB, 4 RGBA), row y filtered
// with filter (y + firstFilter) % 5, its data split over two IDAT chunks.
std::string Encode(uint32_t width, uint32_t height, int channels, const std::vector<uint8_t>& px,
                   int firstFilter, int depth = 8) {
  // These are PNG colour types indexed by channel count: 1 gives grey 0, 2 gives grey with alpha
  // 4, 3 gives RGB 2, and 4 gives RGBA 6.
  const int colourType[] = {0, 0, 4, 2, 6};
  std::string raw;
  const std::size_t stride = std::size_t(width) * channels;
  for (uint32_t y = 0; y < height; ++y) {
    // The filter advances by one each row, so the 11 rows of the main test use each of the five
    // filters two or three times, whatever firstFilter is.
    const int filter = (int(y) + firstFilter) % 5;
    raw += static_cast<char>(filter);
    for (std::size_t i = 0; i < stride; ++i) {
      const int x = px[y * stride + i];
      // a, b and c are the same channel's byte to the left, above and above-left; a neighbour
      // outside the image counts as 0.
      const int a = i >= std::size_t(channels) ? px[y * stride + i - channels] : 0;
      const int b = y > 0 ? px[(y - 1) * stride + i] : 0;
      const int c = y > 0 && i >= std::size_t(channels) ? px[(y - 1) * stride + i - channels] : 0;
      // The average filter floors (a + b) / 2, and the mask keeps the residual modulo 256; for
      // example, x 3 with prediction 10 is stored as 249.
      const int predicted[] = {0, a, b, (a + b) / 2, Paeth(a, b, c)};
      raw += static_cast<char>((x - predicted[filter]) & 0xFF);
    }
  }
  // compressBound gives the worst-case size to allocate; compress then lowers size to the bytes it
  // actually wrote, and resize keeps only those.
  uLongf size = compressBound(raw.size());
  std::string packed(size, '\0');
  compress(reinterpret_cast<Bytef*>(packed.data()), &size,
           reinterpret_cast<const Bytef*>(raw.data()), raw.size());
  packed.resize(size);
  std::string png = "\x89PNG\r\n\x1a\n";
  std::string header;
  PutBigEndian(header, width);
  PutBigEndian(header, height);
  header += static_cast<char>(depth);
  header += static_cast<char>(colourType[channels]);
  // The compression, filter and interlace method bytes are all 0.
  header += std::string(3, '\0');
  Chunk(png, "IHDR", header);
  // The explicit length 13 keeps the NUL separator, where a C string would stop; this is an extra
  // chunk that decoding has to pass over.
  Chunk(png, "tEXt", std::string("Software\0test", 13));
  // Splitting the compressed stream at its midpoint means the decoder has to join IDAT chunks
  // before it inflates.
  Chunk(png, "IDAT", packed.substr(0, packed.size() / 2));
  Chunk(png, "IDAT", packed.substr(packed.size() / 2));
  Chunk(png, "IEND", "");
  return png;
}

// Produces repeatable bytes from seed by a linear congruential step, keeping bits 16 to 23 of each
// state, so a failing case reproduces from its seed.
std::vector<uint8_t> Pixels(std::size_t count, unsigned seed) {
  std::vector<uint8_t> px(count);
  for (std::size_t i = 0; i < count; ++i) {
    seed = seed * 1103515245u + 12345u;
    px[i] = static_cast<uint8_t>(seed >> 16);
  }
  return px;
}

TEST(PngImage, EveryFilterAndFormatDecodesToItsPixels) {
  const uint32_t width = 7, height = 11;  // odd sizes: no row lines up by accident
  for (int channels : {1, 2, 3, 4}) {
    for (int firstFilter = 0; firstFilter < 5; ++firstFilter) {
      SCOPED_TRACE("channels " + std::to_string(channels) + ", first filter " +
                   std::to_string(firstFilter));
      // The seed differs for each channel count and filter pair, so each combination decodes its
      // own pixels.
      const std::vector<uint8_t> px = Pixels(width * height * channels, channels * 7 + firstFilter);
      Image image;
      std::string error;
      ASSERT_TRUE(DecodePng(Encode(width, height, channels, px, firstFilter), image, error))
          << error;
      ASSERT_EQ(image.width, width);
      ASSERT_EQ(image.height, height);
      for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
          // p points at the source pixel's first channel; rows in px are width × channels bytes
          // long.
          const uint8_t* p = &px[(y * width + x) * channels];
          for (int k = 0; k < 3; ++k) {
            // Grey fills all three channels; alpha is dropped.
            ASSERT_EQ(image.At(x, y)[k], channels <= 2 ? p[0] : p[k])
                << "pixel " << x << "," << y << " channel " << k;
          }
        }
      }
    }
  }
}

TEST(PngImage, DamagedFilesAreRefused) {
  const std::vector<uint8_t> px = Pixels(5 * 4 * 3, 1);
  const std::string good = Encode(5, 4, 3, px, 0);
  Image image;
  std::string error;
  ASSERT_TRUE(DecodePng(good, image, error)) << error;

  std::string badCrc = good;
  // Offset 20 is the first byte of the height, because the 8 signature bytes plus a 4-byte length
  // and a 4-byte type put IHDR's data at 16.
  badCrc[20] ^= 1;  // inside IHDR's data
  std::string badSignature = good;
  badSignature[1] = 'Q';
  struct Case {
    const char* name;
    std::string bytes;
    const char* reason;
  };
  // Dropping the last 20 bytes removes IEND's 12 and eats into the second IDAT, so that chunk
  // claims more bytes than remain.
  const Case cases[] = {
      {"empty", "", "not a PNG"},
      {"signature", badSignature, "not a PNG"},
      {"checksum", badCrc, "bad checksum in chunk IHDR"},
      {"cut short", good.substr(0, good.size() - 20), "truncated chunk"},
      {"16 bits", Encode(5, 4, 3, Pixels(5 * 4 * 6, 2), 0, 16), "unsupported format"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(DecodePng(c.bytes, image, error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

TEST(PngImage, DataForAnotherSizeIsRefused) {
  // A valid stream whose rows are those of a 5 x 3 image, under a header that says 5 x 4.
  const std::string three = Encode(5, 3, 3, Pixels(5 * 3 * 3, 3), 1);
  std::string png = three;
  // Rewrite IHDR's height and its checksum.
  std::string header = png.substr(16, 13);
  header[7] = 4;
  std::string fixed = png.substr(0, 8);
  // Chunk computes a fresh CRC, so the row count is the only thing wrong with the file.
  Chunk(fixed, "IHDR", header);
  // Skips the 8-byte signature, IHDR's 12 bytes of length, type and CRC, and its 13 data bytes,
  // keeping the original IDAT and IEND chunks after the new header.
  fixed += png.substr(8 + 12 + 13);
  Image image;
  std::string error;
  // Three rows inflate to fewer bytes than four rows need, and the decoder has to refuse that
  // rather than return a shorter image.
  EXPECT_FALSE(DecodePng(fixed, image, error));
  EXPECT_NE(error.find("does not inflate to the image's rows"), std::string::npos) << error;
}

}  // namespace
}  // namespace viewer_check

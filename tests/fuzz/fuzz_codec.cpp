/*
 * Turns fuzz input bytes into commands and back, and prints commands as text. Each op's signature
 * lists its arguments: F a float, B a raw byte, any other letter an integer read through TableFor,
 * and [letters:max] a group repeated a counted number of times, from 0 to max. DecodeCommand,
 * CommandText and EncodeText all walk the same signature with WalkSignature. The encoders pick the
 * shortest byte form that decodes back to the same bits, so bytes encoded from text decode to the
 * values the text named.
 */
#include "fuzz_codec.h"

#include <bit>
#include <cfloat>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace ovoid_fuzz {

// The op byte picks an entry modulo kOpCount, so the order of this table fixes every byte
// encoding.
const OpInfo kOps[kOpCount] = {
    {"StartCollisionNUV", ""},
    {"StartCollisionDebugNUV", "B"},  // arms only when the byte is a multiple of 8
    {"StopCollisionNUV", ""},
    {"SetEllipOptimizeNUV", "I"},
    {"SetEllipSizeModeNUV", "I"},
    {"SetConcaveModeNUV", "I"},
    {"SetCollisionsNUV", "TTKII"},
    {"NewCollObjNUV", "NT"},
    {"CheckShapeNUV", "NK"},
    {"AddObjShapeNUV", "NK"},
    {"ActivateObjNUV", "N"},
    {"DeActivateObjNUV", "N"},
    {"SetObjRadiusNUV", "NFFF"},
    {"SetEllipOffsetNUV", "NFFF"},
    {"SetObjGravityNUV", "NF"},
    {"AddMeshTri", "NFFFFFFFFF"},
    // number, vertices, header mode (low bit: a negative face count), faces as 3 indices
    {"AddMeshNUV", "N[FFF:24]B[BBB:16]"},
    // number, segments - 3, centre x, centre z, radius, floor y, height: an inward wall
    {"AddMeshRing", "NBFFFFF"},
    {"UpdateObjNUV", "NFFFI"},
    {"ResetCollisionStackNUV", ""},
    {"PeekCollisionStackNUV", ""},
    {"RunCollisionNUV", ""},
    {"PeekObj", "N"},  // PeekObjX, Y and Z
    {"FreeObjNUV", "N"},
    {"RayIntersectObjectNUV", "NKFFFFFF"},  // then every RayHit read
    {"RayIntersectTypeNUV", "TKFFFFFF"},    // then every RayHit read
    {"RayRead", ""},                        // the nine RayHit reads
    {"Vec2Yaw", "FFF"},
    {"Vec2Pitch", "FFF"},
    {"ContactRead", "NIII"},  // count, then every CollisionHit read at index, axis, corner
    {"FailAlloc", "BB"},      // the n-th allocation of the next command fails (low bit of
                              // the second byte: and every one after it in that command)
    {"StackWalk", "BBBB"},    // walk the collision stack, acting at each step by the bytes
};

namespace {

// A byte below 240 picks from small modulo its size, 240 + i picks special[i] when it exists, and
// 255 is followed by four raw bytes.
struct IntTable {
  std::vector<uint32_t> small;
  std::vector<uint32_t> special;  // bytes 240, 241, ...
};

// Any letter other than N, T or K, such as I, uses the small table.
const IntTable& TableFor(char kind) {
  static const IntTable number{{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 5000},
                               {0, 5001, 0xFFFFFFFFu, 16777217, 0x80000001u}};
  static const IntTable type{{0, 1, 2, 3}, {100, 101, 0xFFFFFFFFu, 0x80000000u}};
  static const IntTable kind2{{1, 2}, {0, 3, 0xFFFFFFFFu, 65537, 65538}};
  static const IntTable small{{0, 1, 2, 3, 4, 5, 6, 7},
                              {8, 256, 257, 0xFFFFFFFFu, 0x80000000u, 65537, 100}};
  switch (kind) {
    case 'N':
      return number;
    case 'T':
      return type;
    case 'K':
      return kind2;
    default:
      return small;
  }
}

constexpr uint32_t B(float f) {
  return std::bit_cast<uint32_t>(f);
}

constexpr uint32_t kQuietNaN = 0x7FC00000u;
// Bytes 0 to 63 pick an entry directly; EncodeFloat tries this table before the arithmetic forms.
constexpr uint32_t kPalette[64] = {
    B(0.0f),       B(-0.0f),    B(1.0f),     B(-1.0f),    B(0.5f),     B(2.0f),      B(10.0f),
    B(-10.0f),     B(100.0f),   B(-100.0f),  B(1000.0f),  B(1e4f),     B(1e6f),      B(-1e6f),
    B(1e-3f),      B(1e-6f),    B(-1e-6f),   B(0.25f),    B(3.0f),     B(5.0f),      B(50.0f),
    B(0.1f),       B(1e5f),     B(2e6f),     B(1e-7f),    kQuietNaN,   0xFFC00000u,  0x7FA00000u,
    0x7F800001u,   0x7F800000u, 0xFF800000u, 0x00000001u, 0x80000001u, 0x007FFFFFu,  0x00800000u,
    B(FLT_MAX),    B(-FLT_MAX), B(1e30f),    B(-1e30f),   B(1e-30f),   B(1e20f),     B(4.0f),
    B(6.0f),       B(8.0f),     B(20.0f),    B(25.0f),    B(30.0f),    B(40.0f),     B(60.0f),
    B(75.0f),      B(200.0f),   B(500.0f),   B(5000.0f),  B(50000.0f), B(-50000.0f), B(9999.0f),
    B(0.75f),      B(1.5f),     B(0.3f),     B(0.002f),   B(0.01f),    B(1e8f),      B(-1e8f),
    B(16777216.0f)};

struct NamedFloat {
  const char* name;
  uint32_t bits;
};
// Used both for printing and for parsing, so these patterns print and parse back by name.
constexpr NamedFloat kNames[] = {
    {"nan", kQuietNaN},   {"-nan", 0xFFC00000u}, {"snan", 0x7FA00000u}, {"snan1", 0x7F800001u},
    {"inf", 0x7F800000u}, {"-inf", 0xFF800000u}, {"max", B(FLT_MAX)},   {"-max", B(-FLT_MAX)}};

// Little-endian: the first byte read is the lowest.
uint32_t ReadRaw(ByteReader& reader) {
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(reader.Byte()) << (8 * i);
  return value;
}

void WriteRaw(uint32_t value, std::vector<uint8_t>& out) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Bytes 240 and up that lie past the special list fall through to the small table. For K, whose
// small table holds 1 and 2, byte 245 gives small[245 % 2] = 2.
uint32_t DecodeInt(char kind, ByteReader& reader) {
  const IntTable& table = TableFor(kind);
  const uint8_t b = reader.Byte();
  if (b == 255) return ReadRaw(reader);
  if (b >= 240 && b - 240u < table.special.size()) return table.special[b - 240];
  return table.small[b % table.small.size()];
}

// Writes the first small index holding the value, which decodes back as itself because it is below
// the table size. Otherwise it writes a special index, else 255 and the raw value.
void EncodeInt(char kind, uint32_t value, std::vector<uint8_t>& out) {
  const IntTable& table = TableFor(kind);
  for (size_t i = 0; i < table.small.size(); ++i) {
    if (table.small[i] == value) return out.push_back(static_cast<uint8_t>(i));
  }
  for (size_t i = 0; i < table.special.size(); ++i) {
    if (table.special[i] == value) return out.push_back(static_cast<uint8_t>(240 + i));
  }
  out.push_back(255);
  WriteRaw(value, out);
}

// Bytes 64 to 191 give (b - 128) / 2, halves from -32 to 31.5. Bytes 192 to 254 give (b - 223) *
// 8, from -248 to 248. Byte 255 reads four raw bytes.
uint32_t DecodeFloat(ByteReader& reader) {
  const uint8_t b = reader.Byte();
  if (b < 64) return kPalette[b];
  if (b < 192) return B(static_cast<float>(b - 128) * 0.5f);
  if (b < 255) return B(static_cast<float>(b - 223) * 8.0f);
  return ReadRaw(reader);
}

void EncodeFloat(uint32_t bits, std::vector<uint8_t>& out) {
  for (int i = 0; i < 64; ++i) {
    if (kPalette[i] == bits) return out.push_back(static_cast<uint8_t>(i));
  }
  const float value = BitsToFloat(bits);
  // Each arithmetic form is used only if decoding its byte rebuilds the same bits. 3.5 is 7
  // halves, byte 135, which decodes to (135 - 128) * 0.5. 96 is too many halves but 12 eights,
  // byte 235.
  const float halves = value * 2.0f;
  if (std::isfinite(value) && halves == std::floor(halves) && halves >= -64 && halves <= 63 &&
      B(static_cast<float>(static_cast<int>(halves)) * 0.5f) == bits) {
    return out.push_back(static_cast<uint8_t>(128 + static_cast<int>(halves)));
  }
  const float eights = value / 8.0f;
  if (std::isfinite(value) && eights == std::floor(eights) && eights >= -31 && eights <= 31 &&
      B(static_cast<float>(static_cast<int>(eights)) * 8.0f) == bits) {
    return out.push_back(static_cast<uint8_t>(223 + static_cast<int>(eights)));
  }
  out.push_back(255);
  WriteRaw(bits, out);
}

std::string FloatText(uint32_t bits) {
  for (const NamedFloat& named : kNames) {
    if (named.bits == bits) return named.name;
  }
  char text[48];
  std::snprintf(text, sizeof text, "%.9g", static_cast<double>(BitsToFloat(bits)));
  // Falls back to the bits: hex form whenever the decimal text does not parse back to the same
  // pattern, such as a NaN whose payload has no name.
  if (FloatToBits(std::strtof(text, nullptr)) != bits) {
    std::snprintf(text, sizeof text, "bits:0x%08" PRIX32, bits);
  }
  return text;
}

// Accepts a name; or bits: followed by at least one hex digit and at most 32 bits; or a decimal
// float that strtof consumes entirely.
bool ParseFloat(const std::string& token, uint32_t& bits) {
  for (const NamedFloat& named : kNames) {
    if (token == named.name) return bits = named.bits, true;
  }
  char* end = nullptr;
  if (token.rfind("bits:", 0) == 0) {
    const unsigned long long raw = std::strtoull(token.c_str() + 5, &end, 16);
    bits = static_cast<uint32_t>(raw);
    return *end == '\0' && raw <= 0xFFFFFFFFull && token.size() > 5;
  }
  bits = FloatToBits(std::strtof(token.c_str(), &end));
  return !token.empty() && *end == '\0';
}

bool ParseInt(const std::string& token, uint32_t& value) {
  char* end = nullptr;
  // Base 0 lets strtoll take 0x hex and leading-zero octal. Values from -2^31 to 2^32 - 1 pass,
  // and negatives wrap on the cast, so -1 gives 0xFFFFFFFF.
  const long long parsed = std::strtoll(token.c_str(), &end, 0);
  value = static_cast<uint32_t>(parsed);
  return !token.empty() && *end == '\0' && parsed >= -2147483648LL && parsed <= 0xFFFFFFFFLL;
}

// Walks a signature, handing each leaf letter to leaf(kind) and each group's limit to
// count(max), which returns the number of groups that follow.
template <class Leaf, class Count>
void WalkSignature(const char* signature, Leaf leaf, Count count) {
  // For N[FFF:24]B[BBB:16] the walk calls leaf N, then count(24) and three F leaves per group,
  // then leaf B, then count(16) and three B leaves per group. Groups do not nest: a group's
  // letters run from '[' to the first ':'.
  for (const char* p = signature; *p != '\0';) {
    if (*p != '[') {
      leaf(*p++);
      continue;
    }
    const char* colon = std::strchr(p, ':');
    const char* close = std::strchr(p, ']');
    const std::string group(p + 1, colon);
    const int groups = count(std::atoi(colon + 1));
    for (int i = 0; i < groups; ++i) {
      for (char kind : group) leaf(kind);
    }
    p = close + 1;
  }
}

}  // namespace

float BitsToFloat(uint32_t bits) {
  return std::bit_cast<float>(bits);
}

uint32_t FloatToBits(float value) {
  return std::bit_cast<uint32_t>(value);
}

Command DecodeCommand(ByteReader& reader) {
  Command command;
  command.op = static_cast<Op>(reader.Byte() % kOpCount);
  auto push = [&command](uint32_t value) {
    // Values past kMaxValues are dropped, but the signature walk still consumes their bytes.
    if (command.count < kMaxValues) command.value[command.count++] = value;
  };
  WalkSignature(
      kOps[command.op].signature,
      [&](char kind) {
        if (kind == 'F') return push(DecodeFloat(reader));
        if (kind == 'B') return push(reader.Byte());
        push(DecodeInt(kind, reader));
      },
      [&](int max) {
        // Modulo max + 1 keeps the count within 0 to max, and the count itself is stored as a
        // value.
        const int groups = reader.Byte() % (max + 1);
        push(static_cast<uint32_t>(groups));
        return groups;
      });
  return command;
}

std::string CommandText(const Command& command) {
  std::string text = kOps[command.op].name;
  int at = 0;
  // Reads values in the order DecodeCommand stored them, group counts included, and prints 0 once
  // they run out.
  auto next = [&]() { return at < command.count ? command.value[at++] : 0u; };
  WalkSignature(
      kOps[command.op].signature,
      [&](char kind) {
        const uint32_t value = next();
        text += ' ';
        text += kind == 'F' ? FloatText(value) : std::to_string(value);
      },
      [&](int) {
        const uint32_t groups = next();
        text += ' ';
        text += std::to_string(groups);
        return static_cast<int>(groups);
      });
  return text;
}

bool EncodeText(const std::string& text, std::vector<uint8_t>& out, std::string& error) {
  std::istringstream lines(text);
  std::string line;
  for (int lineNo = 1; std::getline(lines, line); ++lineNo) {
    // Everything from # on is a comment. Blank lines are skipped but still counted for error
    // messages.
    line = line.substr(0, line.find('#'));
    std::istringstream words(line);
    std::vector<std::string> tokens;
    for (std::string word; words >> word;) tokens.push_back(word);
    if (tokens.empty()) continue;
    int op = 0;
    while (op < kOpCount && tokens[0] != kOps[op].name) ++op;
    if (op == kOpCount) {
      error = "line " + std::to_string(lineNo) + ": unknown command " + tokens[0];
      return false;
    }
    // The op's index is written as its byte, which decodes back to the same op.
    out.push_back(static_cast<uint8_t>(op));
    size_t at = 1;
    bool ok = true;
    // A missing argument reads as 0 and fails the line, so the walk can still run to the end of
    // the signature.
    auto token = [&]() -> std::string {
      if (at < tokens.size()) return tokens[at++];
      ok = false;
      return "0";
    };
    WalkSignature(
        kOps[op].signature,
        [&](char kind) {
          uint32_t value = 0;
          const std::string word = token();
          if (kind == 'F') {
            ok = ParseFloat(word, value) && ok;
            EncodeFloat(value, out);
          } else {
            // B writes the byte as given, so values over 255 fail the line.
            ok = ParseInt(word, value) && ok && (kind != 'B' || value <= 255);
            if (kind == 'B') {
              out.push_back(static_cast<uint8_t>(value));
            } else {
              EncodeInt(kind, value, out);
            }
          }
        },
        [&](int max) {
          uint32_t groups = 0;
          // The count is written as one byte; being at most max, it decodes unchanged through the
          // modulo. On failure no groups are walked.
          ok = ParseInt(token(), groups) && ok && groups <= static_cast<uint32_t>(max);
          out.push_back(static_cast<uint8_t>(groups));
          return ok ? static_cast<int>(groups) : 0;
        });
    // Too few, unparsable or extra tokens all report the signature the op wants.
    if (!ok || at != tokens.size()) {
      error = "line " + std::to_string(lineNo) + ": " + kOps[op].name + " wants the arguments " +
              kOps[op].signature;
      return false;
    }
  }
  return true;
}

}  // namespace ovoid_fuzz

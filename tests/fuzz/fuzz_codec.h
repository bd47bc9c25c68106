// The fuzzer's input language: bytes that decode into a sequence of commands, each one or a
// few export calls with their arguments, and the text form of the same commands that
// developers write reproducers in. Any byte string decodes; text encodes to bytes that
// decode back to the same commands.
//
// A command is an opcode byte (taken modulo the number of commands) and its arguments,
// read by the letters of its signature:
//   N object number  T type id  K shape kind or method  I small setting or index
//   F float          B raw byte
//   [XYZ:n]          a count byte (modulo n + 1), then that many groups XYZ
// An integer argument is one byte: most values pick from a small table of in-range values,
// 240 and up pick out-of-range specials, and 255 is followed by four raw little-endian
// bytes. A float is one byte too: a palette of specials (NaN quiet and signalling, the
// infinities, denormals, FLT_MAX, tiny and huge values), a grid of halves from -32 to 31.5,
// a grid of eights from -248 to 248, or 255 and four raw bytes. Missing bytes at the end
// of the input read as zero.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ovoid_fuzz {

enum Op : uint8_t {
  kStart,
  kDebug,
  kStop,
  kSetEllipOptimize,
  kSetEllipSizeMode,
  kSetConcaveMode,
  kSetCollisions,
  kNewCollObj,
  kCheckShape,
  kAddObjShape,
  kActivateObj,
  kDeActivateObj,
  kSetObjRadius,
  kSetEllipOffset,
  kSetObjGravity,
  kAddMeshTri,
  kAddMesh,
  kAddMeshRing,
  kUpdateObj,
  kResetStack,
  kPeekStack,
  kRun,
  kPeekObj,
  kFreeObj,
  kRayObject,
  kRayType,
  kRayRead,
  kYaw,
  kPitch,
  kContactRead,
  kFailAlloc,
  kStackWalk,
  kOpCount
};

struct OpInfo {
  const char* name;       ///< the command's name in the text form
  const char* signature;  ///< argument letters, see above
};

extern const OpInfo kOps[kOpCount];

constexpr int kMaxValues = 160;

/// One decoded command: integers as their 32-bit values, floats as their bits, raw bytes
/// and counts as 0..255, in signature order (a group's count before its groups).
struct Command {
  Op op = kStart;
  int count = 0;
  uint32_t value[kMaxValues] = {};
};

/// Reads the input front to back.
struct ByteReader {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  bool AtEnd() const { return at >= size; }
  uint8_t Byte() { return at < size ? data[at++] : 0; }
};

/// Decodes the command at the reader's position.
Command DecodeCommand(ByteReader& reader);

/// The text form of a command: its name and arguments, one line without a newline.
std::string CommandText(const Command& command);

/// Encodes text (one command a line; '#' starts a comment) and appends the bytes to out.
/// False with a message naming the line when the text cannot be read.
bool EncodeText(const std::string& text, std::vector<uint8_t>& out, std::string& error);

float BitsToFloat(uint32_t bits);
uint32_t FloatToBits(float value);

}  // namespace ovoid_fuzz

/*
 * Runs one decoded input against the library's exports through a single Driver that lives for the
 * whole process. Run resets the library, decodes commands until the input ends or 400 commands
 * have run, and hands each one to Execute. A pending allocation failure is armed for the next
 * command only. After each command Run checks the world's invariants, and for a single
 * all-or-nothing call whose allocation was refused it compares world fingerprints. Execute records
 * per object number, and for the world as a whole, whether every input handed in was tame; the
 * check helpers use these flags to decide when a non-finite float counts as a failure.
 */
#include "fuzz_driver.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "api/library_world.h"
#include "core/invariants.h"
#include "fuzz_alloc.h"
#include "fuzz_checks.h"
#include "fuzz_codec.h"
#include "motion/ray.h"
#include "ovoid/ovoid.h"

namespace ovoid_fuzz {
namespace {

using ovoid::CollBody;
using ovoid::CollObj;
using ovoid::CollRule;
using ovoid::CollShape;
using ovoid::LibraryWorld;
using ovoid::World;

// Past kMaxCommands the loop ends; past any other bound the command is skipped and decoding goes
// on.
constexpr int kMaxCommands = 400;
constexpr int kMaxRuns = 24;
constexpr int kMaxObjects = 32;
constexpr int kMaxShapes = 4;
constexpr int kMaxTriangles = 4096;
constexpr int kMaxRules = 16;
constexpr int kMaxWalkSteps = 64;
constexpr uint32_t kMaxNumber = ovoid::kMaxObjectNumber;

// Zero passes, and so does -0.0 because it compares equal to 0; denormals and anything under 1e-6
// in magnitude fail, e.g. 1e-7.
bool TameFloat(float v) {
  return std::isfinite(v) && (v == 0.0f || std::fabs(v) >= 1e-6f);
}
bool TameCoord(float v) {
  return TameFloat(v) && std::fabs(v) <= 1e6f;
}
// Unlike TameFloat, zero is not tame here: a radius must lie in [1e-3, 1e4].
bool TameRadius(float v) {
  return std::isfinite(v) && v >= 1e-3f && v <= 1e4f;
}

// RunInput keeps one static instance, so Reset has to restore every flag and counter that would
// otherwise carry over from one input to the next.
struct Driver {
  // Reset fills the table with true, so an unregistered number also reads tame; this is why IsTame
  // checks registration as well.
  std::array<bool, kMaxNumber + 1> tame{};  // by object number, for the registered objects
  bool worldTame = true;                    // every input since the last stop was tame
  bool rayTame = true;                      // the ray results come from a tame ray in a tame world
  // runs and triangles count against kMaxRuns and kMaxTriangles; only Reset zeroes them, a stop
  // does not.
  int runs = 0;
  int triangles = 0;
  int commandNo = 0;
  bool trace = false;
  // The command being executed, kept here so Fail can print its text.
  Command command;
  // Set by kFailAlloc and used up by the next command that is not itself kFailAlloc.
  bool failPending = false;
  uint32_t failNth = 0;
  bool failEvery = false;

  World& world = LibraryWorld();

  [[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "ovoid_fuzz: %s\n  at command %d: %s\n", what.c_str(), commandNo,
                 CommandText(command).c_str());
    std::abort();
  }

  void CheckWorld(const char* when) {
    const std::string broken = ovoid::CheckInvariants(world);
    if (!broken.empty()) Fail(std::string("invariant broken ") + when + ": " + broken);
  }

  // Returns at once when the value is not required. The message gives world tameness as the reason
  // when it holds, and otherwise the object's own tameness, which is the order in which callers
  // compute required.
  void ExpectFinite(uint32_t bits, bool required, const char* what, uint32_t number) {
    if (!required || std::isfinite(BitsToFloat(bits))) return;
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08X", bits);
    Fail(std::string(what) + " of object " + std::to_string(number) + " is not finite (bits " +
         hex + ") although " +
         (worldTame ? "every input since the last stop was tame" : "the object is tame"));
  }

  // Numbers outside 1..kMaxNumber read as unregistered without indexing the table, so raw 32-bit
  // arguments never reach past it.
  CollObj* Registered(uint32_t number) {
    return number >= 1 && number <= kMaxNumber ? world.objectTable[number] : nullptr;
  }
  bool IsTame(uint32_t number) { return Registered(number) != nullptr && tame[number]; }
  // Clears the world flag and the body's flag together; the bound check only guards the table.
  void Taint(uint32_t number) {
    worldTame = false;
    if (number <= kMaxNumber) tame[number] = false;
  }

  int CountObjects() {
    int count = 0;
    for (CollObj* obj = world.objectList.head; obj != nullptr; obj = obj->link.next) ++count;
    return count;
  }
  int CountShapes(const CollBody& body, int kind) {
    int count = 0;
    for (CollShape* s = body.shapes.head; s != nullptr; s = s->link.next) {
      if (kind == 0 || s->kind == kind) ++count;
    }
    return count;
  }
  int CountRules() {
    int count = 0;
    for (CollRule* r = world.ruleList.head; r != nullptr; r = r->link.next) ++count;
    return count;
  }
  // Room for faces triangles in every mesh of the object; counts them if so.
  bool TakeTriangles(uint32_t number, int faces) {
    CollObj* obj = Registered(number);
    const int added = obj != nullptr ? faces * CountShapes(*obj->body, ovoid::kMesh) : 0;
    // A refusal does not count the triangles, so a skipped call costs nothing against the bound.
    if (triangles + added > kMaxTriangles) return false;
    triangles += added;
    return true;
  }

  // Disarms first so that no leftover allocation failure hits the stop or the settings calls. It
  // then sets the three modes to fixed values and zeroes the world's pass, rerun and phase
  // counters directly.
  void Reset() {
    DisarmAllocFailure();
    StopCollisionNUV();
    SetEllipOptimizeNUV(1);
    SetEllipSizeModeNUV(0);
    SetConcaveModeNUV(3);
    world.passNumber = 0;
    world.rerunFlag = 0;
    world.phase = 0;
    tame.fill(true);
    worldTame = rayTame = true;
    runs = triangles = 0;
    failPending = false;
  }

  void Run(const uint8_t* data, size_t size, bool traceCommands);
  void Execute(const Command& c);
  void CheckPositions(bool contacts);
  void CheckContacts(uint32_t number, bool required);
  void ReadRay();
  void AddMeshBlock(const Command& c);
  void AddMeshRing(const Command& c);
  void NewObject(uint32_t number, uint32_t type);
  void StackWalk(const Command& c);
  void ExposeRiders();
};

// Reset runs both before and after the commands, so no input sees another's objects, and the final
// invariant check covers the world after that stop.
void Driver::Run(const uint8_t* data, size_t size, bool traceCommands) {
  trace = traceCommands;
  Reset();
  ByteReader reader{data, size};
  for (commandNo = 1; !reader.AtEnd() && commandNo <= kMaxCommands; ++commandNo) {
    command = DecodeCommand(reader);
    if (trace) std::fprintf(stderr, "%4d %s\n", commandNo, CommandText(command).c_str());
    // When the next command is another kFailAlloc it is not armed, and its own arguments replace
    // the pending ones, so the later request wins.
    const bool armed = failPending && command.op != kFailAlloc;
    // Only a single call that is all-or-nothing can be held to "no change". A ray either
    // gets its record or leaves the last ray's result, but the refusal may hit the mesh's
    // search grid instead, a cache whose loss only sends the ray along every triangle: it
    // may then complete, and is held to the invariants alone.
    const bool single = command.op != kRun && command.op != kStackWalk && command.op != kStop &&
                        command.op != kFailAlloc && command.op != kRayObject &&
                        command.op != kRayType;
    // The fingerprint is taken only when it will be compared afterwards.
    const uint64_t before = armed && single ? WorldFingerprint(world) : 0;
    if (armed) {
      ArmAllocFailure(failNth, failEvery);
      // Cleared here, so a refusal request covers exactly one command.
      failPending = false;
    }
    Execute(command);
    const uint32_t refused = armed ? RefusedAllocations() : 0;
    // Disarming before the checks lets the invariant and fingerprint code run with allocation
    // unrestricted.
    DisarmAllocFailure();
    CheckWorld("after the command");
    // Only armed single calls reach this check: every other command has refused fixed at 0 or
    // single false.
    if (refused > 0 && single && WorldFingerprint(world) != before) {
      Fail("half-done: an allocation was refused, yet the call changed the world");
    }
  }
  Reset();
  CheckWorld("after the final stop");
}

void Driver::Execute(const Command& c) {
  const uint32_t* v = c.value;
  auto f = [&](int i) { return BitsToFloat(v[i]); };
  switch (c.op) {
    case kStart:
      return StartCollisionNUV();
    case kDebug:
      // Only one byte value in eight turns debug on, e.g. 0, 8 or 16.
      if (v[0] % 8 == 0) StartCollisionDebugNUV();
      return;
    case kStop:
      StopCollisionNUV();
      worldTame = rayTame = true;  // nothing handed in before survives the stop
      return;
    case kSetEllipOptimize:
      return SetEllipOptimizeNUV(v[0]);
    case kSetEllipSizeMode:
      return SetEllipSizeModeNUV(v[0]);
    case kSetConcaveMode:
      return SetConcaveModeNUV(v[0]);
    case kSetCollisions:
      // Rules are counted before the call, and a new rule is skipped once 16 exist.
      if (CountRules() < kMaxRules) SetCollisionsNUV(v[0], v[1], v[2], v[3], v[4]);
      return;
    case kNewCollObj:
      return NewObject(v[0], v[1]);
    case kCheckShape:
      CheckShapeNUV(v[0], v[1]);
      return;
    case kAddObjShape:
      // The shape bound applies only to registered objects; an unregistered number still reaches
      // the export, so its own rejection is exercised.
      if (CollObj* obj = Registered(v[0]);
          obj != nullptr && CountShapes(*obj->body, 0) >= kMaxShapes) {
        return;
      }
      return AddObjShapeNUV(v[0], v[1]);
    case kActivateObj:
      return ActivateObjNUV(v[0]);
    case kDeActivateObj:
      DeActivateObjNUV(v[0]);
      return CheckPositions(false);
    case kSetObjRadius: {
      // Computed before the call, mirroring the acceptance rule: all three radii above zero. A NaN
      // fails > 0, so (1, NaN, 2) is rejected and taints nothing, while (1, 1e5, 1) is accepted
      // and taints because 1e5 exceeds 1e4.
      const bool accepted = Registered(v[0]) != nullptr && f(1) > 0 && f(2) > 0 && f(3) > 0;
      SetObjRadiusNUV(v[0], v[1], v[2], v[3]);
      if (accepted && !(TameRadius(f(1)) && TameRadius(f(2)) && TameRadius(f(3)))) Taint(v[0]);
      return;
    }
    case kSetEllipOffset:
      SetEllipOffsetNUV(v[0], v[1], v[2], v[3]);
      if (Registered(v[0]) && !(TameCoord(f(1)) && TameCoord(f(2)) && TameCoord(f(3)))) {
        Taint(v[0]);
      }
      return;
    case kSetObjGravity:
      SetObjGravityNUV(v[0], v[1]);
      if (Registered(v[0]) && !TameCoord(f(1))) Taint(v[0]);
      return;
    case kAddMeshTri: {
      // Counts one triangle per mesh shape of the object before the call.
      if (!TakeTriangles(v[0], 1)) return;
      AddMeshTri(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9]);
      bool allTame = true;
      for (int i = 1; i <= 9; ++i) allTame = allTame && TameCoord(f(i));
      if (Registered(v[0]) && !allTame) Taint(v[0]);
      return;
    }
    case kAddMesh:
      return AddMeshBlock(c);
    case kAddMeshRing:
      return AddMeshRing(c);
    case kUpdateObj:
      UpdateObjNUV(v[0], v[1], v[2], v[3], v[4]);
      if (Registered(v[0]) && !(TameCoord(f(1)) && TameCoord(f(2)) && TameCoord(f(3)))) {
        Taint(v[0]);
      }
      return CheckPositions(false);
    case kResetStack:
      return ResetCollisionStackNUV();
    case kPeekStack:
      PeekCollisionStackNUV();
      return;
    case kRun: {
      // Runs past the 24th are skipped without counting.
      if (runs >= kMaxRuns) return;
      ++runs;
      // Riders lose tameness before the run, so the positions and contacts it produces are judged
      // by the updated flags.
      ExposeRiders();
      RunCollisionNUV();
      if (trace) std::fprintf(stderr, "     run ended after pass %d\n", world.passNumber - 1);
      const std::string unswept = CheckUnswept(world);
      if (!unswept.empty()) Fail(unswept);
      // Unlike the other callers, a run also checks every contact field.
      return CheckPositions(true);
    }
    case kPeekObj: {
      // A read is held to finiteness when the whole world is tame or the object itself is tame.
      const bool required = worldTame || IsTame(v[0]);
      ExpectFinite(PeekObjXNUV(v[0]), required, "PeekObjXNUV", v[0]);
      ExpectFinite(PeekObjYNUV(v[0]), required, "PeekObjYNUV", v[0]);
      ExpectFinite(PeekObjZNUV(v[0]), required, "PeekObjZNUV", v[0]);
      return;
    }
    case kFreeObj:
      FreeObjNUV(v[0]);
      return CheckPositions(false);
    case kRayObject:
    case kRayType: {
      if (c.op == kRayObject) {
        RayIntersectObjectNUV(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
      } else {
        RayIntersectTypeNUV(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
      }
      // A rejected ray leaves the last ray's results; a ray that ran set its ends.
      const ovoid::RayCast* ray = world.rayRecord;
      // The record counts as this ray's only when its six end coordinates match the arguments bit
      // for bit. Otherwise rayTame keeps the value from the last ray that ran.
      if (ray != nullptr && FloatToBits(ray->from.x) == v[2] && FloatToBits(ray->from.y) == v[3] &&
          FloatToBits(ray->from.z) == v[4] && FloatToBits(ray->to.x) == v[5] &&
          FloatToBits(ray->to.y) == v[6] && FloatToBits(ray->to.z) == v[7]) {
        bool ends = true;
        for (int i = 2; i <= 7; ++i) ends = ends && TameCoord(f(i));
        rayTame = worldTame && ends;
      }
      return ReadRay();
    }
    case kRayRead:
      return ReadRay();
    case kYaw:
    case kPitch: {
      const uint32_t angle = c.op == kYaw ? Vec2Yaw(v[0], v[1], v[2]) : Vec2Pitch(v[0], v[1], v[2]);
      const bool tameArgs = TameCoord(f(0)) && TameCoord(f(1)) && TameCoord(f(2));
      // Angles are judged only by their own arguments; worldTame plays no part here.
      if (tameArgs && !std::isfinite(BitsToFloat(angle))) {
        Fail(std::string(c.op == kYaw ? "Vec2Yaw" : "Vec2Pitch") +
             " of tame arguments is not finite");
      }
      return;
    }
    case kContactRead: {
      const bool required = worldTame || IsTame(v[0]);
      CountCollisionsNUV(v[0]);
      // The contact index, corner and axis are raw arguments, so out-of-range reads are exercised.
      // The integer reads below are called only for their own checks, and their results are
      // unused.
      ExpectFinite(CollisionHitPos(v[0], v[1], v[2]), required, "CollisionHitPos", v[0]);
      ExpectFinite(CollisionHitNorm(v[0], v[1], v[2]), required, "CollisionHitNorm", v[0]);
      CollisionHitObj(v[0], v[1]);
      CollisionHitType(v[0], v[1]);
      CollisionHitShape(v[0], v[1]);
      CollisionHitPoly(v[0], v[1]);
      ExpectFinite(CollisionTriCorner(v[0], v[1], v[3], v[2]), required, "CollisionTriCorner",
                   v[0]);
      return;
    }
    case kFailAlloc:
      // Nothing is refused here; Run arms the request for the next command. Bit 0 of the second
      // argument chooses every allocation from the nth on.
      failPending = true;
      failNth = v[0];
      failEvery = (v[1] & 1) != 0;
      return;
    case kStackWalk:
      return StackWalk(c);
    case kOpCount:
      return;
  }
}

void Driver::NewObject(uint32_t number, uint32_t type) {
  CollObj* before = Registered(number);
  // The object bound applies only to a new registration of an in-range number. Re-registering a
  // number, or an out-of-range number, still reaches the export.
  if (number >= 1 && number <= kMaxNumber && before == nullptr && CountObjects() >= kMaxObjects) {
    return;
  }
  NewCollObjNUV(number, type);
  CollObj* after = Registered(number);
  // A changed object pointer means a fresh registration, which starts tame; an unchanged one keeps
  // its old flag.
  if (after != nullptr && after != before) tame[number] = true;  // a new registration
  CheckPositions(false);
}

// A body that can ride a mesh of an untame body takes on its motion (see the header).
void Driver::ExposeRiders() {
  for (CollObj* rider = world.objectList.head; rider != nullptr; rider = rider->link.next) {
    if (!tame[rider->number]) continue;
    for (CollRule* rule = world.ruleList.head; rule != nullptr; rule = rule->link.next) {
      // Only mesh rules with dynamic response 2 or 3 can carry a rider, and only rules whose
      // source type is the rider's type.
      if (rule->dstKind != ovoid::kMesh || rule->dynResponse < 2 ||
          rule->srcType != rider->body->typeId) {
        continue;
      }
      for (CollObj* carrier = world.objectList.head; carrier != nullptr;
           carrier = carrier->link.next) {
        // A body never taints itself, and worldTame is left alone: only the per-body flag drops.
        if (carrier != rider && carrier->body->typeId == rule->dstType && !tame[carrier->number]) {
          tame[rider->number] = false;
        }
      }
    }
  }
}

void Driver::CheckPositions(bool contacts) {
  for (CollObj* obj = world.objectList.head; obj != nullptr; obj = obj->link.next) {
    const auto number = static_cast<uint32_t>(obj->number);
    const bool required = worldTame || tame[number];
    if (!required) continue;
    ExpectFinite(PeekObjXNUV(number), true, "PeekObjXNUV", number);
    ExpectFinite(PeekObjYNUV(number), true, "PeekObjYNUV", number);
    ExpectFinite(PeekObjZNUV(number), true, "PeekObjZNUV", number);
    if (contacts) CheckContacts(number, true);
  }
}

void Driver::CheckContacts(uint32_t number, bool required) {
  const int32_t count = CountCollisionsNUV(number);
  // Reads at most 64 contacts; a count of zero or below reads none. Each contact gets 15 checks: 3
  // axes times (position, normal and 3 corners).
  for (int32_t i = 1; i <= count && i <= 64; ++i) {
    const auto index = static_cast<uint32_t>(i);
    for (uint32_t axis = 1; axis <= 3; ++axis) {
      ExpectFinite(CollisionHitPos(number, index, axis), required, "CollisionHitPos", number);
      ExpectFinite(CollisionHitNorm(number, index, axis), required, "CollisionHitNorm", number);
      for (uint32_t corner = 1; corner <= 3; ++corner) {
        ExpectFinite(CollisionTriCorner(number, index, corner, axis), required,
                     "CollisionTriCorner", number);
      }
    }
  }
}

void Driver::ReadRay() {
  // All seven float results are read before any is judged; the object and type reads are made only
  // for their own checks.
  const uint32_t results[] = {RayHitPosX(),  RayHitPosY(),  RayHitPosZ(), RayHitNormX(),
                              RayHitNormY(), RayHitNormZ(), RayHitDist()};
  RayHitObjNUV();
  RayHitTypeNUV();
  for (uint32_t bits : results) {
    if (rayTame && !std::isfinite(BitsToFloat(bits))) {
      Fail("a ray result is not finite although the ray and every input before it were tame");
    }
  }
}

// The host's mesh block: a 24-byte header whose other words hold garbage, the vertex array
// and the face records, in either order, sized to the header's face count.
void Driver::AddMeshBlock(const Command& c) {
  // Argument layout: number, vertex count, three floats per vertex, mode, face count, then three
  // indices per face. For example, with 2 vertices the vertex bits sit in slots 2..7, the mode in
  // 8, the face count in 9 and the indices from 10 on.
  const uint32_t number = c.value[0];
  const uint32_t vertexCount = c.value[1];
  const uint32_t* vertexBits = &c.value[2];
  const uint32_t mode = c.value[2 + 3 * vertexCount];
  const uint32_t faceCount = c.value[3 + 3 * vertexCount];
  const uint32_t* indices = &c.value[4 + 3 * vertexCount];
  const uint32_t zero[3] = {0, 0, 0};
  // With no vertices, a single zero vertex stands in, so every index taken modulo 1 lands on it.
  const uint32_t vertices = vertexCount > 0 ? vertexCount : 1;  // faces need a vertex
  if (vertexCount == 0) vertexBits = zero;
  // Mode 255 hands in a null address; otherwise bit 0 negates the face count and bit 1 puts
  // the faces before the vertices.
  const bool null = mode == 255, negative = !null && (mode & 1) != 0, facesFirst = (mode & 2) != 0;
  // Triangles are counted only when a real block goes in with a positive face count.
  if (!negative && !null && !TakeTriangles(number, static_cast<int>(faceCount))) return;

  uint32_t block[6 + 3 * 24 + 7 * 16];
  // Every word starts as one filler value, so header words 0, 2 and 3 and the even words of each
  // face record carry garbage.
  for (uint32_t& word : block) word = 0xDEADBEEFu;
  const uint32_t vertexWords = 3 * vertices, faceWords = 7 * faceCount;
  // Word offsets: with 2 vertices and 3 faces, faces first puts the faces at 6 and the vertices at
  // 27; vertices first puts the vertices at 6 and the faces at 12.
  const uint32_t vertexAt = facesFirst ? 6 + faceWords : 6;
  const uint32_t faceAt = facesFirst ? 6 : 6 + vertexWords;
  // Header words 1 and 5 hold byte offsets, 4 per word; word 4 holds the face count.
  block[1] = 4 * vertexAt;
  // Negation is two's complement, so 3 faces are written as 0xFFFFFFFD.
  block[4] = negative ? static_cast<uint32_t>(-static_cast<int32_t>(faceCount)) : faceCount;
  block[5] = 4 * faceAt;
  std::memcpy(&block[vertexAt], vertexBits, 4 * vertexWords);
  bool allTame = true;
  for (uint32_t face = 0; face < faceCount; ++face) {
    for (uint32_t corner = 0; corner < 3; ++corner) {
      // Indices are reduced modulo the vertex count and stored in slots 1, 3 and 5 of each
      // seven-word record.
      const uint32_t index = indices[3 * face + corner] % vertices;
      block[faceAt + 7 * face + 1 + 2 * corner] = index;
      for (uint32_t axis = 0; axis < 3; ++axis) {
        // Only vertices that some face uses affect tameness.
        allTame = allTame && TameCoord(BitsToFloat(vertexBits[3 * index + axis]));
      }
    }
  }
  AddMeshNUV(number, null ? nullptr : block);
  // Nothing is tainted when no faces went in: a negative count, a null block or zero faces.
  if (Registered(number) && !negative && !null && faceCount > 0 && !allTame) Taint(number);
}

// A round wall around (cx, cz) facing inward: segments quads of two triangles each.
void Driver::AddMeshRing(const Command& c) {
  const uint32_t number = c.value[0];
  // Adding 3 guarantees at least a triangle-shaped ring.
  const uint32_t segments = 3 + c.value[1];
  const float cx = BitsToFloat(c.value[2]), cz = BitsToFloat(c.value[3]);
  const float radius = BitsToFloat(c.value[4]), floorY = BitsToFloat(c.value[5]);
  const float height = BitsToFloat(c.value[6]);
  // Two triangles per segment for each mesh shape of the object.
  if (!TakeTriangles(number, static_cast<int>(2 * segments))) return;
  // Each segment needs six vertex words (two corners) and fourteen face words (two records), with
  // room for 258 segments.
  static uint32_t block[6 + 6 * 258 + 14 * 258];
  // For example, 4 segments put the vertices in words 6..29 and the faces from word 30.
  const uint32_t vertexAt = 6, faceAt = 6 + 6 * segments;
  block[1] = 4 * vertexAt;
  block[4] = 2 * segments;
  block[5] = 4 * faceAt;
  bool allTame = true;
  for (uint32_t i = 0; i < segments; ++i) {
    const double angle = 6.283185307179586 * i / segments;
    const float x = cx + radius * static_cast<float>(std::cos(angle));
    const float z = cz + radius * static_cast<float>(std::sin(angle));
    const float corners[6] = {x, floorY, z, x, floorY + height, z};
    for (int k = 0; k < 6; ++k) {
      block[vertexAt + 6 * i + k] = FloatToBits(corners[k]);
      allTame = allTame && TameCoord(corners[k]);
    }
    // Bottom i, bottom i+1, top i, then bottom i+1, top i+1, top i: fronts toward the centre.
    const uint32_t b0 = 2 * i, t0 = 2 * i + 1, b1 = 2 * ((i + 1) % segments), t1 = b1 + 1;
    const uint32_t faces[2][3] = {{b0, b1, t0}, {b1, t1, t0}};
    for (int k = 0; k < 2; ++k) {
      uint32_t* record = &block[faceAt + 7 * (2 * i + k)];
      record[0] = record[2] = record[4] = record[6] = 0xDEADBEEFu;
      record[1] = faces[k][0];
      record[3] = faces[k][1];
      record[5] = faces[k][2];
    }
  }
  AddMeshNUV(number, block);
  // A single untame corner taints the body, e.g. a NaN radius or a centre beyond 1e6.
  if (Registered(number) && !allTame) Taint(number);
}

// Walks the collision stack and, at each step, acts by one of the four bytes (low 3 bits:
// 0 nothing, 1 free the object met, 2 deactivate it, 3 free another, 4 activate another,
// 5 register the number met again, 6 deactivate another, 7 restart the walk; the next 4
// bits pick the other number or the new type).
void Driver::StackWalk(const Command& c) {
  // The action's bits 3..6 index this table: fifteen small numbers and one larger one.
  static constexpr uint32_t kOthers[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 5000};
  ResetCollisionStackNUV();
  // The world is checked once before the walk, so a failure here is pinned on the reset.
  CheckWorld("after a reset of the stack walk");
  for (int step = 0; step < kMaxWalkSteps; ++step) {
    const auto met = static_cast<uint32_t>(PeekCollisionStackNUV());
    // A peek returning zero ends the walk.
    if (met == 0) break;
    // The four bytes cycle, so step 4 reuses byte 0. For example, 27 has low bits 3 (free another)
    // and (27 >> 3) & 15 = 3, which picks kOthers[3] = 4.
    const uint32_t action = c.value[step % 4];
    const uint32_t other = kOthers[(action >> 3) & 15];
    switch (action & 7) {
      case 1:
        FreeObjNUV(met);
        break;
      case 2:
        DeActivateObjNUV(met);
        break;
      case 3:
        FreeObjNUV(other);
        break;
      case 4:
        ActivateObjNUV(other);
        break;
      case 5:
        // The new type comes from two bits, 0..3. Going through NewObject applies the object bound
        // and the reset of tameness.
        NewObject(met, (action >> 3) & 3);
        break;
      case 6:
        DeActivateObjNUV(other);
        break;
      case 7:
        ResetCollisionStackNUV();
        break;
      default:
        break;
    }
    CheckWorld("during a stack walk");
  }
  // Positions are checked once the walk ends, whether it ran out of steps or the stack ran dry.
  CheckPositions(false);
}

}  // namespace

void RunInput(const uint8_t* data, size_t size, bool trace) {
  // Constructed on the first input and reused after that; Run's Reset calls keep one input from
  // seeing another's state.
  static Driver driver;
  driver.Run(data, size, trace);
}

}  // namespace ovoid_fuzz

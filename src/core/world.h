// All library-wide state in one record. The exports act on one static instance; every
// internal operation takes the world it acts on, so a test can build a fresh one.
#pragma once

#include <array>
#include <cstdint>

#include "core/contact.h"
#include "core/list.h"
#include "core/records.h"
#include "core/rule.h"
#include "core/scratch.h"

namespace ovoid {

struct RayCast;

/// Far more passes than any legal scene was seen to need (a sphere sliding 50,000 units
/// around the inside of a round wall of 20,000 triangles takes 2,666 in concave mode 1), so
/// that a run ends in bounded time whatever the host hands in.
constexpr int32_t kMaxPasses = 10000;

/// Receives each error text that would go to the error box (caption "Collision Error").
using ErrorSink = void (*)(void* context, const char* text);

/// Replaces the sweeps when set: lets a test watch which pairs the run visits.
using SweepHook = void (*)(void* context, struct World& world, CollRule& rule, CollShape& source,
                           CollShape& destination);

struct World {
  // Settings.
  uint8_t debugFlag = 0;
  uint8_t ellipOptimize = 1;
  int32_t ellipSizeMode = 0;
  int32_t concaveMode = 3;

  // Registry; slot 0 of the tables is never used.
  std::array<CollObj*, kMaxObjectNumber + 1> objectTable{};
  std::array<ActiveLink*, kMaxObjectNumber + 1> activeTable{};
  std::array<std::array<List<TypeMember>, kMaxTypeId + 1>, 2> memberList{};
  List<CollObj> objectList;
  List<CollBody> bodyList;
  List<ActiveLink> activeList;
  List<ActiveBodyLink> activeBodyList;
  ActiveLink* stackCursor = nullptr;

  // Rules and the run.
  List<CollRule> ruleList;
  int32_t passNumber = 0;
  uint8_t rerunFlag = 0;
  int32_t phase = 0;

  RayCast* rayRecord = nullptr;

  // Working storage of the run, kept between runs so that a steady state allocates nothing.
  Scratch<int32_t> earlierHits;  ///< triangle numbers a mesh sweep passes over
  PairScratch pairs;             ///< the pair index of ellipsoid rules

  /// What the run's searches handed over, for measuring them; never read by the library.
  struct Counts {
    uint64_t meshSweeps = 0;          ///< sweeps of an ellipsoid against a mesh
    uint64_t trianglesHanded = 0;     ///< triangles those sweeps gave the per-triangle tests
    uint64_t trianglesBoxPassed = 0;  ///< of those, the ones that passed the box test
    uint64_t pairsSwept = 0;          ///< ellipsoid pairs handed to the sweep
    uint64_t pairsBoxPassed = 0;      ///< sweep stages of those that passed the box test
  } counts;

  // Test seams; null (or as set here) in the library's own instance.
  /// False runs the plain walks that the search indexes must agree with, bit for bit.
  bool useIndexes = true;
  /// Passes one run may take; the bodies still moving then stop where their pass starts.
  int32_t maxPasses = kMaxPasses;
  ErrorSink errorSink = nullptr;
  void* errorSinkContext = nullptr;
  SweepHook sweepHook = nullptr;
  void* sweepHookContext = nullptr;
};

/// The membership list of (kind 1..2, type id 0..100).
inline List<TypeMember>& MemberList(World& world, int kind, int32_t typeId) {
  return world.memberList[kind - 1][typeId];
}

}  // namespace ovoid

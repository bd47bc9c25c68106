/*
 * Builds the export table at compile time. Each entry takes its function type from the public
 * header through decltype, checks its argument letters against that prototype, and gets a caller
 * that unpacks 32-bit slots into the real parameter types. Static assertions tie the table's order
 * to the library's ordinal list and check that each ExportId constant indexes the export it names.
 * At run time, kExports is that table unchanged, and FindExportIndex searches it by name.
 */
#include "exports_table.h"

#include <cstddef>
#include <iterator>
#include <string_view>
#include <type_traits>
#include <utility>

#include "ovoid/ovoid.h"

namespace ovoid_run {
namespace {

// Every export is a plain cdecl function of 32-bit slots (and one block address), so the
// header's prototype is the exact type to call through.
template <class F>
struct Caller;

// The specialization pulls the return type R and the parameter types A apart from a plain function
// type, so each export is called with exactly its own signature.
template <class R, class... A>
struct Caller<R(A...)> {
  using Pointer = R (*)(A...);
  static constexpr std::size_t kArity = sizeof...(A);

  // A pointer parameter receives the mesh block whatever its index; any other parameter receives
  // args[i], converted to its declared type.
  template <class T>
  static T Slot(const uint32_t* args, const void* mesh, std::size_t i) {
    if constexpr (std::is_pointer_v<T>) {
      return static_cast<T>(mesh);
    } else {
      return static_cast<T>(args[i]);
    }
  }

  // The index pack pairs parameter k with args[k], so a pointer at position k leaves args[k]
  // unread; for AddMeshNUV "im", args[0] is the integer and the block fills the second parameter.
  template <std::size_t... I>
  static uint32_t Apply(void* fn, const uint32_t* args, const void* mesh,
                        std::index_sequence<I...>) {
    auto target = reinterpret_cast<Pointer>(fn);
    // An export without a result reports 0, which is what ResultKind::kNone callers get back.
    if constexpr (std::is_void_v<R>) {
      target(Slot<A>(args, mesh, I)...);
      return 0;
    } else {
      return static_cast<uint32_t>(target(Slot<A>(args, mesh, I)...));
    }
  }

  // The signature of Call matches ExportCaller, so &Call can sit in the table as a plain function
  // pointer.
  static uint32_t Call(void* fn, const uint32_t* args, const void* mesh) {
    return Apply(fn, args, mesh, std::index_sequence_for<A...>{});
  }

  // A float result comes back as its bit pattern in a uint32_t; an int result is int32_t.
  static constexpr ResultKind Result() {
    if constexpr (std::is_void_v<R>) {
      return ResultKind::kNone;
    } else if constexpr (std::is_same_v<R, int32_t>) {
      return ResultKind::kInt;
    } else {
      // Any return type other than void, int32_t or uint32_t stops the build here.
      static_assert(std::is_same_v<R, uint32_t>);
      return ResultKind::kFloat;
    }
  }

  // The argument letters must match the prototype: one per parameter, 'm' exactly where
  // the parameter is a pointer.
  static constexpr bool Matches(std::string_view letters) {
    if (letters.size() != kArity) return false;
    // The trailing false keeps the array from having zero elements when the export takes no
    // parameters.
    constexpr bool kPointer[] = {std::is_pointer_v<A>..., false};
    for (std::size_t i = 0; i < kArity; ++i) {
      const bool isMesh = letters[i] == 'm';
      if (isMesh != kPointer[i]) return false;
      // Beyond the pointer check, only 'i' and 'f' are accepted; a wrong count, any other letter,
      // or an 'm' on a non-pointer parameter fails.
      if (!isMesh && letters[i] != 'i' && letters[i] != 'f') return false;
    }
    return true;
  }
};

template <class F>
consteval ExportInfo Entry(const char* name, const char* args) {
  // Because Entry is consteval, reaching this throw makes the table's initialization fail to
  // compile, so a letter string that does not match its prototype is caught at build time.
  if (!Caller<F>::Matches(args)) throw "argument letters do not match the prototype";
  return ExportInfo{name, args, Caller<F>::Result(), &Caller<F>::Call};
}

// decltype(::name) takes the function type from the global declaration, and #name spells that same
// identifier as the entry's name string.
#define OVOID_RUN_EXPORT(name, args) Entry<decltype(::name)>(#name, args)

// The entries must follow ordinal order, because ExportId values and the ordinal check below
// depend on position.
constexpr std::array<ExportInfo, kExportCount> kTable = {
    OVOID_RUN_EXPORT(StartCollisionNUV, ""),
    OVOID_RUN_EXPORT(StartCollisionDebugNUV, ""),
    OVOID_RUN_EXPORT(StopCollisionNUV, ""),
    OVOID_RUN_EXPORT(SetEllipOptimizeNUV, "i"),
    OVOID_RUN_EXPORT(SetEllipSizeModeNUV, "i"),
    OVOID_RUN_EXPORT(SetConcaveModeNUV, "i"),
    OVOID_RUN_EXPORT(SetCollisionsNUV, "iiiii"),
    OVOID_RUN_EXPORT(NewCollObjNUV, "ii"),
    OVOID_RUN_EXPORT(CheckShapeNUV, "ii"),
    OVOID_RUN_EXPORT(AddObjShapeNUV, "ii"),
    OVOID_RUN_EXPORT(ActivateObjNUV, "i"),
    OVOID_RUN_EXPORT(DeActivateObjNUV, "i"),
    OVOID_RUN_EXPORT(SetObjRadiusNUV, "ifff"),
    OVOID_RUN_EXPORT(SetEllipOffsetNUV, "ifff"),
    OVOID_RUN_EXPORT(SetObjGravityNUV, "if"),
    OVOID_RUN_EXPORT(AddMeshTri, "ifffffffff"),
    OVOID_RUN_EXPORT(AddMeshNUV, "im"),
    OVOID_RUN_EXPORT(UpdateObjNUV, "ifffi"),
    OVOID_RUN_EXPORT(ResetCollisionStackNUV, ""),
    OVOID_RUN_EXPORT(PeekCollisionStackNUV, ""),
    OVOID_RUN_EXPORT(RunCollisionNUV, ""),
    OVOID_RUN_EXPORT(PeekObjXNUV, "i"),
    OVOID_RUN_EXPORT(PeekObjYNUV, "i"),
    OVOID_RUN_EXPORT(PeekObjZNUV, "i"),
    OVOID_RUN_EXPORT(FreeObjNUV, "i"),
    OVOID_RUN_EXPORT(RayIntersectObjectNUV, "iiffffff"),
    OVOID_RUN_EXPORT(RayIntersectTypeNUV, "iiffffff"),
    OVOID_RUN_EXPORT(RayHitPosX, ""),
    OVOID_RUN_EXPORT(RayHitPosY, ""),
    OVOID_RUN_EXPORT(RayHitPosZ, ""),
    OVOID_RUN_EXPORT(RayHitNormX, ""),
    OVOID_RUN_EXPORT(RayHitNormY, ""),
    OVOID_RUN_EXPORT(RayHitNormZ, ""),
    OVOID_RUN_EXPORT(RayHitDist, ""),
    OVOID_RUN_EXPORT(RayHitObjNUV, ""),
    OVOID_RUN_EXPORT(RayHitTypeNUV, ""),
    OVOID_RUN_EXPORT(Vec2Yaw, "fff"),
    OVOID_RUN_EXPORT(Vec2Pitch, "fff"),
    OVOID_RUN_EXPORT(CountCollisionsNUV, "i"),
    OVOID_RUN_EXPORT(CollisionHitPos, "iii"),
    OVOID_RUN_EXPORT(CollisionHitNorm, "iii"),
    OVOID_RUN_EXPORT(CollisionHitObj, "ii"),
    OVOID_RUN_EXPORT(CollisionHitType, "ii"),
    OVOID_RUN_EXPORT(CollisionHitShape, "ii"),
    OVOID_RUN_EXPORT(CollisionHitPoly, "ii"),
    OVOID_RUN_EXPORT(CollisionTriCorner, "iiii"),
};

// The same names in the same order as the library's ordinal list.
constexpr std::string_view kOrdinalNames[] = {
#define OVOID_EXPORT(ordinal, name) #name,
#include "ovoid_exports.inc"
#undef OVOID_EXPORT
};
// The include file yields one string per OVOID_EXPORT line, so a count mismatch means the list and
// the table disagree before order is even compared.
static_assert(std::size(kOrdinalNames) == kExportCount);

// The names are compared position by position; the first difference makes the check fail.
constexpr bool InOrdinalOrder() {
  for (int i = 0; i < kExportCount; ++i) {
    if (kOrdinalNames[i] != kTable[i].name) return false;
  }
  return true;
}
static_assert(InOrdinalOrder(), "the table must list the exports in ordinal order");

constexpr bool Named(ExportId id, std::string_view name) {
  return name == kTable[id].name;
}
// Each ExportId constant is checked here, so renumbering the enum or reordering the table without
// the other breaks the build; for example, kStopCollision = 2 must be the third entry.
static_assert(Named(kStopCollision, "StopCollisionNUV") && Named(kNewCollObj, "NewCollObjNUV") &&
              Named(kAddObjShape, "AddObjShapeNUV") && Named(kSetObjRadius, "SetObjRadiusNUV") &&
              Named(kSetEllipOffset, "SetEllipOffsetNUV") &&
              Named(kSetObjGravity, "SetObjGravityNUV") && Named(kAddMeshTri, "AddMeshTri") &&
              Named(kAddMesh, "AddMeshNUV") && Named(kUpdateObj, "UpdateObjNUV") &&
              Named(kRunCollision, "RunCollisionNUV") && Named(kPeekObjX, "PeekObjXNUV") &&
              Named(kPeekObjY, "PeekObjYNUV") && Named(kPeekObjZ, "PeekObjZNUV") &&
              Named(kFreeObj, "FreeObjNUV") &&
              Named(kRayIntersectObject, "RayIntersectObjectNUV") &&
              Named(kRayIntersectType, "RayIntersectTypeNUV") && Named(kRayHitPosX, "RayHitPosX") &&
              Named(kRayHitPosY, "RayHitPosY") && Named(kRayHitPosZ, "RayHitPosZ") &&
              Named(kRayHitNormX, "RayHitNormX") && Named(kRayHitNormY, "RayHitNormY") &&
              Named(kRayHitNormZ, "RayHitNormZ") && Named(kRayHitObj, "RayHitObjNUV") &&
              Named(kCountCollisions, "CountCollisionsNUV") &&
              Named(kCollisionHitPos, "CollisionHitPos") &&
              Named(kCollisionHitNorm, "CollisionHitNorm") &&
              Named(kCollisionHitObj, "CollisionHitObj"));

}  // namespace

// This is the definition the header declares extern, placed outside the unnamed namespace so other
// files can link to it.
const std::array<ExportInfo, kExportCount> kExports = kTable;

// The search is linear and matches the exact name only, with no prefix or case folding; with
// unique names, at most one index can match.
int FindExportIndex(std::string_view name) {
  for (int i = 0; i < kExportCount; ++i) {
    if (name == kExports[i].name) return i;
  }
  return -1;
}

}  // namespace ovoid_run

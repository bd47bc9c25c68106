/*
 * Runs a parsed scene against the loaded library and records what it did. RunScene resets the
 * record and hands each statement to a Runner. The Runner makes every export call through kExports
 * and counts it in record.calls. After each scene call, Mirror copies that call's effect on the
 * library's object registry into record.objects, because Frame walks those tracks. A "step"
 * statement runs Frame once per frame: it hands in wanted positions, runs one collision pass, then
 * reads positions and contacts back into the record and a transcript line. Objects that never saw
 * a frame get their current position at the end, before the summary is written.
 */
#include "scene_run.h"

#include "library_loader.h"
#include "numbers.h"

namespace ovoid_run {
namespace {

// Bounds for mirroring a NewCollObj call: an object number outside 1..kMaxObjectNumber or a type
// id above kMaxTypeId creates no track in Mirror.
constexpr uint32_t kMaxObjectNumber = 5000;
constexpr uint32_t kMaxTypeId = 100;
// A frame's contacts are one per pass; more than this would be a runaway run.
constexpr int32_t kMaxContactsRead = 10000;

std::string PointText(const Point& p) {
  return FormatFloat(p[0]) + " " + FormatFloat(p[1]) + " " + FormatFloat(p[2]);
}

struct Runner {
  const OvoidLibrary& ovoid;
  RunRecord& record;
  std::ostream& out;

  // Both overloads count the call in record.calls before dispatching through kExports. This
  // initializer-list form serves the runner's own reads (positions, contacts, ray hits) with no
  // mesh. The vector form passes a scene statement's arguments.
  uint32_t Call(int index, std::initializer_list<uint32_t> args, const void* mesh = nullptr) {
    ++record.calls;
    return kExports[index].call(ovoid.exports[index], args.begin(), mesh);
  }
  uint32_t Call(int index, const std::vector<uint32_t>& args, const void* mesh) {
    ++record.calls;
    return kExports[index].call(ovoid.exports[index], args.data(), mesh);
  }

  // Each axis is a separate peek export, so one position costs three counted calls.
  Point Position(uint32_t number) {
    return {BitsToFloat(Call(kPeekObjX, {number})), BitsToFloat(Call(kPeekObjY, {number})),
            BitsToFloat(Call(kPeekObjZ, {number}))};
  }

  // Gives the track only while it is registered. A number that was freed, stopped or never created
  // gives null, so Mirror ignores shape and property calls made on it.
  ObjectTrack* Registered(uint32_t number) {
    auto found = record.objects.find(number);
    return found != record.objects.end() && found->second.registered ? &found->second : nullptr;
  }

  // Follows what the call did to the library's registry, so that the step loop and the
  // picture know the objects, their gravity, ellipsoids and triangles.
  void Mirror(const Statement& s, uint32_t result) {
    // Float arguments are stored as their bits; f(i) reads argument i back as a float.
    const std::vector<uint32_t>& a = s.args;
    auto f = [&](std::size_t i) { return BitsToFloat(a[i]); };
    switch (s.exportIndex) {
      case kStopCollision:
        // Every track is unregistered, but its path, contacts and velocity stay, so the picture
        // and summary still show it.
        for (auto& [number, track] : record.objects) track.registered = false;
        break;
      case kNewCollObj:
        // Re-creating a number resets its type, gravity and shapes, but keeps the velocity, path
        // and contacts recorded before.
        if (a[0] >= 1 && a[0] <= kMaxObjectNumber && a[1] <= kMaxTypeId) {
          ObjectTrack& track = record.objects[a[0]];
          track.registered = true;
          track.typeId = a[1];
          track.gravity = 0.0f;
          track.ellipsoids.clear();
          track.meshes.clear();
        }
        break;
      case kFreeObj:
        if (ObjectTrack* track = Registered(a[0])) track->registered = false;
        break;
      case kAddObjShape:
        if (ObjectTrack* track = Registered(a[0])) {
          // Shape kind 1 adds an ellipsoid with the default radius 1,1,1 and zero offset. Kind 2
          // adds an empty triangle list. Any other kind is ignored.
          if (a[1] == 1) track->ellipsoids.emplace_back();
          if (a[1] == 2) track->meshes.emplace_back();
        }
        break;
      case kSetObjRadius:
        // The radius is taken only when all three values are positive, and it goes to every
        // ellipsoid of the object. For example, 0.5, 1, 0 leaves all radii unchanged.
        if (ObjectTrack* track = Registered(a[0]); track && f(1) > 0 && f(2) > 0 && f(3) > 0) {
          for (EllipsoidTrack& e : track->ellipsoids) e.radius = {f(1), f(2), f(3)};
        }
        break;
      case kSetEllipOffset:
        if (ObjectTrack* track = Registered(a[0])) {
          // The offset also goes to every ellipsoid, with no range check.
          for (EllipsoidTrack& e : track->ellipsoids) e.offset = {f(1), f(2), f(3)};
        }
        break;
      case kSetObjGravity:
        if (ObjectTrack* track = Registered(a[0])) track->gravity = f(1);
        break;
      case kAddMeshTri:
        if (ObjectTrack* track = Registered(a[0])) {
          // Arguments 1 to 9 are the three corners. The triangle is appended to every mesh shape
          // of the object.
          const Triangle tri{Point{f(1), f(2), f(3)}, Point{f(4), f(5), f(6)},
                             Point{f(7), f(8), f(9)}};
          for (auto& mesh : track->meshes) mesh.push_back(tri);
        }
        break;
      case kAddMesh:
        if (ObjectTrack* track = Registered(a[0])) {
          // s.mesh is dereferenced here, so an AddMesh statement carries its parsed model. Indexed
          // triangles are expanded into corner triples.
          const ObjModel& model = s.mesh->model;
          for (auto& mesh : track->meshes) {
            for (const auto& t : model.triangles) {
              mesh.push_back({model.vertices[t[0]], model.vertices[t[1]], model.vertices[t[2]]});
            }
          }
        }
        break;
      case kRayIntersectObject:
      case kRayIntersectType: {
        constexpr int kRayHitPos[3] = {kRayHitPosX, kRayHitPosY, kRayHitPosZ};
        constexpr int kRayHitNorm[3] = {kRayHitNormX, kRayHitNormY, kRayHitNormZ};
        // The start is arguments 2-4 and the end is 5-7, stamped with the frames run so far. A
        // nonzero result is a hit; then position, normal and object are read through seven more
        // export calls.
        RayTrack ray{record.frames, {f(2), f(3), f(4)}, {f(5), f(6), f(7)}, result != 0};
        if (ray.hit) {
          for (int axis = 0; axis < 3; ++axis) {
            ray.hitPosition[axis] = BitsToFloat(Call(kRayHitPos[axis], {}));
            ray.hitNormal[axis] = BitsToFloat(Call(kRayHitNorm[axis], {}));
          }
          ray.hitObject = Call(kRayHitObj, {});
        }
        record.rays.push_back(ray);
        break;
      }
      default:
        break;
    }
  }

  void Frame() {
    // The pre-increment numbers frames from 1, which leaves path frame 0 for the position before
    // the first frame.
    const uint32_t frame = ++record.frames;
    // The host's game loop: hand in every moving object's wanted position, run once, read
    // back where everything ended and what it touched.
    for (auto& [number, track] : record.objects) {
      if (!track.registered) continue;
      const Point at = Position(number);
      // The first frame that finds an object registered records its current position at frame - 1
      // as the start of its path.
      if (track.path.empty()) track.path.push_back({frame - 1, at});
      // Objects with neither a velocity nor a nonzero gravity get no UpdateObj call. A NaN gravity
      // compares unequal to zero, so it counts as moving.
      if (!track.hasVelocity && !(track.gravity != 0.0f)) continue;
      // The wanted position is the current one plus the velocity. For example, at (1, 2, 3) with
      // velocity (0, -0.5, 0) it asks for (1, 1.5, 3).
      const Point want{at[0] + track.velocity[0], at[1] + track.velocity[1],
                       at[2] + track.velocity[2]};
      Call(kUpdateObj,
           {number, FloatToBits(want[0]), FloatToBits(want[1]), FloatToBits(want[2]), 0});
    }
    // One collision pass for all objects, made only after every update has been handed in.
    Call(kRunCollision, {});
    std::string line = "frame " + std::to_string(frame);
    for (auto& [number, track] : record.objects) {
      if (!track.registered) continue;
      const Point at = Position(number);
      const auto contacts = static_cast<int32_t>(Call(kCountCollisions, {number}));
      // Contacts are indexed from 1, and at most kMaxContactsRead are read. The full count still
      // goes to contactTotal and the row. For example, 12000 contacts read 10000 but add 12000.
      const int32_t read = contacts < kMaxContactsRead ? contacts : kMaxContactsRead;
      for (int32_t i = 1; i <= read; ++i) {
        const auto index = static_cast<uint32_t>(i);
        ContactPoint hit{frame};
        // The export numbers axes 1 to 3; they are stored at 0 to 2.
        for (uint32_t axis = 1; axis <= 3; ++axis) {
          hit.position[axis - 1] = BitsToFloat(Call(kCollisionHitPos, {number, index, axis}));
          hit.normal[axis - 1] = BitsToFloat(Call(kCollisionHitNorm, {number, index, axis}));
        }
        hit.object = Call(kCollisionHitObj, {number, index});
        track.contacts.push_back(hit);
      }
      track.contactTotal += contacts;
      track.path.push_back({frame, at});
      record.rows.push_back({frame, number, at, contacts});
      // A transcript line looks like "frame 3 | 1: 0 1.5 0 c=2", one entry per registered object
      // in number order.
      line += " | " + std::to_string(number) + ": " + PointText(at) + " c=" + FormatInt(contacts);
    }
    out << line << '\n';
  }

  void Execute(const Statement& s) {
    switch (s.kind) {
      case StatementKind::kVelocity: {
        // operator[] creates a track even for a number not yet created. That track stays
        // unregistered until NewCollObj, and keeps this velocity through it.
        ObjectTrack& track = record.objects[s.args[0]];
        track.hasVelocity = true;
        track.velocity = {BitsToFloat(s.args[1]), BitsToFloat(s.args[2]), BitsToFloat(s.args[3])};
        break;
      }
      case StatementKind::kStep:
        // "step N" runs N frames; 0 runs none.
        for (uint32_t i = 0; i < s.args[0]; ++i) Frame();
        break;
      case StatementKind::kCall: {
        const ExportInfo& info = kExports[s.exportIndex];
        // The export gets the mesh's raw block; the parsed model is used only by Mirror and the
        // transcript.
        const void* block = s.mesh ? s.mesh->block.data() : nullptr;
        const uint32_t result = Call(s.exportIndex, s.args, block);
        // Mirror runs after the call, so the ray cases read the hit results of this very call.
        Mirror(s, result);
        if (info.result == ResultKind::kInt) {
          out << s.line << ": " << s.text << " -> " << FormatInt(static_cast<int32_t>(result))
              << '\n';
        } else if (info.result == ResultKind::kFloat) {
          out << s.line << ": " << s.text << " -> " << FormatFloatBits(result) << '\n';
        } else if (s.mesh) {
          out << s.line << ": " << s.text << " (" << s.mesh->model.faces << " faces, "
              << s.mesh->model.triangles.size() << " triangles, " << s.mesh->model.vertices.size()
              << " vertices)\n";
        }
        break;
      }
    }
  }
};

// Keeps what follows the last slash or backslash, e.g. "dir/a.scene" gives "a.scene"; a path with
// neither is returned whole.
std::string BaseName(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// Looks up every export instead of stopping at the first missing one. All missing names are joined
// with spaces, and their slots stay null.
bool ResolveExports(void* library, OvoidLibrary& ovoid, std::string& missing) {
  missing.clear();
  for (int i = 0; i < kExportCount; ++i) {
    ovoid.exports[i] = FindSymbol(library, kExports[i].name);
    if (ovoid.exports[i] == nullptr)
      missing += std::string(missing.empty() ? "" : " ") + kExports[i].name;
  }
  return missing.empty();
}

void RunScene(const Scene& scene, const OvoidLibrary& ovoid, RunRecord& record, std::ostream& out) {
  // The record is reset so that a reused record carries nothing over from an earlier run.
  record = RunRecord{};
  record.sceneName = BaseName(scene.file);
  out << "# scene " << record.sceneName << '\n';
  Runner runner{ovoid, record, out};
  for (const Statement& s : scene.statements) runner.Execute(s);

  // Objects that never saw a frame are drawn where they stand now.
  for (auto& [number, track] : record.objects) {
    if (track.registered && track.path.empty()) {
      track.path.push_back({record.frames, runner.Position(number)});
    }
  }
  out << "end after " << record.frames << (record.frames == 1 ? " frame" : " frames") << '\n';
  // Every object with a path is listed, freed ones included and marked.
  for (const auto& [number, track] : record.objects) {
    if (track.path.empty()) continue;
    out << "object " << number << ": at " << PointText(track.path.back().position) << ", "
        << track.contactTotal << (track.contactTotal == 1 ? " contact" : " contacts")
        << (track.registered ? "" : " (freed)") << '\n';
  }
}

// Rows are in frame order, and within a frame in object-number order, as Frame appended them.
void WriteCsv(const RunRecord& record, std::ostream& out) {
  out << "frame,object,x,y,z,contacts\n";
  for (const FrameRow& row : record.rows) {
    out << row.frame << ',' << row.object << ',' << FormatFloat(row.position[0]) << ','
        << FormatFloat(row.position[1]) << ',' << FormatFloat(row.position[2]) << ','
        << row.contacts << '\n';
  }
}

}  // namespace ovoid_run

/*
 * Writes one random scene script per seed, as lines of calls, together with the OBJ files the
 * script names. Builder holds the single SceneRng, the scene being written, the ground's half
 * extents and the records of the ellipsoid objects. Build seeds the rng, then calls Settings,
 * Rules, Ground, ModelObject, Platform and Movers in that order, and then runs 3 to 5 phases of
 * steps, queries and changes. Every draw comes from the same rng in program order, so adding or
 * moving one draw changes every later value for a seed. halfX and halfZ are set by Ground and read
 * by every later position, and Movers fills movers before anything picks from it.
 */
#include "random_scene.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>

#include "numbers.h"
#include "random_models.h"
#include "scene_rng.h"

namespace ovoid_scene_gen {
namespace {

// Object numbers: the ground, the OBJ model and the moving platform are fixed; the
// ellipsoids draw theirs from 1..kMoverPool.
constexpr int kGround = 100;
constexpr int kModel = 101;
constexpr int kPlatform = 102;
// used in Movers is sized kMoverPool + 1, so a number indexes it directly.
constexpr int kMoverPool = 40;
// Type ids: the ellipsoids use 1..3, the three meshes one each.
constexpr int kGroundType = 10;
constexpr int kModelType = 11;
constexpr int kPlatformType = 12;

// Floats go through FormatFloat and ints through to_string, so every number in the script is
// written by one of these two.
std::string Num(float value) {
  return ovoid_run::FormatFloat(value);
}

std::string Num(int value) {
  return std::to_string(value);
}

// The builder's record of one ellipsoid object: its number, its type, where AddMover first placed
// it, and whether the script has it registered and active at this point.
struct Mover {
  int number = 0;
  int type = 1;
  Point spawn{};
  bool registered = false;
  bool active = false;
};

struct Builder {
  SceneRng rng;
  GeneratedScene scene;
  int moverTypes = 1;
  float halfX = 5.0f;  // the ground spans -halfX..halfX and -halfZ..halfZ
  float halfZ = 5.0f;
  std::vector<Mover> movers;

  void Line(const std::string& text) { scene.text += text + "\n"; }

  // Joins the name and its arguments with single spaces, e.g. Call("X", {"1", "2"}) writes "X 1
  // 2".
  void Call(const std::string& name, std::initializer_list<std::string> args) {
    std::string text = name;
    for (const std::string& a : args) text += " " + a;
    Line(text);
  }

  // Stays 1 unit inside the ground's edges and 1.5 to 5 up; it reads halfX and halfZ, so it only
  // fits the ground after Ground has run.
  Point Spawn() {
    return {rng.Mixed(-halfX + 1.0f, halfX - 1.0f), rng.Mixed(1.5f, 5.0f),
            rng.Mixed(-halfZ + 1.0f, halfZ - 1.0f)};
  }

  void Place(int number, const Point& p) {
    // Always passes 1 as the last argument; Changes writes the same call by hand with 0.
    Call("UpdateObjNUV", {Num(number), Num(p[0]), Num(p[1]), Num(p[2]), "1"});
  }

  void Triangle(int number, const Point& a, const Point& b, const Point& c) {
    Call("AddMeshTri", {Num(number), Num(a[0]), Num(a[1]), Num(a[2]), Num(b[0]), Num(b[1]),
                        Num(b[2]), Num(c[0]), Num(c[1]), Num(c[2])});
  }

  std::string ObjFile(const std::string& suffix, const Model& model, const std::string& what) {
    // For seed 7 and suffix "model" the file is "random-7-model.obj"; the script refers to the
    // returned name.
    const std::string name = scene.name + "-" + suffix + ".obj";
    scene.objFiles.push_back({name, model.Text(what + " for " + scene.name)});
    return name;
  }

  // The library-wide settings, including values outside their ranges.
  void Settings() {
    // 1 appears twice, so it is drawn two times in five; in kSizeMode, 0 likewise comes up half
    // the time.
    static constexpr int kOptimize[] = {0, 1, 1, 7, -1};
    static constexpr int kSizeMode[] = {0, 0, 1, 2};
    if (rng.Chance(70)) Call("SetEllipOptimizeNUV", {Num(kOptimize[rng.Int(0, 4)])});
    if (rng.Chance(70)) Call("SetEllipSizeModeNUV", {Num(kSizeMode[rng.Int(0, 3)])});
    if (rng.Chance(85)) Call("SetConcaveModeNUV", {Num(rng.Int(1, 6))});
    if (rng.Chance(10)) Call("SetConcaveModeNUV", {Num(rng.Chance(50) ? 0 : 7)});  // rejected
  }

  void Rule(int source, int dest, int method) {
    // Besides the pair and method, two more values are drawn, from 1..5 and 1..3.
    Call("SetCollisionsNUV",
         {Num(source), Num(dest), Num(method), Num(rng.Int(1, 5)), Num(rng.Int(1, 3))});
  }

  void Rules() {
    Line("# rules");
    // AddMover draws types from 1..moverTypes, so Rules has to run before Movers.
    moverTypes = rng.Int(1, 3);
    for (int source = 1; source <= moverTypes; ++source) {
      // Each mover type always gets a rule against the ground type; rules against the model and
      // platform are only likely.
      Rule(source, kGroundType, 2);
      if (rng.Chance(70)) Rule(source, kModelType, 2);
      if (rng.Chance(70)) Rule(source, kPlatformType, 2);
      for (int dest = 1; dest <= moverTypes; ++dest) {
        if (rng.Chance(55)) Rule(source, dest, 1);
        if (rng.Chance(15)) Rule(source, dest, 2);  // the meshes that some ellipsoids carry
      }
      if (rng.Chance(10)) Rule(source, kGroundType, 2);  // a second rule for the same pair
    }
    if (rng.Chance(15)) {  // each rejected
      Call("SetCollisionsNUV", {"1", "101", "2", "3", "1"});
      Call("SetCollisionsNUV", {"1", Num(kGroundType), "3", "3", "1"});
      Call("SetCollisionsNUV", {"1", Num(kGroundType), "2", "6", "1"});
      Call("SetCollisionsNUV", {"1", Num(kGroundType), "2", "3", "0"});
    }
  }

  // A heightfield of triangles handed in one by one, fronts up (a few turned down), and
  // some walls on its border facing in.
  void Ground() {
    Line("# the ground: a heightfield of single triangles");
    const int cellsX = rng.Int(2, 6);
    const int cellsZ = rng.Int(2, 6);
    // Grid with 4 steps gives a cell of 1.5, 1.75, ..., 3.
    const float cell = rng.Grid(1.5f, 3.0f, 4);
    // The ground is centred on the origin: 4 cells of 2.0 give halfX = 4, spanning x from -4 to 4.
    halfX = 0.5f * cell * static_cast<float>(cellsX);
    halfZ = 0.5f * cell * static_cast<float>(cellsZ);
    // Flat ground three times in ten; otherwise the bump height is a multiple of 1/8 from 0.125 to
    // 1.
    const float bumps = rng.Chance(30) ? 0.0f : rng.Grid(0.125f, 1.0f, 8);
    // One height per grid point, row by row in k, (cellsX + 1) points to a row.
    std::vector<float> height((cellsX + 1) * (cellsZ + 1));
    for (float& h : height) h = bumps > 0.0f ? rng.Mixed(-bumps, bumps) : 0.0f;
    auto at = [&](int i, int k) {
      return Point{-halfX + cell * static_cast<float>(i), height[k * (cellsX + 1) + i],
                   -halfZ + cell * static_cast<float>(k)};
    };
    Call("NewCollObjNUV", {Num(kGround), Num(kGroundType)});
    Call("AddObjShapeNUV", {Num(kGround), "2"});
    for (int k = 0; k < cellsZ; ++k) {
      for (int i = 0; i < cellsX; ++i) {
        const Point p00 = at(i, k), p10 = at(i + 1, k), p01 = at(i, k + 1), p11 = at(i + 1, k + 1);
        // (x0, z0), (x0, z1), (x1, z1) faces up; either diagonal.
        std::array<std::array<Point, 3>, 2> tris =
            rng.Chance(50)
                ? std::array<std::array<Point, 3>, 2>{{{p00, p01, p11}, {p00, p11, p10}}}
                : std::array<std::array<Point, 3>, 2>{{{p00, p01, p10}, {p01, p11, p10}}};
        for (auto& t : tris) {
          // Swapping two corners reverses the winding and turns the front down.
          if (rng.Chance(4)) std::swap(t[1], t[2]);  // its back up: nothing lands on it
          Triangle(kGround, t[0], t[1], t[2]);
        }
      }
    }
    const float top = 3.0f;
    // The walls go round the border in this order from y = -1 up to top.
    const Point corners[4] = {
        {-halfX, -1, -halfZ}, {halfX, -1, -halfZ}, {halfX, -1, halfZ}, {-halfX, -1, halfZ}};
    for (int side = 0; side < 4; ++side) {
      if (!rng.Chance(45)) continue;
      // Going round the border from -x -z to +x -z, (b - a) x up points in.
      const Point a = corners[side], b = corners[(side + 1) % 4];
      const Point aUp{a[0], top, a[2]}, bUp{b[0], top, b[2]};
      // Two triangles per wall with the same winding: for the -z side, (b - a) x (bUp - a) points
      // along +z, into the ground.
      Triangle(kGround, a, b, bUp);
      Triangle(kGround, a, bUp, aUp);
    }
    if (rng.Chance(30)) {
      Line("# a ramp");
      const float x0 = rng.Mixed(-halfX, 0.0f), z0 = rng.Mixed(-halfZ, 0.0f);
      const float rise = rng.Mixed(0.5f, 2.0f);
      // The ramp is 3 long in x and 2 in z, rising to rise at its +x edge; a, b, c wind so its
      // front faces up.
      const Point a{x0, 0, z0}, b{x0, 0, z0 + 2}, c{x0 + 3, rise, z0 + 2}, d{x0 + 3, rise, z0};
      Triangle(kGround, a, b, c);
      Triangle(kGround, a, c, d);
    }
    // The ground is activated only after all its triangles; Changes may later add one more to it
    // while active.
    Call("ActivateObjNUV", {Num(kGround)});
  }

  void ModelObject() {
    Line("# a model read from an OBJ file");
    const std::string file = ObjFile("model", RandomModel(rng, 3.0f), "a model");
    Call("NewCollObjNUV", {Num(kModel), Num(kModelType)});
    Call("AddObjShapeNUV", {Num(kModel), "2"});
    Call("AddMeshNUV", {Num(kModel), file});
    if (rng.Chance(20)) {  // a second mesh shape on the same body, filled from the same file
      Call("AddObjShapeNUV", {Num(kModel), "2"});
      Call("AddMeshNUV", {Num(kModel), file});
    }
    // Placed in x from -halfX to halfX - 1 and likewise in z, within half a unit of y = 0.
    Place(kModel, {rng.Mixed(-halfX, halfX - 1.0f), rng.Mixed(-0.5f, 0.5f),
                   rng.Mixed(-halfZ, halfZ - 1.0f)});
    Call("ActivateObjNUV", {Num(kModel)});
    if (rng.Chance(25)) Velocity(kModel, 0.05f);
  }

  void Velocity(int number, float speed) {
    const float vx = rng.Mixed(-speed, speed);
    // The y draw happens only when the chance hits, so velocities near the ground mostly stay
    // level.
    const float vy = rng.Chance(20) ? rng.Mixed(-speed, speed) : 0.0f;
    const float vz = rng.Mixed(-speed, speed);
    Line("velocity " + Num(number) + " " + Num(vx) + " " + Num(vy) + " " + Num(vz));
  }

  // A platform that the host moves every frame: an OBJ model, or a slab of triangles.
  void Platform() {
    Line("# a moving platform");
    Call("NewCollObjNUV", {Num(kPlatform), Num(kPlatformType)});
    Call("AddObjShapeNUV", {Num(kPlatform), "2"});
    // Half the time an OBJ model, otherwise a flat w by d slab starting at its own origin, wound
    // to face up.
    if (rng.Chance(50)) {
      Call("AddMeshNUV",
           {Num(kPlatform), ObjFile("platform", RandomModel(rng, 2.5f), "a platform")});
    } else {
      const float w = rng.Mixed(1.0f, 3.0f), d = rng.Mixed(1.0f, 3.0f);
      Triangle(kPlatform, {0, 0, 0}, {0, 0, d}, {w, 0, d});
      Triangle(kPlatform, {0, 0, 0}, {w, 0, d}, {w, 0, 0});
    }
    Place(kPlatform, {rng.Mixed(-halfX, halfX - 2.0f), rng.Mixed(0.5f, 2.0f),
                      rng.Mixed(-halfZ, halfZ - 2.0f)});
    Call("ActivateObjNUV", {Num(kPlatform)});
    // Unlike the model, the platform always gets a velocity.
    Velocity(kPlatform, 0.15f);
  }

  void Radius(int number) {
    // A round radius writes one formatted value three times, so the three are identical text.
    if (rng.Chance(40)) {
      const std::string r = Num(rng.Mixed(0.25f, 1.25f));
      Call("SetObjRadiusNUV", {Num(number), r, r, r});
    } else {
      Call("SetObjRadiusNUV", {Num(number), Num(rng.Mixed(0.2f, 1.5f)), Num(rng.Mixed(0.2f, 1.5f)),
                               Num(rng.Mixed(0.2f, 1.5f))});
    }
  }

  // Registers a mover with its ellipsoids (sometimes a small mesh too), places it and, most
  // of the time, activates it.
  void AddMover(Mover& m) {
    m.type = rng.Int(1, moverTypes);
    Call("NewCollObjNUV", {Num(m.number), Num(m.type)});
    // Every mover gets one ellipsoid shape; 15% of them get a second.
    Call("AddObjShapeNUV", {Num(m.number), "1"});
    if (rng.Chance(15)) Call("AddObjShapeNUV", {Num(m.number), "1"});
    if (rng.Chance(85)) Radius(m.number);
    if (rng.Chance(30)) {
      Call("SetEllipOffsetNUV", {Num(m.number), Num(rng.Mixed(-0.5f, 0.5f)),
                                 Num(rng.Mixed(-0.5f, 0.5f)), Num(rng.Mixed(-0.5f, 0.5f))});
    }
    if (rng.Chance(12)) {  // a body with a mesh as well: a shield others may run into
      Call("AddObjShapeNUV", {Num(m.number), "2"});
      const float s = rng.Mixed(0.5f, 1.5f);
      // The triangle lies in the plane z = s, in front of the body along +z.
      Triangle(m.number, {-s, -s, s}, {s, -s, s}, {0, s, s});
    }
    // The spawn is kept so that Rays can aim straight down through it later.
    m.spawn = Spawn();
    Place(m.number, m.spawn);
    if (rng.Chance(70)) {
      Call("SetObjGravityNUV", {Num(m.number), Num(rng.Mixed(0.01f, 0.3f))});
    } else if (rng.Chance(10)) {
      Call("SetObjGravityNUV", {Num(m.number), Num(rng.Mixed(-0.1f, 0.0f))});  // floats up
    }
    if (rng.Chance(70)) Velocity(m.number, rng.Chance(15) ? 1.5f : 0.3f);
    // Registered even when not activated; active follows whether ActivateObjNUV was written.
    m.registered = true;
    m.active = rng.Chance(90);
    if (m.active) Call("ActivateObjNUV", {Num(m.number)});
  }

  void Movers() {
    // 2 to 9 distinct numbers out of 1..40; the loop retries a number it already used, and always
    // ends since the count is below the pool.
    const int count = rng.Int(2, 9);
    std::vector<bool> used(kMoverPool + 1);
    while (static_cast<int>(movers.size()) < count) {
      const int number = rng.Int(1, kMoverPool);
      if (used[number]) continue;
      used[number] = true;
      Mover m;
      m.number = number;
      Line("# ellipsoid object " + Num(number));
      AddMover(m);
      movers.push_back(m);
    }
  }

  // Needs a non-empty movers, which Movers ensures with at least two.
  Mover& AnyMover() { return movers[rng.Int(0, static_cast<int>(movers.size()) - 1)]; }

  int AnyNumber() {
    if (rng.Chance(15)) {
      // 0, 5001 and 77 are not among the mover numbers 1..40, and the first three are the fixed
      // meshes.
      static constexpr int kOthers[] = {kGround, kModel, kPlatform, 0, 5001, 77};
      return kOthers[rng.Int(0, 5)];
    }
    return AnyMover().number;
  }

  // Contacts of the last run, read the ways a host can.
  void Contacts() {
    // For 1 to 3 objects, contacts 1 up to 1..3 are asked about whether or not that many were
    // counted.
    for (int i = rng.Int(1, 3); i > 0; --i) {
      const std::string n = Num(AnyNumber());
      Call("CountCollisionsNUV", {n});
      for (int index = 1, last = rng.Int(1, 3); index <= last; ++index) {
        const std::string k = Num(index);
        for (const char* axis : {"1", "2", "3"}) {
          Call("CollisionHitPos", {n, k, axis});
          if (rng.Chance(60)) Call("CollisionHitNorm", {n, k, axis});
        }
        for (const char* name :
             {"CollisionHitObj", "CollisionHitType", "CollisionHitShape", "CollisionHitPoly"}) {
          if (rng.Chance(70)) Call(name, {n, k});
        }
        for (const char* corner : {"1", "2", "3"}) {
          if (rng.Chance(50)) {
            for (const char* axis : {"1", "2", "3"})
              Call("CollisionTriCorner", {n, k, corner, axis});
          }
        }
      }
    }
  }

  // The collision stack, read to its end; sometimes an object leaves it half way.
  void Stack() {
    Call("ResetCollisionStackNUV", {});
    // movers.size() + 4 peeks; leave falls in 1..reads - 1, so at least one peek comes before the
    // deactivation.
    const int reads = static_cast<int>(movers.size()) + 4;
    const int leave = rng.Chance(25) ? rng.Int(1, reads - 1) : -1;
    for (int i = 0; i < reads; ++i) {
      if (i == leave) {
        Mover& m = AnyMover();
        Call("DeActivateObjNUV", {Num(m.number)});
        // The call is written in any case, but only a registered record is marked inactive.
        if (m.registered) m.active = false;
      }
      Call("PeekCollisionStackNUV", {});
    }
  }

  std::vector<std::string> RayEnds() {
    Point start, end;
    const int kind = rng.Int(0, 3);
    if (kind == 0) {  // down onto the ground
      start = {rng.Mixed(-halfX, halfX), rng.Mixed(4.0f, 9.0f), rng.Mixed(-halfZ, halfZ)};
      end = {start[0] + rng.Mixed(-2, 2), rng.Mixed(-4.0f, -1.0f), start[2] + rng.Mixed(-2, 2)};
    } else if (kind == 1) {  // across, at the height of the movers
      const float y = rng.Mixed(-0.5f, 4.0f);
      start = {-halfX - 2.0f, y, rng.Mixed(-halfZ, halfZ)};
      end = {halfX + 2.0f, y + rng.Mixed(-1, 1), rng.Mixed(-halfZ, halfZ)};
      // Half the time the ray crosses from +x to -x instead.
      if (rng.Chance(50)) std::swap(start, end);
    } else if (kind == 2) {  // up from below: the backs of the ground
      start = {rng.Mixed(-halfX, halfX), -3.0f, rng.Mixed(-halfZ, halfZ)};
      end = {start[0], 6.0f, start[2]};
    } else {  // anywhere, long or short
      start = {rng.Mixed(-halfX, halfX), rng.Mixed(-1, 6), rng.Mixed(-halfZ, halfZ)};
      end = {rng.Mixed(-halfX, halfX), rng.Mixed(-1, 6), rng.Mixed(-halfZ, halfZ)};
    }
    return {Num(start[0]), Num(start[1]), Num(start[2]), Num(end[0]), Num(end[1]), Num(end[2])};
  }

  void Rays() {
    for (int i = rng.Int(1, 4); i > 0; --i) {
      std::vector<std::string> args;
      std::string name;
      std::vector<std::string> ends = RayEnds();
      if (rng.Chance(50)) {
        name = "RayIntersectObjectNUV";
        const int number = AnyNumber();
        const bool mesh = number == kGround || number == kModel || number == kPlatform;
        // For a mesh object, 85% of draws give "2" and 15% give "1"; for any other number the odds
        // are reversed.
        args = {Num(number), rng.Chance(85) == mesh ? "2" : "1"};
        for (const Mover& m : movers) {
          // The 70% chance is drawn only for the matching mover, so other movers cost no draws.
          if (m.number == number && rng.Chance(70)) {
            // Straight down through where it started: it fell, and maybe drifted, below.
            const float dx = rng.Mixed(-0.5f, 0.5f), dz = rng.Mixed(-0.5f, 0.5f);
            // The ends straddle the spawn: start (x + dx, 9, z + dz) and end (x - dx, -4, z - dz)
            // cross the spawn's x and z halfway down.
            ends = {Num(m.spawn[0] + dx), "9",  Num(m.spawn[2] + dz),
                    Num(m.spawn[0] - dx), "-4", Num(m.spawn[2] - dz)};
          }
        }
      } else {
        name = "RayIntersectTypeNUV";
        static constexpr int kTypes[] = {1, 2, 3, kGroundType, kModelType, kPlatformType};
        const int type = kTypes[rng.Int(0, 5)];
        // Types from 10 up are the meshes, so the same 85% rule picks their shape argument.
        args = {Num(type), rng.Chance(85) == (type >= kGroundType) ? "2" : "1"};
      }
      for (const std::string& e : ends) args.push_back(e);
      // Written by hand rather than through Call, since the arguments are in a vector.
      std::string text = name;
      for (const std::string& a : args) text += " " + a;
      Line(text);
      for (const char* query :
           {"RayHitPosX", "RayHitPosY", "RayHitPosZ", "RayHitNormX", "RayHitNormY", "RayHitNormZ",
            "RayHitDist", "RayHitObjNUV", "RayHitTypeNUV"}) {
        if (rng.Chance(75)) Call(query, {});
      }
    }
  }

  // A direction vector of every kind the angle exports meet: ordinary, on an axis, near
  // unit length (left unscaled, so the cosine can pass 1), tiny, huge, zero, non-finite.
  std::vector<std::string> AngleVector() {
    // Kinds 0 to 2 are ordinary vectors, so they come up three times in ten; 9 falls to the
    // default.
    const int kind = rng.Int(0, 9);
    Point v{};
    switch (kind) {
      case 0:
      case 1:
      case 2:
        v = {rng.Real(-10, 10), rng.Real(-10, 10), rng.Real(-10, 10)};
        break;
      case 3: {
        // The axis length is exactly 1 half the time, otherwise any length from 0.01 to 50.
        const float s = rng.Chance(50) ? 1.0f : rng.Mixed(0.01f, 50.0f);
        v[rng.Int(0, 2)] = rng.Chance(50) ? s : -s;
        if (rng.Chance(50)) v[1] = rng.Mixed(-3, 3);
        break;
      }
      case 4: {  // squared length within 1e-5 of 1
        const float a = rng.Real(-1, 1);
        const float rest = 1.0f - a * a;
        const float b = rest > 0.0f ? rest : 0.0f;
        const float scale = 1.0f + rng.Real(-4e-6f, 4e-6f);
        // sqrt by Newton steps in float, so nothing depends on a library.
        float r = b > 0.5f ? b : 0.5f;
        // Starting at no less than 0.5, twenty steps of r = (r + b/r)/2 approach the square root
        // of b.
        for (int i = 0; i < 20; ++i) r = 0.5f * (r + b / r);
        // For b = 0 each step only halves r, so it would never reach 0; it is set directly.
        if (b == 0.0f) r = 0.0f;
        v = {a * scale, rng.Chance(50) ? 0.0f : rng.Real(-0.001f, 0.001f), r * scale};
        if (rng.Chance(50)) std::swap(v[0], v[2]);
        break;
      }
      case 5:
        v = {rng.Real(-1, 1) * 1e-6f, rng.Real(-1, 1) * 1e-6f, rng.Real(-1, 1) * 1e-6f};
        // 1e-40 is below float's smallest normal value, so z becomes subnormal.
        if (rng.Chance(50)) v = {rng.Real(-1, 1) * 1e-30f, 0.0f, rng.Real(-1, 1) * 1e-40f};
        break;
      case 6:
        // Each square can reach 1e38, close to float's largest finite value of about 3.4e38.
        v = {rng.Real(-1, 1) * 1e19f, rng.Real(-1, 1) * 1e19f, rng.Real(-1, 1) * 1e19f};
        break;
      case 7:
        // x and z are zeros of either sign, so the vector lies on the y axis.
        v = {rng.Chance(50) ? 0.0f : -0.0f, rng.Mixed(-5, 5), rng.Chance(50) ? 0.0f : -0.0f};
        break;
      case 8: {
        std::vector<std::string> out;
        static const char* kOdd[] = {"inf",        "-inf", "nan",  "0x7fc00001", "0xffc00000",
                                     "0x7f800001", "1",    "-2.5", "0"};
        // These strings are written as they stand, without FormatFloat.
        for (int i = 0; i < 3; ++i) out.push_back(kOdd[rng.Int(0, 8)]);
        return out;
      }
      default:
        // Multiples of a quarter from -4 to 4 on each axis.
        v = {rng.Grid(-4, 4, 4), rng.Grid(-4, 4, 4), rng.Grid(-4, 4, 4)};
        break;
    }
    return {Num(v[0]), Num(v[1]), Num(v[2])};
  }

  void Angles() {
    for (int i = rng.Int(1, 4); i > 0; --i) {
      const std::vector<std::string> v = AngleVector();
      const char* name = rng.Chance(50) ? "Vec2Yaw" : "Vec2Pitch";
      Line(std::string(name) + " " + v[0] + " " + v[1] + " " + v[2]);
      if (rng.Chance(50)) {
        // name[4] is 'Y' in "Vec2Yaw" and 'P' in "Vec2Pitch", so the second line asks the other
        // export about the same vector.
        Line(std::string(name[4] == 'Y' ? "Vec2Pitch" : "Vec2Yaw") + " " + v[0] + " " + v[1] + " " +
             v[2]);
      }
    }
  }

  // What a game does between frames: objects leave, come back, are replaced, stop taking
  // part and start again; velocities, gravity and settings change.
  void Changes() {
    if (rng.Chance(30)) {
      Mover& m = AnyMover();
      Line("# object " + Num(m.number) + " freed and added again");
      // The record is reused: 80% of the time it is added again at once, otherwise the loop below
      // may bring it back in a later phase.
      Call("FreeObjNUV", {Num(m.number)});
      m.registered = m.active = false;
      if (rng.Chance(80)) AddMover(m);
    }
    if (rng.Chance(15)) {
      Mover& m = AnyMover();
      Line("# object " + Num(m.number) + " replaced while registered");
      AddMover(m);
    }
    // The else-if chain gives each mover at most one change, and a chance is drawn only once its
    // branch is reached.
    for (Mover& m : movers) {
      if (!m.registered) {
        if (rng.Chance(50)) {
          Line("# object " + Num(m.number) + " back");
          AddMover(m);
        }
      } else if (m.active && rng.Chance(12)) {
        Call("DeActivateObjNUV", {Num(m.number)});
        m.active = false;
      } else if (!m.active && rng.Chance(60)) {
        Call("ActivateObjNUV", {Num(m.number)});
        m.active = true;
      } else if (m.active && rng.Chance(8)) {
        Call("ActivateObjNUV", {Num(m.number)});  // again: to the end of the stack
      }
    }
    if (rng.Chance(30)) Velocity(AnyMover().number, 0.3f);
    if (rng.Chance(15)) Line("velocity " + Num(AnyMover().number) + " 0 0 0");
    if (rng.Chance(20)) Call("SetObjGravityNUV", {Num(AnyNumber()), Num(rng.Mixed(0.0f, 0.3f))});
    if (rng.Chance(40)) Velocity(kPlatform, 0.15f);
    // m.spawn is not updated here, so a later straight-down ray in Rays still aims at the first
    // spawn.
    if (rng.Chance(15)) Place(AnyMover().number, Spawn());
    if (rng.Chance(8)) {  // the model jumps to another place, placed rather than moved
      Place(kModel, {rng.Mixed(-halfX, halfX - 1.0f), rng.Mixed(-0.5f, 0.5f),
                     rng.Mixed(-halfZ, halfZ - 1.0f)});
    }
    if (rng.Chance(15)) {  // the host moves one object and runs once, outside its game loop
      const Point p = Spawn();
      const std::string n = Num(AnyNumber());
      // The same call as Place, but with 0 as its last argument.
      Call("UpdateObjNUV", {n, Num(p[0]), Num(p[1]), Num(p[2]), "0"});
      if (rng.Chance(70)) {
        Call("RunCollisionNUV", {});
        Call("CountCollisionsNUV", {n});
        Call("PeekObjYNUV", {n});
      }
    }
    if (rng.Chance(12)) {
      const Mover& m = AnyMover();
      // Adds another ellipsoid shape to a mover and then sets a radius.
      Call("AddObjShapeNUV", {Num(m.number), "1"});
      Radius(m.number);
    }
    if (rng.Chance(10)) {
      const float x = rng.Mixed(-halfX, halfX), z = rng.Mixed(-halfZ, halfZ);
      Line("# a triangle added to the active ground");
      Triangle(kGround, {x, 0.5f, z}, {x, 0.5f, z + 1.5f}, {x + 1.5f, 0.25f, z + 1.5f});
    }
    if (rng.Chance(15)) Settings();
    if (rng.Chance(10)) {  // rejected: nothing changes
      Call("SetObjRadiusNUV", {Num(AnyMover().number), "0", "1", "1"});
      Call("SetObjRadiusNUV", {Num(AnyMover().number), "1", "-1", "1"});
      Call("NewCollObjNUV", {"5001", "1"});
      Call("NewCollObjNUV", {"7", "101"});
      Call("ActivateObjNUV", {"0"});
    }
    if (rng.Chance(20)) {
      Call("CheckShapeNUV", {Num(AnyNumber()), Num(rng.Int(1, 2))});
    }
  }

  void Build(uint64_t seed) {
    // The seed becomes the rng state directly, so the same seed replays every draw below.
    rng.state = seed;
    scene.name = "random-" + std::to_string(seed);
    Line("# Random scene " + std::to_string(seed) + ", written by ovoid-scene-gen " +
         std::to_string(seed) + ".");
    // Never StartCollisionDebugNUV: on Windows the first rejected call would open a box
    // and wait for a click.
    if (rng.Chance(30)) Call("StartCollisionNUV", {});
    // This order is required: Ground sets the extents that ModelObject, Platform and Movers draw
    // positions in, and Rules sets moverTypes before Movers.
    Settings();
    Rules();
    Ground();
    ModelObject();
    Platform();
    Movers();
    const int phases = rng.Int(3, 5);
    for (int phase = 1; phase <= phases; ++phase) {
      Line("# phase " + Num(phase));
      Line("step " + Num(rng.Int(4, 16)));
      Contacts();
      if (rng.Chance(60)) Stack();
      Rays();
      Angles();
      for (int i = rng.Int(0, 2); i > 0; --i) {
        const char* peek[] = {"PeekObjXNUV", "PeekObjYNUV", "PeekObjZNUV"};
        Call(peek[rng.Int(0, 2)], {Num(AnyNumber())});
      }
      // There are no changes after the last phase.
      if (phase < phases) Changes();
    }
    if (rng.Chance(20)) {
      Line("# everything stopped: nothing is left to ask about");
      Call("StopCollisionNUV", {});
      Call("CountCollisionsNUV", {Num(AnyMover().number)});
      Call("ResetCollisionStackNUV", {});
      Call("PeekCollisionStackNUV", {});
      Call("RayIntersectTypeNUV", {"1", "1", "-50", "1", "0", "50", "1", "0"});
      Call("RayHitDist", {});
    }
  }
};

}  // namespace

// A fresh Builder for each call, so the scene depends on the seed alone.
GeneratedScene GenerateScene(uint64_t seed) {
  Builder builder;
  builder.Build(seed);
  return builder.scene;
}

}  // namespace ovoid_scene_gen

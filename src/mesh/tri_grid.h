// A uniform grid over a mesh's triangles, so that a sweep or a ray visits only the triangles
// near its segment instead of the whole list. The grid lives in the mesh's local
// coordinates, so moving the mesh needs no rebuild; adding a triangle throws it away.
//
// A query walks the cells along its segment, widened by the query's reach (one radius of the
// sweeping ellipsoid, nothing for a ray) and by a rounding margin, and hands over the
// triangles whose boxes come that close, in ascending list order with their true numbers.
// Every triangle it leaves out lies too far from the segment for the per-triangle code to
// find a contact or a hit on it, so the caller runs exactly the code of the plain walk on the
// ones handed over and gets the same results.
#pragma once

#include <cstdint>

#include "math/matrix4.h"
#include "math/vec3.h"
#include "mesh/mesh_shape.h"

namespace ovoid {

/// A triangle as the grid keeps it: its 0-based list position, its box (lo x, y, z, hi x, y,
/// z) and a copy of its corners, local; 64 bytes, one cache line.
struct TriEntry {
  uint32_t number = 0;
  float box[6] = {};
  Vec3 corner[3];
};

/// The triangles a query handed over: entries[at[k]] for k < count, in ascending list
/// position. Valid until the next query on the same mesh or a change of its triangles.
struct TriCandidates {
  const uint32_t* at = nullptr;
  uint32_t count = 0;
  const TriEntry* entries = nullptr;
};

/// Frees the mesh's grid, if any.
void TriGridFree(MeshShape& mesh);

/// The triangles that may come within reach (per axis, in the space of s and e) of the
/// segment s–e, where a triangle's corners are placed by matrix (Vec3TransformCoord) and
/// divided by scale. Builds the grid on first use. False when the grid cannot answer and every
/// triangle must be walked: a small mesh, no memory, a matrix other than a pure translation,
/// a scale that is not positive, or values out of range.
bool TriGridQuery(const MeshShape& mesh, Vec3 s, Vec3 e, float reach, const Matrix4& matrix,
                  Vec3 scale, TriCandidates& out);

/// Bytes the mesh's grid holds, 0 when it has none.
uint64_t TriGridBytes(const MeshShape& mesh);

/// Calls visit(corners, number) for the triangles of the mesh that may come within reach of
/// segment s–e (see TriGridQuery), or for every triangle when the grid cannot answer or
/// useGrid is false; always in list order, number 1-based as in the list, corners the three
/// local corners (the same bits as the triangle's own).
template <class Visit>
void ForEachNearTriangle(const MeshShape& mesh, Vec3 s, Vec3 e, float reach, const Matrix4& matrix,
                         Vec3 scale, bool useGrid, Visit visit) {
  TriCandidates near;
  if (useGrid && TriGridQuery(mesh, s, e, reach, matrix, scale, near)) {
    for (uint32_t k = 0; k < near.count; ++k) {
      const TriEntry& entry = near.entries[near.at[k]];
      visit(entry.corner, static_cast<int32_t>(entry.number) + 1);
    }
    return;
  }
  int32_t number = 0;
  for (const MeshTri* tri = mesh.tris.head; tri != nullptr; tri = tri->link.next) {
    const Vec3 corner[3] = {tri->corner1, tri->corner2, tri->corner3};
    visit(corner, ++number);
  }
}

}  // namespace ovoid

/*
 * Builds small random solids and height patches as a vertex list plus convex faces, and writes
 * them as OBJ text. Face takes the corners in either winding and, when the normal from the first
 * three corners points away from a rough outward vector, reverses every corner after the first.
 * RandomModel draws one of four shapes from the random source and passes each face through Face
 * with an outward guess. Text then writes the vertices and the 1-based face indices.
 */
#include "random_models.h"

#include <algorithm>

#include "numbers.h"

namespace ovoid_scene_gen {
namespace {

Point Sub(const Point& a, const Point& b) {
  return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

Point Cross(const Point& a, const Point& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

float Dot(const Point& a, const Point& b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

}  // namespace

void Model::Face(std::vector<int> face, const Point& outward) {
  // The normal of the triangle on the first three corners, so face needs at least three indices,
  // all valid in vertices.
  const Point n =
      Cross(Sub(vertices[face[1]], vertices[face[0]]), Sub(vertices[face[2]], vertices[face[0]]));
  // Keeping face[0] and reversing the rest flips the winding without changing the first corner,
  // e.g. {0,1,2,3} becomes {0,3,2,1}; a dot of exactly zero keeps the given order.
  if (Dot(n, outward) < 0.0f) std::reverse(face.begin() + 1, face.end());
  faces.push_back(face);
}

std::string Model::Text(const std::string& comment) const {
  std::string out = "# " + comment + "\n";
  for (const Point& v : vertices)
    out += "v " + ovoid_run::FormatFloat(v[0]) + " " + ovoid_run::FormatFloat(v[1]) + " " +
           ovoid_run::FormatFloat(v[2]) + "\n";
  for (const auto& face : faces) {
    out += "f";
    // OBJ counts vertices from 1, so stored index 0 is written as 1.
    for (int index : face) out += " " + std::to_string(index + 1);
    out += "\n";
  }
  return out;
}

// A box, a wedge, a prism with a many-cornered cap or a bumpy patch of quads.
Model RandomModel(SceneRng& rng, float size) {
  Model m;
  // 0 is a box, 1 a wedge, 2 a prism, 3 a patch; Int includes both ends.
  const int shape = rng.Int(0, 3);
  if (shape == 0 || shape == 1) {
    const float dx = rng.Mixed(0.5f, size), dy = rng.Mixed(0.25f, size), dz = rng.Mixed(0.5f, size);
    const bool wedge = shape == 1;
    for (int k = 0; k < 2; ++k) {
      for (int j = 0; j < 2; ++j) {
        for (int i = 0; i < 2; ++i) {
          // The wedge's top slopes down to nothing along +x.
          const float y = j == 0 ? 0.0f : (wedge && i == 1 ? 0.0f : dy);
          m.vertices.push_back({i ? dx : 0.0f, y, k ? dz : 0.0f});
        }
      }
    }
    // Index of corner (i,j,k) in the push order above, x fastest: (1,1,0) is 3 and (0,0,1) is 4.
    auto v = [](int i, int j, int k) { return i + 2 * j + 4 * k; };
    // The y of 0.25·dy keeps this point inside the wedge as well: halfway along x its slope is
    // still 0.5·dy high.
    const Point centre{0.5f * dx, 0.25f * dy, 0.5f * dz};
    auto face = [&](std::vector<int> f) {
      Point mid{0, 0, 0};
      for (int index : f) {
        for (int a = 0; a < 3; ++a) mid[a] += m.vertices[index][a] / static_cast<float>(f.size());
      }
      m.Face(f, Sub(mid, centre));
    };
    face({v(0, 0, 0), v(0, 0, 1), v(1, 0, 1), v(1, 0, 0)});
    face({v(0, 0, 0), v(0, 1, 0), v(0, 1, 1), v(0, 0, 1)});
    face({v(0, 1, 0), v(1, 1, 0), v(1, 1, 1), v(0, 1, 1)});
    face({v(0, 0, 0), v(1, 0, 0), v(1, 1, 0), v(0, 1, 0)});
    face({v(0, 0, 1), v(0, 1, 1), v(1, 1, 1), v(1, 0, 1)});
    // In the wedge both +x top corners sit on the floor, so a +x face would have no area; the
    // slope comes from the top face above.
    if (!wedge) face({v(1, 0, 0), v(1, 0, 1), v(1, 1, 1), v(1, 1, 0)});
  } else if (shape == 2) {
    const int corners = rng.Int(5, 8);
    const float radius = rng.Mixed(0.5f, size), height = rng.Mixed(0.25f, size);
    // Corners by a rotation in float, so no library's sine can differ.
    const float turn = 6.2831855f / static_cast<float>(corners);
    float c = 1.0f, s = 0.0f;
    const float t2 = turn * turn;
    // Series for the cosine and sine of turn, in nested form, up to the t^8 and t^9 terms; with 5
    // to 8 corners turn is at most about 1.26.
    const float ct =
        1.0f - t2 / 2.0f * (1.0f - t2 / 12.0f * (1.0f - t2 / 30.0f * (1.0f - t2 / 56.0f)));
    const float st =
        turn * (1.0f - t2 / 6.0f * (1.0f - t2 / 20.0f * (1.0f - t2 / 42.0f * (1.0f - t2 / 72.0f))));
    for (int i = 0; i < corners; ++i) {
      m.vertices.push_back({radius * c, 0.0f, radius * s});
      m.vertices.push_back({radius * c, height, radius * s});
      // Each step rotates (c, s) by turn; nc holds the new cosine so that the update of s still
      // reads the old c.
      const float nc = c * ct - s * st;
      s = s * ct + c * st;
      c = nc;
    }
    std::vector<int> bottom, top;
    for (int i = 0; i < corners; ++i) {
      const int j = (i + 1) % corners;
      bottom.push_back(2 * i);
      top.push_back(2 * i + 1);
      const Point& p = m.vertices[2 * i];
      const Point& q = m.vertices[2 * j];
      // Even indices are bottom corners and odd ones top corners; p+q points from the axis out
      // through the middle of this side.
      m.Face({2 * i, 2 * j, 2 * j + 1, 2 * i + 1}, {p[0] + q[0], 0.0f, p[2] + q[2]});
    }
    m.Face(bottom, {0, -1, 0});
    m.Face(top, {0, 1, 0});
  } else {
    const int n = rng.Int(2, 4);
    const float step = rng.Mixed(0.5f, size);
    for (int k = 0; k <= n; ++k) {
      for (int i = 0; i <= n; ++i) {
        m.vertices.push_back(
            {step * static_cast<float>(i), rng.Mixed(0.0f, 0.75f), step * static_cast<float>(k)});
      }
    }
    for (int k = 0; k < n; ++k) {
      for (int i = 0; i < n; ++i) {
        // a is the corner at (i, k); a+n+1 is the same i one row further on in k.
        const int a = k * (n + 1) + i;
        // Bent quads are fanned from their first corner, as the runner does.
        m.Face({a, a + n + 1, a + n + 2, a + 1}, {0, 1, 0});
      }
    }
  }
  return m;
}

}  // namespace ovoid_scene_gen

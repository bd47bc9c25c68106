// Small OBJ models for the random scenes: boxes, wedges, prisms with a many-cornered cap and
// bumpy patches of quads, every face turned to face out (or up), written as OBJ text.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "scene_rng.h"

namespace ovoid_scene_gen {

using Point = std::array<float, 3>;

/// A model: faces as 0-based vertex indices, each a convex polygon.
struct Model {
  std::vector<Point> vertices;
  std::vector<std::vector<int>> faces;

  /// Adds a convex face turned so that its front, (v1 - v0) x (v2 - v0), points along outward.
  void Face(std::vector<int> face, const Point& outward);

  /// The OBJ text, with the comment on its first line.
  std::string Text(const std::string& comment) const;
};

/// One of the four kinds, its sizes drawn up to about size.
Model RandomModel(SceneRng& rng, float size);

}  // namespace ovoid_scene_gen

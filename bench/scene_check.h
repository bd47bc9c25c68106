// Reference values of the generated scenes (sums and sample values, from the doubles before
// any rounding to float), so that a host whose generator drifted stops before it measures
// different work.
#pragma once

#include <string>
#include <vector>

#include "scene_gen.h"

namespace ovoid_bench {

/// Each check appends one line per value that differs from its reference ("what: got X,
/// want Y"); sizes without reference values are checked on what they share with the others.
void CheckTerrain(const Terrain& terrain, std::vector<std::string>& errors);
/// fall is the full set of 1000 spheres; its first 100 are checked as well.
void CheckFall(const std::vector<FallSphere>& fall, std::vector<std::string>& errors);
void CheckCrowd(const Crowd& crowd, std::vector<std::string>& errors);
/// rays is the full set of 100 000 segments.
void CheckRays(const std::vector<RaySegment>& rays, std::vector<std::string>& errors);

}  // namespace ovoid_bench

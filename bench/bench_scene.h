// What one host process runs: the scene named on its command line, generated and checked
// against the reference values, and the row of results it prints for scripts/bench.
#pragma once

#include <string>
#include <vector>

#include "scene_gen.h"

namespace ovoid_bench {

enum class SceneKind { kFall, kCrowd, kRays, kIndex };

struct SceneRequest {
  SceneKind kind = SceneKind::kFall;
  int count = 0;     ///< spheres, or rays; unused for the index build
  int terrainN = 0;  ///< 0 when the scene has no terrain
};

/// "fall(1000) terrain(362)", "crowd(500)", "rays(100000) terrain(362)", "index terrain(362)".
std::string SceneName(const SceneRequest& request);

/// Reads "fall M N", "crowd M", "rays K N" or "index N" from words; false with the reason.
bool ParseScene(const std::vector<std::string>& words, SceneRequest& request, std::string& error);

struct SceneData {
  Terrain terrain;               ///< n = 0 when the scene has none
  std::vector<FallSphere> fall;  ///< the first M spheres
  Crowd crowd;
  std::vector<RaySegment> rays;  ///< the first K segments
};

/// Generates what the scene needs and checks it (whole sets, then cut to size); errors lists
/// every value that differs from its reference.
SceneData PrepareScene(const SceneRequest& request, std::vector<std::string>& errors);

/// Generates every scene of the benchmark and checks them all.
void CheckAllScenes(std::vector<std::string>& errors);

}  // namespace ovoid_bench

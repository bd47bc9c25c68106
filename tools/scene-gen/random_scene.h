// Random scene scripts for ovoid-run, one per seed: meshes from triangles and from OBJ
// files, ellipsoids of mixed sizes and offsets under every response and setting, moving
// meshes, objects freed, replaced and deactivated between frames, rays, contact queries,
// the collision stack and the angle exports. The same seed always gives the same text, so a
// scene is named by its seed alone and any host can be held to another's transcript.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ovoid_scene_gen {

struct GeneratedFile {
  std::string name;  ///< file name, beside the scene
  std::string text;
};

struct GeneratedScene {
  std::string name;  ///< "random-SEED"
  std::string text;  ///< the scene script; its OBJ files are named relative to it
  std::vector<GeneratedFile> objFiles;
};

/// The scene of one seed.
GeneratedScene GenerateScene(uint64_t seed);

}  // namespace ovoid_scene_gen

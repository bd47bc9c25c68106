/*
 * Turns a host's command-line words into a SceneRequest, names the scene for the CSV, and produces
 * its checked input data. Fall spheres and ray segments are always generated and checked as full
 * sets, then cut to the first M or K, so the checks see the same data at any requested size.
 * Crowds are generated at the requested size, and terrain at the requested N. CheckAllScenes runs
 * the same checks over each size the benchmark uses.
 */
#include "bench_scene.h"

#include <cstdio>
#include <cstdlib>

#include "scene_check.h"

namespace ovoid_bench {
namespace {

// These are the full set sizes and also the upper limits ParseScene accepts for fall and rays
// counts, so the later resize only ever shrinks.
constexpr int kAllFall = 1000;
constexpr int kAllRays = 100000;

bool ReadCount(const std::string& word, int low, int high, int& out) {
  char* end = nullptr;
  const long value = std::strtol(word.c_str(), &end, 10);
  // The whole word must be a base-10 number within low..high inclusive. "12x" fails the *end test,
  // and "" is rejected explicitly.
  if (word.empty() || *end != '\0' || value < low || value > high) return false;
  out = static_cast<int>(value);
  return true;
}

}  // namespace

std::string SceneName(const SceneRequest& request) {
  const std::string count = std::to_string(request.count);
  const std::string terrain = std::to_string(request.terrainN);
  char name[96] = "";
  switch (request.kind) {
    case SceneKind::kFall:
      std::snprintf(name, sizeof name, "fall(%s) terrain(%s)", count.c_str(), terrain.c_str());
      break;
    case SceneKind::kCrowd:
      std::snprintf(name, sizeof name, "crowd(%s)", count.c_str());
      break;
    case SceneKind::kRays:
      std::snprintf(name, sizeof name, "rays(%s) terrain(%s)", count.c_str(), terrain.c_str());
      break;
    case SceneKind::kIndex:
      std::snprintf(name, sizeof name, "index terrain(%s)", terrain.c_str());
      break;
  }
  return name;
}

bool ParseScene(const std::vector<std::string>& words, SceneRequest& request, std::string& error) {
  const auto wantWords = [&](std::size_t n) {
    if (words.size() == n) return true;
    // The message counts the numbers after the scene word, so "fall 10" reports "'fall' takes 2
    // numbers".
    error = "'" + words[0] + "' takes " + std::to_string(n - 1) + " numbers";
    return false;
  };
  const auto count = [&](std::size_t at, int high) {
    if (ReadCount(words[at], 1, high, request.count)) return true;
    error = "bad count '" + words[at] + "' (1.." + std::to_string(high) + ")";
    return false;
  };
  const auto terrain = [&](std::size_t at) {
    if (ReadCount(words[at], 1, 2000, request.terrainN)) return true;
    error = "bad terrain size '" + words[at] + "'";
    return false;
  };
  if (words.empty()) {
    error = "no scene given";
    return false;
  }
  if (words[0] == "fall") {
    request.kind = SceneKind::kFall;
    // The && chain stops at the first failure, so counts are parsed only once the word count is
    // right, which keeps words[at] in range.
    return wantWords(3) && count(1, kAllFall) && terrain(2);
  }
  if (words[0] == "crowd") {
    request.kind = SceneKind::kCrowd;
    // The crowd limit of 5000 is the largest crowd CheckAllScenes checks.
    return wantWords(2) && count(1, 5000);
  }
  if (words[0] == "rays") {
    request.kind = SceneKind::kRays;
    return wantWords(3) && count(1, kAllRays) && terrain(2);
  }
  if (words[0] == "index") {
    request.kind = SceneKind::kIndex;
    return wantWords(2) && terrain(1);
  }
  error = "unknown scene '" + words[0] + "'";
  return false;
}

SceneData PrepareScene(const SceneRequest& request, std::vector<std::string>& errors) {
  SceneData data;
  // terrainN stays at its default 0 for crowds, so no terrain is generated and data.terrain keeps
  // n = 0.
  if (request.terrainN > 0) {
    data.terrain = GenerateTerrain(request.terrainN);
    CheckTerrain(data.terrain, errors);
  }
  switch (request.kind) {
    case SceneKind::kFall:
      data.fall = GenerateFall(kAllFall);
      CheckFall(data.fall, errors);
      // The cut comes after the check, so the reference comparison always covers the full set of
      // kAllFall spheres.
      data.fall.resize(request.count);
      break;
    case SceneKind::kCrowd:
      data.crowd = GenerateCrowd(request.count);
      CheckCrowd(data.crowd, errors);
      break;
    case SceneKind::kRays:
    case SceneKind::kIndex:
      data.rays = GenerateRays(kAllRays);
      CheckRays(data.rays, errors);
      // The index scene keeps the full set of segments; only rays is cut to its count.
      if (request.kind == SceneKind::kRays) data.rays.resize(request.count);
      break;
  }
  return data;
}

void CheckAllScenes(std::vector<std::string>& errors) {
  // These are the sizes the chart and table expect: terrains 32, 128 and 362, and crowds of 500,
  // 2000 and 5000.
  for (int n : {32, 128, 362}) CheckTerrain(GenerateTerrain(n), errors);
  CheckFall(GenerateFall(kAllFall), errors);
  for (int m : {500, 2000, 5000}) CheckCrowd(GenerateCrowd(m), errors);
  CheckRays(GenerateRays(kAllRays), errors);
}

}  // namespace ovoid_bench

// The random scene generator: a seed names one scene, every scene it writes is one the runner
// reads, and the fixed set that scripts/test runs on every platform reaches every export,
// response and setting a host can use.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "exports_table.h"
#include "random_scene.h"
#include "scene_script.h"
#include "temp_path.h"

namespace ovoid_scene_gen {
namespace {

// scripts/test runs seeds 1..1000; the first 200 of them already reach everything.
constexpr uint64_t kFixedSet = 200;

TEST(RandomScene, ASeedAlwaysGivesTheSameScene) {
  const GeneratedScene a = GenerateScene(17);
  const GeneratedScene b = GenerateScene(17);
  EXPECT_EQ(a.name, "random-17");
  EXPECT_EQ(a.text, b.text);
  ASSERT_EQ(a.objFiles.size(), b.objFiles.size());
  for (std::size_t i = 0; i < a.objFiles.size(); ++i) {
    EXPECT_EQ(a.objFiles[i].name, b.objFiles[i].name);
    EXPECT_EQ(a.objFiles[i].text, b.objFiles[i].text);
  }
  EXPECT_NE(GenerateScene(18).text, a.text);
}

TEST(RandomScene, TheFixedSetParsesAndReachesEverything) {
  std::set<std::string> exports;
  std::set<uint32_t> methods, responses, dynamicResponses, concaveModes, sizeModes, optimize;
  bool velocity = false;
  bool step = false;
  for (uint64_t seed = 1; seed <= kFixedSet; ++seed) {
    SCOPED_TRACE(seed);
    const GeneratedScene scene = GenerateScene(seed);
    for (const GeneratedFile& file : scene.objFiles) WriteTempFile(file.name, file.text);
    const std::string path = WriteTempFile(scene.name + ".scene", scene.text);
    ovoid_run::Scene parsed;
    std::string error;
    ASSERT_TRUE(ovoid_run::LoadScene(path, parsed, error)) << error;
    for (const ovoid_run::Statement& s : parsed.statements) {
      velocity |= s.kind == ovoid_run::StatementKind::kVelocity;
      step |= s.kind == ovoid_run::StatementKind::kStep;
      if (s.kind != ovoid_run::StatementKind::kCall) continue;
      const std::string name = ovoid_run::kExports[s.exportIndex].name;
      exports.insert(name);
      if (name == "SetCollisionsNUV") {
        methods.insert(s.args[2]);
        responses.insert(s.args[3]);
        dynamicResponses.insert(s.args[4]);
      }
      if (name == "SetConcaveModeNUV") concaveModes.insert(s.args[0]);
      if (name == "SetEllipSizeModeNUV") sizeModes.insert(s.args[0]);
      if (name == "SetEllipOptimizeNUV") optimize.insert(s.args[0]);
    }
  }
  EXPECT_TRUE(velocity);
  EXPECT_TRUE(step);
  for (const ovoid_run::ExportInfo& info : ovoid_run::kExports) {
    // Left out on purpose: on Windows it makes a rejected call open a box and wait.
    if (std::string(info.name) == "StartCollisionDebugNUV") continue;
    EXPECT_TRUE(exports.count(info.name)) << info.name << " is never called";
  }
  auto covers = [](const std::set<uint32_t>& seen, uint32_t first, uint32_t last) {
    for (uint32_t v = first; v <= last; ++v) {
      if (!seen.count(v)) return false;
    }
    return true;
  };
  EXPECT_TRUE(covers(methods, 1, 2));
  EXPECT_TRUE(covers(responses, 1, 5));
  EXPECT_TRUE(covers(dynamicResponses, 1, 3));
  EXPECT_TRUE(covers(concaveModes, 1, 6));
  EXPECT_TRUE(covers(sizeModes, 0, 1));
  EXPECT_TRUE(covers(optimize, 0, 1));
}

}  // namespace
}  // namespace ovoid_scene_gen

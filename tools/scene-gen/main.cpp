// ovoid-scene-gen: writes the random scene of each seed, with its OBJ files beside it.
#include <charconv>
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>

#include "random_scene.h"

namespace {

constexpr const char* kUsage =
    "usage: ovoid-scene-gen [--out DIR] FIRST [LAST]\n"
    "  Writes the random scene of every seed from FIRST to LAST (default: FIRST alone) as\n"
    "  DIR/random-SEED.scene, with the OBJ files it reads beside it (DIR: default '.').\n"
    "  The same seed always gives the same scene.\n";

// Only a whole unsigned decimal is accepted. Empty text, a sign, trailing characters such as
// "12x", or a value beyond 64 bits is rejected.
bool ParseSeed(std::string_view text, uint64_t& seed) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seed);
  return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

// The file is truncated, and the stream is checked after close so that a failed final flush also
// counts. The path is reported on stderr.
bool Write(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) std::fprintf(stderr, "ovoid-scene-gen: cannot write %s\n", path.c_str());
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir = ".";
  uint64_t seeds[2] = {0, 0};
  int count = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    // "--out" given last, with no value, falls through to the seed parse and is reported as
    // unexpected.
    if (arg == "--out" && i + 1 < argc) {
      dir = argv[++i];
    } else if (count < 2 && ParseSeed(arg, seeds[count])) {
      ++count;
    } else {
      std::fprintf(stderr, "ovoid-scene-gen: unexpected argument '%s'\n%s", argv[i], kUsage);
      return 2;
    }
  }
  if (count == 0) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  // If LAST is below FIRST, nothing is written and the exit is 0.
  const uint64_t last = count == 2 ? seeds[1] : seeds[0];
  for (uint64_t seed = seeds[0]; seed <= last; ++seed) {
    const ovoid_scene_gen::GeneratedScene scene = ovoid_scene_gen::GenerateScene(seed);
    if (!Write(dir + "/" + scene.name + ".scene", scene.text)) return 1;
    for (const auto& file : scene.objFiles) {
      if (!Write(dir + "/" + file.name, file.text)) return 1;
    }
    // Incrementing UINT64_MAX would wrap to 0 and never end the loop, so it stops here.
    if (seed == UINT64_MAX) break;
  }
  return 0;
}

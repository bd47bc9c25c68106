// The part both benchmark hosts share: the command line, the generated and checked scene,
// the clock, and the CSV row that scripts/bench collects. Each host supplies only the
// function that runs a scene through its library.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "bench_scene.h"
#include "sanity.h"

namespace ovoid_bench {

struct HostOptions {
  int rep = 1;
  std::string library;    ///< --lib PATH (the Ovoid host's shared library)
  std::string positions;  ///< --positions FILE: the spheres' final centres, one per line
};

/// One run of one scene by one library. Fields a scene does not have stay unset.
struct RunRow {
  std::string unit;    ///< "ms/frame", "us/ray" or "ms"
  double time = 0;     ///< per frame, per ray, or the whole index build
  int count = 0;       ///< frames or rays timed
  double setupMs = 0;  ///< scene set-up in the library, not timed with the frames
  /// The spheres' centres after the last frame, as the library reports them; the sanity
  /// figures of fall and crowd are measured on them.
  std::vector<Point> centres;
  bool hasFall = false;
  FallSanity fall;
  bool hasCrowd = false;
  CrowdSanity crowd;
  bool hasRays = false;
  int rayHits = 0;
  double fractionSum = 0;  ///< hit distance over segment length, summed over the hits
  long sweeps = -1;        ///< sweeps, contacts and contacts at t = 0, when the host counts them
  long contacts = -1;
  long hitsAtT0 = -1;
};

using SceneRunner = bool (*)(const HostOptions& options, const SceneRequest& request,
                             const SceneData& data, RunRow& row, std::string& error);

/// host [--rep R] [--lib PATH] [--positions FILE] (header | check | fall M N | crowd M | rays K N |
/// index N) Prints the run's CSV row on standard output and a readable line on standard error. Exit
/// status 0 on success, 2 for a bad command line, 3 when the generated scene differs from the
/// reference values, 4 when the run failed.
int HostMain(int argc, char** argv, const char* library, SceneRunner run);

using Clock = std::chrono::steady_clock;

inline double MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace ovoid_bench

/*
 * Runs one benchmark host process. HostMain reads the options and scene words, handles "header"
 * and "check" directly, and otherwise generates and checks the scene, passes it to the library's
 * SceneRunner, then adds fall or crowd sanity figures measured on the centres the run reports.
 * Each run prints twice: a CSV row on standard output whose columns follow kHeader, and a readable
 * line on standard error. The exit status separates a bad command line (2), scene data that
 * differs from its reference values (3), and a failed run or positions write (4).
 */
#include "bench_host.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace ovoid_bench {
namespace {

// The column order must match CsvRow field for field: seven fixed, seven fall, two crowd, two ray
// and three count columns, 21 in all.
constexpr const char* kHeader =
    "scene,library,rep,unit,time,count,setup_ms,over,rest_avg,rest_min,pen_max,pen_deep,"
    "below,fell_off,closest,overlapping,ray_hits,fraction_sum,sweeps,contacts,hits_at_t0";

std::string Number(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.9g", value);
  return text;
}

// A negative count is RunRow's -1 default, meaning the host did not count, and it is written as an
// empty field.
std::string Count(long value) {
  return value < 0 ? std::string() : std::to_string(value);
}

std::string CsvRow(const std::string& scene, const char* library, int rep, const RunRow& row) {
  std::string line = scene + "," + library + "," + std::to_string(rep) + "," + row.unit + "," +
                     Number(row.time) + "," + std::to_string(row.count) + "," +
                     Number(row.setupMs) + ",";
  // Absent groups still write their commas, so every row has all 21 fields; the fall group is
  // seven empty ones.
  if (row.hasFall) {
    const FallSanity& f = row.fall;
    line += std::to_string(f.over) + "," + Number(f.restAvg) + "," + Number(f.restMin) + "," +
            Number(f.penMax) + "," + std::to_string(f.penDeep) + "," + std::to_string(f.below) +
            "," + std::to_string(f.fellOff) + ",";
  } else {
    line += ",,,,,,,";
  }
  line += row.hasCrowd
              ? Number(row.crowd.closest) + "," + std::to_string(row.crowd.overlapping) + ","
              : std::string(",,");
  line += row.hasRays ? std::to_string(row.rayHits) + "," + Number(row.fractionSum) + ","
                      : std::string(",,");
  // No trailing comma here, because the counts are the last three columns.
  line += Count(row.sweeps) + "," + Count(row.contacts) + "," + Count(row.hitsAtT0);
  return line;
}

std::string Readable(const std::string& scene, const char* library, int rep, const RunRow& row) {
  char text[512];
  // Each later snprintf appends at text + used, so the optional parts follow the time in the order
  // fall, crowd, rays.
  int used = std::snprintf(text, sizeof text, "%-26s %-6s rep %d: %10.4f %s", scene.c_str(),
                           library, rep, row.time, row.unit.c_str());
  if (row.hasFall) {
    used += std::snprintf(text + used, sizeof text - used,
                          "  rest avg %.4f min %.4f  pen max %.4f (%d > 1e-3)  below %d  off %d",
                          row.fall.restAvg, row.fall.restMin, row.fall.penMax, row.fall.penDeep,
                          row.fall.below, row.fall.fellOff);
  }
  if (row.hasCrowd) {
    used += std::snprintf(text + used, sizeof text - used, "  closest %.5f  overlapping %d",
                          row.crowd.closest, row.crowd.overlapping);
  }
  if (row.hasRays) {
    used += std::snprintf(text + used, sizeof text - used, "  hits %d  fraction sum %.6f",
                          row.rayHits, row.fractionSum);
  }
  return text;
}

bool WritePositions(const std::string& path, const std::vector<Point>& centres) {
  std::FILE* file = std::fopen(path.c_str(), "w");
  if (file == nullptr) return false;
  std::fprintf(file, "sphere,x,y,z\n");
  for (std::size_t i = 0; i < centres.size(); ++i) {
    // One line per sphere, with its index followed by the coordinates.
    std::fprintf(file, "%zu,%.9g,%.9g,%.9g\n", i, centres[i][0], centres[i][1], centres[i][2]);
  }
  // fclose's result is what is returned, so a buffered write that fails on close still counts as
  // failure.
  return std::fclose(file) == 0;
}

void PrintErrors(const char* what, const std::vector<std::string>& errors) {
  std::fprintf(stderr, "%s:\n", what);
  for (const std::string& e : errors) std::fprintf(stderr, "  %s\n", e.c_str());
}

}  // namespace

int HostMain(int argc, char** argv, const char* library, SceneRunner run) {
  HostOptions options;
  std::vector<std::string> words;
  // Options may appear anywhere among the words. A flag with no value after it falls through to
  // words and makes ParseScene reject the line. --rep goes through atoi, so text that is not a
  // number gives 0.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--rep" && i + 1 < argc) {
      options.rep = std::atoi(argv[++i]);
    } else if (arg == "--lib" && i + 1 < argc) {
      options.library = argv[++i];
    } else if (arg == "--positions" && i + 1 < argc) {
      options.positions = argv[++i];
    } else {
      words.push_back(arg);
    }
  }
  const char* usage =
      "usage: %s [--rep R] [--lib PATH] [--positions FILE] (header | check | fall M N | crowd M |"
      " rays K N | index N)\n";
  // "header" and "check" are honoured only as the sole word.
  if (words.size() == 1 && words[0] == "header") {
    std::printf("%s\n", kHeader);
    return 0;
  }
  if (words.size() == 1 && words[0] == "check") {
    std::vector<std::string> errors;
    CheckAllScenes(errors);
    if (!errors.empty()) {
      PrintErrors("the generated scenes differ from their reference values", errors);
      return 3;
    }
    std::fprintf(stderr, "%s host: every generated scene matches its reference values\n", library);
    return 0;
  }
  SceneRequest request;
  std::string error;
  if (!ParseScene(words, request, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    std::fprintf(stderr, usage, argv[0]);
    return 2;
  }
  const std::string scene = SceneName(request);
  std::vector<std::string> errors;
  const SceneData data = PrepareScene(request, errors);
  // Any difference from the reference values stops the host before the runner is called, so no
  // library is timed on data that differs.
  if (!errors.empty()) {
    PrintErrors((scene + ": the generated scene differs from its reference values").c_str(),
                errors);
    return 3;
  }
  RunRow row;
  if (!run(options, request, data, row, error)) {
    std::fprintf(stderr, "%s, %s: %s\n", scene.c_str(), library, error.c_str());
    return 4;
  }
  // Sanity is measured here rather than in the runners, so both libraries are judged by the same
  // code on the centres they report. Rays and index rows get none.
  if (request.kind == SceneKind::kFall) {
    row.hasFall = true;
    row.fall = MeasureFall(StoreTerrain(data.terrain), row.centres);
  } else if (request.kind == SceneKind::kCrowd) {
    row.hasCrowd = true;
    row.crowd = MeasureCrowd(row.centres);
  }
  if (!options.positions.empty() && !WritePositions(options.positions, row.centres)) {
    std::fprintf(stderr, "cannot write %s\n", options.positions.c_str());
    return 4;
  }
  // The CSV row goes alone to standard output so collected output stays a clean CSV; the readable
  // line goes to standard error.
  std::printf("%s\n", CsvRow(scene, library, options.rep, row).c_str());
  std::fprintf(stderr, "%s\n", Readable(scene, library, options.rep, row).c_str());
  return 0;
}

}  // namespace ovoid_bench

// ovoid_bench_report CSV SVG: prints the benchmark table of the runs in CSV and draws SVG.
#include "bench_report.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace ovoid_bench {
namespace {

// These columns are compared between runs of the same scene and library to set sanityVaries. time
// and setup_ms are left out, since they differ from run to run.
const char* const kSanityColumns[] = {"over",        "rest_avg", "rest_min",    "pen_max",
                                      "pen_deep",    "below",    "fell_off",    "closest",
                                      "overlapping", "ray_hits", "fraction_sum"};

std::vector<std::string> SplitCsv(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream stream(line);
  std::string field;
  while (std::getline(stream, field, ',')) fields.push_back(field);
  if (!line.empty() && line.back() == ',') fields.emplace_back();
  return fields;
}

// values is taken by copy, so sorting leaves the caller's order alone. An even count averages the
// middle two: {1, 3, 4, 10} gives 3.5. It is called only for libraries that received at least one
// time.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

}  // namespace

bool ReadRuns(const std::string& path, std::vector<SceneRuns>& scenes, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot read " + path;
    return false;
  }
  std::string line;
  if (!std::getline(in, line)) {
    error = path + " is empty";
    return false;
  }
  const std::vector<std::string> header = SplitCsv(line);
  // Only these four columns are required. Any other missing column reads as an empty string.
  for (const char* need : {"scene", "library", "unit", "time"}) {
    if (std::find(header.begin(), header.end(), need) == header.end()) {
      error = path + " has no column " + need;
      return false;
    }
  }
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    const std::vector<std::string> fields = SplitCsv(line);
    std::map<std::string, std::string> row;
    for (std::size_t i = 0; i < header.size(); ++i) {
      // A short row fills its missing columns with empty strings, and fields beyond the header are
      // ignored.
      row[header[i]] = i < fields.size() ? fields[i] : std::string();
    }
    // The linear search keeps scenes in the order they first appear. The unit recorded is the one
    // from the scene's first row.
    auto scene = std::find_if(scenes.begin(), scenes.end(),
                              [&](const SceneRuns& s) { return s.scene == row["scene"]; });
    if (scene == scenes.end()) {
      scenes.push_back({row["scene"], row["unit"], {}});
      scene = scenes.end() - 1;
    }
    LibraryRuns& runs = scene->libraries[row["library"]];
    // strtod gives 0 for a time it cannot parse.
    runs.times.push_back(std::strtod(row["time"].c_str(), nullptr));
    if (runs.first.empty()) {
      // The map is empty only until the library's first row is stored, so every later row is
      // compared with that first one.
      runs.first = row;
    } else {
      for (const char* column : kSanityColumns) {
        if (row[column] != runs.first[column]) runs.sanityVaries = true;
      }
    }
  }
  for (SceneRuns& scene : scenes) {
    for (auto& [name, runs] : scene.libraries) {
      runs.min = *std::min_element(runs.times.begin(), runs.times.end());
      runs.median = Median(runs.times);
    }
  }
  return true;
}

}  // namespace ovoid_bench

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s RUNS.csv CHART.svg\n", argv[0]);
    return 2;
  }
  std::vector<ovoid_bench::SceneRuns> scenes;
  std::string error;
  if (!ovoid_bench::ReadRuns(argv[1], scenes, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  // The table is printed before the chart is written, so it appears even when the chart cannot be
  // written.
  std::fputs(ovoid_bench::FormatTable(scenes).c_str(), stdout);
  if (!ovoid_bench::WriteChart(scenes, argv[2])) {
    std::fprintf(stderr, "cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}

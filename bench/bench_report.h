// The benchmark's report: out/bench.csv read back, each scene's times per library reduced to
// minimum and median, printed as one table and drawn as a chart.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace ovoid_bench {

/// One library's runs of one scene.
struct LibraryRuns {
  std::vector<double> times;
  double min = 0;
  double median = 0;
  /// The first run's row, by column name; the sanity figures are read from it.
  std::map<std::string, std::string> first;
  /// Whether a later run gave other sanity figures than the first (they should not).
  bool sanityVaries = false;
};

struct SceneRuns {
  std::string scene;
  std::string unit;
  std::map<std::string, LibraryRuns> libraries;  ///< "ovoid", "bullet"

  const LibraryRuns* Find(const std::string& library) const {
    auto it = libraries.find(library);
    return it == libraries.end() ? nullptr : &it->second;
  }
};

/// Reads the CSV written by scripts/bench; scenes in the order they first appear. False
/// with the reason when the file cannot be read or lacks a column.
bool ReadRuns(const std::string& path, std::vector<SceneRuns>& scenes, std::string& error);

/// The table, in Markdown, with a note under it on how to read it.
std::string FormatTable(const std::vector<SceneRuns>& scenes);

/// Time per frame against mesh size (fall(1000)) and against crowd size, both libraries, on
/// log scales. False when the file cannot be written.
bool WriteChart(const std::vector<SceneRuns>& scenes, const std::string& path);

}  // namespace ovoid_bench

/*
 * Formats the runs read back from the CSV as one Markdown table. Each scene gets a row in the
 * order ReadRuns found them, with each library's minimum and median, the Ovoid÷Bullet ratios of
 * medians and of minima, and a sanity summary from each library's first-run row. The summary's
 * kind is chosen by which column is non-empty, checking fall, then crowd, then rays, and it is
 * marked when later runs gave other figures. A note under the table gives the largest Ovoid run
 * count and explains the columns.
 */
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_report.h"

namespace ovoid_bench {
namespace {

// Three or four significant figures, without an exponent.
std::string Time(double value) {
  char text[32];
  const double magnitude = value < 0 ? -value : value;
  // The magnitude picks the decimals, so negatives format like positives: 123.4 becomes "123",
  // 42.37 becomes "42.4", 3.456 becomes "3.46" and 0.01234 becomes "0.012".
  const int decimals = magnitude >= 100 ? 0 : magnitude >= 10 ? 1 : magnitude >= 1 ? 2 : 3;
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

double Field(const std::map<std::string, std::string>& row, const char* column) {
  auto it = row.find(column);
  // A missing column, an empty field or text that is not a number all give 0.
  return it == row.end() ? 0.0 : std::strtod(it->second.c_str(), nullptr);
}

bool Has(const std::map<std::string, std::string>& row, const char* column) {
  auto it = row.find(column);
  // Has tells an empty field from a real zero, since CsvRow leaves the fields of absent groups
  // empty.
  return it != row.end() && !it->second.empty();
}

std::string Sanity(const LibraryRuns* runs) {
  if (runs == nullptr) return "";
  const auto& r = runs->first;
  char text[256] = "";
  // The checks run fall, then crowd, then rays. An index row has none of these, so its text stays
  // empty apart from any "differs" mark.
  if (Has(r, "rest_avg")) {
    std::snprintf(text, sizeof text,
                  "rest avg %.4f, min %.4f; pen max %.4f, %d > 1e-3; %d below; %d fell off",
                  Field(r, "rest_avg"), Field(r, "rest_min"), Field(r, "pen_max"),
                  static_cast<int>(Field(r, "pen_deep")), static_cast<int>(Field(r, "below")),
                  static_cast<int>(Field(r, "fell_off")));
  } else if (Has(r, "closest")) {
    std::snprintf(text, sizeof text, "closest pair %.5f; %d pairs < 2 - 1e-3", Field(r, "closest"),
                  static_cast<int>(Field(r, "overlapping")));
  } else if (Has(r, "ray_hits")) {
    std::snprintf(text, sizeof text, "%d hits; fraction sum %.4f",
                  static_cast<int>(Field(r, "ray_hits")), Field(r, "fraction_sum"));
  }
  std::string sanity = text;
  if (runs->sanityVaries) sanity += " (differs between runs)";
  return sanity;
}

// 262088 as "262,088".
std::string Grouped(long value) {
  const std::string digits = std::to_string(value);
  std::string out;
  for (std::size_t k = 0; k < digits.size(); ++k) {
    // A comma goes before digit k when the digits left, size - k, are a multiple of three. For
    // "262088", k = 3 leaves 3, which gives "262,088".
    if (k > 0 && (digits.size() - k) % 3 == 0) out.push_back(',');
    out.push_back(digits[k]);
  }
  return out;
}

std::string Label(const SceneRuns& scene) {
  // rfind with position 0 tests whether the name starts with "index ".
  if (scene.scene.rfind("index ", 0) == 0) {
    // "index terrain(N)": the mesh's search index, 2 N^2 triangles.
    const long n = std::strtol(scene.scene.c_str() + scene.scene.find('(') + 1, nullptr, 10);
    const std::string count = Grouped(2 * n * n);
    char label[96];
    std::snprintf(label, sizeof label, "mesh index build, %s, %s triangles",
                  scene.scene.c_str() + 6, count.c_str());
    return label;
  }
  return scene.scene;
}

}  // namespace

std::string FormatTable(const std::vector<SceneRuns>& scenes) {
  std::string out =
      "| scene | unit | Ovoid min | Ovoid median | Bullet min | Bullet median | Ovoid÷Bullet "
      "(medians) | (minima) | Ovoid sanity | Bullet sanity |\n"
      "|---|---|--:|--:|--:|--:|--:|--:|---|---|\n";
  int runs = 0;
  for (const SceneRuns& scene : scenes) {
    const LibraryRuns* ovoid = scene.Find("ovoid");
    const LibraryRuns* bullet = scene.Find("bullet");
    std::string ratio = " | ";
    // The ratio cells stay empty when either library is missing or Bullet's median or minimum is
    // not positive, which avoids dividing by zero.
    if (ovoid != nullptr && bullet != nullptr && bullet->median > 0 && bullet->min > 0) {
      char text[64];
      std::snprintf(text, sizeof text, "%.3g | %.3g", ovoid->median / bullet->median,
                    ovoid->min / bullet->min);
      ratio = text;
    }
    out += "| " + Label(scene) + " | " + scene.unit + " | " +
           (ovoid ? Time(ovoid->min) + " | " + Time(ovoid->median) : std::string(" | ")) + " | " +
           (bullet ? Time(bullet->min) + " | " + Time(bullet->median) : std::string(" | ")) +
           " | " + ratio + " | " + Sanity(ovoid) + " | " + Sanity(bullet) + " |\n";
    // The run count in the note comes from Ovoid's rows only, taking the largest over all scenes.
    if (ovoid != nullptr) runs = std::max(runs, static_cast<int>(ovoid->times.size()));
  }
  out += "\n" + std::to_string(runs) +
         " run(s) per scene and library, interleaved. Ratio > 1: Ovoid is slower.\n"
         "fall sanity: over spheres still over the terrain, centre height above the surface"
         " (rest) and how far the centre is closer than 1 to the mesh (pen).\n"
         "mesh index build: Ovoid, the first query's extra time on a fresh terrain; Bullet,"
         " making the btBvhTriangleMeshShape.\n";
  return out;
}

}  // namespace ovoid_bench

// The chart: two log-log panels side by side, time per frame against the number of terrain
// triangles for fall(1000), and against the number of spheres for the crowds, one line per
// library through the medians, with each median written beside its point.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "bench_report.h"

namespace ovoid_bench {
namespace {

// Each entry is one library drawn in every panel. The order matters: entry 0 gets its value labels
// above and to the left of each point, and DrawPanel's "not run" test looks at lines[0] and
// lines[1].
struct Series {
  const char* library;
  const char* title;
  const char* colour;
};
// The library key is looked up with SceneRuns::Find, so it must equal the CSV's library column.
// The title appears in the legend, and the colour is used for the line, the points and the value
// labels.
constexpr Series kSeries[] = {{"ovoid", "Ovoid", "#d95f02"}, {"bullet", "Bullet", "#1b9e77"}};

struct Point2 {
  double x, y;
};

// xs[k] is the x value plotted for scenes[k], so the two vectors run in parallel. xs must be
// ascending, because its front and back set the x range.
struct Panel {
  std::string title, xLabel;
  std::vector<double> xs;  ///< the sizes, in order
  std::vector<std::string> scenes;
};

// Each panel is 440 by 330. The plot area inside it is 440 - 70 - 20 = 350 wide and 330 - 40 - 50
// = 240 high, which leaves margins for the title, the tick labels and the axis titles.
constexpr double kPanelWidth = 440, kPanelHeight = 330;
constexpr double kLeft = 70, kRight = 20, kTop = 40, kBottom = 50;

std::string Format(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// Non-negative exponents print as plain integers (1, 10, 1000000) rather than in %g's exponent
// form for large values. Negative exponents use %g, so exponent -2 gives "0.01".
std::string DecadeLabel(int exponent) {
  if (exponent >= 0) return Format("%.0f", std::pow(10.0, exponent));
  return Format("%g", std::pow(10.0, exponent));
}

void DrawPanel(std::string& svg, const Panel& panel, const std::vector<SceneRuns>& scenes,
               double originX) {
  // The medians of each library at each size that was run.
  std::vector<std::vector<Point2>> lines(std::size(kSeries));
  // Both bounds start at the infinities so the first median sets them. They stay infinite when no
  // point is found, and the empty test below returns before log10 ever sees them.
  double lowY = INFINITY, highY = -INFINITY;
  for (std::size_t k = 0; k < panel.scenes.size(); ++k) {
    for (const SceneRuns& s : scenes) {
      // Scenes are matched by exact name. A size with no runs adds no point, so a line can have
      // fewer points than panel.xs.
      if (s.scene != panel.scenes[k]) continue;
      for (std::size_t l = 0; l < std::size(kSeries); ++l) {
        const LibraryRuns* runs = s.Find(kSeries[l].library);
        // This rejects zero, negative and NaN medians, none of which a log scale can place.
        if (runs == nullptr || !(runs->median > 0)) continue;
        lines[l].push_back({panel.xs[k], runs->median});
        lowY = std::min(lowY, runs->median);
        highY = std::max(highY, runs->median);
      }
    }
  }
  const double plotW = kPanelWidth - kLeft - kRight, plotH = kPanelHeight - kTop - kBottom;
  const double x0 = originX + kLeft, y0 = kTop;
  svg += "<text x=\"" + Format("%.1f", originX + kPanelWidth / 2) +
         "\" y=\"22\" text-anchor=\"middle\" font-size=\"14\" font-weight=\"bold\">" + panel.title +
         "</text>\n";
  svg += "<rect x=\"" + Format("%.1f", x0) + "\" y=\"" + Format("%.1f", y0) + "\" width=\"" +
         Format("%.1f", plotW) + "\" height=\"" + Format("%.1f", plotH) +
         "\" fill=\"#fafafa\" stroke=\"#999\"/>\n";
  // With no median for either library, the panel shows only its title, its frame and "not run",
  // with no axes.
  if (lines[0].empty() && lines[1].empty()) {
    svg += "<text x=\"" + Format("%.1f", x0 + plotW / 2) + "\" y=\"" +
           Format("%.1f", y0 + plotH / 2) +
           "\" text-anchor=\"middle\" fill=\"#999\">not run</text>\n";
    return;
  }
  // Whole decades on y; the sizes, padded by a quarter decade, on x.
  const int lowDecade = static_cast<int>(std::floor(std::log10(lowY)));
  // The max keeps at least one decade, so py never divides by zero. For example, when every median
  // is exactly 10, the range becomes 10 to 100.
  const int highDecade = std::max(lowDecade + 1, static_cast<int>(std::ceil(std::log10(highY))));
  // A quarter decade of padding on each side keeps the end points off the frame. For xs 2048 to
  // 262088, the axis runs from log10 3.06 to 5.67.
  const double lowX = std::log10(panel.xs.front()) - 0.25;
  const double highX = std::log10(panel.xs.back()) + 0.25;
  const auto px = [&](double x) { return x0 + (std::log10(x) - lowX) / (highX - lowX) * plotW; };
  // Larger times map higher on the panel: the low decade lands at the bottom edge, y0 + plotH, and
  // the high decade at y0.
  const auto py = [&](double y) {
    return y0 + plotH - (std::log10(y) - lowDecade) / (highDecade - lowDecade) * plotH;
  };
  for (int e = lowDecade; e <= highDecade; ++e) {
    const double y = py(std::pow(10.0, e));
    svg += "<line x1=\"" + Format("%.1f", x0) + "\" x2=\"" + Format("%.1f", x0 + plotW) +
           "\" y1=\"" + Format("%.1f", y) + "\" y2=\"" + Format("%.1f", y) +
           "\" stroke=\"#ddd\"/>\n";
    svg += "<text x=\"" + Format("%.1f", x0 - 6) + "\" y=\"" + Format("%.1f", y + 4) +
           "\" text-anchor=\"end\" font-size=\"11\">" + DecadeLabel(e) + "</text>\n";
  }
  for (double x : panel.xs) {
    svg += "<line x1=\"" + Format("%.1f", px(x)) + "\" x2=\"" + Format("%.1f", px(x)) + "\" y1=\"" +
           Format("%.1f", y0) + "\" y2=\"" + Format("%.1f", y0 + plotH) + "\" stroke=\"#eee\"/>\n";
    svg += "<text x=\"" + Format("%.1f", px(x)) + "\" y=\"" + Format("%.1f", y0 + plotH + 16) +
           "\" text-anchor=\"middle\" font-size=\"11\">" + Format("%.0f", x) + "</text>\n";
  }
  svg += "<text x=\"" + Format("%.1f", x0 + plotW / 2) + "\" y=\"" +
         Format("%.1f", y0 + plotH + 36) + "\" text-anchor=\"middle\" font-size=\"12\">" +
         panel.xLabel + " (log scale)</text>\n";
  // The translate moves the origin to the label's anchor first, so the -90 rotation turns the text
  // about that point rather than about the SVG origin.
  svg += "<text transform=\"translate(" + Format("%.1f", originX + 18) + "," +
         Format("%.1f", y0 + plotH / 2) +
         ") rotate(-90)\" text-anchor=\"middle\" font-size=\"12\">ms per frame (log scale)"
         "</text>\n";
  for (std::size_t l = 0; l < std::size(kSeries); ++l) {
    if (lines[l].empty()) continue;
    std::string points;
    for (const Point2& p : lines[l]) {
      // Points keep the order of panel.scenes, so with ascending xs the polyline runs from left to
      // right.
      points += Format("%.1f", px(p.x)) + "," + Format("%.1f", py(p.y)) + " ";
    }
    svg += "<polyline fill=\"none\" stroke-width=\"2\" stroke=\"" + std::string(kSeries[l].colour) +
           "\" points=\"" + points + "\"/>\n";
    for (const Point2& p : lines[l]) {
      // The lines rise to the right: Ovoid's labels go above and to the left of the point,
      // Bullet's below and to the right, clear of both lines.
      const bool aboveLeft = l == 0;
      // The +16 below against -8 above makes up for text being drawn upward from its baseline, so
      // both labels sit about the same gap from the circle.
      const double labelX = aboveLeft ? px(p.x) - 7 : px(p.x) + 7;
      const double labelY = aboveLeft ? py(p.y) - 8 : py(p.y) + 16;
      svg += "<circle r=\"4\" cx=\"" + Format("%.1f", px(p.x)) + "\" cy=\"" +
             Format("%.1f", py(p.y)) + "\" fill=\"" + kSeries[l].colour + "\"/>\n";
      svg += "<text x=\"" + Format("%.1f", labelX) + "\" y=\"" + Format("%.1f", labelY) +
             "\" text-anchor=\"" + (aboveLeft ? "end" : "start") + "\" font-size=\"11\" fill=\"" +
             kSeries[l].colour + "\">" +
             Format(p.y >= 100  ? "%.0f"
                    : p.y >= 10 ? "%.1f"
                                : "%.2f",
                    p.y) +
             "</text>\n";
    }
  }
}

}  // namespace

bool WriteChart(const std::vector<SceneRuns>& scenes, const std::string& path) {
  // Fall at terrain N has 2N² triangles, so 32, 128 and 362 give 2048, 32768 and 262088. The crowd
  // sizes are sphere counts.
  const Panel fall{
      "fall(1000): time per frame against mesh size",
      "terrain triangles",
      {2048, 32768, 262088},
      {"fall(1000) terrain(32)", "fall(1000) terrain(128)", "fall(1000) terrain(362)"}};
  const Panel crowd{"crowd: time per frame against crowd size",
                    "spheres",
                    {500, 2000, 5000},
                    {"crowd(500)", "crowd(2000)", "crowd(5000)"}};
  // Two panels plus a 20-pixel gap make 900 wide. The extra 40 in height is the legend row below
  // the panels.
  const double width = 2 * kPanelWidth + 20, height = kPanelHeight + 40;
  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Format("%.0f", width) +
                    "\" height=\"" + Format("%.0f", height) +
                    "\" font-family=\"sans-serif\">\n<rect width=\"100%\" height=\"100%\" "
                    "fill=\"white\"/>\n";
  DrawPanel(svg, fall, scenes, 0);
  DrawPanel(svg, crowd, scenes, kPanelWidth + 20);
  // Legend, bottom centre; the median of the runs is what each point shows.
  double legendX = width / 2 - 150;
  for (const Series& s : kSeries) {
    svg += "<line x1=\"" + Format("%.1f", legendX) + "\" x2=\"" + Format("%.1f", legendX + 24) +
           "\" y1=\"" + Format("%.1f", height - 14) + "\" y2=\"" + Format("%.1f", height - 14) +
           "\" stroke-width=\"2\" stroke=\"" + s.colour + "\"/>\n";
    svg += "<text x=\"" + Format("%.1f", legendX + 30) + "\" y=\"" + Format("%.1f", height - 10) +
           "\" font-size=\"12\">" + s.title + "</text>\n";
    legendX += 90;
  }
  svg += "<text x=\"" + Format("%.1f", legendX) + "\" y=\"" + Format("%.1f", height - 10) +
         "\" font-size=\"12\" fill=\"#666\">points: median of the runs</text>\n</svg>\n";
  std::ofstream out(path);
  out << svg;
  // False when the file could not be opened or the write failed.
  return static_cast<bool>(out);
}

}  // namespace ovoid_bench

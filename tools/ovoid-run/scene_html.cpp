#include "scene_html.h"

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "markup.h"
#include "numbers.h"
#include "viewer_assets.h"

namespace ovoid_run {
namespace {

// A float as JSON: the transcript's shortest decimal, or a string where JSON has no number.
std::string Num(float value) {
  if (std::isnan(value)) return "\"nan\"";
  if (std::isinf(value)) return value > 0 ? "\"inf\"" : "\"-inf\"";
  return FormatFloat(value);
}

std::string Vec(const Point& p) {
  return "[" + Num(p[0]) + "," + Num(p[1]) + "," + Num(p[2]) + "]";
}

// A JSON string that is also safe inside a <script> element: no "</" can end it early.
std::string JsonString(const std::string& text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (const char ch : text) {
    const auto byte = static_cast<unsigned char>(ch);
    if (ch == '"' || ch == '\\') {
      out += '\\';
      out += ch;
    } else if (byte < 0x20 || ch == '<' || ch == '>' || ch == '&') {
      out += "\\u00";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    } else {
      out += ch;
    }
  }
  return out + "\"";
}

// One mesh with shared corners: the triangles' corners keyed by their bits, so that a
// NaN corner is one vertex like any other.
void WriteMesh(const std::vector<Triangle>& triangles, std::ostream& out) {
  std::map<std::array<uint32_t, 3>, std::size_t> index;
  std::vector<const Point*> vertices;
  std::string corners;
  for (const Triangle& t : triangles) {
    for (const Point& p : t) {
      const std::array<uint32_t, 3> key{FloatToBits(p[0]), FloatToBits(p[1]), FloatToBits(p[2])};
      const auto [it, added] = index.emplace(key, vertices.size());
      if (added) vertices.push_back(&p);
      corners += (corners.empty() ? "" : ",") + std::to_string(it->second);
    }
  }
  out << "{\"v\":[";
  for (std::size_t i = 0; i < vertices.size(); ++i) {
    const Point& p = *vertices[i];
    out << (i ? "," : "") << Num(p[0]) << ',' << Num(p[1]) << ',' << Num(p[2]);
  }
  out << "],\"t\":[" << corners << "]}";
}

void WriteObject(uint32_t number, const ObjectTrack& track, int mesh, std::ostream& out) {
  out << "{\"n\":" << number << ",\"type\":" << track.typeId
      << ",\"registered\":" << (track.registered ? "true" : "false") << ",\"ellipsoids\":[";
  for (std::size_t i = 0; i < track.ellipsoids.size(); ++i) {
    const EllipsoidTrack& e = track.ellipsoids[i];
    out << (i ? "," : "") << "{\"r\":" << Vec(e.radius) << ",\"o\":" << Vec(e.offset) << '}';
  }
  out << "],\"mesh\":" << mesh << ",\"runs\":[";
  // Runs of consecutive frames, so that a frame finds its position without a frame list.
  std::size_t start = 0;
  bool first = true;
  for (std::size_t i = 1; i <= track.path.size(); ++i) {
    if (i < track.path.size() && track.path[i].frame == track.path[i - 1].frame + 1) continue;
    out << (first ? "" : ",") << '[' << track.path[start].frame << ',' << i - start << ']';
    first = false;
    start = i;
  }
  out << "],\"pos\":[";
  for (std::size_t i = 0; i < track.path.size(); ++i) {
    const Point& p = track.path[i].position;
    out << (i ? "," : "") << Num(p[0]) << ',' << Num(p[1]) << ',' << Num(p[2]);
  }
  out << "],\"contacts\":[";
  for (std::size_t i = 0; i < track.contacts.size(); ++i) {
    const ContactPoint& c = track.contacts[i];
    out << (i ? "," : "") << c.frame << ',' << Num(c.position[0]) << ',' << Num(c.position[1])
        << ',' << Num(c.position[2]) << ',' << Num(c.normal[0]) << ',' << Num(c.normal[1]) << ','
        << Num(c.normal[2]) << ',' << c.object;
  }
  out << "]}";
}

}  // namespace

void WriteViewerData(const RunRecord& record, std::ostream& out) {
  out << "{\"scene\":" << JsonString(record.sceneName) << ",\"frames\":" << record.frames
      << ",\n\"meshes\":[";
  std::map<uint32_t, int> meshOf;
  int meshes = 0;
  for (const auto& [number, track] : record.objects) {
    // Every mesh shape of an object holds the same triangles: one is enough.
    if (track.path.empty() || track.meshes.empty() || track.meshes[0].empty()) continue;
    out << (meshes ? ",\n" : "");
    WriteMesh(track.meshes[0], out);
    meshOf[number] = meshes++;
  }
  out << "],\n\"objects\":[";
  bool first = true;
  for (const auto& [number, track] : record.objects) {
    if (track.path.empty()) continue;  // never registered when a frame was recorded
    out << (first ? "\n" : ",\n");
    const auto mesh = meshOf.find(number);
    WriteObject(number, track, mesh == meshOf.end() ? -1 : mesh->second, out);
    first = false;
  }
  out << "],\n\"rays\":[";
  for (std::size_t i = 0; i < record.rays.size(); ++i) {
    const RayTrack& r = record.rays[i];
    out << (i ? ",\n" : "\n") << "{\"frame\":" << r.frame << ",\"s\":" << Vec(r.start)
        << ",\"e\":" << Vec(r.end) << ",\"hit\":" << (r.hit ? "true" : "false")
        << ",\"p\":" << Vec(r.hitPosition) << ",\"nrm\":" << Vec(r.hitNormal)
        << ",\"obj\":" << r.hitObject << '}';
  }
  out << "]}";
}

void WriteHtml(const RunRecord& record, std::ostream& out) {
  // The policy forbids every fetch: the page works from what it holds or not at all.
  out << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      << "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
         "script-src 'unsafe-inline'; style-src 'unsafe-inline'; img-src data:\">\n"
      << "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      << "<title>" << EscapeMarkup(record.sceneName) << " - ovoid-run</title>\n"
      << "<style>\n"
      << kViewerStyle << "</style>\n</head>\n<body>\n"
      << kViewerBody << "<script type=\"application/json\" id=\"ovoid-data\">\n";
  WriteViewerData(record, out);
  out << "\n</script>\n<script>\n" << kViewerScript << "</script>\n</body>\n</html>\n";
}

}  // namespace ovoid_run

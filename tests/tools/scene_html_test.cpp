// The replay page's data: every float the page is given reads back, as a float32, with the
// bits the runner recorded; positions are tied to the frames they were recorded at; meshes
// are written once, in their own coordinates; and the page fetches nothing.
#include "scene_html.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>

#include "json_value.h"
#include "numbers.h"

namespace ovoid_run {
namespace {

using viewer_check::JsonValue;

JsonValue Data(const RunRecord& record) {
  std::ostringstream out;
  WriteViewerData(record, out);
  JsonValue data;
  std::string error;
  EXPECT_TRUE(viewer_check::ParseJson(out.str(), data, error)) << error << "\n" << out.str();
  return data;
}

// What the page's Math.fround makes of a number it was given.
uint32_t PageBits(const JsonValue& value) {
  if (value.kind == JsonValue::Kind::kString) {
    if (value.text == "inf") return FloatToBits(std::numeric_limits<float>::infinity());
    if (value.text == "-inf") return FloatToBits(-std::numeric_limits<float>::infinity());
    return FloatToBits(std::numeric_limits<float>::quiet_NaN());
  }
  return FloatToBits(static_cast<float>(value.number));
}

TEST(ViewerData, EveryPositionReadsBackWithItsBits) {
  // Values whose shortest decimal is long, tiny, negative zero, subnormal or the largest
  // float: a page that held a rounded or reformatted copy would differ in some bit.
  const float values[] = {0.1f,
                          -0.3000003f,
                          2.9999993f,
                          1.1653881f,
                          1e-8f,
                          -0.0f,
                          std::numeric_limits<float>::denorm_min(),
                          std::numeric_limits<float>::max(),
                          16777217.0f,
                          std::nextafter(1.0f, 2.0f)};
  RunRecord record;
  ObjectTrack& track = record.objects[7];
  track.registered = true;
  track.ellipsoids.push_back({{0.5f, 0.7f, 0.9f}, {0.0f, 0.25f, 0.0f}});
  uint32_t frame = 0;
  for (const float v : values) track.path.push_back({frame++, {v, -v, v / 3}});
  record.frames = frame - 1;

  const JsonValue data = Data(record);
  const JsonValue& object = data.Find("objects")->items.at(0);
  EXPECT_EQ(object.Find("n")->number, 7);
  const JsonValue& pos = *object.Find("pos");
  ASSERT_EQ(pos.items.size(), 3 * track.path.size());
  for (std::size_t i = 0; i < track.path.size(); ++i) {
    for (int axis = 0; axis < 3; ++axis) {
      SCOPED_TRACE("frame " + std::to_string(i) + " axis " + std::to_string(axis));
      const JsonValue& written = pos.items[3 * i + axis];
      EXPECT_EQ(PageBits(written), FloatToBits(track.path[i].position[axis])) << written.text;
      // The same text as the transcript prints.
      EXPECT_EQ(written.text, FormatFloat(track.path[i].position[axis]));
    }
  }
  const JsonValue& radius = *object.Find("ellipsoids")->items.at(0).Find("r");
  EXPECT_EQ(PageBits(radius.items[1]), FloatToBits(0.7f));
}

TEST(ViewerData, NonFiniteFloatsAreStringsTheJsonCanHold) {
  RunRecord record;
  ObjectTrack& track = record.objects[1];
  track.registered = true;
  const float inf = std::numeric_limits<float>::infinity();
  track.path.push_back({0, {std::nanf(""), inf, -inf}});
  const JsonValue data = Data(record);
  const JsonValue& pos = *data.Find("objects")->items.at(0).Find("pos");
  ASSERT_EQ(pos.items.size(), 3u);
  EXPECT_EQ(pos.items[0].text, "nan");
  EXPECT_EQ(pos.items[1].text, "inf");
  EXPECT_EQ(pos.items[2].text, "-inf");
}

TEST(ViewerData, RunsTieEachPositionToItsFrame) {
  // Object 2 is registered after frame 3, freed after frame 5 and registered again for
  // frames 8 and 9: three runs, and a page that counted frames from the first would show
  // its later positions at the wrong frames.
  RunRecord record;
  record.frames = 9;
  ObjectTrack& track = record.objects[2];
  track.registered = true;
  for (uint32_t f : {3u, 4u, 5u, 8u, 9u, 12u}) track.path.push_back({f, {float(f), 0, 0}});
  const JsonValue data = Data(record);
  const JsonValue& object = data.Find("objects")->items.at(0);
  const JsonValue& runs = *object.Find("runs");
  ASSERT_EQ(runs.items.size(), 3u);
  const double want[3][2] = {{3, 3}, {8, 2}, {12, 1}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(runs.items[i].items.at(0).number, want[i][0]) << "run " << i;
    EXPECT_EQ(runs.items[i].items.at(1).number, want[i][1]) << "run " << i;
  }
  EXPECT_EQ(object.Find("pos")->items.size(), 18u);
}

TEST(ViewerData, MeshesOnceWithSharedCornersContactsAndRays) {
  RunRecord record;
  record.frames = 2;
  ObjectTrack& floor = record.objects[100];
  floor.registered = true;
  floor.typeId = 10;
  // Two triangles sharing an edge, as AddMeshTri hands them in; two mesh shapes holding
  // the same triangles are written once.
  const Triangle a{Point{-1, 0, -1}, Point{-1, 0, 1}, Point{1, 0, 1}};
  const Triangle b{Point{-1, 0, -1}, Point{1, 0, 1}, Point{1, 0, -1}};
  floor.meshes = {{a, b}, {a, b}};
  floor.path = {{0, {0, 0, 0}}, {1, {0.5f, 0, 0}}, {2, {1, 0, 0}}};
  ObjectTrack& ball = record.objects[1];
  ball.registered = true;
  ball.ellipsoids.emplace_back();
  ball.path = {{0, {0, 2, 0}}, {1, {0, 1, 0}}, {2, {0, 1, 0}}};
  ball.contacts.push_back({2, {0, 0.1f, 0}, {0, 1, 0}, 100});
  record.rays.push_back({1, {0, 5, 0}, {0, -5, 0}, true, {0, 0, 0}, {0, 1, 0}, 100});

  const JsonValue data = Data(record);
  const JsonValue& meshes = *data.Find("meshes");
  ASSERT_EQ(meshes.items.size(), 1u);
  const JsonValue& mesh = meshes.items[0];
  EXPECT_EQ(mesh.Find("v")->items.size(), 12u) << "four corners, each once";
  const JsonValue& corners = *mesh.Find("t");
  ASSERT_EQ(corners.items.size(), 6u);
  // Each corner index leads back to the triangle's corner, in the triangle's order.
  const Triangle* triangles[] = {&a, &b};
  for (int k = 0; k < 6; ++k) {
    const auto index = static_cast<std::size_t>(corners.items[k].number);
    for (int axis = 0; axis < 3; ++axis) {
      EXPECT_EQ(PageBits(mesh.Find("v")->items.at(3 * index + axis)),
                FloatToBits((*triangles[k / 3])[k % 3][axis]))
          << "corner " << k;
    }
  }
  // Objects in number order; the ball has no mesh, the floor the one mesh.
  const JsonValue& objects = *data.Find("objects");
  ASSERT_EQ(objects.items.size(), 2u);
  EXPECT_EQ(objects.items[0].Find("mesh")->number, -1);
  EXPECT_EQ(objects.items[1].Find("mesh")->number, 0);
  const JsonValue& contacts = *objects.items[0].Find("contacts");
  ASSERT_EQ(contacts.items.size(), 8u);
  EXPECT_EQ(contacts.items[0].number, 2) << "the frame";
  EXPECT_EQ(PageBits(contacts.items[2]), FloatToBits(0.1f));
  EXPECT_EQ(contacts.items[5].number, 1) << "the normal's y";
  EXPECT_EQ(contacts.items[7].number, 100) << "the object touched";
  const JsonValue& ray = data.Find("rays")->items.at(0);
  EXPECT_EQ(ray.Find("frame")->number, 1);
  EXPECT_TRUE(ray.Find("hit")->boolean);
  EXPECT_EQ(ray.Find("obj")->number, 100);
}

TEST(ViewerPage, SelfContainedAndSafeForAnySceneName) {
  RunRecord record;
  record.sceneName = "a</script><script>alert(1)</script>&\"b\".scene";
  ObjectTrack& track = record.objects[1];
  track.registered = true;
  track.path.push_back({0, {0, 0, 0}});
  std::ostringstream out;
  WriteHtml(record, out);
  const std::string page = out.str();

  // Nothing that could fetch: no URL scheme, no src or href, and a policy that forbids all.
  for (const char* fetch : {"http:", "https:", "//cdn", "src=", "href=", "@import", "url("}) {
    EXPECT_EQ(page.find(fetch), std::string::npos) << fetch;
  }
  EXPECT_NE(page.find("Content-Security-Policy\" content=\"default-src 'none'"), std::string::npos);
  // The name cannot close the data element early: three script elements, each closed once.
  std::size_t opened = 0, closed = 0;
  for (std::size_t at = 0; (at = page.find("<script", at)) != std::string::npos; ++at) ++opened;
  for (std::size_t at = 0; (at = page.find("</script", at)) != std::string::npos; ++at) ++closed;
  EXPECT_EQ(opened, 3u);
  EXPECT_EQ(closed, 3u);
  EXPECT_NE(page.find("<title>a&lt;/script&gt;&lt;script&gt;alert(1)&lt;/script&gt;&amp;"),
            std::string::npos);

  // The data element holds the data, and its name reads back as it was.
  const std::string open = "<script type=\"application/json\" id=\"ovoid-data\">";
  const std::size_t start = page.find(open) + open.size();
  const std::string json = page.substr(start, page.find("</script>", start) - start);
  JsonValue data;
  std::string error;
  ASSERT_TRUE(viewer_check::ParseJson(json, data, error)) << error;
  EXPECT_EQ(data.Find("scene")->text, record.sceneName);
}

}  // namespace
}  // namespace ovoid_run

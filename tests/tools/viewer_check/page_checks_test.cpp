// The browser test's verdicts: a state that matches its transcript passes, and each way a
// page can be wrong (one bit of one position, an object missing or extra, an error, a
// fetch, a blank canvas, a colour not drawn) is reported.
#include "page_checks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace viewer_check {
namespace {

// Two ray casts, one returning 1 and one 0, then two frame lines and the closing summary. The
// frame 2 positions are the ones State holds.
constexpr const char* kTranscript =
    "# scene t.scene\n"
    "5: RayIntersectTypeNUV 5 2 0 9 0 0 -9 0 -> 1\n"
    "6: RayIntersectTypeNUV 5 2 0 -9 0 0 9 0 -> 0\n"
    "frame 1 | 1: -6 3.85 -1 c=0 | 100: 0 0 0 c=0\n"
    "frame 2 | 1: -6 1.1653881 -1 c=1 | 100: 0.1 0 0 c=0\n"
    "end after 2 frames\n"
    "object 1: at -6 1.1653881 -1, 1 contact\n"
    "object 100: at 0.1 0 0, 0 contacts\n";

// The state the page writes at frame 2 of that run, with one piece replaced.
std::string State(const std::string& from = "", const std::string& to = "") {
  // The canvas geometry (top 36, 60 x 40) matches the Screenshot helper. Object 7 is absent, so
  // its pos and screen are null.
  std::string s =
      R"({"ready":true,"errors":[],"frame":2,"frames":2,)"
      R"("canvas":{"left":0,"top":36,"width":60,"height":40,"dpr":1},)"
      R"("objects":[{"n":1,"kind":"ellipsoid","colour":"#d62728","present":true,)"
      R"("pos":[-6,1.1653881,-1],"screen":[20,20]},)"
      R"({"n":100,"kind":"mesh","colour":"#8593a8","present":true,"pos":[0.1,0,0],)"
      R"("screen":[40,30]},)"
      R"({"n":7,"kind":"ellipsoid","colour":"#1f77b4","present":false,"pos":null,"screen":null}],)"
      R"("rays":2,"rayHits":1,"picks":[[2,2,0],[20,20,1]],"drawn":500,"painted":2000,)"
      R"("resources":0})";
  // Only the first occurrence is replaced. A `from` that is not found fails the expectation, so a
  // mistyped case cannot pass silently against the unchanged state.
  if (!from.empty()) {
    const std::size_t at = s.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) s.replace(at, from.size(), to);
  }
  return s;
}

JsonValue Parse(const std::string& text) {
  JsonValue v;
  std::string error;
  EXPECT_TRUE(ParseJson(text, v, error)) << error << "\n" << text;
  return v;
}

// The JSON sits in the pre with id ovoid-state, HTML-escaped. StateText must undo &quot;, &amp;,
// &lt;, &gt; and &#39;, and leave the backslash escapes for ParseJson.
TEST(PageChecks, StateComesOutOfTheDumpedDom) {
  const std::string dom =
      "<html><body><pre id=\"ovoid-state\" hidden=\"\">{&quot;scene&quot;:\"a&amp;b "
      "&lt;c&gt; \\\"d\\\" &#39;e&#39;\"}</pre><div>&amp;</div></body></html>";
  std::string json;
  ASSERT_TRUE(StateText(dom, json));
  EXPECT_EQ(Parse(json).Find("scene")->text, "a&b <c> \"d\" 'e'");
  // Without a pre of that id there is no state.
  EXPECT_FALSE(StateText("<html><pre id=\"other\">{}</pre></html>", json));
}

TEST(PageChecks, FramesComeOutOfTheTranscript) {
  std::vector<FramePosition> positions;
  std::string error;
  // Coordinates come back as the transcript's text, not as numbers, so the bit comparison can be
  // made later.
  ASSERT_TRUE(FramePositions(kTranscript, 2, positions, error)) << error;
  ASSERT_EQ(positions.size(), 2u);
  EXPECT_EQ(positions[0].object, 1u);
  EXPECT_EQ(positions[0].xyz[1], "1.1653881");
  EXPECT_EQ(positions[1].object, 100u);
  EXPECT_EQ(positions[1].xyz[0], "0.1");
  // The run ended after 2 frames, so frame 3 has no line.
  EXPECT_FALSE(FramePositions(kTranscript, 3, positions, error));
  EXPECT_NE(error.find("no line for frame 3"), std::string::npos) << error;
  // Frame 0 is in a transcript only when the run had no frames: its closing lines.
  EXPECT_FALSE(FramePositions(kTranscript, 0, positions, error));
  const char* still =
      "9: RayHitPosY -> 1 [0x3f800000]\nend after 0 frames\n"
      "object 3: at 6 2 -0, 0 contacts\nobject 4: at 1e-07 2 2, 0 contacts (freed)\n";
  ASSERT_TRUE(FramePositions(still, 0, positions, error)) << error;
  ASSERT_EQ(positions.size(), 2u);
  EXPECT_EQ(positions[0].xyz[2], "-0");
  EXPECT_EQ(positions[1].xyz[0], "1e-07");
}

// SameFloat32 compares the float32 bits of the page's number with those of the transcript text.
// The case list shows that differing text with equal bits matches, a page null matches "nan", and
// one bit or the sign of zero does not.
TEST(PageChecks, Float32BitsDecide) {
  struct Case {
    const char* page;
    const char* transcript;
    bool same;
  };
  const Case cases[] = {
      {"0.1", "0.1", true},
      {"0.10000000149011612", "0.1", true},  // the float's exact value, as a double
      {"0.10000001", "0.1", false},          // the next float up
      {"1.1653881", "1.1653881", true},
      {"1.1653882", "1.1653881", false},
      {"0", "-0", false},  // the sign bit counts
      {"-0", "-0", true},
      {"null", "nan", true},
      {"null", "0", false},
      {"1e-45", "1e-45", true},  // the smallest subnormal
      {"3.4028235e38", "3.4028235e+38", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.page) + " vs " + c.transcript);
    EXPECT_EQ(SameFloat32(Parse(c.page), c.transcript), c.same);
  }
}

TEST(PageChecks, EachWayAStateCanBeWrongIsReported) {
  // The unchanged state must give no problems at all.
  EXPECT_EQ(CheckState(Parse(State()), kTranscript, 2), std::vector<std::string>{});
  struct Case {
    const char* name;
    std::string state;
    const char* problem;
  };
  // Each case changes one piece of the state and needs only some reported problem to contain the
  // expected text. The rays case gives 2 hits where the transcript's casts returned 1 and 0.
  const Case cases[] = {
      {"one bit off", State("1.1653881", "1.1653882"), "object 1 y: the page holds 1.1653882"},
      {"sign of zero", State("\"pos\":[0.1,0,0]", "\"pos\":[0.1,-0,0]"), "object 100 y"},
      {"object missing", State("\"n\":100", "\"n\":101"), "object 100 is not shown at frame 2"},
      {"absent at the frame",
       State("\"present\":true,\"pos\":[0.1", "\"present\":false,\"pos\":[0.1"),
       "object 100 is not shown"},
      {"extra object", State("\"present\":false", "\"present\":true"),
       "object 7 is shown at frame 2 but not in the transcript"},
      {"error caught", State("\"errors\":[]", "\"errors\":[\"Uncaught TypeError: x\"]"),
       "page error: Uncaught TypeError: x"},
      {"not finished", State("\"ready\":true", "\"ready\":false"), "did not finish"},
      {"fetched", State("\"resources\":0", "\"resources\":1"), "loaded resources: 1"},
      {"other frame", State("\"frame\":2", "\"frame\":1"), "shows frame 1, not 2"},
      {"nothing drawn", State("\"drawn\":500", "\"drawn\":0"), "drew no polygon"},
      {"blank", State("\"painted\":2000", "\"painted\":20"), "blank render: 20 painted"},
      {"rays", State("\"rayHits\":1", "\"rayHits\":2"), "the page has 2 rays, 2 hits"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> problems = CheckState(Parse(c.state), kTranscript, 2);
    ASSERT_FALSE(problems.empty());
    bool found = false;
    // All problems are searched, because one change can produce several.
    for (const std::string& p : problems) found = found || p.find(c.problem) != std::string::npos;
    EXPECT_TRUE(found) << "first problem: " << problems[0];
  }
}

TEST(PageChecks, PicksAndScreenPoints) {
  const JsonValue state = Parse(State());
  // Each pick's third value is compared in order with the list given. Picks are numbered from 1 in
  // messages, and a count mismatch is reported as its own problem.
  EXPECT_TRUE(CheckPicks(state, {0, 1}).empty());
  EXPECT_EQ(CheckPicks(state, {0, 100}).at(0), "pick 2 at (20, 20) found 1, not 100");
  EXPECT_EQ(CheckPicks(state, {1}).at(0), "the page made 2 picks, not 1");
  double x = 0, y = 0;
  ASSERT_TRUE(ScreenPoint(state, 100, x, y));
  EXPECT_EQ(x, 40);
  EXPECT_EQ(y, 30);
  EXPECT_FALSE(ScreenPoint(state, 7, x, y)) << "not on the canvas";
  // On a canvas 60 wide, x = 60 is refused, so the right edge lies outside.
  EXPECT_FALSE(ScreenPoint(Parse(State("[40,30]", "[60,30]")), 100, x, y)) << "off its edge";
}

TEST(PageChecks, ShadesOfAColourAndNothingElse) {
  const std::array<int, 3> red{214, 39, 40};
  // Each component of red scaled by s, rounded; factors from 0.35 to 1 must all count.
  for (double s : {0.35, 0.5, 0.75, 1.0}) {
    const uint8_t shade[3] = {uint8_t(std::lround(214 * s)), uint8_t(std::lround(39 * s)),
                              uint8_t(std::lround(40 * s))};
    EXPECT_TRUE(IsShadeOf(shade, red)) << s;
  }
  // The refused colours include the background, grey, black, other palette colours and a red whose
  // green is out of proportion.
  const uint8_t others[][3] = {{244, 245, 247}, {120, 120, 120}, {0, 0, 0},
                               {31, 119, 180},  {255, 127, 14},  {214, 60, 40}};
  for (const auto& p : others) {
    EXPECT_FALSE(IsShadeOf(p, red)) << int(p[0]) << "," << int(p[1]) << "," << int(p[2]);
  }
  std::array<int, 3> colour{};
  EXPECT_TRUE(ParseColour("#8593a8", colour));
  EXPECT_EQ(colour, (std::array<int, 3>{0x85, 0x93, 0xa8}));
  // A leading '#' and six hex digits are both required.
  EXPECT_FALSE(ParseColour("8593a8", colour));
  EXPECT_FALSE(ParseColour("#8593g8", colour));
}

// A 60 x 80 screenshot whose canvas (top 36, 60 x 40) shows a block of shaded red and
// one of shaded mesh blue-grey on the background.
Image Screenshot(int redPixels, int meshPixels) {
  Image image;
  image.width = 60;
  image.height = 80;
  image.rgb.assign(60 * 80 * 3, 0);
  for (uint32_t y = 0; y < 80; ++y) {
    for (uint32_t x = 0; x < 60; ++x) {
      uint8_t* p = &image.rgb[3 * (y * 60 + x)];
      // The index counts from the canvas's top-left pixel and is used only when inCanvas holds.
      // The canvas has 40 rows of 60, 2400 pixels; red takes the first redPixels of them and mesh
      // colour starts at 1000.
      const int index = int((y - 36) * 60 + x);
      const bool inCanvas = y >= 36 && y < 76;
      if (inCanvas && index < redPixels) {
        p[0] = 128, p[1] = 23, p[2] = 24;  // 0.6 of #d62728
      } else if (inCanvas && index >= 1000 && index < 1000 + meshPixels) {
        p[0] = 93, p[1] = 103, p[2] = 118;  // 0.7 of #8593a8
      } else {
        p[0] = 244, p[1] = 245, p[2] = 247;
      }
    }
  }
  return image;
}

TEST(PageChecks, ScreenshotShowsEveryObjectsColour) {
  const JsonValue state = Parse(State());
  std::vector<std::string> counts;
  EXPECT_EQ(CheckScreenshot(state, Screenshot(300, 500), 40, counts), std::vector<std::string>{});
  // counts lists, in object order, each object's colour and its pixel count on the canvas.
  EXPECT_EQ(counts, (std::vector<std::string>{"object 1 #d62728: 300", "object 100 #8593a8: 500"}));

  // 300 red pixels pass where 10 do not, so the minimum lies in between.
  const std::vector<std::string> noRed = CheckScreenshot(state, Screenshot(10, 500), 40, counts);
  ASSERT_EQ(noRed.size(), 1u);
  EXPECT_EQ(noRed[0], "object 1: only 10 pixels of its colour #d62728 on the canvas");

  // An empty canvas gives only the blank-render problem, with the canvas total of 60 x 40 = 2400,
  // and no per-object colour complaints.
  const std::vector<std::string> blank = CheckScreenshot(state, Screenshot(0, 0), 0, counts);
  ASSERT_EQ(blank.size(), 1u);
  EXPECT_NE(blank[0].find("blank render: 0 painted pixels of 2400"), std::string::npos) << blank[0];
}

}  // namespace
}  // namespace viewer_check

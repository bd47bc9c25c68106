// The state reader: what JSON.stringify writes reads back, numbers keep the text they were
// written with, and anything malformed is refused with where it went wrong.
#include "json_value.h"

#include <gtest/gtest.h>

#include <string>

namespace viewer_check {
namespace {

TEST(JsonValue, ReadsWhatThePageWrites) {
  JsonValue v;
  std::string error;
  ASSERT_TRUE(ParseJson(
      R"( {"ready":true,"errors":[],"frame":40,"pos":[-6,1.1653881,-1e-7,0.10000000149011612],)"
      R"("screen":null,"name":"a\"b\\c\u00e9\ud83d\ude00\n","nested":{"x":[[1],[]]}} )",
      v, error))
      << error;
  ASSERT_TRUE(v.IsObject());
  EXPECT_TRUE(v.Find("ready")->boolean);
  EXPECT_TRUE(v.Find("errors")->IsArray());
  EXPECT_TRUE(v.Find("errors")->items.empty());
  EXPECT_EQ(v.Find("frame")->number, 40);
  const JsonValue& pos = *v.Find("pos");
  ASSERT_EQ(pos.items.size(), 4u);
  EXPECT_EQ(pos.items[1].text, "1.1653881");
  // Each number keeps its source text next to the double read from it.
  EXPECT_EQ(pos.items[1].number, 1.1653881);
  EXPECT_EQ(pos.items[2].number, -1e-7);
  // The nearest double to the decimal, as JSON.parse reads it.
  EXPECT_EQ(pos.items[3].number, 0.10000000149011612);
  EXPECT_TRUE(v.Find("screen")->IsNull());
  EXPECT_EQ(v.Find("name")->text, "a\"b\\c\xc3\xa9\xf0\x9f\x98\x80\n");
  EXPECT_EQ(v.Find("nested")->Find("x")->items.at(0).items.at(0).number, 1);
  // Find returns nullptr both for an absent key and on a value that is not an object.
  EXPECT_EQ(v.Find("missing"), nullptr);
  EXPECT_EQ(pos.Find("x"), nullptr) << "an array has no members";
}

// Among the cases: trailing commas, a leading zero, "1." and ".5", a raw tab inside a string,
// unquoted keys, a high surrogate followed by a non-surrogate, and a second top-level value. Each
// error must give the byte where parsing failed.
TEST(JsonValue, RefusesMalformedText) {
  const char* cases[] = {"",          "{",          "[1,]",
                         "{\"a\" 1}", "{\"a\":1,}", "[1 2]",
                         "01",        "1.",         ".5",
                         "1e",        "-",          "tru",
                         "nul",       "\"open",     "\"bad \\q\"",
                         "\"\\u12\"", "{} {}",      "NaN",
                         "[\"\t\"]",  "{a:1}",      "\"\\ud800\\u0041\""};
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    JsonValue v;
    std::string error;
    EXPECT_FALSE(ParseJson(text, v, error));
    EXPECT_NE(error.find("at byte"), std::string::npos) << error;
  }
}

TEST(JsonValue, DeepNestingIsRefusedNotARecursionCrash) {
  JsonValue v;
  std::string error;
  // Deep input must fail with a depth error and not overflow the stack. Because 20 levels are
  // accepted, the limit lies between 20 and 100000.
  EXPECT_FALSE(ParseJson(std::string(100000, '['), v, error));
  EXPECT_NE(error.find("nested too deeply"), std::string::npos) << error;
  EXPECT_TRUE(ParseJson(std::string(20, '[') + std::string(20, ']'), v, error)) << error;
}

}  // namespace
}  // namespace viewer_check

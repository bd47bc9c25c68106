/*
 * Checks the error path and the world settings: how a number is printed into an error text, how a
 * report is shown only once per arming, how CheckObjNumber checks a number against the 1..5000
 * range and the object table, how the setters store or reject values, and what StopCollision frees
 * and keeps. ReportTest, SettingsTest and StopTest share WorldTest, whose reports vector collects
 * the texts that are shown.
 */
#include "core/report.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/contacts.h"
#include "core/frame.h"
#include "core/registry.h"
#include "core/rules.h"
#include "test_world.h"

namespace ovoid {
namespace {

// These are the two prefixes that CheckObjNumber reports with. Each expected text is one of them
// followed by the printed number.
constexpr char kRange[] = "Object number out of range for collision system: ";
constexpr char kUndefined[] = "Object not defined in collision system: ";

// The expected digits follow a float conversion, then truncation to the low 32 bits read as int32.
// Above 2^24 floats are 2 apart, so 16777217 rounds to 16777216. Near 2^32 they are 256 apart, so
// 0xFFFFFFFF (2^32 - 1) becomes 2^32, whose low bits are 0. 0xFFFFFF7F (2^32 - 129) lies 127 from
// 2^32 - 256 and rounds there, printing -256. 3000000000 is a multiple of 256, stays exact and
// prints as 3000000000 - 2^32.
TEST(FormatErrorText, HostIntegersGoThroughTheNearestFloatAndTheLow32Bits) {
  struct Case {
    const char* name;
    uint32_t value;
    const char* digits;
  };
  const Case cases[] = {
      {"zero", 0, "0"},
      {"small", 5001, "5001"},
      {"largest exact", 16777216, "16777216"},
      {"first rounded", 16777217, "16777216"},
      {"minus one rounds to 2^32", 0xFFFFFFFFu, "0"},
      {"minus 129 rounds down", 0xFFFFFF7Fu, "-256"},
      {"2^31 prints negative", 0x80000000u, "-2147483648"},
      {"three billion", 3000000000u, "-1294967296"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    char text[96];
    FormatErrorText(text, sizeof text, "Value: ", static_cast<float>(c.value));
    EXPECT_EQ(std::string(text), std::string("Value: ") + c.digits);
  }
}

// The fraction is dropped rather than rounded, for both signs.
TEST(FormatErrorText, TruncatesTowardZero) {
  char text[32];
  FormatErrorText(text, sizeof text, "v: ", 2.75f);
  EXPECT_STREQ(text, "v: 2");
  FormatErrorText(text, sizeof text, "v: ", -2.75f);
  EXPECT_STREQ(text, "v: -2");
}

// The caption and the text go to stderr as one newline-terminated line.
TEST(ShowErrorBox, PrintsCaptionAndTextOnOneLine) {
  testing::internal::CaptureStderr();
  ShowErrorBox("Object number out of range for collision system: 0");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Collision Error: Object number out of range for collision system: 0\n");
}

using ReportTest = WorldTest;

// No report is shown unless Arm was called first; debugFlag starts at 0 (see DefaultsAtLoad).
TEST_F(ReportTest, SilentUntilArmed) {
  ReportError(world, kRange, 0u);
  EXPECT_TRUE(reports.empty());
}

// Showing one report sets world.debugFlag back to 0, so the next ReportError is dropped until Arm
// is called again.
TEST_F(ReportTest, OneBoxPerArming) {
  Arm();
  ReportError(world, kRange, 0u);
  ReportError(world, kUndefined, 7u);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0], std::string(kRange) + "0");
  EXPECT_EQ(world.debugFlag, 0);
  Arm();
  ReportError(world, kUndefined, 7u);
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[1], std::string(kUndefined) + "7");
}

// StopCollision clears the flag that StartCollisionDebug set.
TEST_F(ReportTest, StopDisarms) {
  StartCollisionDebug(world);
  StopCollision(world);
  ReportError(world, kRange, 0u);
  EXPECT_TRUE(reports.empty());
}

// Objects 1 and 5000 sit at the ends of the valid range and are registered. 4999 is in range but
// has no entry, so it gets the undefined text, not the range text.
TEST_F(ReportTest, CheckObjNumber) {
  NewCollObj(world, 5000, 1);
  NewCollObj(world, 1, 0);
  struct Case {
    const char* name;
    uint32_t number;
    bool accepted;
    std::string text;
  };
  // 0xFFFFFFFF prints as 0 because it takes the float path: it rounds to 2^32, whose low 32 bits
  // are zero.
  const Case cases[] = {
      {"zero", 0, false, std::string(kRange) + "0"},
      {"above 5000", 5001, false, std::string(kRange) + "5001"},
      {"minus one", 0xFFFFFFFFu, false, std::string(kRange) + "0"},
      {"not registered", 4999, false, std::string(kUndefined) + "4999"},
      {"5000 registered", 5000, true, ""},
      {"1 registered", 1, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts empty and armed again, because one shown report disarms.
    reports.clear();
    Arm();
    CollObj* obj = CheckObjNumber(world, c.number);
    EXPECT_EQ(obj != nullptr, c.accepted);
    if (c.accepted) {
      // An accepted number returns the table's own entry.
      EXPECT_EQ(obj, world.objectTable[c.number]);
      EXPECT_TRUE(reports.empty());
    } else {
      EXPECT_EQ(reports, std::vector<std::string>{c.text});
    }
  }
}

using SettingsTest = WorldTest;

// Both flags store 0 or 1, and any non-zero value stores 1, including high bits such as 0x100 and
// negative values.
TEST_F(SettingsTest, FlagsStoreOneForAnyNonZero) {
  struct Case {
    uint32_t value;
    int stored;
  };
  const Case cases[] = {{0, 0},
                        {1, 1},
                        {2, 1},
                        {7, 1},
                        {static_cast<uint32_t>(-5), 1},
                        {static_cast<uint32_t>(-1), 1},
                        {0x100, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    SetEllipOptimize(world, c.value);
    SetEllipSizeMode(world, c.value);
    EXPECT_EQ(world.ellipOptimize, c.stored);
    EXPECT_EQ(world.ellipSizeMode, c.stored);
  }
}

// Mode 5 is set first, so a rejection shows as 5 being kept. The reported digits take the float
// path: -1 prints as 0, while 65537 is exact.
TEST_F(SettingsTest, ConcaveModeOutsideOneToSixIsRejectedAndKept) {
  SetConcaveMode(world, 5);
  struct Case {
    uint32_t mode;
    const char* digits;
  };
  const Case cases[] = {{0, "0"}, {7, "7"}, {static_cast<uint32_t>(-1), "0"}, {0x10001, "65537"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    reports.clear();
    Arm();
    SetConcaveMode(world, c.mode);
    EXPECT_EQ(world.concaveMode, 5);
    EXPECT_EQ(reports,
              std::vector<std::string>{std::string("Invalid System Concave Setting: ") + c.digits});
  }
  for (uint32_t mode = 1; mode <= 6; ++mode) {
    SetConcaveMode(world, mode);
    EXPECT_EQ(world.concaveMode, static_cast<int32_t>(mode));
  }
}

TEST_F(SettingsTest, DefaultsAtLoad) {
  EXPECT_EQ(world.debugFlag, 0);
  EXPECT_EQ(world.ellipOptimize, 1);
  EXPECT_EQ(world.ellipSizeMode, 0);
  EXPECT_EQ(world.concaveMode, 3);
}

using StopTest = WorldTest;

// Fills every list the stop must empty: objects with shapes of both kinds, active entries, rules,
// the stack and pass records. Only the three settings, passNumber and rerunFlag must survive.
TEST_F(StopTest, FreesEverythingAndKeepsSettingsAndRunState) {
  SetEllipOptimize(world, 0);
  SetEllipSizeMode(world, 1);
  SetConcaveMode(world, 6);
  SetCollisions(world, 1, 2, 2, 1, 1);
  for (uint32_t n = 1; n <= 3; ++n) {
    NewCollObj(world, n, 1);
    AddObjShape(world, n, 1);
    AddObjShape(world, n, 2);
  }
  ActivateObj(world, 2);
  ActivateObj(world, 3);
  ResetCollisionStack(world);
  world.passNumber = 4;
  world.rerunFlag = 1;
  // Contacts too, so the stop has pass records of both lists to free.
  CollBody& body = *world.objectTable[2]->body;
  NewPass(world, body);
  ListAppend(NewHit(body, 1), body.passes.tail->hits);
  NewPass(world, *world.objectTable[1]->body);

  StopCollision(world);

  EXPECT_EQ(world.objectList.head, nullptr);
  EXPECT_EQ(world.bodyList.head, nullptr);
  EXPECT_EQ(world.activeList.head, nullptr);
  EXPECT_EQ(world.activeBodyList.head, nullptr);
  EXPECT_EQ(world.ruleList.head, nullptr);
  EXPECT_EQ(world.stackCursor, nullptr);
  for (uint32_t n = 1; n <= 3; ++n) {
    EXPECT_EQ(world.objectTable[n], nullptr);
    EXPECT_EQ(world.activeTable[n], nullptr);
  }
  // The member lists for kinds 1 and 2, looked up with 1 as the objects' type, must be empty too.
  for (int kind = 1; kind <= 2; ++kind) EXPECT_EQ(MemberListHead(world, kind, 1), nullptr);
  EXPECT_EQ(world.ellipOptimize, 0);
  EXPECT_EQ(world.ellipSizeMode, 1);
  EXPECT_EQ(world.concaveMode, 6);
  EXPECT_EQ(world.passNumber, 4);
  EXPECT_EQ(world.rerunFlag, 1);

  // Usable again, and a second stop in a row is harmless.
  NewCollObj(world, 1, 1);
  EXPECT_NE(world.objectTable[1], nullptr);
  // The first stop frees the new object. The second runs on an empty world.
  StopCollision(world);
  StopCollision(world);
  EXPECT_EQ(world.objectTable[1], nullptr);
}

}  // namespace
}  // namespace ovoid

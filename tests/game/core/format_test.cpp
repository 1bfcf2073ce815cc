/*
 * Pins the exact text that ScriptUtility produces for times and whole numbers, including ties,
 * carries, negative input and NaN.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "game/core/script_utility.h"

using tidewing::ScriptUtility;

TEST(FormatTime, MinutesSecondsAndHundredthsWithTiesToEven) {
  struct Case {
    float time;
    const char* text;
  };
  // Ties go to the even hundredth: 0.015 is 1.5 hundredths and gives 02, and 0.025 is 2.5 and also
  // gives 02. Rounding comes before the split into minutes, so 59.999 carries to 01:00.00.
  const Case cases[] = {
      {0.0f, "00:00.00"},    {0.05f, "00:00.05"},    {123.45f, "02:03.45"}, {59.999f, "01:00.00"},
      {6000.0f, "100:00.00"}, {0.005f, "00:00.00"},  {0.004f, "00:00.00"}, {0.015f, "00:00.02"},
      {0.025f, "00:00.02"},  {9.0f, "00:09.00"},     {10.0f, "00:10.00"},  {600.0f, "10:00.00"},
      {-3.0f, "00:00.00"},   {std::nanf(""), "00:00.00"},
  };
  for (const auto& c : cases) EXPECT_EQ(ScriptUtility::FormatTime(c.time), c.text) << "time " << c.time;
}

TEST(FormatNumber, GroupsThousands) {
  EXPECT_EQ(ScriptUtility::FormatNumber(0), "0");
  EXPECT_EQ(ScriptUtility::FormatNumber(999), "999");
  EXPECT_EQ(ScriptUtility::FormatNumber(20000), "20,000");
  EXPECT_EQ(ScriptUtility::FormatNumber(1234567), "1,234,567");
  EXPECT_EQ(ScriptUtility::FormatNumber(-1234), "-1,234");
  // The smallest int has no positive counterpart, so a formatter that negates its input first
  // would overflow here.
  EXPECT_EQ(ScriptUtility::FormatNumber(-2147483647 - 1), "-2,147,483,648");
}

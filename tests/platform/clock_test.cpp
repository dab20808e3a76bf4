/*
 * Checks Clock's time scale, which is shared by the whole process. Scaled millisecond limits
 * shrink to real ones. Sleeps are compressed while the tick count keeps reporting scaled time. A
 * scale is taken from text, or from REFLOQ_TIME_SCALE, only when the text is a finite decimal from
 * 1 to 1000. Every test that changes the scale sets it back to 1, so later tests start unscaled.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace refloq::platform {
namespace {

// One conversion: the scale in force, a limit in scaled milliseconds, and the real milliseconds
// ToRealMs must give for it.
struct ScaleCase {
  double scale;
  std::uint32_t scaled_ms;
  std::uint32_t real_ms;
};

class ClockScale : public ::testing::TestWithParam<ScaleCase> {
 protected:
  // The scale outlives each test, so it is put back here even when an expectation fails.
  void TearDown() override { Clock::SetScale(1.0); }
};

TEST_P(ClockScale, ConvertsScaledLimitsToRealOnes) {
  Clock::SetScale(GetParam().scale);
  EXPECT_EQ(Clock::ToRealMs(GetParam().scaled_ms), GetParam().real_ms);
}

// Worked cases: at scale 1000, 12000 ms becomes 12 ms. 10 ms would be 0.01 ms, yet it becomes 1,
// so a nonzero limit never shrinks to zero. A limit of 0 stays 0. At scale 0.5, 300 ms stays 300
// rather than growing.
INSTANTIATE_TEST_SUITE_P(Limits, ClockScale,
                         ::testing::Values(ScaleCase{1.0, 12000, 12000},
                                           ScaleCase{1000.0, 12000, 12},
                                           ScaleCase{1000.0, 10, 1},
                                           ScaleCase{1000.0, 0, 0},
                                           ScaleCase{0.5, 300, 300}));

TEST(Clock, CompressedSleepAdvancesTheScaledTickCount) {
  Clock::SetScale(1000.0);
  const std::uint32_t start = Clock::TickCount();
  Clock::Sleep(80000);  // 80 s scaled, 80 ms real
  // TickCount counts scaled milliseconds, so 80 ms of real sleep must read as at least 80000.
  const std::uint32_t elapsed = Clock::TickCount() - start;
  EXPECT_GE(elapsed, 80000u);
  EXPECT_TRUE(Clock::HasPassed(start, 79999));
  // A start taken just now, with a limit of 1000000 scaled ms (1 s real at this scale), cannot
  // have passed yet.
  EXPECT_FALSE(Clock::HasPassed(Clock::TickCount(), 1000000));
  Clock::SetScale(1.0);
}

struct TimeScaleText {
  const char* text;
  std::optional<double> scale;  // unset: refused
  // The cause a refused text must report; cases that leave it out expect kNotANumber.
  TimeScaleCause cause = TimeScaleCause::kNotANumber;
};

TEST(TimeScale, OnlyAFiniteNumberFromOneToAThousandIsTaken) {
  const TimeScaleText cases[] = {
      {"1", 1.0},
      {"1000", 1000.0},
      {"50", 50.0},
      {"2.5", 2.5},
      {"1e3", 1000.0},
      {"", std::nullopt},
      {"inf", std::nullopt},
      {"infinity", std::nullopt},
      {"nan", std::nullopt},
      {"0x10", std::nullopt},  // hexadecimal is not decimal
      {"10abc", std::nullopt},
      {" 10", std::nullopt},
      {"10 ", std::nullopt},
      {"-5", std::nullopt, TimeScaleCause::kOutOfRange},
      {"0.5", std::nullopt, TimeScaleCause::kOutOfRange},
      {"0", std::nullopt, TimeScaleCause::kOutOfRange},
      {"1000.5", std::nullopt, TimeScaleCause::kOutOfRange},
      {"1e309", std::nullopt, TimeScaleCause::kOutOfRange},
  };
  // Text that is not a plain decimal, including hex, words and surrounding spaces, must give
  // kNotANumber. A number outside 1 to 1000, including 1e309, which is too large for a double,
  // must give kOutOfRange.
  for (const TimeScaleText& c : cases) {
    const Result<double, TimeScaleCause> scale = ParseTimeScale(c.text);
    // The quoted text in the message makes empty and space-padded inputs visible when a case
    // fails.
    ASSERT_EQ(scale.ok(), c.scale.has_value()) << '"' << c.text << '"';
    if (c.scale) {
      EXPECT_EQ(*scale, *c.scale) << c.text;
    } else {
      EXPECT_EQ(scale.cause(), c.cause) << '"' << c.text << '"';
    }
  }
}

// Sets REFLOQ_TIME_SCALE; null removes it.
void SetTimeScaleVariable(const char* value) {
#ifdef _WIN32
  // On Windows an empty value passed to _putenv_s removes the variable, so null maps to "".
  ASSERT_EQ(_putenv_s("REFLOQ_TIME_SCALE", value != nullptr ? value : ""), 0);
#else
  ASSERT_EQ(value != nullptr ? setenv("REFLOQ_TIME_SCALE", value, 1)
                             : unsetenv("REFLOQ_TIME_SCALE"),
            0);
#endif
}

TEST(TimeScale, ARefusedEnvironmentLeavesTheClockAtItsScale) {
  Clock::SetScale(1.0);
  SetTimeScaleVariable("inf");
  // A refused text makes SetScaleFromEnvironment return false and leaves the scale at 1.
  EXPECT_FALSE(Clock::SetScaleFromEnvironment());
  EXPECT_EQ(Clock::Scale(), 1.0);
  SetTimeScaleVariable("20");
  EXPECT_TRUE(Clock::SetScaleFromEnvironment());
  EXPECT_EQ(Clock::Scale(), 20.0);
  SetTimeScaleVariable(nullptr);
  // An unset variable counts as success but keeps the 20 set before, rather than resetting to 1.
  EXPECT_TRUE(Clock::SetScaleFromEnvironment());
  EXPECT_EQ(Clock::Scale(), 20.0);  // unset changes nothing
  Clock::SetScale(1.0);
}

}  // namespace
}  // namespace refloq::platform

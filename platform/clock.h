#pragma once
// The one source of time for every tick count, pause and time limit.
//
// Production runs at scale 1.  Tests, refloq-cli and scanner-sim may
// compress time: at scale S, TickCount() advances S milliseconds for every
// real millisecond and Sleep(ms) pauses ms / S real milliseconds, so an
// 80-second countdown runs its exact course in 80 / S seconds and no
// constant of the system changes.  Socket time limits pass through
// ToRealMs() for the same reason.
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/result.h"

namespace refloq::platform {

// Why REFLOQ_TIME_SCALE was refused.
enum class TimeScaleCause : std::uint8_t {
  kNotANumber,  // not a plain decimal number (also "inf" and "nan")
  kOutOfRange,  // below 1 or above 1000
};

// What the programs say when they refuse REFLOQ_TIME_SCALE.
inline constexpr std::string_view kTimeScaleRefusedText =
    "REFLOQ_TIME_SCALE must be a number from 1 to 1000";

// The scale a REFLOQ_TIME_SCALE text names: a finite decimal number from 1
// to 1000, the whole text and nothing else.
Result<double, TimeScaleCause> ParseTimeScale(std::string_view text);

class Clock {
 public:
  // Milliseconds since the clock's start, scaled; wraps like a 32-bit tick.
  static std::uint32_t TickCount();
  // Pauses the calling thread for ms scaled milliseconds.
  static void Sleep(std::uint32_t ms);
  // Real milliseconds that ms scaled milliseconds take (at least 1 when ms
  // is not 0), for limits handed to the operating system.
  static std::uint32_t ToRealMs(std::uint32_t ms);
  // True when the tick count has passed start + limit (32-bit arithmetic).
  static bool HasPassed(std::uint32_t start, std::uint32_t limit);

  static double Scale();
  // Sets the scale (values below 1, and values that are no finite number,
  // are taken as 1).
  static void SetScale(double scale);
  // Reads REFLOQ_TIME_SCALE (refloq-cli, scanner-sim and Refloq.exe, at
  // start): unset leaves the scale at 1; a text ParseTimeScale refuses
  // leaves it too and is the failure, which the program reports with
  // kTimeScaleRefusedText before it ends.
  static Status<TimeScaleCause> SetScaleFromEnvironment();
};

}  // namespace refloq::platform

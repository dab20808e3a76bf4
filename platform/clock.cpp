/*
 * Provides one scalable time source. A process-wide scale multiplies the tick count and divides
 * sleeps and OS limits, measured from a steady-clock origin fixed on first use. ParseTimeScale
 * validates a REFLOQ_TIME_SCALE text, and SetScaleFromEnvironment applies it at start.
 */
#include "platform/clock.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

namespace refloq::platform {
namespace {

// Relaxed atomic: readers need only some recent scale, not ordering with other memory.
std::atomic<double> g_scale{1.0};

std::chrono::steady_clock::time_point Origin() {
  static const auto origin = std::chrono::steady_clock::now();
  return origin;
}

}  // namespace

std::uint32_t Clock::TickCount() {
  const auto real = std::chrono::duration<double, std::milli>(
      std::chrono::steady_clock::now() - Origin());
  const double scaled = real.count() * g_scale.load(std::memory_order_relaxed);
  // The value goes through 64 bits, so the cast to 32 bits wraps modulo 2^32 like a system tick.
  // At scale 10, 1500 real ms read as 15000.
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(scaled));
}

void Clock::Sleep(std::uint32_t ms) {
  if (ms == 0) {
    // A zero pause yields the time slice rather than returning at once.
    std::this_thread::yield();
    return;
  }
  // At scale 100, Sleep(80000) pauses 800000 microseconds, that is 0.8 real seconds.
  const double real_us = ms * 1000.0 / g_scale.load(std::memory_order_relaxed);
  std::this_thread::sleep_for(
      std::chrono::microseconds(static_cast<std::int64_t>(real_us)));
}

std::uint32_t Clock::ToRealMs(std::uint32_t ms) {
  if (ms == 0) return 0;
  const double real = ms / g_scale.load(std::memory_order_relaxed);
  // At scale 1000, ms 1 gives 0.001, which truncates to 0; the floor of 1 keeps a non-zero limit
  // from becoming "no wait" for the OS.
  return std::max<std::uint32_t>(1, static_cast<std::uint32_t>(real));
}

bool Clock::HasPassed(std::uint32_t start, std::uint32_t limit) {
  // Elapsed time in 32-bit arithmetic, so the tick count may wrap.
  return TickCount() - start > limit;
}

double Clock::Scale() { return g_scale.load(std::memory_order_relaxed); }

void Clock::SetScale(double scale) {
  // Fixes the origin here if no tick was read yet, rather than at a later first TickCount.
  Origin();
  // An infinite scale would stop the tick count's progress in whole
  // milliseconds and turn every deadline loop into a spin.
  if (!std::isfinite(scale)) scale = 1.0;
  // Values below 1, negatives included, are raised to 1.
  g_scale.store(std::max(1.0, scale), std::memory_order_relaxed);
}

Result<double, TimeScaleCause> ParseTimeScale(std::string_view text) {
  constexpr double kLowest = 1.0;
  constexpr double kHighest = 1000.0;
  double value = 0.0;
  // Plain decimal only, in every locale: no hexadecimal, no leading
  // spaces or sign, nothing after the number.
  const auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), value,
                      std::chars_format::general);
  // "1.5x" and "" fail here. An out-of-range number still consumes its digits, so it passes this
  // check and is classed below.
  if (text.empty() || error == std::errc::invalid_argument ||
      end != text.data() + text.size()) {
    return Fail(TimeScaleCause::kNotANumber);
  }
  // "1e999" lands here as kOutOfRange.
  if (error == std::errc::result_out_of_range) {
    return Fail(TimeScaleCause::kOutOfRange);
  }
  // from_chars accepts "inf" and "nan", which this refuses.
  if (!std::isfinite(value)) return Fail(TimeScaleCause::kNotANumber);
  if (value < kLowest || value > kHighest) {
    return Fail(TimeScaleCause::kOutOfRange);
  }
  return value;
}

Status<TimeScaleCause> Clock::SetScaleFromEnvironment() {
  const char* text = std::getenv("REFLOQ_TIME_SCALE");
  // Unset is success with the scale left as it was.
  if (text == nullptr) return {};
  const Result<double, TimeScaleCause> scale = ParseTimeScale(text);
  // A refused text leaves the scale unchanged.
  if (!scale) return scale.status();
  SetScale(*scale);
  return {};
}

}  // namespace refloq::platform

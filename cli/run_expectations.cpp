/*
 * Parses the --expect-version, --expect-sha256 and --deadline options into RunExpectations,
 * reporting a usage error for the first one that does not parse. A deadline is either whole
 * seconds or a UTC time turned into milliseconds from now, and both forms are capped at the
 * largest int32 number of milliseconds.
 */
#include "cli/run_expectations.h"

#include <algorithm>
#include <cctype>
#include <limits>

#include "engine/scanner_facts.h"

namespace refloq::cli {
namespace {

// About 24.8 days; every deadline is clamped to it so the result fits in 32 bits.
constexpr std::uint64_t kMaxDeadlineMs =
    std::numeric_limits<std::int32_t>::max();

bool AllDigits(const std::string& text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(),
                     [](unsigned char c) { return std::isdigit(c) != 0; });
}

std::optional<std::uint64_t> Number(const std::string& text, std::size_t at,
                                    std::size_t length) {
  const std::string part = text.substr(at, length);
  // A short substring (text that ends early) or any non-digit gives no number; for example "2a" is
  // refused.
  if (part.size() != length || !AllDigits(part)) return std::nullopt;
  return std::stoull(part);
}

// "YYYY-MM-DDTHH:MM:SSZ".
std::optional<std::chrono::system_clock::time_point> UtcTime(
    const std::string& text) {
  // The text must be exactly 20 characters with the separators in place, so every Number call
  // below reads inside the text.
  if (text.size() != 20 || text[4] != '-' || text[7] != '-' ||
      text[10] != 'T' || text[13] != ':' || text[16] != ':' ||
      text[19] != 'Z') {
    return std::nullopt;
  }
  const auto year = Number(text, 0, 4);
  const auto month = Number(text, 5, 2);
  const auto day = Number(text, 8, 2);
  const auto hour = Number(text, 11, 2);
  const auto minute = Number(text, 14, 2);
  const auto second = Number(text, 17, 2);
  // Seconds stop at 59, so a leap second is refused.
  if (!year || !month || !day || !hour || !minute || !second || *hour > 23 ||
      *minute > 59 || *second > 59) {
    return std::nullopt;
  }
  using namespace std::chrono;
  const year_month_day date{std::chrono::year(static_cast<int>(*year)),
                            std::chrono::month(static_cast<unsigned>(*month)),
                            std::chrono::day(static_cast<unsigned>(*day))};
  // year_month_day checks the day against the month and leap years, so the 30th of February fails
  // here.
  if (!date.ok()) return std::nullopt;
  return sys_days(date) + hours(*hour) + minutes(*minute) + seconds(*second);
}

}  // namespace

std::optional<std::uint32_t> ParseDeadline(
    const std::string& text, std::chrono::system_clock::time_point now) {
  std::uint64_t ms = 0;
  if (AllDigits(text)) {
    // At most nine digits, so at most 999999999 seconds, whose milliseconds still fit in 64 bits
    // before the clamp.
    if (text.size() > 9) return std::nullopt;
    ms = std::stoull(text) * 1000;
  } else if (const auto at = UtcTime(text)) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(*at - now);
    // A time already past gives 0 rather than a negative count.
    ms = left.count() > 0 ? static_cast<std::uint64_t>(left.count()) : 0;
  } else {
    return std::nullopt;
  }
  // For example "600" gives 600000, and any value beyond the cap gives 2147483647.
  return static_cast<std::uint32_t>(std::min(ms, kMaxDeadlineMs));
}

bool ParseRunExpectations(Context& context, const std::string& version,
                          const std::string& sha256,
                          const std::string& deadline, RunExpectations& out) {
  if (!version.empty()) {
    out.version = engine::ParseVersionText(version);
    if (!out.version) {
      context.report.Error("usage", "--expect-version: \"" + version +
                                        "\" is not a version such as 2.31");
      return false;
    }
  }
  if (!sha256.empty()) {
    const bool hex = sha256.size() == 64 &&
                     std::all_of(sha256.begin(), sha256.end(), [](char c) {
                       return std::isxdigit(static_cast<unsigned char>(c)) != 0;
                     });
    if (!hex) {
      context.report.Error("usage", "--expect-sha256: \"" + sha256 +
                                        "\" is not 64 hexadecimal digits");
      return false;
    }
    // Stored in lower case, the form that Sha256Hex and LowerHex produce.
    std::string lower = sha256;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) {
      return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    });
    out.sha256 = lower;
  }
  if (!deadline.empty()) {
    // now is read here, so a UTC deadline counts from when the options are parsed.
    out.deadline_ms = ParseDeadline(deadline, std::chrono::system_clock::now());
    if (!out.deadline_ms) {
      context.report.Error("usage",
                           "--deadline: \"" + deadline +
                               "\" is neither seconds nor a UTC time such as "
                               "2026-12-13T18:00:00Z");
      return false;
    }
  }
  return true;
}

}  // namespace refloq::cli

#pragma once
// What an update run is held to, from its options: the version the
// package brings (--expect-version), the payload's SHA-256 an approval
// named (--expect-sha256) and the time after which no job starts
// (--deadline).
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "cli/command.h"

namespace refloq::cli {

struct RunExpectations {
  std::optional<std::uint32_t> version;
  std::optional<std::string> sha256;  // 64 lower-case hexadecimal digits
  // Clock milliseconds from the command's start.
  std::optional<std::uint32_t> deadline_ms;
};

// Empty texts leave their expectation unset.  False, with the usage error
// reported, for a text that is not a version ("2.31"), not 64
// hexadecimal digits, or neither a number of seconds nor a UTC time
// ("2026-12-13T18:00:00Z").  A time already past is a deadline of 0.
bool ParseRunExpectations(Context& context, const std::string& version,
                          const std::string& sha256,
                          const std::string& deadline, RunExpectations& out);

// The deadline text as milliseconds from `now`; nothing when it is
// neither form.
std::optional<std::uint32_t> ParseDeadline(
    const std::string& text, std::chrono::system_clock::time_point now);

}  // namespace refloq::cli

#pragma once
// The record of one `update` run: the package, the times, and per scanner
// its identity, versions, final text and outcome.  Written as one JSON
// document with --report, read back by --retry-failed, and appended to the
// history one line per scanner.  The field names are a stable interface
// (cli/README.md).
#include <chrono>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/run_events.h"

namespace refloq::cli {

using WallTime = std::chrono::system_clock::time_point;

struct ScannerRun {
  std::string address;
  std::string uuid;            // empty: never read
  std::string version_before;  // "2.30"; empty: not read
  std::string version_after;   // read after the restart; empty: not read
  std::string text;            // the final text as shown
  engine::JobOutcome outcome = engine::JobOutcome::kNotStarted;
  std::optional<WallTime> started;  // the job's first report
  std::optional<WallTime> ended;    // its final report
  // Set for a scanner of a retried report that was not run (another UUID
  // answers there): why.  Its outcome is then "skipped", and the next
  // --retry-failed tries it again.
  std::string skipped_reason;
  // Why a failed job failed, where a link failure ended it ("timed-out",
  // link::LinkCauseName); empty: no such cause.
  std::string cause;
};

struct RunRecord {
  std::string package_source;  // "built-in" or the --package file
  std::uint64_t package_length = 0;
  std::string package_sha256;    // of the deciphered payload; empty: none
  std::string expected_version;  // --expect-version; empty: none
  bool dry_run = false;
  WallTime started{};
  std::optional<WallTime> ended;  // none while the run goes on
  std::vector<ScannerRun> scanners;
};

// "updated", "failed", "refused", "not-started", "cancelled",
// "would-update", "in-use", "current"; a job that wrote no final report is
// "not-started".
const char* OutcomeName(engine::JobOutcome outcome);
// The outcome a scanner's entry shows: "skipped" for one skipped by a
// retry, else OutcomeName.
const char* OutcomeName(const ScannerRun& scanner);

// The entry of a scanner of a retried report that is skipped: the UUID the
// report names stays, so that the next retry checks for it again.
ScannerRun SkippedScanner(const std::string& address,
                          const std::string& report_uuid,
                          const std::string& reason);
// "2026-12-13T03:30:00.250Z"
std::string UtcText(WallTime time);

// The text, or null when it is empty (a value never read).
nlohmann::json TextOrNull(const std::string& text);

nlohmann::json ScannerJson(const ScannerRun& scanner);
nlohmann::json RunJson(const RunRecord& run);

// Writes the document through a temporary file beside `path` and a rename
// (platform/file_write.h): a reader, or a run killed meanwhile, finds the
// old document or the new one whole.  False with `error` set when it
// cannot.
bool WriteRunReport(const std::string& path, const RunRecord& run,
                    std::string& error);

// A scanner of an earlier report to run again: every one whose outcome was
// not "updated" (also "skipped" and "not-started").
struct RetryEntry {
  std::string address;
  std::string uuid;  // what the report names; empty: nothing to check
};
// False with `error` set when the file cannot be read or is not such a
// report.
bool ReadRetryList(const std::string& path, std::vector<RetryEntry>& entries,
                   std::string& error);

}  // namespace refloq::cli

/*
 * Builds and reads the JSON form of a run record. OutcomeName and UtcText turn enum values and
 * clock times into the document's strings, while TextOrNull and TimeOrNull turn unset values into
 * JSON null. ScannerJson and RunJson assemble the document, and WriteRunReport writes it in one
 * call through platform::ReplaceFileContents. ReadRetryList parses such a document back and keeps
 * the address and UUID of each scanner whose outcome string is not "updated".
 */
#include "cli/run_report.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/file_write.h"

namespace refloq::cli {

const char* OutcomeName(engine::JobOutcome outcome) {
  switch (outcome) {
    case engine::JobOutcome::kSucceeded:
      return "updated";
    case engine::JobOutcome::kFailed:
      return "failed";
    case engine::JobOutcome::kRefused:
      return "refused";
    case engine::JobOutcome::kCancelled:
      return "cancelled";
    case engine::JobOutcome::kWouldUpdate:
      return "would-update";
    case engine::JobOutcome::kCurrent:
      return "current";
    case engine::JobOutcome::kInUse:
      return "in-use";
    // kNotStarted and kRunning both fall through to "not-started", so a job still running when the
    // record is written shows as not started.
    case engine::JobOutcome::kNotStarted:
    case engine::JobOutcome::kRunning:
      break;
  }
  return "not-started";
}

const char* OutcomeName(const ScannerRun& scanner) {
  // A non-empty skipped_reason wins over outcome, which stays kNotStarted in a SkippedScanner
  // entry.
  return scanner.skipped_reason.empty() ? OutcomeName(scanner.outcome)
                                        : "skipped";
}

ScannerRun SkippedScanner(const std::string& address,
                          const std::string& report_uuid,
                          const std::string& reason) {
  ScannerRun scanner;
  scanner.address = address;
  // The UUID of the retried report is kept as this entry's uuid, so ScannerJson writes it and a
  // ReadRetryList of this new report returns it again.
  scanner.uuid = report_uuid;
  scanner.text = "skipped: " + reason;
  scanner.skipped_reason = reason;
  return scanner;
}

std::string UtcText(WallTime time) {
  using namespace std::chrono;
  const auto since_epoch = time.time_since_epoch();
  // floor rounds down even before the epoch, so the remainder since the start of the day stays in
  // [0, 24h).
  const auto day = floor<days>(since_epoch);
  const year_month_day date{sys_days{day}};
  // For example, 12600.25 s into a day gives hours 3, minutes 30, seconds 0 and subseconds 250,
  // printed as 03:30:00.250.
  const hh_mm_ss clock{floor<milliseconds>(since_epoch - day)};
  // A four-digit year needs 24 characters plus the terminator; snprintf truncates instead of
  // overrunning for a wider year.
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ",
                static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()),
                static_cast<unsigned>(date.day()),
                static_cast<int>(clock.hours().count()),
                static_cast<int>(clock.minutes().count()),
                static_cast<int>(clock.seconds().count()),
                static_cast<int>(clock.subseconds().count()));
  return text;
}

namespace {

nlohmann::json TimeOrNull(const std::optional<WallTime>& time) {
  return time ? nlohmann::json(UtcText(*time)) : nlohmann::json(nullptr);
}

}  // namespace

nlohmann::json TextOrNull(const std::string& text) {
  return text.empty() ? nlohmann::json(nullptr) : nlohmann::json(text);
}

nlohmann::json ScannerJson(const ScannerRun& scanner) {
  nlohmann::json object = {
      {"address", scanner.address},
      {"uuid", TextOrNull(scanner.uuid)},
      {"version_before", TextOrNull(scanner.version_before)},
      {"version_after", TextOrNull(scanner.version_after)},
      {"text", scanner.text},
      {"outcome", OutcomeName(scanner)},
      {"started", TimeOrNull(scanner.started)},
      {"ended", TimeOrNull(scanner.ended)}};
  // reason and cause appear only when set, while every other field is always present, as null
  // where empty.
  if (!scanner.skipped_reason.empty()) {
    object["reason"] = scanner.skipped_reason;
  }
  if (!scanner.cause.empty()) object["cause"] = scanner.cause;
  return object;
}

nlohmann::json RunJson(const RunRecord& run) {
  nlohmann::json scanners = nlohmann::json::array();
  for (const ScannerRun& scanner : run.scanners) {
    scanners.push_back(ScannerJson(scanner));
  }
  return {{"package",
           {{"source", run.package_source},
            {"length", run.package_length},
            {"sha256", TextOrNull(run.package_sha256)}}},
          {"dry_run", run.dry_run},
          {"expected_version", TextOrNull(run.expected_version)},
          {"started", UtcText(run.started)},
          {"ended", TimeOrNull(run.ended)},
          {"scanners", scanners}};
}

bool WriteRunReport(const std::string& path, const RunRecord& run,
                    std::string& error) {
  // The arguments are an indent of 2 and no ASCII escaping; error_handler_t::replace writes
  // invalid UTF-8 in any text as replacement characters instead of throwing, and the trailing
  // newline ends the file.
  const std::string document =
      RunJson(run).dump(2, ' ', false,
                        nlohmann::json::error_handler_t::replace) +
      '\n';
  // On failure only error is set; the caller decides what follows.
  if (!platform::ReplaceFileContents(path, document)) {
    error = "cannot write the report file \"" + path + "\"";
    return false;
  }
  return true;
}

bool ReadRetryList(const std::string& path, std::vector<RetryEntry>& entries,
                   std::string& error) {
  // The path text is taken as UTF-8.
  std::ifstream file(std::filesystem::u8path(path), std::ios::binary);
  if (!file) {
    error = "cannot read the report file \"" + path + "\"";
    return false;
  }
  // With exceptions off, bad JSON parses to a discarded value that is_object rejects, so a
  // malformed file gets the same error as a document of the wrong shape.
  const nlohmann::json report = nlohmann::json::parse(file, nullptr, false);
  if (!report.is_object() || !report.contains("scanners") ||
      !report.at("scanners").is_array()) {
    error = "\"" + path + "\" is not a report of refloq-cli update";
    return false;
  }
  // Entries are appended to whatever `entries` already holds; after an error part-way through, the
  // earlier scanners' entries stay appended.
  for (const nlohmann::json& scanner : report.at("scanners")) {
    const auto address = scanner.find("address");
    const auto outcome = scanner.find("outcome");
    if (!scanner.is_object() || address == scanner.end() ||
        !address->is_string() || outcome == scanner.end() ||
        !outcome->is_string()) {
      error = "\"" + path + "\" holds a scanner without address or outcome";
      return false;
    }
    // Only the exact string "updated" is passed over; any other outcome, including an unknown
    // string, is retried.
    if (outcome->get<std::string>() == "updated") continue;
    RetryEntry entry;
    entry.address = address->get<std::string>();
    const auto uuid = scanner.find("uuid");
    // A missing uuid, or a null one for a UUID never read, leaves entry.uuid empty.
    if (uuid != scanner.end() && uuid->is_string()) entry.uuid = *uuid;
    entries.push_back(std::move(entry));
  }
  return true;
}

}  // namespace refloq::cli

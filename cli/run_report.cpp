#include "cli/run_report.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace refloq::cli {

const char* OutcomeName(update::JobOutcome outcome) {
  switch (outcome) {
    case update::JobOutcome::kSucceeded:
      return "updated";
    case update::JobOutcome::kFailed:
      return "failed";
    case update::JobOutcome::kRefused:
      return "refused";
    case update::JobOutcome::kCancelled:
      return "cancelled";
    case update::JobOutcome::kWouldUpdate:
      return "would-update";
    case update::JobOutcome::kInUse:
      return "in-use";
    case update::JobOutcome::kNotStarted:
    case update::JobOutcome::kRunning:
      break;
  }
  return "not-started";
}

std::string UtcText(WallTime time) {
  using namespace std::chrono;
  const auto since_epoch = time.time_since_epoch();
  const auto day = floor<days>(since_epoch);
  const year_month_day date{sys_days{day}};
  const hh_mm_ss clock{floor<milliseconds>(since_epoch - day)};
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
  return {{"address", scanner.address},
          {"uuid", TextOrNull(scanner.uuid)},
          {"version_before", TextOrNull(scanner.version_before)},
          {"version_after", TextOrNull(scanner.version_after)},
          {"text", scanner.text},
          {"outcome", OutcomeName(scanner.outcome)},
          {"started", TimeOrNull(scanner.started)},
          {"ended", TimeOrNull(scanner.ended)}};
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
          {"started", UtcText(run.started)},
          {"ended", UtcText(run.ended)},
          {"scanners", scanners}};
}

bool WriteRunReport(const std::string& path, const RunRecord& run,
                    std::string& error) {
  std::ofstream file(std::filesystem::u8path(path),
                     std::ios::binary | std::ios::trunc);
  file << RunJson(run).dump(2, ' ', false,
                            nlohmann::json::error_handler_t::replace)
       << '\n';
  file.flush();
  if (!file) {
    error = "cannot write the report file \"" + path + "\"";
    return false;
  }
  return true;
}

bool ReadRetryList(const std::string& path, std::vector<RetryEntry>& entries,
                   std::string& error) {
  std::ifstream file(std::filesystem::u8path(path), std::ios::binary);
  if (!file) {
    error = "cannot read the report file \"" + path + "\"";
    return false;
  }
  const nlohmann::json report = nlohmann::json::parse(file, nullptr, false);
  if (!report.is_object() || !report.contains("scanners") ||
      !report.at("scanners").is_array()) {
    error = "\"" + path + "\" is not a report of refloq-cli update";
    return false;
  }
  for (const nlohmann::json& scanner : report.at("scanners")) {
    const auto address = scanner.find("address");
    const auto outcome = scanner.find("outcome");
    if (!scanner.is_object() || address == scanner.end() ||
        !address->is_string() || outcome == scanner.end() ||
        !outcome->is_string()) {
      error = "\"" + path + "\" holds a scanner without address or outcome";
      return false;
    }
    if (outcome->get<std::string>() == "updated") continue;
    RetryEntry entry;
    entry.address = address->get<std::string>();
    const auto uuid = scanner.find("uuid");
    if (uuid != scanner.end() && uuid->is_string()) entry.uuid = *uuid;
    entries.push_back(std::move(entry));
  }
  return true;
}

}  // namespace refloq::cli

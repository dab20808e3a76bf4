/*
 * Keeps one RunRecord behind a mutex and rewrites the whole report file through WriteRunReport at
 * each change. Entries are matched by address with SameScanner, so a job's entry replaces the
 * listed one even when its address is spelt differently, and an unmatched address is appended.
 * Every public member takes the lock, and the helpers whose names end in Locked expect it to be
 * held already.
 */
#include "cli/run_report_writer.h"

#include <algorithm>
#include <filesystem>
#include <utility>

#include "link/device_address.h"
#include "platform/file_write.h"

namespace refloq::cli {
namespace {

// One scanner whichever way its address is spelt ("10.0.0.7",
// "010.0.0.7"); texts that do not parse are compared as they are.
bool SameScanner(const std::string& a, const std::string& b) {
  const auto parsed_a = link::DeviceAddress::Parse(a);
  const auto parsed_b = link::DeviceAddress::Parse(b);
  // Two texts are compared as addresses only when both parse; otherwise they must match byte for
  // byte.
  if (parsed_a && parsed_b) return *parsed_a == *parsed_b;
  return a == b;
}

}  // namespace

RunReportWriter::RunReportWriter(std::string path, RunRecord run)
    : path_(std::move(path)), run_(std::move(run)) {}

bool RunReportWriter::CheckWritable(const std::string& path,
                                    std::string& error) {
  const std::filesystem::path target = std::filesystem::u8path(path);
  std::error_code ignored;
  // The probe file sits beside the target, so a report already at path is left untouched; a
  // directory at path is refused before any probe is made.
  const std::string probe = path + ".writable";
  if (std::filesystem::is_directory(target, ignored) ||
      !platform::ReplaceFileContents(probe, {})) {
    error = "cannot write the report file \"" + path + "\"";
    return false;
  }
  // A failed removal is ignored and does not make the check fail.
  std::filesystem::remove(std::filesystem::u8path(probe), ignored);
  return true;
}

void RunReportWriter::SetPackage(std::uint64_t length,
                                 const std::string& sha256) {
  std::lock_guard lock(mutex_);
  run_.package_length = length;
  run_.package_sha256 = sha256;
}

bool RunReportWriter::Write(std::string& error) {
  std::lock_guard lock(mutex_);
  return WriteLocked(error);
}

bool RunReportWriter::JobEnded(const ScannerRun& entry, std::string& error) {
  std::lock_guard lock(mutex_);
  ReplaceLocked(entry);
  return WriteLocked(error);
}

bool RunReportWriter::Finish(const RunRecord& run, std::string& error) {
  std::lock_guard lock(mutex_);
  for (const ScannerRun& entry : run.scanners) ReplaceLocked(entry);
  // started and expected_version stay as the constructor's record had them; only the fields below
  // come from `run`.
  run_.package_source = run.package_source;
  run_.package_length = run.package_length;
  run_.package_sha256 = run.package_sha256;
  run_.dry_run = run.dry_run;
  // A run with no end yet is stamped with the current time, so the last document never has a null
  // ended.
  run_.ended = run.ended ? run.ended : std::chrono::system_clock::now();
  return WriteLocked(error);
}

RunRecord RunReportWriter::Record() const {
  std::lock_guard lock(mutex_);
  // A copy taken under the lock, so it never shows an entry halfway through being replaced.
  return run_;
}

void RunReportWriter::ReplaceLocked(const ScannerRun& entry) {
  const auto it = std::find_if(run_.scanners.begin(), run_.scanners.end(),
                               [&entry](const ScannerRun& s) {
                                 return SameScanner(s.address, entry.address);
                               });
  // When several entries match, only the first is replaced.
  if (it == run_.scanners.end()) {
    run_.scanners.push_back(entry);
  } else {
    *it = entry;
  }
}

bool RunReportWriter::WriteLocked(std::string& error) {
  return WriteRunReport(path_, run_, error);
}

}  // namespace refloq::cli

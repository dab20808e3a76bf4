#pragma once
// --report FILE kept true while the run goes on: the document is rewritten
// whole (WriteRunReport: a temporary file and a rename) each time a job
// ends, so a run that is killed, or loses its session, leaves a readable
// report of every job that ended; the others are "not-started" and the
// run's "ended" is null.  --retry-failed on such a report runs them again.
//
// Threads: every member may be called from any thread; writes are
// serialised, and each writes the state of that moment.
#include <mutex>
#include <string>

#include "cli/run_report.h"

namespace refloq::cli {

class RunReportWriter {
 public:
  // `run`: the package source, dry_run, started, and one entry per scanner
  // in the report's order (jobs that have not ended: outcome not-started;
  // scanners a retry skipped: SkippedScanner).  Nothing is written yet.
  RunReportWriter(std::string path, RunRecord run);
  RunReportWriter(const RunReportWriter&) = delete;
  RunReportWriter& operator=(const RunReportWriter&) = delete;

  // Whether a report can be written at `path`, found before anything runs
  // and without touching a file there (it may be the report being
  // retried): a temporary file is made beside it and removed.  False with
  // `error` set.
  static bool CheckWritable(const std::string& path, std::string& error);

  // The package once the image is loaded.
  void SetPackage(std::uint64_t length, const std::string& sha256);

  // Writes the report as it stands (the first time: every scanner listed
  // before any job runs).
  bool Write(std::string& error);

  // A job ended: `entry` replaces the entry of its address (added when
  // the address is not listed) and the report is rewritten.
  bool JobEnded(const ScannerRun& entry, std::string& error);

  // The run ended: each scanner of `run` replaces its entry (a skipped
  // entry that `run` does not name stays), the package and the end are
  // taken from `run`, and the report is written a last time.
  bool Finish(const RunRecord& run, std::string& error);

  // The record as it stands.
  RunRecord Record() const;

 private:
  void ReplaceLocked(const ScannerRun& entry);
  bool WriteLocked(std::string& error);

  const std::string path_;
  mutable std::mutex mutex_;
  RunRecord run_;
};

}  // namespace refloq::cli

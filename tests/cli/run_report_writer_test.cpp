// The report of a run stays readable while the run goes on: rewritten
// whole as each job ends, so a run killed at any point leaves every ended
// job and the rest "not-started"; a retry may write into the report it
// reads; a scanner a retry skipped stays listed and is retried again.
#include "cli/run_report_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <thread>

#include "tests/cli/support/temp_file.h"

namespace refloq::cli {
namespace {

using testing::TempFile;
using update::JobOutcome;

RunRecord Head(int count) {
  RunRecord run;
  run.package_source = "fw.bin";
  run.started = std::chrono::system_clock::now();
  for (int i = 0; i < count; ++i) {
    ScannerRun scanner;
    scanner.address = "10.0.0." + std::to_string(i + 1);
    run.scanners.push_back(scanner);
  }
  return run;
}

ScannerRun Ended(int i, JobOutcome outcome, const std::string& text) {
  ScannerRun scanner;
  scanner.address = "10.0.0." + std::to_string(i + 1);
  scanner.uuid = "{uuid-" + std::to_string(i + 1) + "}";
  scanner.text = text;
  scanner.outcome = outcome;
  scanner.started = std::chrono::system_clock::now();
  scanner.ended = scanner.started;
  return scanner;
}

nlohmann::json ReadJson(const TempFile& file) {
  return nlohmann::json::parse(file.Read(), nullptr, false);
}

std::vector<std::string> Outcomes(const nlohmann::json& report) {
  std::vector<std::string> outcomes;
  for (const auto& scanner : report.at("scanners")) {
    outcomes.push_back(scanner.at("outcome"));
  }
  return outcomes;
}

TEST(RunReportWriter, AReportKilledAtAnyStepIsReadableAndComplete) {
  TempFile file;
  RunReportWriter writer(file.path(), Head(3));
  std::string error;
  ASSERT_TRUE(writer.Write(error)) << error;
  // Each row: what the file holds after one more job ended, read back as a
  // killed run would leave it (the writer is never finished).
  const struct {
    ScannerRun ended;
    std::vector<std::string> outcomes;
  } steps[] = {
      {Ended(1, JobOutcome::kSucceeded, "Success."),
       {"not-started", "updated", "not-started"}},
      {Ended(0, JobOutcome::kFailed, "Send FW Failed, FW Update Aborted."),
       {"failed", "updated", "not-started"}},
      {Ended(2, JobOutcome::kCancelled, "Cancelled, FW Update Aborted."),
       {"failed", "updated", "cancelled"}},
  };
  EXPECT_EQ(
      Outcomes(ReadJson(file)),
      (std::vector<std::string>{"not-started", "not-started", "not-started"}));
  EXPECT_TRUE(ReadJson(file).at("ended").is_null());
  for (const auto& step : steps) {
    ASSERT_TRUE(writer.JobEnded(step.ended, error)) << error;
    const nlohmann::json report = ReadJson(file);
    ASSERT_FALSE(report.is_discarded()) << file.Read();
    EXPECT_EQ(Outcomes(report), step.outcomes);
    EXPECT_TRUE(report.at("ended").is_null());
    std::vector<RetryEntry> retry;
    ASSERT_TRUE(ReadRetryList(file.path(), retry, error)) << error;
  }
  // No temporary file is left beside the report.
  const auto folder = std::filesystem::path(file.path()).parent_path();
  const std::string stem =
      std::filesystem::path(file.path()).filename().string();
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    EXPECT_NE(name.rfind(stem + ".", 0), 0u) << name;
  }
}

TEST(RunReportWriter, JobsEndingTogetherEachLeaveAWholeReport) {
  TempFile file;
  constexpr int kCount = 16;
  RunReportWriter writer(file.path(), Head(kCount));
  std::vector<std::thread> jobs;
  for (int i = 0; i < kCount; ++i) {
    jobs.emplace_back([&writer, i] {
      std::string error;
      EXPECT_TRUE(
          writer.JobEnded(Ended(i, JobOutcome::kSucceeded, "Success."), error))
          << error;
    });
  }
  for (auto& job : jobs) job.join();
  const auto outcomes = Outcomes(ReadJson(file));
  EXPECT_EQ(outcomes, std::vector<std::string>(kCount, "updated"));
}

TEST(RunReportWriter, ARetryWritesIntoTheReportItReads) {
  TempFile file;
  {
    RunReportWriter first(file.path(), Head(3));
    std::string error;
    ASSERT_TRUE(first.Write(error));
    ASSERT_TRUE(
        first.JobEnded(Ended(0, JobOutcome::kSucceeded, "Success."), error));
    ASSERT_TRUE(first.JobEnded(
        Ended(1, JobOutcome::kFailed, "Send FW Failed, FW Update Aborted."),
        error));
    // Killed here: scanner 2 never ended.
  }
  // --retry-failed X --report X: the check touches nothing, the list is
  // read before the first write.
  std::string error;
  const std::string before = file.Read();
  ASSERT_TRUE(RunReportWriter::CheckWritable(file.path(), error)) << error;
  EXPECT_EQ(file.Read(), before);
  std::vector<RetryEntry> retry;
  ASSERT_TRUE(ReadRetryList(file.path(), retry, error)) << error;
  ASSERT_EQ(retry.size(), 2u);
  EXPECT_EQ(retry[0].address, "10.0.0.2");
  EXPECT_EQ(retry[0].uuid, "{uuid-2}");
  EXPECT_EQ(retry[1].address, "10.0.0.3");

  // The retry: scanner 1 answers with another UUID and is skipped, scanner
  // 2 is updated.
  RunRecord head = Head(0);
  head.scanners.push_back(
      SkippedScanner("10.0.0.2", "{uuid-2}",
                     "the report names {uuid-2}, the scanner there is {x}"));
  ScannerRun pending;
  pending.address = "10.0.0.3";
  head.scanners.push_back(pending);
  RunReportWriter second(file.path(), head);
  ASSERT_TRUE(second.Write(error)) << error;
  ASSERT_TRUE(
      second.JobEnded(Ended(2, JobOutcome::kSucceeded, "Success."), error));
  RunRecord end = Head(0);
  end.scanners.push_back(Ended(2, JobOutcome::kSucceeded, "Success."));
  end.ended = std::chrono::system_clock::now();
  ASSERT_TRUE(second.Finish(end, error)) << error;

  const nlohmann::json report = ReadJson(file);
  EXPECT_EQ(Outcomes(report), (std::vector<std::string>{"skipped", "updated"}));
  EXPECT_EQ(report.at("scanners")[0].at("uuid"), "{uuid-2}");
  EXPECT_NE(
      report.at("scanners")[0].at("reason").get<std::string>().find("{x}"),
      std::string::npos);
  EXPECT_TRUE(report.at("ended").is_string());
  // The next retry tries the skipped scanner again, with the UUID it had.
  retry.clear();
  ASSERT_TRUE(ReadRetryList(file.path(), retry, error)) << error;
  ASSERT_EQ(retry.size(), 1u);
  EXPECT_EQ(retry[0].address, "10.0.0.2");
  EXPECT_EQ(retry[0].uuid, "{uuid-2}");
}

TEST(RunReportWriter, AReportThatCannotBeWrittenSaysSo) {
  TempFile folder;
  std::filesystem::create_directory(folder.path());
  const struct {
    const char* name;
    std::string path;
  } cases[] = {
      {"a folder", folder.path()},
      {"in a folder that is not there", folder.path() + "/none/report.json"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(RunReportWriter::CheckWritable(c.path, error)) << c.name;
    EXPECT_NE(error.find("cannot write the report file"), std::string::npos)
        << c.name;
    RunReportWriter writer(c.path, Head(1));
    error.clear();
    EXPECT_FALSE(writer.Write(error)) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
  }
}

}  // namespace
}  // namespace refloq::cli

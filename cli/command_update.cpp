// refloq-cli update [options] ADDRESS...: what the window does for "↓" and
// then "Update Start" on these scanners, through the engine, with the
// fleet's options: jobs in waves, a failure threshold, a dry run, a report
// of the run and the retry of a report's failures.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <atomic>
#include <optional>

#include "cli/address_list.h"
#include "cli/command.h"
#include "cli/command_engine.h"
#include "cli/commands.h"
#include "cli/exit_code.h"
#include "cli/history.h"
#include "cli/image_source.h"
#include "cli/job_stop.h"
#include "cli/login_step.h"
#include "cli/run_expectations.h"
#include "cli/run_printer.h"
#include "cli/run_report.h"
#include "cli/run_report_writer.h"
#include "engine/choosing.h"
#include "engine/scanner_facts.h"
#include "platform/clock.h"
#include "texts/string_ids.h"

namespace refloq::cli {
namespace {

using engine::JobOutcome;

class UpdateCommand : public Command {
 public:
  CLI::App* Define(CLI::App& app) override {
    CLI::App* sub = app.add_subcommand(
        "update",
        "log in to the network scanners, then update every scanner given, "
        "one job each, 1000 ms apart; prints every status text as "
        "ADDRESS<TAB>TEXT (a live table on a terminal)");
    sub->add_flag("--password-stdin", password_stdin_,
                  "read the login password from the first line of standard "
                  "input (without it the empty password is used)");
    sub->add_option("--package", package_,
                    "a firmware container file to use instead of the "
                    "built-in one");
    addresses_.Define(sub, "\"USB\" or dotted IPv4 addresses");
    sub->add_option("--max-parallel", max_parallel_,
                    "run at most N jobs at once; the next starts when one "
                    "ends")
        ->type_name("N")
        ->check(CLI::PositiveNumber);
    sub->add_option("--max-failures", max_failures_,
                    "once N jobs have failed, start no more (running jobs "
                    "go to their end)")
        ->type_name("N")
        ->check(CLI::PositiveNumber);
    sub->add_flag("--dry-run", dry_run_,
                  "every check up to the image (login, status, wake-up, "
                  "downgrade guard, lock and unlock); nothing that changes "
                  "a scanner");
    sub->add_option("--report", report_file_,
                    "write a JSON report of the run to FILE")
        ->type_name("FILE");
    sub->add_option("--retry-failed", retry_file_,
                    "also update the scanners of an earlier report whose "
                    "outcome was not \"updated\", when each still has the "
                    "UUID the report names")
        ->type_name("FILE");
    sub->add_option("--expect-version", expect_version_,
                    "the version the package brings, as inventory prints it "
                    "(2.31): a scanner already at V gets no job (outcome "
                    "\"current\"), and each updated scanner must report V "
                    "after its restart")
        ->type_name("V");
    sub->add_option("--expect-sha256", expect_sha256_,
                    "the payload's SHA-256 the run must send: checked "
                    "before any scanner is touched (exit 2 otherwise)")
        ->type_name("HEX");
    sub->add_option("--deadline", deadline_,
                    "start no job after SECONDS from now, or after a UTC "
                    "time such as 2026-12-13T18:00:00Z; running jobs go to "
                    "their end, the rest are \"not-started\"")
        ->type_name("SECONDS|TIME");
    sub->add_option("--trace", trace_file_,
                    "write the jobs' step lines to FILE (time, address, "
                    "row, line), for diagnosis")
        ->type_name("FILE");
    return sub;
  }

  int Run(Context& context) override {
    const std::uint32_t start_tick = platform::Clock::TickCount();
    RunExpectations expect;
    if (!ParseRunExpectations(context, expect_version_, expect_sha256_,
                              deadline_, expect)) {
      return kExitUsage;
    }
    // One Update Table row per scanner: the same address twice would run
    // two jobs against one scanner.
    if (!addresses_.Resolve(context, password_stdin_, /*distinct=*/true,
                            /*required=*/retry_file_.empty())) {
      return kExitUsage;
    }
    // The password goes only to scanners the user named.
    if (!addresses_.CheckPasswordTargets(context, password_stdin_,
                                         !retry_file_.empty())) {
      return kExitUsage;
    }
    std::vector<RetryScanner> retry;
    if (!retry_file_.empty() && !ReadRetry(context, retry)) return kExitUsage;
    if (!report_file_.empty() && !CheckReportWritable(context)) {
      return kExitUsage;
    }
    ImageSource source;
    if (!source.Prepare(context, package_)) return kExitUsage;
    // Without --password-stdin the dialog's answer is the empty password.
    engine::Password password;
    if (password_stdin_ && !ReadLoginPassword(context, password)) {
      return kExitUsage;
    }
    RunRecord run;
    // The image, loaded and checked before any scanner is touched; it
    // stays alive for the jobs through the run's hold on it.
    firmware::FirmwareImage image;
    const firmware::FirmwareStatus loaded =
        source.Load(context, image, nullptr);
    run.package_length = image.Bytes().size();
    if (loaded) {
      run.package_sha256 =
          Sha256Hex(image.Bytes().data(), image.Bytes().size());
      if (expect.sha256 && run.package_sha256 != *expect.sha256) {
        context.report.Error("package",
                             "the payload's SHA-256 is " + run.package_sha256 +
                                 ", not the expected " + *expect.sha256);
        return kExitUsage;
      }
    }
    std::vector<ScannerRun> skipped_entries;
    const int skipped = AddRetry(context, retry, skipped_entries);
    if (addresses_.addresses().empty()) {
      context.report.Message("nothing to retry",
                             {{"succeeded", 0}, {"scanners", 0}});
      return skipped > 0 ? kExitFailed : kExitDone;
    }
    const std::vector<link::DeviceAddress>& addresses = addresses_.addresses();

    run.dry_run = dry_run_;
    if (expect.version)
      run.expected_version = engine::VersionText(*expect.version);
    run.package_source = package_.empty() ? "built-in" : package_;
    run.started = std::chrono::system_clock::now();

    // The report lists every scanner before any job runs and is rewritten
    // as each job ends, so that a killed run leaves it readable.
    std::optional<RunReportWriter> writer;
    if (!report_file_.empty()) {
      RunRecord head = run;
      for (const link::DeviceAddress& address : addresses) {
        ScannerRun entry;
        entry.address = address.Text();
        head.scanners.push_back(std::move(entry));
      }
      head.scanners.insert(head.scanners.end(), skipped_entries.begin(),
                           skipped_entries.end());
      writer.emplace(report_file_, std::move(head));
      std::string error;
      if (!writer->Write(error)) {
        context.report.Error("report", error);
        return kExitUsage;
      }
    }

    const bool live = context.io.output_is_terminal && !context.report.json();
    RunPrinter printer(context, addresses, live);
    const auto engine = OpenCommandEngine(context, trace_file_, printer);
    if (!engine) return kExitUsage;
    std::vector<engine::ScannerFacts> before;
    ReportAsJobsEnd report_as_jobs_end(context, writer, printer, addresses,
                                       before);
    engine->Subscribe(report_as_jobs_end);
    {
      const JobStop stop(context, *engine);
      // Scanners already at the expected version get no job.
      const std::vector<link::DeviceAddress> to_update =
          expect.version ? LeaveCurrent(addresses, *expect.version, printer)
                         : addresses;
      // "↓": the USB scanner's state, the logins; the password is wiped
      // once they are done.
      std::vector<link::DeviceAddress> chosen;
      chosen = engine::ChooseScanners(
          to_update, password, [&printer](const engine::Choice& c) {
            printer.PrintChoice(c.address, engine::ChoiceStageName(c.stage),
                                c.text_id);
          });
      { const engine::Password done = std::move(password); }
      // Who each scanner is, read once logged in and before anything
      // changes, for the report and the history.
      if (!report_file_.empty() || !HistoryPath(context.history_file).empty()) {
        before = engine::ReadScannerFactsOf(addresses, {});
      }
      StartUpdate(context, loaded, image, chosen, *engine, printer,
                  LimitsOf(expect, start_tick));
      engine->WaitUntilIdle();
      engine->Close();
    }
    run.ended = std::chrono::system_clock::now();

    Collect(context, printer, addresses, before, expect.version, run);
    return Finish(context, run, writer, skipped, expect.version.has_value());
  }

 private:
  // A scanner of the report to run again, its address parsed.
  struct RetryScanner {
    link::DeviceAddress address;
    std::string uuid;  // what the report names; empty: nothing to check
  };

  bool ReadRetry(Context& context, std::vector<RetryScanner>& retry) {
    std::string error;
    std::vector<RetryEntry> entries;
    if (!ReadRetryList(retry_file_, entries, error)) {
      context.report.Error("report", error);
      return false;
    }
    for (const RetryEntry& entry : entries) {
      const auto address = link::DeviceAddress::Parse(entry.address);
      if (!address) {
        context.report.Error("report", "\"" + retry_file_ +
                                           "\" names a bad address: \"" +
                                           entry.address + "\"");
        return false;
      }
      retry.push_back({*address, entry.uuid});
    }
    return true;
  }

  // Adds the report's scanners that still have the UUID it names; each
  // one skipped gets a line saying why.  Returns how many were skipped.
  // The entries of the skipped ones go into `skipped_entries`: they stay
  // in the new report, to be retried again.
  int AddRetry(Context& context, const std::vector<RetryScanner>& retry,
               std::vector<ScannerRun>& skipped_entries) {
    std::vector<link::DeviceAddress> addresses;
    for (const RetryScanner& entry : retry) addresses.push_back(entry.address);
    const std::vector<engine::ScannerFacts> facts =
        engine::ReadScannerFactsOf(addresses, {});
    int skipped = 0;
    for (std::size_t i = 0; i < retry.size(); ++i) {
      const RetryScanner& entry = retry[i];
      const std::string read = facts[i].uuid.value_or("");
      if (!entry.uuid.empty() && read != entry.uuid) {
        ++skipped;
        const std::string now = read.empty() ? "no UUID could be read there"
                                             : "the scanner there is " + read;
        skipped_entries.push_back(
            SkippedScanner(entry.address.Text(), entry.uuid,
                           "the report names " + entry.uuid + ", " + now));
        context.report.Row(
            entry.address.Text(),
            "skipped: the report names " + entry.uuid + ", " + now,
            {{"stage", "retry"},
             {"skipped", true},
             {"uuid", read},
             {"report_uuid", entry.uuid}});
        continue;
      }
      addresses_.Add(entry.address);
    }
    return skipped;
  }

  bool CheckReportWritable(Context& context) {
    std::string error;
    // Without touching the file: it may be the report being retried.
    if (!RunReportWriter::CheckWritable(report_file_, error)) {
      context.report.Error("report", error);
      return false;
    }
    return true;
  }

  // The scanners whose information record already reports `version`
  // are printed as current and left out; the others are returned.
  static std::vector<link::DeviceAddress> LeaveCurrent(
      const std::vector<link::DeviceAddress>& addresses, std::uint32_t version,
      RunPrinter& printer) {
    const auto facts = engine::ReadScannerFactsOf(addresses, {});
    std::vector<link::DeviceAddress> rest;
    for (std::size_t i = 0; i < addresses.size(); ++i) {
      if (facts[i].firmware && facts[i].firmware->version == version) {
        printer.PrintCurrent(
            addresses[i],
            "Current, firmware version " + engine::VersionText(version) + ".");
        continue;
      }
      rest.push_back(addresses[i]);
    }
    return rest;
  }

  engine::StartLimits LimitsOf(const RunExpectations& expect,
                               std::uint32_t start_tick) const {
    engine::StartLimits limits;
    limits.max_parallel = max_parallel_;
    limits.max_failures = max_failures_;
    limits.deadline_ms = expect.deadline_ms;
    limits.deadline_start = start_tick;
    return limits;
  }

  // "Update Start": the image that would not load written into each
  // chosen scanner's row, or one job per chosen scanner, each in the row
  // it took.
  void StartUpdate(Context& context, const firmware::FirmwareStatus& loaded,
                   firmware::FirmwareImage& image,
                   const std::vector<link::DeviceAddress>& chosen,
                   engine::Engine& engine, RunPrinter& printer,
                   const engine::StartLimits& limits) const {
    const auto bytes = image.Bytes();
    if (!loaded) {
      const int text = ImageSource::FailureTextId(loaded.cause());
      for (std::size_t row = 0; row < chosen.size(); ++row) {
        printer.PrintRowText(chosen[row], static_cast<int>(row), text);
      }
      image.Release();
      return;
    }
    if (chosen.empty()) {
      context.report.Message(context.ui(texts::kTextNoDeviceSelected));
      image.Release();
      return;
    }
    engine::RunRequest request;
    for (std::size_t row = 0; row < chosen.size(); ++row) {
      request.scanners.push_back({static_cast<int>(row), chosen[row]});
    }
    request.image = {bytes, image.data};
    request.options.limits = limits;
    request.options.dry_run = dry_run_;
    request.options.enable_downgrade = context.services.enable_downgrade
                                           ? context.services.enable_downgrade()
                                           : 1;
    engine.RunUpdate(request);
    image.Release();
  }

  // A scanner's entry as the run showed it: its job's texts, times and
  // outcome (or the text that kept it back at "↓"), and who it was before.
  static ScannerRun EntryOf(const RunPrinter& printer,
                            const link::DeviceAddress& address,
                            const engine::ScannerFacts* before) {
    ScannerRun scanner;
    scanner.address = address.Text();
    if (const auto shown = printer.Of(address)) {
      scanner.text = shown->text;
      if (shown->ended_final) scanner.outcome = shown->outcome;
      scanner.started = shown->started;
      scanner.ended = shown->ended;
      if (shown->cause) scanner.cause = link::LinkCauseName(*shown->cause);
      // The version the job read from the scanner it confirmed after its
      // restart, never from whatever answers at the address now.
      if (shown->facts && shown->facts->version_after) {
        scanner.version_after =
            engine::VersionText(*shown->facts->version_after);
      }
    }
    if (before != nullptr) {
      scanner.uuid = before->uuid.value_or("");
      if (before->firmware) {
        scanner.version_before = engine::VersionText(before->firmware->version);
      }
    }
    return scanner;
  }

  // Rewrites the report as each job ends (after the printer has the job's
  // last text: it is subscribed first).
  class ReportAsJobsEnd final : public engine::RunListener {
   public:
    ReportAsJobsEnd(Context& context, std::optional<RunReportWriter>& writer,
                    const RunPrinter& printer,
                    const std::vector<link::DeviceAddress>& addresses,
                    const std::vector<engine::ScannerFacts>& before)
        : context_(context),
          writer_(writer),
          printer_(printer),
          addresses_(addresses),
          before_(before) {}

    void OnJobEnded(const engine::JobEndedEvent& event) override {
      if (!writer_) return;
      const auto it =
          std::find(addresses_.begin(), addresses_.end(), event.address);
      if (it == addresses_.end()) return;
      const auto index = static_cast<std::size_t>(it - addresses_.begin());
      const ScannerRun entry =
          EntryOf(printer_, event.address,
                  index < before_.size() ? &before_[index] : nullptr);
      std::string error;
      if (!writer_->JobEnded(entry, error) && !warned_.exchange(true)) {
        context_.report.Notice("warning: " + error);
      }
    }

   private:
    Context& context_;
    std::optional<RunReportWriter>& writer_;
    const RunPrinter& printer_;
    const std::vector<link::DeviceAddress>& addresses_;
    // Filled before the first job starts, read only afterwards.
    const std::vector<engine::ScannerFacts>& before_;
    std::atomic<bool> warned_{false};
  };

  static void Collect(Context& context, const RunPrinter& printer,
                      const std::vector<link::DeviceAddress>& addresses,
                      const std::vector<engine::ScannerFacts>& before,
                      std::optional<std::uint32_t> expected, RunRecord& run) {
    for (std::size_t i = 0; i < addresses.size(); ++i) {
      run.scanners.push_back(EntryOf(printer, addresses[i],
                                     i < before.size() ? &before[i] : nullptr));
    }
    if (!expected) return;
    // With an expected version, an updated scanner that does not report it
    // after its restart has failed.
    const std::string wanted = engine::VersionText(*expected);
    for (ScannerRun& scanner : run.scanners) {
      if (scanner.outcome != JobOutcome::kSucceeded ||
          scanner.version_after == wanted) {
        continue;
      }
      scanner.outcome = JobOutcome::kFailed;
      scanner.text =
          scanner.version_after.empty()
              ? "Updated, but its version could not be read after its "
                "restart; expected " +
                    wanted + "."
              : "Updated, but it reports version " + scanner.version_after +
                    " after its restart, not " + wanted + ".";
      context.report.Row(scanner.address, scanner.text, {{"stage", "verify"}});
    }
  }

  int Finish(Context& context, const RunRecord& run,
             std::optional<RunReportWriter>& writer, int skipped,
             bool expected) {
    if (writer) {
      std::string error;
      if (!writer->Finish(run, error)) context.report.Error("report", error);
    }
    // Only the scanners that had a job; a failed write is a warning.
    if (const std::string path = HistoryPath(context.history_file);
        !path.empty()) {
      RunRecord jobs = run;
      std::erase_if(jobs.scanners,
                    [](const ScannerRun& s) { return !s.started; });
      std::string error;
      if (!AppendHistory(path, jobs, error)) {
        context.report.Notice("warning: " + error);
      }
    }
    const JobOutcome wanted =
        dry_run_ ? JobOutcome::kWouldUpdate : JobOutcome::kSucceeded;
    int succeeded = 0;
    int current = 0;
    int cancelled = 0;
    int not_started = 0;
    bool jobs_ran = false;
    for (const ScannerRun& scanner : run.scanners) {
      jobs_ran = jobs_ran || scanner.ended.has_value();
      if (scanner.outcome == wanted) ++succeeded;
      if (scanner.outcome == JobOutcome::kCurrent) ++current;
      if (scanner.outcome == JobOutcome::kCancelled) ++cancelled;
      if (scanner.outcome == JobOutcome::kNotStarted && scanner.started) {
        ++not_started;
      }
    }
    // Nothing moved ("No Device Selected") or no image: no job ran (unless
    // every scanner was current already).
    if (!jobs_ran && current == 0) return kExitFailed;
    const int total = static_cast<int>(run.scanners.size());
    std::string summary =
        std::to_string(succeeded) + " of " + std::to_string(total) +
        (dry_run_ ? " scanners would be updated" : " scanners updated");
    if (expected) summary += ", " + std::to_string(current) + " current";
    if (cancelled > 0 || not_started > 0) {
      summary += " (" + std::to_string(cancelled) + " cancelled, " +
                 std::to_string(not_started) + " not started)";
    }
    nlohmann::json fields = {{"succeeded", succeeded},
                             {"scanners", total},
                             {"cancelled", cancelled},
                             {"not_started", not_started},
                             {"dry_run", dry_run_}};
    if (expected) fields["current"] = current;
    context.report.Message(summary, fields);
    return succeeded + current == total && skipped == 0 ? kExitDone
                                                        : kExitFailed;
  }

  bool password_stdin_ = false;
  std::string package_;
  AddressList addresses_;
  int max_parallel_ = 0;
  int max_failures_ = 0;
  bool dry_run_ = false;
  std::string report_file_;
  std::string retry_file_;
  std::string trace_file_;
  std::string expect_version_;
  std::string expect_sha256_;
  std::string deadline_;
};

}  // namespace

std::unique_ptr<Command> MakeUpdateCommand() {
  return std::make_unique<UpdateCommand>();
}

}  // namespace refloq::cli

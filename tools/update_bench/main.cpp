// update-bench: updates a fleet of simulated network scanners at once with
// the embedded firmware image, as "Update Start" does, and reports
//   - the aggregate throughput of the jobs' image phases (each from its
//     "Send fw data start" to its "Send fw data finish") next to plain
//     loopback TCP into equal receivers: a second fleet of the same
//     simulated scanners, each sent the firmware command block and the
//     image over one bare connection, the streams started at the jobs'
//     spacing and timed the same way.  Both sides' receivers gather the
//     image and hash it, so the ratio is the cost of the tool's own side;
//   - the tool's peak memory while the jobs run, over its memory when they
//     start (the image already loaded);
//   - whether every scanner received the image intact (its SHA-256).
//
//   build/linux-release/tools/update_bench/update-bench [--scanners 50]
//       [--scale 10] [--rounds 3] [--port 0] [--image-mib 0]
//
// Rounds take the two sides in turn (which goes first alternates) and the
// medians are compared, so load from elsewhere falls on both alike.
//
// Linux only.  The simulated scanners run in a child process forked before
// any thread starts, so their receive buffers do not count as the tool's
// memory.  Scanner i listens on 127.0.0.(2+i), at the run's port for the
// jobs and at the next port for the plain streams.
#include <sys/wait.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "firmware/firmware_image.h"
#include "firmware/firmware_loader.h"
#include "link/device_connection.h"
#include "link/trace.h"
#include "platform/clock.h"
#include "platform/resources.h"
#include "platform/socket.h"
#include "protocol/command_catalogue.h"
#include "protocol/device_status.h"
#include "sim/digest.h"
#include "sim/fleet.h"
#include "sim/update_timeline.h"
#include "texts/string_ids.h"
#include "tools/common/fleet_process.h"
#include "tools/common/median.h"
#include "tools/common/process_stats.h"
#include "update/job_board.h"
#include "update/job_starter.h"
#include "update/update_workflow.h"

namespace {

using namespace refloq;
using SteadyClock = std::chrono::steady_clock;

constexpr double kMiB = 1024.0 * 1024.0;

using tools::ScannerAddress;

platform::Ipv4Address Loopback(int last) {
  return {127, 0, 0, static_cast<std::uint8_t>(last)};
}

// --- the child: two equal fleets --------------------------------------------

// A fleet of `scanners` at `port`, each with its update timeline.
struct TimedFleet {
  sim::Fleet fleet;
  std::vector<std::unique_ptr<sim::UpdateTimeline>> timelines;

  bool Start(int scanners, std::uint16_t port, std::string& error) {
    sim::Scenario scenario;
    scenario.port = port;
    for (int i = 0; i < scanners; ++i) {
      sim::ScannerSetup setup;
      setup.address = ScannerAddress(i);
      setup.state.uuid_text =
          sim::NumberedUuidText(static_cast<std::uint32_t>(i + 1));
      setup.state.downgrade_permission = 1;
      scenario.scanners.push_back(setup);
    }
    if (!fleet.Start(scenario, error)) return false;
    for (int i = 0; i < scanners; ++i) {
      sim::UpdateTimelineOptions options;
      options.progress_step = 25;
      options.done_ms = 2000;
      options.restart_ms = 5000;
      timelines.push_back(std::make_unique<sim::UpdateTimeline>(
          fleet.engine(static_cast<std::size_t>(i)), options));
    }
    return true;
  }

  // One line per scanner: address, image count, then length and SHA-256
  // of each image.
  void Report(std::ostringstream& report) {
    timelines.clear();
    report << sim::DescribeReceivedImages(fleet);
    fleet.Stop();
  }
};

int RunFleets(int scanners, std::uint16_t port, int status_fd, int control_fd) {
  TimedFleet jobs_fleet;
  TimedFleet plain_fleet;
  std::string error;
  if (!platform::StartSockets() || !jobs_fleet.Start(scanners, port, error) ||
      !plain_fleet.Start(scanners, static_cast<std::uint16_t>(port + 1),
                         error)) {
    std::fprintf(stderr, "update-bench: %s\n", error.c_str());
    return 1;
  }
  if (!tools::ReportReadyAndWait(status_fd, control_fd)) return 1;
  std::ostringstream report;
  jobs_fleet.Report(report);
  report << "plain\n";
  plain_fleet.Report(report);
  const std::string text = report.str();
  if (write(status_fd, text.data(), text.size()) < 0) return 1;
  return 0;
}

// --- the parent: the tool
// -----------------------------------------------------

// When each job's (or stream's) image phase started and ended, by thread.
class ImagePhases {
 public:
  void Start() { Mark(true); }
  void Finish() { Mark(false); }
  void OnLine(std::string_view line) {
    if (line == "==>Send fw data start") Start();
    if (line == "==>Send fw data finish") Finish();
  }
  // Seconds during which at least one was in its image phase (the starts
  // are spaced 1000 scaled ms apart, so the gaps between them do not
  // count).
  double BusySeconds() const {
    std::vector<std::pair<SteadyClock::time_point, SteadyClock::time_point>>
        spans;
    {
      std::lock_guard lock(mutex_);
      for (const auto& [thread, phase] : phases_) spans.push_back(phase);
    }
    std::sort(spans.begin(), spans.end());
    double seconds = 0;
    SteadyClock::time_point covered = SteadyClock::time_point::min();
    for (const auto& [start, end] : spans) {
      const auto from = std::max(start, covered);
      if (end > from) {
        seconds += std::chrono::duration<double>(end - from).count();
      }
      covered = std::max(covered, end);
    }
    return seconds;
  }
  // The mean of each one's own image phase, in seconds.
  double MeanSeconds() const {
    std::lock_guard lock(mutex_);
    double total = 0;
    for (const auto& [thread, phase] : phases_) {
      total +=
          std::chrono::duration<double>(phase.second - phase.first).count();
    }
    return phases_.empty() ? 0 : total / static_cast<double>(phases_.size());
  }

 private:
  void Mark(bool start) {
    const auto now = SteadyClock::now();
    std::lock_guard lock(mutex_);
    auto& phase = phases_[std::this_thread::get_id()];
    (start ? phase.first : phase.second) = now;
  }

  mutable std::mutex mutex_;
  std::map<std::thread::id,
           std::pair<SteadyClock::time_point, SteadyClock::time_point>>
      phases_;
};

// The plain side: one bare connection per scanner of the second fleet,
// started at the jobs' spacing; each sends the firmware command block and
// the image in one loop of sends, as the link's data phase does, and
// reads the scanner's reply.  Only the sending counts as the image phase.
// False when a stream failed.
bool SendPlainStreams(std::span<const std::uint8_t> image, int streams,
                      std::uint16_t port, ImagePhases& phases) {
  std::atomic<int> failed{0};
  std::vector<std::thread> senders;
  for (int i = 0; i < streams; ++i) {
    if (i > 0) platform::Clock::Sleep(update::kJobStartPauseMs);
    senders.emplace_back([&, i] {
      const platform::SocketHandle socket = platform::CreateTcpSocket();
      platform::StartConnect(socket, Loopback(2 + i), port);
      const protocol::CommandBlockBytes block = protocol::BuildCommandBlock(
          protocol::kFirmwareTransferUpdate.WithLength(
              static_cast<std::uint32_t>(image.size())));
      bool ok = platform::WaitConnected(socket, 10000) &&
                platform::Send(socket, block.data(), block.size()) ==
                    static_cast<std::int64_t>(block.size());
      phases.Start();
      std::size_t sent = 0;
      while (ok && sent < image.size()) {
        const std::int64_t count =
            platform::Send(socket, image.data() + sent, image.size() - sent);
        if (count <= 0) ok = false;
        if (ok) sent += static_cast<std::size_t>(count);
      }
      phases.Finish();
      protocol::StatusReply reply{};
      std::size_t received = 0;
      while (ok && received < reply.size()) {
        const std::int64_t count = platform::Receive(
            socket, reply.data() + received, reply.size() - received);
        if (count <= 0) ok = false;
        if (ok) received += static_cast<std::size_t>(count);
      }
      platform::CloseSocket(socket);
      if (!ok) ++failed;
    });
  }
  for (std::thread& sender : senders) sender.join();
  return failed == 0;
}

// The last report of every row, counted by its text ("Success." or the
// string id of any other).
class FinalTexts final : public update::JobReportSink {
 public:
  explicit FinalTexts(int rows) : reports_(static_cast<std::size_t>(rows)) {}
  void WriteJobReport(int row, const update::JobReport& report) override {
    std::lock_guard lock(mutex_);
    reports_[static_cast<std::size_t>(row)] = report;
  }
  std::map<std::string, int> Counts() const {
    const update::UiStringLoader text_of = [](int id) {
      return id == texts::kTextSuccess ? std::string("Success.")
                                       : "text " + std::to_string(id);
    };
    std::lock_guard lock(mutex_);
    std::map<std::string, int> counts;
    for (const update::JobReport& report : reports_) {
      ++counts[update::StatusText(report, text_of)];
    }
    return counts;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<update::JobReport> reports_;
};

class DoneSignal final : public update::IdleListener {
 public:
  void JobsIdle() override {
    std::lock_guard lock(mutex_);
    done_ = true;
    cv_.notify_all();
  }
  void Wait() {
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [&] { return done_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool done_ = false;
};

// One side's figures in one round.
struct RoundResult {
  bool ok = false;
  double busy_seconds = 0;  // at least one image phase running
  double mean_seconds = 0;  // one image phase on average
  double all_seconds = 0;   // the whole run of that side
};

// The real jobs: StartJobs with one row per scanner and MakeUpdateWorker,
// the whole workflow of a network scanner.  Adds each final text to
// `finals` and the jobs' peak memory (VmHWM, reset first) to `peak_kb`.
RoundResult RunJobs(std::span<const std::uint8_t> image, int scanners,
                    std::map<std::string, int>& finals, long& peak_kb) {
  RoundResult result;
  ImagePhases phases;
  std::optional<link::ScopedTraceObserver> observer;
  observer.emplace([&](std::string_view text) { phases.OnLine(text); });
  FinalTexts texts(scanners);
  DoneSignal done;
  update::JobBoard board(texts, done);
  update::UpdateEnvironment environment;
  environment.firmware = image;
  update::JobWorkers workers;
  workers.update = update::MakeUpdateWorker(environment);
  std::vector<update::CheckedRow> rows;
  for (int i = 0; i < scanners; ++i) {
    rows.push_back({i, *link::DeviceAddress::Parse(ScannerAddress(i))});
  }

  const bool peak_reset = tools::ResetPeak();
  const auto start = SteadyClock::now();
  update::StartJobs(board, rows, workers);
  done.Wait();
  board.slots().WaitForWorkers(100, 1000);
  result.all_seconds =
      std::chrono::duration<double>(SteadyClock::now() - start).count();
  if (peak_reset) peak_kb = std::max(peak_kb, tools::StatusKb("VmHWM"));
  observer.reset();  // every job has ended
  result.busy_seconds = phases.BusySeconds();
  result.mean_seconds = phases.MeanSeconds();
  int successes = 0;
  for (const auto& [text, count] : texts.Counts()) {
    finals[text] += count;
    if (text == "Success.") successes = count;
  }
  result.ok = successes == scanners;
  return result;
}

RoundResult RunPlain(std::span<const std::uint8_t> image, int scanners,
                     std::uint16_t port) {
  RoundResult result;
  ImagePhases phases;
  const auto start = SteadyClock::now();
  result.ok = SendPlainStreams(image, scanners, port, phases);
  result.all_seconds =
      std::chrono::duration<double>(SteadyClock::now() - start).count();
  result.busy_seconds = phases.BusySeconds();
  result.mean_seconds = phases.MeanSeconds();
  return result;
}

// Reads the fleet's report: every scanner must hold `rounds` images, each
// the one image whole.  Returns the scanners that do.
int CountIntact(FILE* status, const char* side, int rounds,
                std::size_t image_size, const std::string& image_sha) {
  int intact = 0;
  const std::string image_text = std::to_string(image_size) + " " + image_sha;
  tools::ReceivedImagesLine line;
  while (tools::ReadReceivedImages(status, line, "plain\n")) {
    const int count = static_cast<int>(line.images.size());
    bool whole = count == rounds;
    for (const std::string& received : line.images) {
      whole = whole && received == image_text;
    }
    if (whole) {
      ++intact;
    } else {
      std::printf("%s %s: %d images, not %d whole ones\n", side,
                  line.address.c_str(), count, rounds);
    }
  }
  return intact;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Updates a fleet of simulated scanners and measures it"};
  int scanners = 50;
  double scale = 10.0;
  int rounds = 3;
  int port_option = 0;
  int image_mib = 0;
  app.add_option("--scanners", scanners, "simulated scanners (1 to 200)")
      ->check(CLI::Range(1, 200));
  app.add_option("--scale", scale,
                 "time scale; the image phase must fit in 120 s / scale");
  app.add_option("--rounds", rounds,
                 "rounds of plain streams and jobs, taken in turn")
      ->check(CLI::Range(1, 15));
  app.add_option("--port", port_option,
                 "scanner port of the jobs (0: one of our own); the plain "
                 "streams use the next");
  app.add_option("--image-mib", image_mib,
                 "a synthetic image of this size instead of the embedded one");
  CLI11_PARSE(app, argc, argv);
  const auto port = static_cast<std::uint16_t>(
      port_option != 0 ? port_option : 20000 + getpid() % 20000);
  const auto plain_port = static_cast<std::uint16_t>(port + 1);

  // Fork before any thread exists.
  tools::FleetProcess fleets;
  if (!tools::StartFleetProcess(
          [&](int status_fd, int control_fd) {
            platform::Clock::SetScale(scale);
            return RunFleets(scanners, port, status_fd, control_fd);
          },
          fleets)) {
    std::fprintf(stderr, "update-bench: the fleets did not start\n");
    return 1;
  }
  const pid_t child = fleets.pid;
  FILE* status = fleets.status;

  // The image, as "Update Start" loads it.
  firmware::FirmwareImage loaded;
  std::vector<std::uint8_t> synthetic;
  std::span<const std::uint8_t> image;
  if (image_mib > 0) {
    synthetic.resize(static_cast<std::size_t>(image_mib) << 20);
    for (std::size_t i = 0; i < synthetic.size(); ++i) {
      synthetic[i] = static_cast<std::uint8_t>(i * 2654435761u >> 24);
    }
    image = synthetic;
  } else {
    firmware::FirmwareSource source;
    source.embedded_container = [] {
      return platform::FindBinaryResource(
          platform::kFirmwareContainerResourceId);
    };
    if (!firmware::LoadFirmwareImage(source, loaded)) {
      std::fprintf(stderr, "update-bench: the embedded image did not load\n");
      return 1;
    }
    image = loaded.Bytes();
  }
  const std::string image_sha = sim::Sha256Hex(image);
  (void)platform::StartSockets();  // a failure shows in the first run
  platform::Clock::SetScale(scale);
  const link::ScopedScannerTcpPort scanner_port(port);

  std::printf(
      "scanners: %d on 127.0.0.2 ... ports %u (jobs) and %u (plain), time "
      "scale %g, %d rounds\n",
      scanners, port, plain_port, scale, rounds);
  std::printf("image: %zu bytes (%s), SHA-256 %s\n", image.size(),
              image_mib > 0 ? "synthetic" : "embedded", image_sha.c_str());
  const double total_mib = static_cast<double>(image.size()) * scanners / kMiB;
  std::printf("%-6s %-6s %10s %10s %12s %10s\n", "round", "side", "MiB/s",
              "busy s", "one phase s", "all s");

  const long rss_before_kb = tools::StatusKb("VmRSS");
  long peak_kb = 0;
  std::map<std::string, int> finals;
  std::vector<double> plain_rates;
  std::vector<double> job_rates;
  std::vector<double> plain_means;
  std::vector<double> job_means;
  bool all_ok = true;
  // A pause between the sides: the scanners' timelines (progress, restart)
  // run out before the next round's jobs ask them for their state.
  const auto settle = [] { platform::Clock::Sleep(15000); };
  for (int round = 1; round <= rounds; ++round) {
    for (int turn = 0; turn < 2; ++turn) {
      const bool jobs = (round + turn) % 2 == 0;
      const RoundResult result = jobs
                                     ? RunJobs(image, scanners, finals, peak_kb)
                                     : RunPlain(image, scanners, plain_port);
      all_ok = all_ok && result.ok;
      const double rate = total_mib / result.busy_seconds;
      (jobs ? job_rates : plain_rates).push_back(rate);
      (jobs ? job_means : plain_means).push_back(result.mean_seconds);
      std::printf("%-6d %-6s %10.0f %10.2f %12.3f %10.1f%s\n", round,
                  jobs ? "jobs" : "plain", rate, result.busy_seconds,
                  result.mean_seconds, result.all_seconds,
                  result.ok ? "" : "  (failures)");
      std::fflush(stdout);
      settle();
    }
  }
  const double plain_rate = tools::Median(plain_rates);
  const double job_rate = tools::Median(job_rates);
  std::printf(
      "median   plain %.0f MiB/s, jobs %.0f MiB/s: jobs / plain = %.2f "
      "(target >= 0.7); one image phase %.3f s plain, %.3f s jobs\n",
      plain_rate, job_rate, job_rate / plain_rate, tools::Median(plain_means),
      tools::Median(job_means));
  for (const auto& [text, count] : finals) {
    std::printf("final text \"%s\": %d\n", text.c_str(), count);
  }
  const double image_mib_size = static_cast<double>(image.size()) / kMiB;
  if (peak_kb > 0) {
    const auto before_mib = static_cast<double>(rss_before_kb) / 1024.0;
    const auto peak_mib = static_cast<double>(peak_kb) / 1024.0;
    std::printf(
        "memory: %.1f MiB when the jobs started (image %.1f MiB loaded), "
        "peak %.1f MiB: +%.1f MiB, %.0f KiB per job\n",
        before_mib, image_mib_size, peak_mib, peak_mib - before_mib,
        (peak_mib - before_mib) * 1024.0 / scanners);
  }

  close(fleets.control);  // the fleets report what they received
  const int jobs_intact =
      CountIntact(status, "jobs", rounds, image.size(), image_sha);
  const int plain_intact =
      CountIntact(status, "plain", rounds, image.size(), image_sha);
  std::printf("images intact: jobs %d of %d, plain %d of %d\n", jobs_intact,
              scanners, plain_intact, scanners);
  int child_status = 0;
  waitpid(child, &child_status, 0);
  return all_ok && jobs_intact == scanners && plain_intact == scanners ? 0 : 1;
}

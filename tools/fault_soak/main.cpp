// fault-soak: updates a fleet of simulated network scanners again and again
// with the embedded image while each scanner misbehaves in a way drawn at
// random from a printed seed, and checks after every round that
//   - every job ended with a final text, each within the longest path of
//     the workflow's own time limits from its start;
//   - no scanner received an image other than the intact payload;
//   - "Success." stands only where the scanner holds the intact payload,
//     its UUID is the one it had, and the job confirmed it by that UUID
//     where the scanner listens now;
//   - no job left its scanner's machine-wide lock taken;
//   - open descriptors and threads are back to their level after the first
//     round, and memory has not grown by more than a few MiB.
// It prints one line per round and the counts of the final texts.
//
//   scripts/netns-run --veth 1 --
//       build/linux-release/tools/fault_soak/fault-soak
//       [--rounds 20] [--scanners 50] [--seed N] [--scale 20]
//
// Linux only, and only inside a private network namespace with one local
// address (a job whose old address answers not ready or with another UUID
// after the restart looks for its scanner with a WS-Discovery multicast; the
// fleet's responder answers, some of its scanners with malformed ProbeMatches
// among the good ones).  Each round's fleet runs in a child process forked
// while the tool has no thread of its own running, so its memory and
// descriptors are not counted as the tool's.  Scanner i listens on
// 127.0.0.(2+i); one that moves comes back at 127.0.1.(2+i), one that is
// replaced as well while another scanner takes its old address.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "discovery/rediscovery.h"
#include "firmware/firmware_image.h"
#include "firmware/firmware_loader.h"
#include "link/device_connection.h"
#include "link/trace.h"
#include "platform/clock.h"
#include "platform/machine_lock.h"
#include "platform/resources.h"
#include "platform/socket.h"
#include "platform/still_image_driver.h"
#include "protocol/command_catalogue.h"
#include "protocol/device_status.h"
#include "protocol/lock_key.h"
#include "sim/digest.h"
#include "sim/fleet.h"
#include "sim/scanner_state.h"
#include "sim/tcp_front_end.h"
#include "sim/update_timeline.h"
#include "sim/wsd_responder.h"
#include "texts/string_ids.h"
#include "tools/common/fleet_process.h"
#include "tools/common/process_stats.h"
#include "update/job_board.h"
#include "update/job_starter.h"
#include "update/scanner_lock.h"
#include "update/update_workflow.h"

namespace {

using namespace refloq;

using tools::ScannerAddress;
std::string MovedAddress(int i) { return "127.0.1." + std::to_string(2 + i); }
std::string UuidOf(int i) {
  return sim::NumberedUuidText(static_cast<std::uint32_t>(i + 1));
}
// The UUID of the scanner that takes a replaced scanner's old address.
std::string StandInUuidOf(int i) {
  return sim::NumberedUuidText(static_cast<std::uint32_t>(2000 + i));
}

// --- what a scanner does wrong in a round -----------------------------------

// The misbehaviours, each with the name the round's line prints.
enum class Misbehaviour {
  kNone,
  kRefuse,         // refuses every connection
  kCloseReply,     // closes mid-reply on one command, once
  kSilentReply,    // says nothing more on one command's connection, once
  kSplitReply,     // sends one command's reply in two pieces
  kShortReply,     // sends part of one command's reply, once
  kStallReply,     // pauses before one command's reply
  kErrorReply,     // answers one command with an error code, once
  kStallImage,     // pauses before taking the image
  kCutImage,       // closes the connection during the image
  kNeverWakes,     // sleeps and never wakes
  kLockedByOther,  // already locked with another key: the lock is refused
  kImageRefused,   // answers the image with LAST_ERR_UPDATE_FAILED
  kUpdateFails,    // the update fails part way
  kProgressStuck,  // progress stops rising
  kNeverReturns,   // never comes back after its restart
  kOtherUuid,      // reports another UUID from the second read on
  kGarbageReply,   // one reply or record that is no record, once
  kOverlongReply,  // one reply followed by more bytes than asked for, once
  kMoves,          // comes back from its restart at another address
  kSlowReturn,     // busy for a while after its restart
  kReplaced,       // moves, and another scanner answers at its old address
  kCount
};

const char* NameOf(Misbehaviour m) {
  static const char* const kNames[] = {
      "none",          "refuse",        "close-reply",    "silent-reply",
      "split-reply",   "short-reply",   "stall-reply",    "error-reply",
      "stall-image",   "cut-image",     "never-wakes",    "locked-by-other",
      "image-refused", "update-fails",  "progress-stuck", "never-returns",
      "other-uuid",    "garbage-reply", "overlong-reply", "moves",
      "slow-return",   "replaced"};
  static_assert(std::size(kNames) == static_cast<int>(Misbehaviour::kCount));
  return kNames[static_cast<int>(m)];
}

// The commands of a network update, for the faults on one command.
constexpr std::uint8_t kUpdateCommands[] = {
    protocol::GET_DEVICE_STATUS,   protocol::GET_DEVICE_INFO,
    protocol::GET_UUID_FROM_NVRAM, protocol::GET_EXTENDED_INFO,
    protocol::LOCK_FUNCTION,       protocol::RUN_SHELL_COMMAND};

sim::ScannerSetup SetupFor(int i, Misbehaviour m, std::mt19937& random) {
  sim::ScannerSetup setup;
  setup.address = ScannerAddress(i);
  setup.state.uuid_text = UuidOf(i);
  setup.state.downgrade_permission = 1;
  sim::UpdateTimelineOptions timeline;
  timeline.progress_step = 25;
  timeline.done_ms = 2000;
  timeline.restart_ms = 5000;

  auto pick = [&](int n) { return static_cast<int>(random() % n); };
  sim::Fault fault;
  fault.command = kUpdateCommands[pick(std::size(kUpdateCommands))];
  fault.count = 1;
  switch (m) {
    case Misbehaviour::kNone:
    case Misbehaviour::kCount:
      break;
    case Misbehaviour::kRefuse:
      setup.refuse_connections = true;
      break;
    case Misbehaviour::kCloseReply:
      fault.action = sim::FaultAction::kClose;
      fault.bytes = static_cast<std::uint32_t>(pick(32));
      setup.faults.push_back(fault);
      break;
    case Misbehaviour::kSilentReply:
      fault.action = sim::FaultAction::kSilent;
      setup.faults.push_back(fault);
      break;
    case Misbehaviour::kSplitReply:
      fault.action = sim::FaultAction::kSplit;
      fault.bytes = static_cast<std::uint32_t>(1 + pick(31));
      fault.count = -1;
      setup.faults.push_back(fault);
      break;
    case Misbehaviour::kShortReply:
      fault.action = sim::FaultAction::kShort;
      fault.bytes = static_cast<std::uint32_t>(pick(32));
      setup.faults.push_back(fault);
      break;
    case Misbehaviour::kStallReply:
      fault.action = sim::FaultAction::kStall;
      fault.stall_ms = static_cast<std::uint32_t>(500 + pick(20000));
      setup.faults.push_back(fault);
      break;
    case Misbehaviour::kErrorReply:
      fault.action = sim::FaultAction::kErrorCode;
      fault.error_code = pick(2) == 0 ? protocol::LAST_ERR_UPDATE_FAILED : 1;
      setup.faults.push_back(fault);
      break;
    case Misbehaviour::kStallImage:
    case Misbehaviour::kCutImage:
      fault.command = protocol::FIRMWARE_TRANSFER;
      fault.parameter = protocol::FIRMWARE_TRANSFER_UPDATE;
      fault.phase = sim::FaultPhase::kDataFromHost;
      if (m == Misbehaviour::kStallImage) {
        fault.action = sim::FaultAction::kStall;
        fault.stall_ms = static_cast<std::uint32_t>(1000 + pick(30000));
      } else {
        fault.action = sim::FaultAction::kClose;
        fault.bytes = static_cast<std::uint32_t>(random() % (40u << 20));
      }
      setup.faults.push_back(fault);
      break;
    case Misbehaviour::kNeverWakes:
      setup.state.status.bSleep = 1;
      timeline.wake_after_ms = sim::kNever;
      break;
    case Misbehaviour::kLockedByOther:
      setup.state.lock_key = protocol::NewLockKey();
      break;
    case Misbehaviour::kImageRefused:
      timeline.image_reply_error = protocol::LAST_ERR_UPDATE_FAILED;
      break;
    case Misbehaviour::kUpdateFails:
      timeline.fail_at = static_cast<std::uint8_t>(25 * (1 + pick(3)));
      break;
    case Misbehaviour::kProgressStuck:
      timeline.stuck_at = static_cast<std::uint8_t>(25 * (1 + pick(3)));
      break;
    case Misbehaviour::kNeverReturns:
      timeline.restart_ms = sim::kNever;
      break;
    case Misbehaviour::kOtherUuid:
      timeline.uuid_after_first_read =
          sim::NumberedUuidText(static_cast<std::uint32_t>(1000 + i));
      break;
    case Misbehaviour::kGarbageReply:
      fault.action = sim::FaultAction::kGarbage;
      if (pick(2) == 0) fault.phase = sim::FaultPhase::kDataToHost;
      setup.faults.push_back(fault);
      break;
    case Misbehaviour::kOverlongReply:
      fault.action = sim::FaultAction::kOverlong;
      fault.bytes = static_cast<std::uint32_t>(1 + pick(1 << 16));
      if (pick(2) == 0) fault.phase = sim::FaultPhase::kDataToHost;
      setup.faults.push_back(fault);
      break;
    case Misbehaviour::kMoves:
    case Misbehaviour::kReplaced:
      setup.return_address = MovedAddress(i);
      break;
    case Misbehaviour::kSlowReturn:
      timeline.busy_after_restart_ms =
          static_cast<std::uint32_t>(2000 + pick(20000));
      break;
  }
  setup.timeline = timeline;
  return setup;
}

// How a scanner answers a WS-Discovery probe: well (one in two), or with a
// malformed ProbeMatch, an oversized one, an answer to another probe, or
// three copies of its answer.
sim::WsdBehaviour WsdBehaviourFor(std::mt19937& random) {
  sim::WsdBehaviour behaviour;
  behaviour.max_delay_ms = 500;
  switch (random() % 8) {
    case 0:
      behaviour.malformed_before = true;
      break;
    case 1:
      behaviour.oversized_before = true;
      break;
    case 2:
      behaviour.other_message_id = true;
      break;
    case 3:
      behaviour.copies = 3;
      break;
    default:
      break;
  }
  return behaviour;
}

// The namespace's local addresses (scripts/netns-run --veth N).
std::vector<platform::Ipv4Address> NamespaceAddresses() {
  std::vector<platform::Ipv4Address> addresses;
  const char* text = std::getenv("REFLOQ_NETNS_ADDRESSES");
  std::istringstream words(text != nullptr ? text : "");
  std::string word;
  while (words >> word) {
    std::uint8_t bytes[4];
    if (link::ParseIpv4Address(word, bytes)) {
      addresses.push_back({bytes[0], bytes[1], bytes[2], bytes[3]});
    }
  }
  return addresses;
}

// --- the child: one round's fleet -------------------------------------------

// The scanner that takes a replaced scanner's old address as it moves:
// ready, with a UUID of its own.
struct StandIn {
  std::unique_ptr<sim::DeviceEngine> engine;  // outlives the front end
  std::unique_ptr<sim::TcpFrontEnd> front_end;
};

StandIn StartStandIn(int i, const std::string& address, std::uint16_t port) {
  sim::ScannerState state;
  state.uuid_text = StandInUuidOf(i);
  state.downgrade_permission = 1;
  StandIn stand_in;
  stand_in.engine = std::make_unique<sim::DeviceEngine>(state);
  std::uint8_t bytes[4] = {};
  link::ParseIpv4Address(address, bytes);
  stand_in.front_end = std::make_unique<sim::TcpFrontEnd>(
      *stand_in.engine,
      platform::Ipv4Address{bytes[0], bytes[1], bytes[2], bytes[3]}, port);
  if (!stand_in.front_end->Start()) {
    std::fprintf(stderr, "fault-soak: no stand-in at %s\n", address.c_str());
  }
  return stand_in;
}

// The mark between the report's images and its scanners' whereabouts.
const std::string kWhereMark = "where\n";

// Reports, per scanner, "ADDRESS COUNT [LENGTH SHA256]..." of the images it
// received whole, then kWhereMark and "ADDRESS NOW-ADDRESS UUID LOCKED"
// (LOCKED: 1 while a lock key is set), once the tool closes the control
// pipe.  A scanner marked in `replaced` gets a stand-in at its old address
// as it moves.
int RunFleet(const sim::Scenario& scenario,
             const std::vector<sim::WsdBehaviour>& wsd,
             const std::vector<bool>& replaced, int status_fd, int control_fd) {
  std::mutex where_mutex;  // the timelines' threads move scanners
  std::vector<std::string> now_at;
  std::vector<StandIn> stand_ins;
  for (const sim::ScannerSetup& setup : scenario.scanners) {
    now_at.push_back(setup.address);
  }
  sim::Fleet fleet;  // stops before the stand-ins go
  sim::WsdResponder responder;
  fleet.SetMoveObserver([&](std::size_t i, const std::string& address) {
    responder.SetAddress(static_cast<int>(i), address);
    std::lock_guard lock(where_mutex);
    if (replaced[i]) {
      stand_ins.push_back(StartStandIn(
          static_cast<int>(i), scenario.scanners[i].address, scenario.port));
    }
    now_at[i] = address;
  });
  std::string error;
  if (!platform::StartSockets() || !fleet.Start(scenario, error)) {
    std::fprintf(stderr, "fault-soak: %s\n", error.c_str());
    return 1;
  }
  for (std::size_t i = 0; i < fleet.size(); ++i) {
    sim::DeviceEngine* engine = &fleet.engine(i);
    responder.AddScanner({fleet.address(i),
                          [engine] { return engine->State().uuid_text; },
                          wsd[i]});
  }
  if (!responder.Start(NamespaceAddresses())) {
    std::fprintf(stderr, "fault-soak: cannot answer WS-Discovery\n");
    return 1;
  }
  if (!tools::ReportReadyAndWait(status_fd, control_fd)) return 1;
  responder.Stop();
  std::ostringstream text;
  text << sim::DescribeReceivedImages(fleet) << kWhereMark;
  {
    std::lock_guard lock(where_mutex);
    for (std::size_t i = 0; i < fleet.size(); ++i) {
      const sim::ScannerState state = fleet.engine(i).State();
      text << fleet.address(i) << " " << now_at[i] << " " << state.uuid_text
           << " " << (state.lock_key ? 1 : 0) << "\n";
    }
  }
  const std::string report = text.str();
  if (write(status_fd, report.data(), report.size()) < 0) return 1;
  fleet.Stop();
  return 0;
}

// --- the tool's side
// ----------------------------------------------------------

class FinalReports final : public update::JobReportSink,
                           public update::IdleListener {
 public:
  explicit FinalReports(int rows)
      : reports_(static_cast<std::size_t>(rows)),
        started_(static_cast<std::size_t>(rows)),
        ended_(static_cast<std::size_t>(rows)) {}
  // A job's first report marks its start, its final report its end.
  void WriteJobReport(int row, const update::JobReport& report) override {
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard lock(mutex_);
    const auto index = static_cast<std::size_t>(row);
    reports_[index] = report;
    if (!started_[index]) started_[index] = now;
    if (report.outcome != update::JobOutcome::kRunning) ended_[index] = now;
  }
  void JobsIdle() override {
    std::lock_guard lock(mutex_);
    done_ = true;
    cv_.notify_all();
  }
  bool WaitDone(std::chrono::seconds limit) {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, limit, [&] { return done_; });
  }
  update::JobReport Report(int row) const {
    std::lock_guard lock(mutex_);
    return reports_[static_cast<std::size_t>(row)];
  }
  // Seconds from the job's first report to its final one; -1 while it has
  // none.
  double JobSeconds(int row) const {
    std::lock_guard lock(mutex_);
    const auto index = static_cast<std::size_t>(row);
    if (!started_[index] || !ended_[index]) return -1;
    return std::chrono::duration<double>(*ended_[index] - *started_[index])
        .count();
  }

 private:
  using TimePoint = std::chrono::steady_clock::time_point;
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<update::JobReport> reports_;
  std::vector<std::optional<TimePoint>> started_;
  std::vector<std::optional<TimePoint>> ended_;
  bool done_ = false;
};

std::string FinalText(const update::JobReport& report) {
  if (report.outcome == update::JobOutcome::kRunning) return "(no final text)";
  if (report.text_id == texts::kTextSuccess) return "Success.";
  return "text " + std::to_string(report.text_id);
}

// The longest path through a job's time limits, in unscaled seconds: every
// connection and command limit of the steps, the wake-up wait, the image's
// data limit, the progress and restart deadlines with their pauses, and a
// rediscovery.  A job that runs longer has a limit that does not hold.
constexpr double kLongestJobSeconds = 2400;
// What a loaded machine adds to a job beyond its scaled limits.
constexpr double kJobSlackSeconds = 30;

struct RoundResult {
  bool ok = true;
  int succeeded = 0;
  int ended = 0;
  // Scanners that behaved and still got no "Success." (time limits too
  // tight for the machine, or a fault of the tool).
  int behaving_failed = 0;
};

// Where a scanner of the fleet ended the round, as its report says.
struct Whereabouts {
  std::string now_at;   // where it listens now
  std::string uuid;     // the UUID it reports now
  bool locked = false;  // a lock key is set
};

// Reads the report's lines after kWhereMark, by the scanner's first
// address.
std::map<std::string, Whereabouts> ReadWhereabouts(FILE* status) {
  std::map<std::string, Whereabouts> where;
  char text[256];
  while (std::fgets(text, sizeof text, status) != nullptr) {
    std::istringstream fields(text);
    std::string address;
    Whereabouts w;
    int locked = 0;
    if (fields >> address >> w.now_at >> w.uuid >> locked) {
      w.locked = locked != 0;
      where[address] = w;
    }
  }
  return where;
}

// Why a "Success." does not stand, or empty when it does: the job read
// the scanner's own UUID before the image, the scanner still reports it,
// and the job confirmed it by that UUID where the scanner listens now.
std::string SuccessFault(const update::JobReport& report, int i,
                         const Whereabouts& where) {
  if (!report.facts || report.facts->uuid != UuidOf(i)) {
    return "read another UUID before the image";
  }
  if (where.uuid != UuidOf(i)) return "its UUID changed to " + where.uuid;
  const auto now_at = link::DeviceAddress::Parse(where.now_at);
  if (!report.facts->confirmed_at || !now_at ||
      *report.facts->confirmed_at != *now_at) {
    return "confirmed at " +
           (report.facts->confirmed_at ? report.facts->confirmed_at->Text()
                                       : std::string("no address")) +
           ", listens at " + where.now_at;
  }
  return {};
}

}  // namespace

// The fleet has no USB scanner, and one plugged into the machine is none of
// the soak's business: the jobs' look at USB finds nothing, and no USB
// library context (with its event thread) is alive when a round's fleet is
// forked.
class NoUsbScanners final : public platform::StillImageDriver {
 public:
  std::unique_ptr<platform::StillImageDevice> Open(int) override {
    return nullptr;
  }
};

int main(int argc, char** argv) {
  CLI::App app{
      "Updates a misbehaving fleet of simulated scanners, round after round"};
  int rounds = 20;
  int scanners = 50;
  unsigned seed = 0;
  double scale = 20.0;
  int port_option = 0;
  app.add_option("--rounds", rounds, "rounds")->check(CLI::Range(1, 100000));
  app.add_option("--scanners", scanners, "simulated scanners (1 to 200)")
      ->check(CLI::Range(1, 200));
  app.add_option("--seed", seed,
                 "seed of the misbehaviours (0: from the time)");
  app.add_option("--scale", scale, "time scale");
  app.add_option("--port", port_option, "first scanner port (0: our own)");
  CLI11_PARSE(app, argc, argv);
  if (std::getenv("REFLOQ_NETNS") == nullptr || NamespaceAddresses().empty()) {
    std::fprintf(stderr,
                 "fault-soak: run it in a private network namespace with one "
                 "local address: scripts/netns-run --veth 1 -- %s\n",
                 argv[0]);
    return 2;
  }
  NoUsbScanners no_usb;
  const platform::ScopedStillImageDriver usb_override(no_usb);
  if (seed == 0) {
    seed = static_cast<unsigned>(
        std::chrono::system_clock::now().time_since_epoch().count());
  }
  const int base_port =
      port_option != 0 ? port_option : 20000 + getpid() % 20000;

  firmware::FirmwareImage loaded;
  firmware::FirmwareSource source;
  source.embedded_container = [] {
    return platform::FindBinaryResource(platform::kFirmwareContainerResourceId);
  };
  if (!firmware::LoadFirmwareImage(source, loaded)) {
    std::fprintf(stderr, "fault-soak: the embedded image did not load\n");
    return 1;
  }
  const std::span<const std::uint8_t> image = loaded.Bytes();
  const std::string image_sha = sim::Sha256Hex(image);
  std::printf("fault-soak: seed %u, %d rounds, %d scanners, time scale %g\n",
              seed, rounds, scanners, scale);
  std::printf("image: %zu bytes, SHA-256 %s\n", image.size(),
              image_sha.c_str());
  std::fflush(stdout);

  std::map<std::string, int> text_counts;
  std::map<std::string, int> misbehaviour_counts;
  // Per misbehaviour, its final texts and their counts.
  std::map<std::string, std::map<std::string, int>> outcomes;
  std::map<std::string, double> longest_by_misbehaviour;  // seconds
  // Per misbehaviour, the scanners left locked (locked-by-other's own key
  // not counted).
  std::map<std::string, int> left_locked;
  long base_rss = -1;
  int base_fds = -1;
  int base_threads = -1;
  int failures = 0;
  for (int round = 1; round <= rounds; ++round) {
    std::mt19937 random(seed + static_cast<unsigned>(round) * 7919u);
    std::vector<Misbehaviour> plan;
    std::vector<bool> replaced;
    std::vector<sim::WsdBehaviour> wsd;
    sim::Scenario scenario;
    scenario.port = static_cast<std::uint16_t>(base_port + round % 1000);
    for (int i = 0; i < scanners; ++i) {
      // Half the scanners behave; the others draw a misbehaviour.
      const auto m =
          random() % 2 == 0
              ? Misbehaviour::kNone
              : static_cast<Misbehaviour>(
                    1 +
                    random() % (static_cast<int>(Misbehaviour::kCount) - 1));
      plan.push_back(m);
      replaced.push_back(m == Misbehaviour::kReplaced);
      ++misbehaviour_counts[NameOf(m)];
      scenario.scanners.push_back(SetupFor(i, m, random));
      wsd.push_back(WsdBehaviourFor(random));
    }

    platform::Clock::SetScale(scale);
    tools::FleetProcess fleet;  // no thread of ours runs between rounds
    if (!tools::StartFleetProcess(
            [&](int status_fd, int control_fd) {
              return RunFleet(scenario, wsd, replaced, status_fd, control_fd);
            },
            fleet)) {
      std::fprintf(stderr, "fault-soak: the fleet did not start\n");
      return 1;
    }
    const pid_t child = fleet.pid;
    FILE* status = fleet.status;

    (void)platform::StartSockets();  // a failure shows in the first round
    const link::ScopedScannerTcpPort scanner_port(scenario.port);
    FinalReports reports(scanners);
    update::JobBoard board(reports, reports);
    // Rediscoveries ended by a missing probe template (the window would
    // show a message box for each).
    std::atomic<int> no_template{0};
    update::UpdateEnvironment environment;
    environment.firmware = image;
    std::atomic<int> rediscoveries{0};
    std::atomic<int> rediscovered{0};
    // ProbeMatches of the model that the rediscoveries read whole, from the
    // step trace (the malformed ones never get that far).
    std::atomic<int> matches_read{0};
    std::optional<link::ScopedTraceObserver> observer;
    observer.emplace([&](std::string_view traced) {
      if (traced == "==>Search UUID is") ++matches_read;
    });
    environment.rediscover =
        [&](std::string_view wanted_id) -> std::optional<link::DeviceAddress> {
      ++rediscoveries;
      const auto found = discovery::RediscoverDevice(wanted_id);
      if (!found) {
        if (found.cause() == discovery::SearchCause::kNoProbeTemplate) {
          ++no_template;
        }
        return std::nullopt;
      }
      ++rediscovered;
      return *found;
    };
    update::JobWorkers workers;
    workers.update = update::MakeUpdateWorker(environment);
    std::vector<update::CheckedRow> rows;
    for (int i = 0; i < scanners; ++i) {
      rows.push_back({i, *link::DeviceAddress::Parse(ScannerAddress(i))});
    }

    RoundResult result;
    tools::ResetPeak();
    const auto start = std::chrono::steady_clock::now();
    update::StartJobs(board, rows, workers);
    // The longest job: the start pauses, every phase limit and the
    // restart and progress deadlines, at the time scale, with room.
    const auto limit =
        std::chrono::seconds(static_cast<long>(60 + (scanners + 2400) / scale));
    if (!reports.WaitDone(limit)) {
      // Jobs that outlive every time limit still write into this round's
      // objects: the soak cannot go on, and ends here.
      std::printf("round %d: FAILED: jobs still running after %lld s\n", round,
                  static_cast<long long>(limit.count()));
      std::fflush(stdout);
      kill(child, SIGKILL);
      std::_Exit(1);
    }
    board.slots().WaitForWorkers(100, 1000);
    observer.reset();  // every job has ended
    const long peak = tools::StatusKb("VmHWM");
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
            .count();

    close(fleet.control);
    std::map<std::string, std::vector<std::string>> held;  // address: images
    tools::ReceivedImagesLine line;
    while (tools::ReadReceivedImages(status, line, kWhereMark)) {
      std::vector<std::string>& images = held[line.address];
      images.insert(images.end(), line.images.begin(), line.images.end());
    }
    const std::map<std::string, Whereabouts> where = ReadWhereabouts(status);
    std::fclose(status);
    int child_status = 0;
    waitpid(child, &child_status, 0);

    const std::string intact = std::to_string(image.size()) + " " + image_sha;
    const double job_limit = kLongestJobSeconds / scale + kJobSlackSeconds;
    double longest_job = 0;
    for (int i = 0; i < scanners; ++i) {
      const update::JobReport report = reports.Report(i);
      const double job_seconds = reports.JobSeconds(i);
      longest_job = std::max(longest_job, job_seconds);
      auto& longest_of_kind = longest_by_misbehaviour[NameOf(plan[i])];
      longest_of_kind = std::max(longest_of_kind, job_seconds);
      if (job_seconds > job_limit) {
        std::printf("round %d: FAILED: %s (%s) ran %.1f s, over its %.1f s\n",
                    round, ScannerAddress(i).c_str(), NameOf(plan[i]),
                    job_seconds, job_limit);
        result.ok = false;
      }
      const std::string text = FinalText(report);
      ++text_counts[text];
      ++outcomes[NameOf(plan[i])][text];
      const auto& images = held[ScannerAddress(i)];
      bool holds_intact = false;
      for (const std::string& received : images) {
        if (received == intact) {
          holds_intact = true;
        } else {
          std::printf("round %d: FAILED: %s (%s) received a wrong image: %s\n",
                      round, ScannerAddress(i).c_str(), NameOf(plan[i]),
                      received.c_str());
          result.ok = false;
        }
      }
      if (report.outcome != update::JobOutcome::kRunning) ++result.ended;
      if (report.outcome == update::JobOutcome::kRunning) {
        std::printf("round %d: FAILED: %s (%s) has no final text\n", round,
                    ScannerAddress(i).c_str(), NameOf(plan[i]));
        result.ok = false;
      }
      if (plan[i] == Misbehaviour::kNone &&
          report.outcome != update::JobOutcome::kSucceeded) {
        ++result.behaving_failed;
        std::printf("round %d: %s behaved and ended with %s\n", round,
                    ScannerAddress(i).c_str(), text.c_str());
      }
      const auto found = where.find(ScannerAddress(i));
      const Whereabouts whereabouts =
          found != where.end() ? found->second : Whereabouts{};
      if (whereabouts.locked && plan[i] != Misbehaviour::kLockedByOther) {
        ++left_locked[NameOf(plan[i])];
      }
      if (report.outcome == update::JobOutcome::kSucceeded) {
        ++result.succeeded;
        if (!holds_intact) {
          std::printf(
              "round %d: FAILED: %s (%s) says \"Success.\" without "
              "the intact image\n",
              round, ScannerAddress(i).c_str(), NameOf(plan[i]));
          result.ok = false;
        }
        const std::string fault = SuccessFault(report, i, whereabouts);
        if (!fault.empty()) {
          std::printf("round %d: FAILED: %s (%s) says \"Success.\": %s\n",
                      round, ScannerAddress(i).c_str(), NameOf(plan[i]),
                      fault.c_str());
          result.ok = false;
        }
      }
      // Every job has ended: its scanner's lock on this machine is free.
      if (!platform::MachineLock::TryTake(update::ScannerLockName(
              *link::DeviceAddress::Parse(ScannerAddress(i))))) {
        std::printf("round %d: FAILED: %s (%s) is left locked on the machine\n",
                    round, ScannerAddress(i).c_str(), NameOf(plan[i]));
        result.ok = false;
      }
    }

    if (no_template != 0) {
      std::printf("round %d: FAILED: the rediscovery showed %d messages\n",
                  round, no_template.load());
      result.ok = false;
    }

    const long rss = tools::StatusKb("VmRSS");
    const int fds = tools::OpenDescriptors();
    const int threads = tools::Threads();
    if (round == 1) {
      base_rss = rss;
      base_fds = fds;
      base_threads = threads;
    } else {
      if (fds != base_fds || threads != base_threads) {
        std::printf(
            "round %d: FAILED: %d descriptors and %d threads, after "
            "round 1 %d and %d\n",
            round, fds, threads, base_fds, base_threads);
        result.ok = false;
      }
      if (rss > base_rss + 16 * 1024) {
        std::printf("round %d: FAILED: memory %ld KiB, after round 1 %ld KiB\n",
                    round, rss, base_rss);
        result.ok = false;
      }
    }
    std::printf(
        "round %d: %s, %.1f s, %d jobs started, %d ended, longest job %.1f s "
        "(limit %.1f s), %d \"Success.\" "
        "(%d behaving without), %d rediscoveries (%d found, %d "
        "ProbeMatches read), memory peak "
        "%ld KiB, after %ld KiB, %d descriptors, %d threads\n",
        round, result.ok ? "ok" : "FAILED", seconds, scanners, result.ended,
        longest_job, job_limit, result.succeeded, result.behaving_failed,
        rediscoveries.load(), rediscovered.load(), matches_read.load(), peak,
        rss, fds, threads);
    std::fflush(stdout);
    if (!result.ok) ++failures;
  }

  for (const auto& [name, count] : misbehaviour_counts) {
    std::string ends;
    for (const auto& [text, times] : outcomes[name]) {
      ends += (ends.empty() ? "" : ", ") + text + " " + std::to_string(times);
    }
    const int locked = left_locked[name];
    if (locked != 0) ends += ", left locked " + std::to_string(locked);
    std::printf("misbehaviour %s: %d (%s), longest job %.1f s\n", name.c_str(),
                count, ends.c_str(), longest_by_misbehaviour[name]);
  }
  for (const auto& [text, count] : text_counts) {
    std::printf("final text \"%s\": %d\n", text.c_str(), count);
  }
  std::printf("fault-soak: %d of %d rounds failed (seed %u)\n", failures,
              rounds, seed);
  return failures == 0 ? 0 : 1;
}

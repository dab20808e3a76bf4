// firmware-bench: how fast the firmware body deciphers next to what
// `openssl speed` reports for AES-256-CBC decryption on this machine, how
// much memory a load of the embedded image takes at its peak, and how long
// the whole `refloq-cli firmware` process takes next to `openssl enc -d`
// on a body of the same length.
//
//   build/linux-release/tools/firmware_bench/firmware-bench [--rounds N]
//       [--seconds S] [--runs N] [--cli PATH] [--compare-cli PATH]
//
// Linux only: the peak is the process's VmHWM, reset before the load
// through /proc/self/clear_refs.  Throughput is bytes per second of the
// thread's user CPU time, the divisor `openssl speed` uses by default, so
// other work on the machine does not count against either figure.  It is
// compared like with like: `openssl speed` deciphers one buffer of the
// cipher's piece size over and over (it stays in the cache), and so does
// the tool on a body of that size; the whole 40 MiB body, which streams
// from memory, is shown beside it.  The processes run in rounds, in turn
// (which goes first rotates), and their medians are compared, so load from
// elsewhere falls on all alike.
#include <sys/resource.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "firmware/aes_decrypt.h"
#include "firmware/container_writer.h"
#include "firmware/firmware_header.h"
#include "firmware/firmware_loader.h"
#include "platform/resources.h"
#include "tools/common/median.h"
#include "tools/common/process_stats.h"
#include "tools/firmware_bench/openssl_body.h"
#include "tools/firmware_bench/process_timing.h"

namespace {

using namespace refloq::firmware;
using Clock = std::chrono::steady_clock;

constexpr double kMiB = 1024.0 * 1024.0;

std::span<const std::uint8_t> EmbeddedContainer() {
  return refloq::platform::FindBinaryResource(
      refloq::platform::kFirmwareContainerResourceId);
}

// openssl speed's AES-256-CBC decryption figure for buffers of `bytes`, in
// MB/s (10^6 bytes); negative when the command fails.
double OpensslSpeed(std::size_t bytes, int seconds) {
  const std::string command =
      "openssl speed -evp aes-256-cbc -decrypt -bytes " +
      std::to_string(bytes) + " -seconds " + std::to_string(seconds) +
      " 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return -1;
  char line[512];
  double kb_per_second = -1;
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    const std::string text(line);
    if (text.rfind("AES-256-CBC", 0) == 0 ||
        text.rfind("aes-256-cbc", 0) == 0) {
      kb_per_second =
          std::stod(text.substr(text.find_last_of(' ', text.size() - 3)));
    }
  }
  pclose(pipe);
  return kb_per_second < 0 ? -1 : kb_per_second / 1000.0;
}

// The calling thread's user CPU time in seconds.
double ThreadUserSeconds() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec) / 1e6;
}

// Deciphers the body over and over for about `seconds` of user CPU time,
// in MB/s.  `out` has room for the body.
double OurSpeed(std::span<const std::uint8_t> body, std::uint8_t* out,
                int seconds) {
  std::size_t bytes = 0;
  const double start = ThreadUserSeconds();
  double elapsed = 0;
  do {
    const DecipherResult result =
        AesDecipher(body.data(), out, static_cast<std::int32_t>(body.size()));
    if (!result.clean) return -1;
    bytes += body.size();
    elapsed = ThreadUserSeconds() - start;
  } while (elapsed < seconds);
  return static_cast<double>(bytes) / elapsed / 1e6;
}

// refloq-cli of the same build: ../../cli/refloq-cli from this program.
std::string DefaultCliPath() {
  char self[4096];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return "refloq-cli";
  std::string path(self, static_cast<std::size_t>(length));
  for (int level = 0; level < 3; ++level) path.erase(path.find_last_of('/'));
  return path + "/cli/refloq-cli";
}

struct Sample {
  std::vector<double> wall;
  std::vector<double> cpu;
  std::vector<double> peak;
  bool Add(const refloq::bench::ProcessRun& run) {
    wall.push_back(run.wall_seconds);
    cpu.push_back(run.cpu_seconds);
    peak.push_back(run.peak_mib);
    return run.ok;
  }
};

// `refloq-cli firmware` against `openssl enc -d` on a body of the same
// length, and against the same piped into `openssl dgst -sha256` (what the
// tool prints is the payload's SHA-256, so that pair does the same work):
// `runs` rounds, all in turn (which goes first rotates), with another
// refloq-cli beside them when one is given; false when a run fails.
bool CompareProcesses(refloq::bench::ProcessLauncher& launcher,
                      std::span<const std::uint8_t> payload,
                      const std::string& cli, const std::string& other_cli,
                      int runs) {
  using refloq::tools::Median;
  refloq::bench::OpensslBody body;
  if (!body.Write(payload)) {
    std::printf("cannot write the body for openssl\n");
    return false;
  }
  const std::string decipher = "openssl enc -d -aes-256-cbc -K " +
                               body.key_hex() + " -iv " + body.iv_hex() +
                               " -in " + body.path();
  struct Contender {
    const char* name;
    std::vector<std::string> argv;
    Sample sample;
  };
  std::vector<Contender> contenders = {
      {"refloq-cli firmware", {cli, "firmware"}, {}},
      {"openssl enc -d -aes-256-cbc",
       {"sh", "-c", "exec " + decipher + " -out /dev/null"},
       {}},
      {"openssl enc -d | dgst -sha256",
       {"sh", "-c", decipher + " | openssl dgst -sha256"},
       {}},
  };
  if (!other_cli.empty()) {
    contenders.push_back(
        {"other refloq-cli firmware", {other_cli, "firmware"}, {}});
  }
  const auto count = static_cast<int>(contenders.size());
  // One run of each first, so all read their input from the page cache.
  for (const Contender& contender : contenders) {
    if (!launcher.Run(contender.argv).ok) {
      std::printf("%s failed\n", contender.name);
      return false;
    }
  }
  for (int run = 0; run < runs; ++run) {
    for (int turn = 0; turn < count; ++turn) {
      Contender& contender =
          contenders[static_cast<std::size_t>((run + turn) % count)];
      if (!contender.sample.Add(launcher.Run(contender.argv))) {
        std::printf("%s failed in round %d\n", contender.name, run + 1);
        return false;
      }
    }
  }
  const double image_mib = static_cast<double>(payload.size()) / kMiB;
  std::printf(
      "processes: %d rounds in turn, medians, %zu-byte body (%.2f MiB)\n"
      "%-32s %9s %9s %9s %14s\n",
      runs, body.length(), image_mib, "", "wall ms", "CPU ms", "peak MiB",
      "refloq/this");
  const Sample& ours = contenders[0].sample;
  for (const Contender& contender : contenders) {
    const Sample& sample = contender.sample;
    std::printf("%-32s %9.1f %9.1f %9.1f", contender.name,
                Median(sample.wall) * 1e3, Median(sample.cpu) * 1e3,
                Median(sample.peak));
    if (&sample == &ours) {
      std::printf("\n");
    } else {
      std::printf(" %8.2f wall\n", Median(ours.wall) / Median(sample.wall));
    }
  }
  std::printf(
      "wall ratio to openssl enc -d: %.2f (target <= 1.5), CPU %.2f; "
      "refloq-cli peak %.2f x the image\n",
      Median(ours.wall) / Median(contenders[1].sample.wall),
      Median(ours.cpu) / Median(contenders[1].sample.cpu),
      Median(ours.peak) / image_mib);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Firmware deciphering throughput and load memory."};
  int rounds = 3;
  int seconds = 3;
  int runs = 11;
  std::string cli = DefaultCliPath();
  std::string other_cli;
  app.add_option("--rounds", rounds, "side-by-side rounds")
      ->check(CLI::Range(1, 20));
  app.add_option("--seconds", seconds, "seconds per measurement")
      ->check(CLI::Range(1, 60));
  app.add_option("--runs", runs,
                 "rounds of the processes (refloq-cli, openssl)")
      ->check(CLI::Range(1, 101));
  app.add_option("--cli", cli, "the refloq-cli to time")->capture_default_str();
  app.add_option("--compare-cli", other_cli,
                 "another refloq-cli (an earlier build) to time in the same "
                 "rounds");
  CLI11_PARSE(app, argc, argv);

  refloq::bench::ProcessLauncher launcher;
  const std::span<const std::uint8_t> container = EmbeddedContainer();
  std::printf("embedded container: %zu bytes\n", container.size());
  if (container.size() <= kHeaderBlockSize) return 1;

  // 1. One cold load of the embedded image, as "Update Start" does it.  The
  // cipher library is set up first so that its own tables do not count.
  std::uint8_t warm[16] = {};
  (void)AesDecipher(warm, warm, sizeof warm);  // only warms the library
  const bool peak_reset = refloq::tools::ResetPeak();
  const long rss_before = refloq::tools::StatusKb("VmRSS");
  const long peak_before = refloq::tools::StatusKb("VmHWM");
  FirmwareSource source;
  source.embedded_container = EmbeddedContainer;
  FirmwareImage image;
  const auto load_start = Clock::now();
  const bool loaded = LoadFirmwareImage(source, image).ok();
  const double load_seconds =
      std::chrono::duration<double>(Clock::now() - load_start).count();
  const long peak_after = refloq::tools::StatusKb("VmHWM");
  if (!loaded) {
    std::printf("the embedded image does not load\n");
    return 1;
  }
  const double peak_mib =
      static_cast<double>(peak_after - peak_before) / 1024.0;
  const double image_mib = static_cast<double>(container.size()) / kMiB;
  std::printf(
      "load: %d bytes of payload in %.1f ms (cold: page faults included)\n"
      "load peak memory: +%.2f MiB over the %.2f MiB before it%s = %.3f x "
      "the %.2f MiB image (target <= 2: the stored image and the payload)\n",
      image.size, load_seconds * 1e3, peak_mib,
      static_cast<double>(rss_before) / 1024.0,
      peak_reset ? "" : " (peak not reset: figure includes start-up)",
      peak_mib / image_mib, image_mib);

  // 2. The whole process next to openssl's, on the same payload.
  const bool compared =
      CompareProcesses(launcher, image.Bytes(), cli, other_cli, runs);
  image.Release();
  if (!compared) return 1;

  // 3. Throughput, side by side with openssl speed: one piece's worth of
  // body deciphered over and over against openssl's buffer of that size,
  // and the whole body (from memory) beside it.
  const std::span<const std::uint8_t> body =
      container.subspan(kHeaderBlockSize);
  const std::vector<std::uint8_t> piece_body =
      AesEncipher(std::vector<std::uint8_t>(kDecipherPieceBytes - 16, 0x5A));
  FirmwareBytes out(body.size());
  OurSpeed(body, out.data(), 1);  // warm the pages of both buffers
  double best_openssl = 0;
  double best_piece = 0;
  double best_body = 0;
  std::printf(
      "throughput, %zu-byte buffers (openssl speed -bytes %zu; refloq on a "
      "body of that size) and the whole %zu-byte body:\n"
      "%-6s %14s %14s %8s %14s %8s\n",
      piece_body.size(), piece_body.size(), body.size(), "round",
      "openssl MB/s", "refloq MB/s", "ratio", "body MB/s", "ratio");
  for (int round = 1; round <= rounds; ++round) {
    const double openssl = OpensslSpeed(piece_body.size(), seconds);
    const double piece = OurSpeed(piece_body, out.data(), seconds);
    const double whole = OurSpeed(body, out.data(), seconds);
    if (openssl <= 0 || piece <= 0 || whole <= 0) {
      std::printf("measurement failed (openssl %.0f, ours %.0f and %.0f)\n",
                  openssl, piece, whole);
      return 1;
    }
    best_openssl = std::max(best_openssl, openssl);
    best_piece = std::max(best_piece, piece);
    best_body = std::max(best_body, whole);
    std::printf("%-6d %14.0f %14.0f %7.1f%% %14.0f %7.1f%%\n", round, openssl,
                piece, 100.0 * piece / openssl, whole, 100.0 * whole / openssl);
  }
  std::printf(
      "best   %14.0f %14.0f %7.1f%% %14.0f %7.1f%% (target >= 90%% "
      "on the same buffer size)\n",
      best_openssl, best_piece, 100.0 * best_piece / best_openssl, best_body,
      100.0 * best_body / best_openssl);
  return 0;
}

// fwpack: builds and inspects firmware containers with the tool's own key
// and IV.  The build runs "fwpack synth --pack" to make the embedded default.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <string>

#include "firmware/container_writer.h"
#include "firmware/firmware_sum.h"
#include "firmware/synthetic_payload.h"
#include "tools/fwpack/container_report.h"
#include "tools/fwpack/file_io.h"

namespace {

using namespace refloq;

// Prints the message prefixed with the tool's name and gives the exit status 1 for main to return.
int Fail(const std::string& message) {
  std::fprintf(stderr, "fwpack: %s\n", message.c_str());
  return 1;
}

int WriteOrFail(const std::string& path, std::span<const std::uint8_t> bytes) {
  if (!tools::WriteWholeFile(path, bytes)) {
    return Fail("cannot write " + path);
  }
  return 0;
}

// Reads the payload, packs it with the tool's key and IV and writes the container. An empty result
// from PackFirmwareContainer means the payload size was outside the accepted range.
int Pack(const std::string& payload_path, const std::string& out_path) {
  const auto payload = tools::ReadWholeFile(payload_path);
  if (!payload) return Fail("cannot read " + payload_path);
  const auto container = firmware::PackFirmwareContainer(*payload);
  if (container.empty()) {
    return Fail("the payload must hold 1 byte to 2 GiB minus 49 bytes");
  }
  return WriteOrFail(out_path, container);
}

// Fills in the checksum word of a payload. The output path is taken by value so that it can fall
// back to the input path.
int Sum(const std::string& payload_path, std::string out_path) {
  auto payload = tools::ReadWholeFile(payload_path);
  if (!payload) return Fail("cannot read " + payload_path);
  if (payload->size() < firmware::kSumRegionSize) {
    return Fail("the payload is shorter than the 13 MiB checksum region");
  }
  // The four word bytes are cleared before CheckFirmwareSum runs. Whatever that call leaves in
  // them is printed and written out.
  std::uint8_t* word = payload->data() + firmware::kSumWordOffset;
  for (int i = 0; i < 4; ++i) word[i] = 0;
  firmware::CheckFirmwareSum(*payload);
  // The value is printed most significant byte first, then the bytes in stored order. For example,
  // stored bytes 78 56 34 12 print as 12345678.
  std::printf(
      "checksum word: %02x%02x%02x%02x (little-endian %02x %02x %02x %02x)\n",
      word[3], word[2], word[1], word[0], word[0], word[1], word[2], word[3]);
  // This is the same test DescribeSum uses for kUnset, so such a word would be reported as unset
  // rather than valid.
  if (word[2] == 0 && word[3] == 0) {
    std::fprintf(stderr,
                 "fwpack: warning: the checksum word's high half is zero; the "
                 "recovery check will take it for unset\n");
  }
  // Without -o the payload file is overwritten.
  if (out_path.empty()) out_path = payload_path;
  return WriteOrFail(out_path, *payload);
}

int Info(const std::string& container_path) {
  const auto container = tools::ReadWholeFile(container_path);
  if (!container) return Fail("cannot read " + container_path);
  const tools::ContainerReport report = tools::DescribeContainer(*container);
  std::fputs(tools::FormatReport(report).c_str(), stdout);
  // The exit status follows loading alone, so a valid header with a failing body still exits 1.
  return report.loads ? 0 : 1;
}

// Writes the synthetic payload as it is, or its packed container when pack is set.
int Synth(const std::string& out_path, bool pack) {
  const firmware::FirmwareBytes payload = firmware::MakeSyntheticPayload();
  if (!pack) return WriteOrFail(out_path, payload);
  const auto container = firmware::PackFirmwareContainer(payload);
  if (container.empty()) return Fail("packing failed");
  return WriteOrFail(out_path, container);
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Builds and inspects Refloq firmware containers."};
  // Exactly one subcommand must be given.
  app.require_subcommand(1);

  std::string payload_path;
  std::string out_path;
  std::string container_path;
  bool pack = false;

  CLI::App* pack_cmd =
      app.add_subcommand("pack", "Encipher a payload into a container.");
  pack_cmd->add_option("payload", payload_path, "payload file")->required();
  pack_cmd->add_option("-o,--output", out_path, "container file")->required();

  CLI::App* sum_cmd = app.add_subcommand(
      "sum", "Fill in the checksum word of a payload (in place by default).");
  sum_cmd->add_option("payload", payload_path, "payload file")->required();
  sum_cmd->add_option("-o,--output", out_path, "write the result here instead");

  CLI::App* info_cmd = app.add_subcommand(
      "info",
      "Report a container's length, header, payload SHA-256 and checksum; "
      "exits 1 when it would not load.");
  info_cmd->add_option("container", container_path, "container file")
      ->required();

  CLI::App* synth_cmd = app.add_subcommand(
      "synth",
      "Write the synthetic 40 MiB payload (valid checksum), or with --pack "
      "its container.");
  synth_cmd->add_option("-o,--output", out_path, "output file")->required();
  synth_cmd->add_flag("--pack", pack, "write the container instead");

  // On a parse error or a help request, this returns from main with CLI11's exit code.
  CLI11_PARSE(app, argc, argv);

  if (*pack_cmd) return Pack(payload_path, out_path);
  if (*sum_cmd) return Sum(payload_path, out_path);
  if (*info_cmd) return Info(container_path);
  // With one subcommand required and the other three ruled out, only synth remains.
  return Synth(out_path, pack);
}

// Any bytes as a stored firmware container (the embedded resource or a
// package file): header check, deciphering, the loader and fwpack's report
// must agree, and a container that loads must be exactly what packing its
// payload gives (past the header block, whose second block may differ).
// The same bytes as a payload must come back whole through a container.
// Seeds are small fwpack containers, so the header check passes and the
// fuzzer works on the body; the checksum region (13 MiB) is out of reach
// of such inputs, and a payload shorter than it must be left untouched.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "firmware/container_writer.h"
#include "firmware/firmware_header.h"
#include "firmware/firmware_image.h"
#include "firmware/firmware_loader.h"
#include "firmware/firmware_sum.h"
#include "tools/fwpack/container_report.h"

namespace {

using namespace refloq::firmware;

void Require(bool holds) {
  if (!holds) std::abort();
}

void ReadContainer(std::span<const std::uint8_t> stored) {
  const bool header =
      stored.size() >= kHeaderBlockSize && CheckFirmwareHeader(stored.data());

  std::int32_t size = -1;
  std::unique_ptr<FirmwareBytes> payload;
  const bool loads = DecryptFirmwareImage(stored, size, payload).ok();
  Require(!loads || header);
  Require(loads == (payload != nullptr));
  Require(loads
              ? payload->size() == static_cast<std::size_t>(size) && size > 0 &&
                    static_cast<std::size_t>(size) < stored.size() - 32
              : size == 0);

  FirmwareImage image;
  FirmwareSource source;
  source.load_fw = LOAD_FW_EMBEDDED;
  source.embedded_container = [stored] { return stored; };
  const FirmwareStatus loaded = LoadFirmwareImage(source, image);
  Require(loaded.ok() == loads);
  Require(image.size == (loads ? size : 0));
  Require(loaded.failure() ==
          (stored.empty() ? std::optional(FirmwareCause::kMissing)
           : loads        ? std::nullopt
                          : std::optional(FirmwareCause::kCorrupted)));

  const refloq::tools::ContainerReport report =
      refloq::tools::DescribeContainer(stored);
  Require(report.header_valid == header && report.loads == loads);

  if (!loads) return;
  Require(std::equal(image.Bytes().begin(), image.Bytes().end(),
                     payload->begin(), payload->end()));
  const std::vector<std::uint8_t> again = PackFirmwareContainer(*payload);
  Require(again.size() == stored.size() &&
          std::equal(again.begin() + kHeaderBlockSize, again.end(),
                     stored.begin() + kHeaderBlockSize));

  // Far shorter than the checksum region: an error, nothing written.
  const std::vector<std::uint8_t> before(payload->begin(), payload->end());
  Require(CheckFirmwareSum(*payload) == FIRMWARE_SUM_ERROR);
  Require(std::equal(before.begin(), before.end(), payload->begin(),
                     payload->end()));
}

void PackPayload(std::span<const std::uint8_t> plain) {
  const std::vector<std::uint8_t> container = PackFirmwareContainer(plain);
  Require(plain.empty() == container.empty());
  if (container.empty()) return;
  std::int32_t size = 0;
  std::unique_ptr<FirmwareBytes> payload;
  Require(DecryptFirmwareImage(container, size, payload).ok());
  Require(
      std::equal(payload->begin(), payload->end(), plain.begin(), plain.end()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::span<const std::uint8_t> input(data, size);
  ReadContainer(input);
  PackPayload(input);
  return 0;
}

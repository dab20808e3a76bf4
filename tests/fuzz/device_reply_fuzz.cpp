// Any bytes as what a scanner returns to the commands of an update: the
// input is cut, in this order, into the 32-byte status reply, the 108-byte
// extended status, the 40-byte UUID text, information records 1 (72 bytes)
// and 4 (88 bytes), and the extended information record (the rest, of any
// length).  A part the input does not reach stays zero, as the callers'
// buffers are zeroed before a read.  Besides running every reader, the
// harness checks what the readers promise: the status fields survive an
// encode, the UUID text is valid UTF-8 and ends at the first zero byte.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "protocol/device_records.h"
#include "protocol/device_status.h"
#include "update/downgrade_guard.h"
#include "update/status_format.h"

namespace {

using namespace refloq::protocol;

// The next N bytes of the input, zero-filled where the input ends.
template <std::size_t N>
std::array<std::uint8_t, N> TakePart(std::span<const std::uint8_t>& input) {
  std::array<std::uint8_t, N> part{};
  const std::size_t n = std::min(N, input.size());
  std::copy_n(input.begin(), n, part.begin());
  input = input.subspan(n);
  return part;
}

bool IsValidUtf8(const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) continue;
    // The reader writes bytes above 0x7F as two-byte sequences only.
    if ((c & 0xE0) != 0xC0 || i + 1 >= text.size()) return false;
    const auto next = static_cast<unsigned char>(text[++i]);
    if ((next & 0xC0) != 0x80) return false;
  }
  return true;
}

void Require(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  std::span<const std::uint8_t> input(data, size);

  const auto reply = TakePart<kStatusReplySize>(input);
  const sKestoDeviceStatus status = DecodeDeviceStatus(reply.data());
  Require(DecodeDeviceStatus(EncodeDeviceStatus(status).data()) == status);
  Require(IsReadyForUpdate(status) ==
          (status.wFWInfo == SCANNER_STATUS_READY && status.dwLastErr == 0));
  (void)refloq::update::ProgressText(status.bProgress);

  const auto ext = TakePart<kStatusExtReplySize>(input);
  const sKestoDeviceStatusExt status_ext = DecodeDeviceStatusExt(ext.data());
  Require(DecodeDeviceStatusExt(EncodeDeviceStatusExt(status_ext).data()) ==
          status_ext);

  const auto uuid = TakePart<kUuidTextSize>(input);
  const std::string uuid_text = DecodeUuidText(uuid.data());
  const auto zero = std::find(uuid.begin(), uuid.end(), 0);
  const auto raw_length = static_cast<std::size_t>(zero - uuid.begin());
  Require(uuid_text.size() >= raw_length && uuid_text.size() <= 2 * raw_length);
  Require(uuid_text.find('\0') == std::string::npos);
  Require(IsValidUtf8(uuid_text));

  const auto info1 = TakePart<kInfoRecord1Size>(input);
  const std::uint32_t info1_value = InfoRecord1Value(info1);
  Require(InfoRecord1Value(MakeInfoRecord1(info1_value)) == info1_value);

  const auto info4 = TakePart<kInfoRecord4Size>(input);
  const FirmwareInfo firmware = DecodeFirmwareInfo(info4);
  const FirmwareInfo again =
      DecodeFirmwareInfo(MakeFirmwareInfoRecord(firmware));
  Require(again.version == firmware.version &&
          again.date_stamp == firmware.date_stamp);
  const float version = VersionNumber(firmware.version);
  Require(version >= 0.0f && version <= 65535.0f + 65535.0f / 100.0f + 1.0f);

  // The extended record as long as the rest of the input: a short one
  // must read as "no permission", never past its end.
  const ExtendedInfoRecord extended(input.begin(), input.end());
  const std::uint8_t permission = DowngradePermission(extended);
  Require(extended.size() > kDowngradePermissionOffset || permission == 0);
  if (permission != 0) {
    Require(refloq::update::DowngradePermitted(info4, extended));
  } else {
    (void)refloq::update::DowngradePermitted(info4, extended);
  }
  return 0;
}

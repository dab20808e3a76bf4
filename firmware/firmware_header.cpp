/*
 * Builds the plain marker block and checks a container's header by deciphering its first 32 bytes
 * and comparing the result with that block.
 */
#include "firmware/firmware_header.h"

#include <cstring>

#include "firmware/aes_decrypt.h"

namespace refloq::firmware {

std::array<std::uint8_t, kMarkerBlockSize> MarkerBlock() {
  std::array<std::uint8_t, kMarkerBlockSize> marker{};
  std::memcpy(marker.data(), "FW_AES", 6);
  return marker;
}

bool CheckFirmwareHeader(const std::uint8_t* stored) {
  if (stored == nullptr) return false;
  std::array<std::uint8_t, kHeaderBlockSize> header{};
  std::memcpy(header.data(), stored, header.size());
  std::array<std::uint8_t, kHeaderBlockSize> plain{};
  const std::int32_t count = AesDecryptBuffer(
      header.data(), plain.data(), static_cast<std::int32_t>(header.size()));
  // A count of 16 does not prove the key by itself, because a second block with bad padding adds
  // nothing, so the bytes are compared next.
  if (count != static_cast<std::int32_t>(kMarkerBlockSize)) return false;
  return std::memcmp(plain.data(), MarkerBlock().data(), kMarkerBlockSize) == 0;
}

}  // namespace refloq::firmware

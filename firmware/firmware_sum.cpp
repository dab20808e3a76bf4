/*
 * Checks a 32-bit little-endian word sum over the start of a payload, and fills it in when it is
 * blank. SumRegion adds the region's words modulo 2^32. CheckFirmwareSum requires that total to be
 * zero, first storing the negated sum in the check word when the word's upper two bytes are zero.
 */
#include "firmware/firmware_sum.h"

#include <bit>
#include <cstring>

namespace refloq::firmware {
namespace {

// Used only on big-endian hosts.
[[maybe_unused]] std::uint32_t LoadLe32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) |
         static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 |
         static_cast<std::uint32_t>(p[3]) << 24;
}

void StoreLe32(std::uint8_t* p, std::uint32_t value) {
  for (int i = 0; i < 4; ++i)
    p[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

std::uint32_t SumRegion(std::span<const std::uint8_t> payload) {
  // Words are gathered a page at a time, so the loop below adds plain
  // integers whatever the payload's alignment.
  constexpr std::size_t kWordsPerChunk = 1024;
  // Each step copies 1024 words (4096 bytes) into this local array before adding them.
  std::uint32_t words[kWordsPerChunk];
  std::uint32_t sum = 0;
  for (std::size_t offset = 0; offset < kSumRegionSize;
       offset += sizeof words) {
    const std::uint8_t* chunk = payload.data() + offset;
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(words, chunk, sizeof words);
    } else {
      for (std::size_t i = 0; i < kWordsPerChunk; ++i) {
        words[i] = LoadLe32(chunk + 4 * i);
      }
    }
    for (std::size_t i = 0; i < kWordsPerChunk; ++i) sum += words[i];
  }
  return sum;
}

int CheckFirmwareSum(std::span<std::uint8_t> payload) {
  if (payload.data() == nullptr || payload.size() < kSumRegionSize) {
    return FIRMWARE_SUM_ERROR;
  }
  std::uint8_t* word = payload.data() + kSumWordOffset;
  if (word[2] == 0 && word[3] == 0) {
    // The stored value counts the word's own lower bytes. With the word at 0 and the other words
    // summing to 0x10, it stores 0xFFFFFFF0 and the recheck gives 0. If the lower bytes held 5,
    // the new total is minus 5, giving FIRMWARE_SUM_ERROR.
    StoreLe32(word, 0u - SumRegion(payload));
    return SumRegion(payload) == 0 ? FIRMWARE_SUM_FILLED : FIRMWARE_SUM_ERROR;
  }
  // A word that is already filled is only verified, and the payload is left unchanged.
  return SumRegion(payload) == 0 ? FIRMWARE_SUM_VALID : FIRMWARE_SUM_ERROR;
}

}  // namespace refloq::firmware

/*
 * Examines a firmware container in three steps. It checks the header, tries a full decipher
 * through DecryptFirmwareImage, and describes the payload only when that succeeds. FormatReport
 * then turns the result into text.
 */
#include "tools/fwpack/container_report.h"

#include <openssl/sha.h>

#include "firmware/firmware_header.h"
#include "firmware/firmware_image.h"
#include "firmware/firmware_sum.h"

namespace refloq::tools {

SumState DescribeSum(std::span<const std::uint8_t> payload) {
  // The checksum word can only be read inside a full checksum region.
  if (payload.size() < firmware::kSumRegionSize) return SumState::kTooShort;
  const std::uint8_t* word = payload.data() + firmware::kSumWordOffset;
  // A zero high half is read as a word never filled in, whatever the low half holds.
  if (word[2] == 0 && word[3] == 0) return SumState::kUnset;
  return firmware::SumRegion(payload) == 0 ? SumState::kValid
                                           : SumState::kError;
}

ContainerReport DescribeContainer(std::span<const std::uint8_t> container) {
  ContainerReport report;
  report.container_size = container.size();
  report.header_valid = container.size() >= firmware::kHeaderBlockSize &&
                        firmware::CheckFirmwareHeader(container.data());
  std::unique_ptr<firmware::FirmwareBytes> payload;
  std::int32_t size = 0;
  // Loading is judged by deciphering alone, separately from header_valid.
  report.loads = firmware::DecryptFirmwareImage(container, size, payload).ok();
  if (report.loads) {
    const std::span<const std::uint8_t> bytes{payload->data(), payload->size()};
    report.payload_size = bytes.size();
    report.payload_sha256 = Sha256Hex(bytes);
    report.sum_result = DescribeSum(bytes);
  }
  return report;
}

std::string Sha256Hex(std::span<const std::uint8_t> bytes) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(bytes.data(), bytes.size(), digest);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char byte : digest) {
    // High nibble first, so the byte 0xa5 becomes "a5".
    hex += kHex[byte >> 4];
    hex += kHex[byte & 15];
  }
  return hex;
}

std::string FormatReport(const ContainerReport& report) {
  // The entries are indexed by SumState's value, so they must stay in the order kValid, kUnset,
  // kError, kTooShort.
  static constexpr const char* kSumText[] = {
      "valid", "unset (high half of the checksum word is zero)", "error",
      "payload shorter than the checksum region"};
  std::string text =
      "length: " + std::to_string(report.container_size) +
      " bytes\nheader: " + (report.header_valid ? "valid" : "invalid") + "\n";
  if (!report.loads) {
    // When loading fails, the body line depends on the header result: a valid header with a
    // failing body reads "does not decipher cleanly".
    return text +
           (report.header_valid ? "body: does not decipher cleanly\n"
                                : "body: not deciphered\n") +
           "loads: no\n";
  }
  return text + "body: deciphers cleanly\npayload: " +
         std::to_string(report.payload_size) +
         " bytes\npayload SHA-256: " + report.payload_sha256 +
         "\nchecksum: " + kSumText[static_cast<int>(report.sum_result)] +
         "\nloads: yes\n";
}

}  // namespace refloq::tools

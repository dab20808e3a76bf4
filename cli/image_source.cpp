/*
 * Supplies the firmware image, either from the window's own source or from a package file the user
 * names. Prepare must run before Load. Prepare reads the whole file into memory; Load then
 * deciphers those bytes as if they were the built-in container and frees them. Without a file,
 * Load calls the services' load_firmware. FailureTextId maps a failed load to a row text.
 * Sha256Hex and LowerHex give the payload digest as lowercase hex.
 */
#include "cli/image_source.h"

#include <openssl/sha.h>

#include <filesystem>
#include <fstream>
#include <new>

#include "firmware/firmware_loader.h"
#include "texts/string_ids.h"

namespace refloq::cli {

bool ImageSource::Prepare(Context& context, const std::string& package_file) {
  // With no package file nothing is read, and from_file_ stays false, so Load takes the window's
  // source.
  if (package_file.empty()) return true;
  from_file_ = true;
  const std::filesystem::path path =
      std::filesystem::u8path(package_file);  // UTF-8 on both targets
  std::ifstream file(path, std::ios::binary);
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  // An unopened stream, an unreadable size or a directory path each end here with the same
  // message.
  if (!file || error || std::filesystem::is_directory(path)) {
    context.report.Error(
        "package", "cannot read the package file \"" + package_file + "\"");
    return false;
  }
  // Refused before a byte is allocated: no container is that long.
  if (size > firmware::kMaxContainerBytes) {
    context.report.Error(
        "package", "the package file \"" + package_file +
                       "\" is larger than a firmware container can be (" +
                       std::to_string(size) + " bytes; at most " +
                       std::to_string(firmware::kMaxContainerBytes) + ")");
    return false;
  }
  try {
    file_bytes_.resize(static_cast<std::size_t>(size));
  } catch (const std::bad_alloc&) {
    context.report.Error("package",
                         "not enough memory to read the package "
                         "file \"" +
                             package_file + "\"");
    return false;
  }
  file.read(reinterpret_cast<char*>(file_bytes_.data()),
            static_cast<std::streamsize>(file_bytes_.size()));
  // A short read leaves gcount below the size and is reported as an unreadable file. An example is
  // a file that shrank after file_size.
  if (static_cast<std::size_t>(file.gcount()) != file_bytes_.size()) {
    context.report.Error(
        "package", "cannot read the package file \"" + package_file + "\"");
    return false;
  }
  return true;
}

firmware::FirmwareStatus ImageSource::Load(Context& context,
                                           firmware::FirmwareImage& image,
                                           firmware::PayloadPieceSink* sink) {
  if (!from_file_) {
    // The window's source: "LoadFW" and "FW_Ver" read anew, the built-in
    // container or the package file beside the program.
    if (!context.services.load_firmware) {
      return Fail(firmware::FirmwareCause::kMissing);
    }
    return context.services.load_firmware(image, sink);
  }
  // The file's bytes stand in for the built-in container.
  firmware::FirmwareSource source;
  source.load_fw = firmware::LOAD_FW_EMBEDDED;
  // The lambda captures this, so the span views file_bytes_ in place; the ImageSource must live
  // through the LoadFirmwareImage call.
  source.embedded_container = [this] {
    return std::span<const std::uint8_t>(file_bytes_);
  };
  const firmware::FirmwareStatus loaded =
      firmware::LoadFirmwareImage(source, image, sink);
  // The stored bytes are not needed once the image is deciphered.
  std::vector<std::uint8_t>().swap(file_bytes_);
  return loaded;
}

int ImageSource::FailureTextId(firmware::FirmwareCause cause) {
  // Only a missing container gets the missing-file text; every other cause reads as corrupted.
  return cause == firmware::FirmwareCause::kMissing
             ? texts::kTextFwFileMissing
             : texts::kTextFirmwareCorrupted;
}

std::string Sha256Hex(const std::uint8_t* bytes, std::size_t length) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(bytes, length, digest);
  return LowerHex(digest);
}

std::string LowerHex(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (const std::uint8_t byte : bytes) {
    // High nibble first: byte 0x3A becomes "3a".
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 0x0F];
  }
  return hex;
}

}  // namespace refloq::cli

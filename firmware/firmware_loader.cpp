/*
 * Picks the stored container the source names: either the embedded span, or a package file read
 * whole into a FirmwareBytes. It hands that container to DecryptFirmwareImage through Decipher,
 * which moves the payload into the image only on success. LoadFirmwareImage releases the old image
 * first, so a failed load leaves it empty. The file buffer lives only until Decipher returns.
 */
#include "firmware/firmware_loader.h"

#include <fstream>
#include <new>
#include <system_error>

namespace refloq::firmware {
namespace {

std::filesystem::path PathFromUtf8(const std::string& text) {
  // The string's bytes are taken as UTF-8 through u8string rather than in the system's narrow
  // encoding, so non-ASCII folder names map to the right path.
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

enum class ReadOutcome { kRead, kMissing, kTooLarge };

// Reads the whole package file.  A file that cannot be opened or read in
// full counts as missing; one longer than a container can be is not read.
ReadOutcome ReadPackageFile(const std::filesystem::path& path,
                            FirmwareBytes& bytes) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return ReadOutcome::kMissing;
  std::error_code error;
  // The size comes from the file system, so the buffer is sized once and filled by a single read.
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (error) return ReadOutcome::kMissing;
  if (size > kMaxContainerBytes) {
    return ReadOutcome::kTooLarge;
  }
  try {
    bytes.resize(static_cast<std::size_t>(size));
  } catch (const std::bad_alloc&) {
    // Running out of memory for the file is reported as missing, not corrupted.
    return ReadOutcome::kMissing;
  }
  // An empty file counts as read. DecryptFirmwareImage then rejects it as corrupted, because it is
  // no longer than the header.
  if (size == 0) return ReadOutcome::kRead;
  file.read(reinterpret_cast<char*>(bytes.data()),
            static_cast<std::streamsize>(size));
  // A short read, such as a file that shrank after file_size, counts as missing.
  return file.gcount() == static_cast<std::streamsize>(size)
             ? ReadOutcome::kRead
             : ReadOutcome::kMissing;
}

FirmwareStatus Decipher(std::span<const std::uint8_t> stored,
                        FirmwareImage& image, PayloadPieceSink* sink) {
  std::unique_ptr<FirmwareBytes> payload;
  std::int32_t size = 0;
  const FirmwareStatus deciphered =
      DecryptFirmwareImage(stored, size, payload, sink);
  // payload is moved into image only after success, so on failure image stays as Release left it.
  if (!deciphered) return deciphered;
  image.data = std::move(payload);
  image.size = size;
  return {};
}

}  // namespace

std::filesystem::path PackageFilePath(const std::string& program_folder,
                                      const std::string& fw_ver) {
  return PathFromUtf8(program_folder) / kPackageFolder /
         PathFromUtf8(kPackagePrefix + fw_ver);
}

FirmwareStatus LoadFirmwareImage(const FirmwareSource& source,
                                 FirmwareImage& image, PayloadPieceSink* sink) {
  image.Release();
  switch (source.load_fw) {
    case LOAD_FW_EMBEDDED: {
      // A source without an accessor is treated like an empty resource and reported as kMissing.
      const std::span<const std::uint8_t> stored =
          source.embedded_container ? source.embedded_container()
                                    : std::span<const std::uint8_t>{};
      if (stored.empty()) return Fail(FirmwareCause::kMissing);
      return Decipher(stored, image, sink);
    }
    case LOAD_FW_PACKAGE_FILE: {
      std::error_code ignored;
      // An existing folder or a failed create is not an error here; an unreadable file is reported
      // by the read below.
      std::filesystem::create_directory(
          PathFromUtf8(source.program_folder) / kPackageFolder, ignored);
      FirmwareBytes stored;
      switch (ReadPackageFile(
          PackageFilePath(source.program_folder, source.fw_ver), stored)) {
        case ReadOutcome::kMissing:
          return Fail(FirmwareCause::kMissing);
        case ReadOutcome::kTooLarge:
          return Fail(FirmwareCause::kCorrupted);
        case ReadOutcome::kRead:
          break;
      }
      // The file's bytes are released when this scope ends.
      return Decipher({stored.data(), stored.size()}, image, sink);
    }
    default:
      return Fail(FirmwareCause::kCorrupted);
  }
}

}  // namespace refloq::firmware

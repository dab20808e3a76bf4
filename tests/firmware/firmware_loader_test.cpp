/*
 * Tests LoadFirmwareImage, which takes its image from the embedded container or from a package
 * file under program_folder/FW, chosen by load_fw, and reports it as loaded, missing or corrupted.
 * Each table case runs in a fresh temporary folder. The image is prefilled with 4 bytes, so a
 * failure must visibly clear it. Further tests cover a UTF-8 program folder and a loaded image
 * shared by reference with jobs.
 */
#include "firmware/firmware_loader.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/firmware/test_containers.h"

namespace refloq::firmware {
namespace {

using testing::Bytes;
using testing::Payload;
using testing::TempFolder;
using testing::View;
using testing::WriteFile;

// Collapses a FirmwareStatus into the three results the table compares.
enum class Outcome { kLoaded, kMissing, kCorrupted };

// Any failing status must also have emptied the image, and that is checked here rather than in
// every case.
Outcome OutcomeOf(const FirmwareStatus& loaded, const FirmwareImage& image) {
  if (loaded) return Outcome::kLoaded;
  EXPECT_EQ(image.data, nullptr);
  EXPECT_EQ(image.size, 0);
  return loaded.cause() == FirmwareCause::kMissing ? Outcome::kMissing
                                                   : Outcome::kCorrupted;
}

// Turns a path's u8string into a std::string, so names compare as UTF-8 bytes.
std::string Utf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

TEST(PackageFilePath, JoinsFolderPrefixAndVersion) {
  const auto path = PackageFilePath("base", kDefaultFwVer);
  EXPECT_EQ(Utf8(path.filename()), "QLM8_MB_Package_0.00");
  EXPECT_EQ(Utf8(path.parent_path().filename()), "FW");
  EXPECT_EQ(Utf8(path.parent_path().parent_path()), "base");
  EXPECT_EQ(FirmwareSource{}.fw_ver, "0.00");
}

// load_fw 0 reads only the embedded container and 1 reads only the file named for fw_ver; 2 and -1
// report corrupted even with both sources present. An empty embedded container counts as missing,
// but an empty package file counts as corrupted.
TEST(LoadFirmwareImage, TakesTheSourceThatLoadFwNames) {
  const Bytes payload = Payload(5000);
  const Bytes container = PackFirmwareContainer(payload);
  Bytes truncated(container.begin(), container.end() - 16);
  const Bytes other = PackFirmwareContainer(Payload(300, 9));

  const struct {
    const char* name;
    int load_fw;
    std::string fw_ver;
    const Bytes* embedded;      // null: the resource is not found
    const Bytes* package_file;  // null: no file
    std::string file_version;
    Outcome outcome;
    const Bytes* expected;
  } cases[] = {
      {"embedded", 0, "0.00", &container, &other, "0.00", Outcome::kLoaded,
       &payload},
      {"embedded missing", 0, "0.00", nullptr, &other, "0.00",
       Outcome::kMissing, nullptr},
      {"embedded empty", 0, "0.00", &testing::kEmpty, nullptr, "",
       Outcome::kMissing, nullptr},
      {"embedded truncated body", 0, "0.00", &truncated, nullptr, "",
       Outcome::kCorrupted, nullptr},
      {"package file", 1, "2.17", &other, &container, "2.17", Outcome::kLoaded,
       &payload},
      {"package file of the default version", 1, "0.00", nullptr, &container,
       "0.00", Outcome::kLoaded, &payload},
      {"package file of another version", 1, "2.18", &container, &container,
       "2.17", Outcome::kMissing, nullptr},
      {"package file missing", 1, "0.00", &container, nullptr, "",
       Outcome::kMissing, nullptr},
      {"package file truncated", 1, "0.00", nullptr, &truncated, "0.00",
       Outcome::kCorrupted, nullptr},
      {"package file empty", 1, "0.00", nullptr, &testing::kEmpty, "0.00",
       Outcome::kCorrupted, nullptr},
      {"LoadFW 2", 2, "0.00", &container, &container, "0.00",
       Outcome::kCorrupted, nullptr},
      {"LoadFW -1", -1, "0.00", &container, &container, "0.00",
       Outcome::kCorrupted, nullptr},
  };
  for (const auto& c : cases) {
    TempFolder folder;
    if (c.package_file != nullptr) {
      std::filesystem::create_directory(folder.path() / "FW");
      // The file is named for file_version, which may differ from the requested fw_ver, as in the
      // "another version" case.
      WriteFile(folder.path() / "FW" / ("QLM8_MB_Package_" + c.file_version),
                *c.package_file);
    }
    FirmwareSource source;
    source.load_fw = c.load_fw;
    source.fw_ver = c.fw_ver;
    source.program_folder = folder.Utf8();
    if (c.embedded != nullptr) {
      // The lambda captures the Bytes pointer rather than a copy; the table outlives the call.
      source.embedded_container = [bytes = c.embedded] { return View(*bytes); };
    }
    FirmwareImage image;
    // Stale contents let OutcomeOf confirm that a failed load resets data and size.
    image.data = std::make_shared<FirmwareBytes>(4, std::uint8_t{1});
    image.size = 4;
    const FirmwareStatus loaded = LoadFirmwareImage(source, image);
    EXPECT_EQ(OutcomeOf(loaded, image), c.outcome) << c.name;
    if (c.expected != nullptr) {
      EXPECT_EQ(image.size, static_cast<std::int32_t>(c.expected->size()))
          << c.name;
      const auto bytes = image.Bytes();
      EXPECT_EQ(Bytes(bytes.begin(), bytes.end()), *c.expected) << c.name;
    }
    // Whenever the package file is chosen, an FW folder is expected afterwards, even in the case
    // that wrote none.
    if (c.load_fw == 1) {
      EXPECT_TRUE(std::filesystem::is_directory(folder.path() / "FW"))
          << c.name;
    }
  }
}

// The program folder name contains multibyte UTF-8 characters. The file must be found through the
// UTF-8 program_folder string.
TEST(LoadFirmwareImage, ReadsThePackageFileUnderANonAsciiFolder) {
  TempFolder folder;
  const std::string programFolder = folder.Utf8() +
                                    "/Pr\xC3\xBC"
                                    "fger\xC3\xA4t";
  // Building the path from a u8string makes the folder on disk carry the same UTF-8 name that
  // program_folder holds.
  const std::filesystem::path fw =
      std::filesystem::path(
          std::u8string(programFolder.begin(), programFolder.end())) /
      "FW";
  std::filesystem::create_directories(fw);
  const Bytes payload = Payload(700);
  WriteFile(fw / "QLM8_MB_Package_0.00", PackFirmwareContainer(payload));
  FirmwareSource source;
  source.load_fw = LOAD_FW_PACKAGE_FILE;
  source.program_folder = programFolder;
  FirmwareImage image;
  ASSERT_TRUE(LoadFirmwareImage(source, image));
  EXPECT_EQ(Bytes(image.Bytes().begin(), image.Bytes().end()), payload);
}

TEST(LoadFirmwareImage, JobsShareTheImageWithoutCopying) {
  const Bytes container = PackFirmwareContainer(Payload(1000));
  FirmwareSource source;
  source.embedded_container = [&] { return View(container); };
  FirmwareImage image;
  ASSERT_TRUE(LoadFirmwareImage(source, image));
  // A job's shared_ptr points at the same buffer the image exposes, so no copy is made.
  const std::shared_ptr<const FirmwareBytes> job = image.data;
  EXPECT_EQ(job->data(), image.Bytes().data());
  // Release drops only the image's own reference, and the job's reference keeps the 1000 bytes
  // alive.
  image.Release();
  EXPECT_EQ(image.data, nullptr);
  EXPECT_EQ(job->size(), 1000u);  // the job's reference keeps it alive
}

}  // namespace
}  // namespace refloq::firmware

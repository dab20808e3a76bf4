// `firmware`: the payload's length and SHA-256, the window's failure texts
// with exit code 1, and an unreadable package file as a usage error.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "cli/exit_code.h"
#include "cli/image_source.h"
#include "firmware/container_writer.h"
#include "platform/resources.h"
#include "tests/cli/support/cli_runner.h"

namespace refloq::cli {
namespace {

using testing::RunCli;

// 4096 + 7 = 4103 bytes, the length the command prints; i * 31 + 5 wraps at 256 to vary the bytes.
std::vector<std::uint8_t> Payload() {
  std::vector<std::uint8_t> payload(4096 + 7);
  for (std::size_t i = 0; i < payload.size(); ++i) {
    payload[i] = static_cast<std::uint8_t>(i * 31 + 5);
  }
  return payload;
}

class FirmwareCommand : public ::testing::Test {
 protected:
  // The folder is named after the run's random seed and removed by the destructor, so each test
  // creates it anew.
  FirmwareCommand()
      : payload_(Payload()),
        container_(firmware::PackFirmwareContainer(payload_)),
        folder_(std::filesystem::temp_directory_path() /
                ("refloq-cli-fw-" +
                 std::to_string(
                     ::testing::UnitTest::GetInstance()->random_seed()))) {
    std::filesystem::create_directories(folder_);
  }
  ~FirmwareCommand() override { std::filesystem::remove_all(folder_); }

  std::string WriteFile(const std::string& name,
                        const std::vector<std::uint8_t>& bytes) {
    const auto path = folder_ / name;
    // The unnamed stream closes at the end of the statement, so the file is complete before its
    // path is returned.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path.string();
  }

  // The digest the command prints is of the payload, not of the packed container.
  std::string Sha256() const {
    return Sha256Hex(payload_.data(), payload_.size());
  }

  std::vector<std::uint8_t> Corrupted() const {
    auto bytes = container_;
    // Works on a copy, so container_ stays intact for the other cases.
    bytes.back() ^= 0x5A;  // the final block's padding no longer checks
    return bytes;
  }

  const std::vector<std::uint8_t> payload_;
  const std::vector<std::uint8_t> container_;
  const std::filesystem::path folder_;
};

TEST_F(FirmwareCommand, PrintsTheLengthAndDigestOfTheBuiltInImage) {
  // Installs the container as the built-in firmware resource for the rest of the test.
  platform::ScopedBinaryResource resource(
      platform::kFirmwareContainerResourceId, container_);
  const auto text = RunCli({"firmware"});
  EXPECT_EQ(text.code, kExitDone) << text.err;
  // Text output is two lines: the length in decimal, then the SHA-256 in hex.
  EXPECT_EQ(text.out, "length 4103\nsha256 " + Sha256() + "\n");

  // --json comes before the subcommand and turns the two lines into one object.
  const auto json = RunCli({"--json", "firmware"});
  EXPECT_EQ(json.code, kExitDone);
  const auto object = nlohmann::json::parse(json.out);
  EXPECT_EQ(object.at("length"), 4103);
  EXPECT_EQ(object.at("sha256"), Sha256());
}

TEST_F(FirmwareCommand, FailuresShowTheWindowsTexts) {
  const auto corrupted_bytes = Corrupted();
  const std::string good = WriteFile("good.bin", container_);
  const std::string bad = WriteFile("bad.bin", corrupted_bytes);
  const std::string empty = WriteFile("empty.bin", {});
  const std::string missing = (folder_ / "none.bin").string();
  // A sparse file one byte longer than any container: refused before a
  // byte of it is read or allocated.
  const std::string huge = WriteFile("huge.bin", {});
  std::filesystem::resize_file(huge, firmware::kMaxContainerBytes + 1);
  // Installed as the resource, an empty vector leaves the program with no built-in container.
  const std::vector<std::uint8_t> no_container;
  // A readable --package file replaces the built-in container: a good file works with none built
  // in, and a corrupted one fails even beside a good built-in one. An empty file gives the missing
  // text with kExitFailed, while a file that is absent, a folder or too large is a usage error
  // with nothing on standard output.
  const struct {
    const char* name;
    std::vector<std::string> args;
    // The bytes to install as the built-in container for the case.
    const std::vector<std::uint8_t>* resource;
    int code;
    std::string out;
  } cases[] = {
      {"no built-in container",
       {"firmware"},
       &no_container,
       kExitFailed,
       "FW File is Missing, FW Update Aborted.\n"},
      {"corrupted built-in container",
       {"firmware"},
       &corrupted_bytes,
       kExitFailed,
       "Firmware in Firmware Update Tool is corrupted.\n"},
      {"package file",
       {"firmware", "--package", good},
       &no_container,
       kExitDone,
       "length 4103\nsha256 " + Sha256() + "\n"},
      {"corrupted package file",
       {"firmware", "--package", bad},
       &container_,
       kExitFailed,
       "Firmware in Firmware Update Tool is corrupted.\n"},
      {"empty package file",
       {"firmware", "--package", empty},
       &container_,
       kExitFailed,
       "FW File is Missing, FW Update Aborted.\n"},
      {"package file that is not there",
       {"firmware", "--package", missing},
       &container_,
       kExitUsage,
       ""},
      {"package file that is a folder",
       {"firmware", "--package", folder_.string()},
       &container_,
       kExitUsage,
       ""},
      {"package file longer than a container can be",
       {"firmware", "--package", huge},
       &container_,
       kExitUsage,
       ""},
  };
  for (const auto& c : cases) {
    platform::ScopedBinaryResource resource(
        platform::kFirmwareContainerResourceId, *c.resource);
    const auto result = RunCli(c.args);
    EXPECT_EQ(result.code, c.code) << c.name << ": " << result.err;
    EXPECT_EQ(result.out, c.out) << c.name;
  }
  // Run once more for its standard error, which the table does not check.
  const auto result = RunCli({"firmware", "--package", huge});
  EXPECT_NE(result.err.find("is larger than a firmware container can be"),
            std::string::npos)
      << result.err;
}

}  // namespace
}  // namespace refloq::cli

#pragma once
// A file or folder of a test's own in the temporary folder, removed when
// the test ends.
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace refloq::cli::testing {

inline std::filesystem::path FreshTempPath(const std::string& stem) {
  return std::filesystem::temp_directory_path() /
         (stem + "-" + std::to_string(std::random_device{}()));
}

class TempFile {
 public:
  // A path nothing exists at yet.
  TempFile() : path_(FreshTempPath("refloq-cli-file")) {}
  explicit TempFile(const std::string& text) : TempFile() {
    std::ofstream(path_, std::ios::binary) << text;
  }
  ~TempFile() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  std::string path() const { return path_.string(); }
  std::string Read() const {
    std::ifstream file(path_, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
  }

 private:
  std::filesystem::path path_;
};

}  // namespace refloq::cli::testing

// Every test program takes its machine locks (platform/machine_lock.h: the
// scanner locks of the update jobs) in a folder of its own, so that test
// programs running beside each other, or the tests of two developers on
// one machine, never refuse each other's jobs.
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <system_error>

#include "platform/machine_lock.h"

namespace {

class PrivateLockFolder {
 public:
  PrivateLockFolder() {
    std::error_code error;
    folder_ = std::filesystem::temp_directory_path(error) /
              ("refloq-test-locks-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(folder_, error);
    scope_.emplace(folder_.string());
  }
  ~PrivateLockFolder() {
    scope_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  PrivateLockFolder(const PrivateLockFolder&) = delete;
  PrivateLockFolder& operator=(const PrivateLockFolder&) = delete;

 private:
  std::filesystem::path folder_;
  std::optional<refloq::platform::ScopedMachineLockFolder> scope_;
};

const PrivateLockFolder g_private_lock_folder;

}  // namespace

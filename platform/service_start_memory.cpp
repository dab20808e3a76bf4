/*
 * Keeps one start type, either under a mutex in the process or as a one-line decimal file, and
 * picks which memory callers get. A file record is parsed strictly, so a damaged or out-of-range
 * record recalls as nothing; writes go to a ".new" file renamed over the record.
 * CurrentServiceStartMemory prefers the thread seam, then the installed override, then the
 * target's own.
 */
#include "platform/service_start_memory.h"

#include <atomic>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/module_path.h"
#include "platform/service_control.h"
#include "platform/state_folder.h"
#include "platform/thread_seams.h"

namespace refloq::platform {
namespace {

std::atomic<ServiceStartMemory*> g_memory{nullptr};

// Start types run from boot start (0) to disabled (4).
std::optional<std::uint32_t> ReadStartType(const std::string& text) {
  std::string_view digits(text);
  // Trailing line ends are dropped, so the record "3\n" reads as 3; "3x", an empty record or "5"
  // (above disabled) give nothing.
  while (!digits.empty() && (digits.back() == '\n' || digits.back() == '\r')) {
    digits.remove_suffix(1);
  }
  std::uint32_t value = 0;
  const auto [end, error] =
      std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (digits.empty() || error != std::errc() ||
      end != digits.data() + digits.size() || value > kServiceDisabled) {
    return std::nullopt;
  }
  return value;
}

std::filesystem::path PathOf(const std::string& utf8) {
  // Built from a u8string so the bytes are taken as UTF-8 whatever the locale.
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

}  // namespace

std::optional<std::uint32_t> HeldServiceStartMemory::Recall() {
  std::lock_guard lock(mutex_);
  return kept_;
}

bool HeldServiceStartMemory::Keep(std::uint32_t start_type) {
  std::lock_guard lock(mutex_);
  kept_ = start_type;
  return true;
}

void HeldServiceStartMemory::Forget() {
  std::lock_guard lock(mutex_);
  kept_.reset();
}

FileServiceStartMemory::FileServiceStartMemory(std::string path)
    : path_(std::move(path)) {}

std::optional<std::uint32_t> FileServiceStartMemory::Recall() {
  std::lock_guard lock(mutex_);
  if (path_.empty()) return std::nullopt;
  std::ifstream in(PathOf(path_), std::ios::binary);
  if (!in) return std::nullopt;
  const std::string text((std::istreambuf_iterator<char>(in)),
                         std::istreambuf_iterator<char>());
  return ReadStartType(text);
}

bool FileServiceStartMemory::Keep(std::uint32_t start_type) {
  std::lock_guard lock(mutex_);
  if (path_.empty()) return false;
  const std::filesystem::path file = PathOf(path_);
  std::filesystem::path temporary = file;
  temporary += ".new";
  std::error_code error;
  // A failure here is not reported; the write below then fails and Keep returns false.
  std::filesystem::create_directories(file.parent_path(), error);
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << start_type << '\n';
    out.flush();
    if (!out) return false;
  }
  std::filesystem::rename(temporary, file, error);
  if (error) {
    // A system whose rename does not replace: the old record goes first.
    std::filesystem::remove(file, error);
    std::filesystem::rename(temporary, file, error);
  }
  // When the retry also fails, the temporary file is removed and Keep returns false; the old
  // record may already be gone by then.
  if (error) std::filesystem::remove(temporary, error);
  return !error;
}

void FileServiceStartMemory::Forget() {
  std::lock_guard lock(mutex_);
  if (path_.empty()) return;
  std::error_code ignored;
  // A missing file is not an error.
  std::filesystem::remove(PathOf(path_), ignored);
}

std::string ServiceStartMemoryPath() {
  const std::string folder = UserStateFolder();
  // No state folder gives an empty path, which a FileServiceStartMemory treats as keeping nothing.
  if (folder.empty()) return {};
  return folder + kPathSeparator + "stisvc-start-type";
}

ServiceStartMemory& CurrentServiceStartMemory() {
  if (ServiceStartMemory* own =
          ThreadSeam(&ThreadSeams::service_start_memory)) {
    return *own;
  }
  ServiceStartMemory* memory = g_memory.load(std::memory_order_acquire);
  return memory != nullptr ? *memory : SystemServiceStartMemory();
}

ServiceStartMemory* internal::ExchangeServiceStartMemory(
    ServiceStartMemory* memory) {
  return g_memory.exchange(memory, std::memory_order_acq_rel);
}

}  // namespace refloq::platform

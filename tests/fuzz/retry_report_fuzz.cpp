// Any bytes as the report file of an earlier run given to --retry-failed:
// the reader either refuses it with a message, or lists the scanners to run
// again with the address and UUID texts the file holds and no message.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "cli/run_report.h"

namespace {

void Require(bool holds) {
  if (!holds) std::abort();
}

// One scratch file per fuzzing process, in its working folder.
const std::string& ScratchPath() {
  static const std::string path =
      "retry-report-" + std::to_string(getpid()) + ".json";
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  {
    std::ofstream file(ScratchPath(), std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data),
               static_cast<std::streamsize>(size));
  }
  std::vector<refloq::cli::RetryEntry> entries;
  std::string error;
  const bool read = refloq::cli::ReadRetryList(ScratchPath(), entries, error);
  Require(read == error.empty());
  for (const auto& entry : entries) {
    // Texts of the file, never longer than the file.
    Require(entry.address.size() <= size && entry.uuid.size() <= size);
  }
  return 0;
}

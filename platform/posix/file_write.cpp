#include "platform/file_write.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string>

namespace refloq::platform {
namespace {

// Writes all of `bytes`; a write cut short by a signal goes on.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace

Status<FileWriteCause> ReplaceFileContents(const std::string& path,
                                           std::string_view bytes) {
  // Beside the target (same folder, same file system, so the rename is
  // one step), named by the process and a counter; created new, with the
  // mode any file the user writes gets (0666 less the umask).
  static std::atomic<unsigned> counter{0};
  std::string name;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    name = path + ".tmp-" + std::to_string(getpid()) + "-" +
           std::to_string(++counter);
    fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return Fail(FileWriteCause::kOpen);
  const bool written = WriteAll(fd, bytes) && fsync(fd) == 0;
  const bool closed = close(fd) == 0;
  if (!written || !closed) {
    unlink(name.c_str());
    return Fail(FileWriteCause::kWrite);
  }
  if (rename(name.c_str(), path.c_str()) != 0) {
    unlink(name.c_str());
    return Fail(FileWriteCause::kReplace);
  }
  return {};
}

Status<FileWriteCause> AppendToFile(const std::string& path,
                                    std::string_view bytes) {
  const int fd =
      open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return Fail(FileWriteCause::kOpen);
  const bool written = WriteAll(fd, bytes);
  const bool closed = close(fd) == 0;
  if (!written || !closed) return Fail(FileWriteCause::kWrite);
  return {};
}

}  // namespace refloq::platform

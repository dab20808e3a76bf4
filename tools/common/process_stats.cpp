/*
 * Reads the process's own figures from /proc/self. It finds a kB field of the status file by
 * prefix and counts open descriptors and threads by listing the fd and task folders. ResetPeak
 * writes to clear_refs to restart the VmHWM peak.
 */
#include "tools/common/process_stats.h"

#include <dirent.h>

#include <fstream>

namespace refloq::tools {
namespace {

// Entries of a folder, "." and ".." not counted; -1 when it cannot be read.
int CountEntries(const char* folder) {
  DIR* dir = opendir(folder);
  if (dir == nullptr) return -1;
  int count = 0;
  while (const dirent* entry = readdir(dir)) {
    if (entry->d_name[0] != '.') ++count;
  }
  closedir(dir);
  return count;
}

}  // namespace

long StatusKb(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // For "VmHWM:   1234 kB", the prefix test needs the colon, and stol skips the spaces and stops
    // before " kB", giving 1234.
    if (line.rfind(field + ":", 0) == 0) {
      return std::stol(line.substr(field.size() + 1));
    }
  }
  return -1;
}

bool ResetPeak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  clear.flush();
  return static_cast<bool>(clear);
}

int OpenDescriptors() {
  const int count = CountEntries("/proc/self/fd");
  return count < 0 ? count : count - 1;  // the folder being read
}

int Threads() { return CountEntries("/proc/self/task"); }

}  // namespace refloq::tools

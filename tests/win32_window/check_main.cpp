// The window check's entry: GoogleTest's flags, then our paths.
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/win32_window/check_paths.h"

namespace refloq::win32::testing {
namespace {

CheckPaths& MutablePaths() {
  static CheckPaths paths;
  return paths;
}

}  // namespace

const CheckPaths& Paths() { return MutablePaths(); }

std::string WindowsPath(const std::string& path) {
  if (path.empty() || path[0] != '/') return path;
  std::string windows = "Z:" + path;
  for (char& c : windows) {
    if (c == '/') c = '\\';
  }
  return windows;
}

bool ParseCheckPaths(int argc, char** argv) {
  CheckPaths& paths = MutablePaths();
  const struct {
    const char* flag;
    std::string* value;
  } kFlags[] = {{"--refloq=", &paths.refloq_exe},
                {"--lang-dll=", &paths.lang_dll},
                {"--work=", &paths.work},
                {"--scanner-sim=", &paths.scanner_sim},
                {"--framebuffer=", &paths.framebuffer},
                {"--screenshot=", &paths.screenshot}};
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    bool known = false;
    for (const auto& flag : kFlags) {
      const std::string prefix = flag.flag;
      if (arg.rfind(prefix, 0) == 0) {
        *flag.value = WindowsPath(arg.substr(prefix.size()));
        known = true;
      }
    }
    if (!known) {
      std::fprintf(stderr, "window check: unknown argument %s\n", arg.c_str());
      return false;
    }
  }
  if (paths.refloq_exe.empty() || paths.work.empty()) {
    std::fprintf(stderr, "window check: --refloq and --work are needed\n");
    return false;
  }
  return true;
}

}  // namespace refloq::win32::testing

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (!refloq::win32::testing::ParseCheckPaths(argc, argv)) return 2;
  return RUN_ALL_TESTS();
}

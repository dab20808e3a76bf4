#pragma once
// What the window check is given on its command line (after GoogleTest's
// own flags): the program under test, a language library, a folder to
// work in, and for the end-to-end run the simulator and the X server's
// framebuffer file.  Unix paths are taken through Wine's drive Z:.
#include <string>

namespace refloq::win32::testing {

struct CheckPaths {
  std::string refloq_exe;   // --refloq
  std::string lang_dll;     // --lang-dll: a German library (de_DE.dll)
  std::string work;         // --work: an empty folder of this run
  std::string scanner_sim;  // --scanner-sim; empty: no end-to-end run
  std::string framebuffer;  // --framebuffer: Xvfb's screen as an XWD file
  std::string screenshot;   // --screenshot: where its copy goes
};

const CheckPaths& Paths();
// False with a message on standard error when an argument is unknown.
bool ParseCheckPaths(int argc, char** argv);

// "/a/b" -> "Z:\a\b"; other paths unchanged.
std::string WindowsPath(const std::string& path);

}  // namespace refloq::win32::testing

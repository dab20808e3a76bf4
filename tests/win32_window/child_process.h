#pragma once
// The programs the window check starts: Refloq.exe in a folder of its own
// (settings files, language library and firmware package beside it, as a
// user would place them) and scanner-sim.  Each child's standard output
// and error go to a file; the compressed clock reaches both through
// REFLOQ_TIME_SCALE.  A child still running when its object ends is
// terminated.
#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace refloq::win32::testing {

// Both programs run this many times faster than real time: the search
// still hears the simulator's answers under Wine, and the update's data
// time limit stays far above the transfer of a small package.
inline constexpr const char* kTimeScale = "10";

class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Starts `program` with `arguments`, its output into `output_file`;
  // with `input_pipe` its standard input is a pipe that ends at
  // CloseInput().
  bool Start(const std::string& program, const std::string& arguments,
             const std::string& output_file, bool input_pipe);
  void CloseInput();
  // The exit code, or nothing when it is still running after `timeout_ms`.
  std::optional<DWORD> WaitForExit(DWORD timeout_ms);
  std::string Output() const;
  DWORD pid() const { return info_.dwProcessId; }

 private:
  PROCESS_INFORMATION info_{};
  HANDLE input_ = nullptr;
  std::string output_file_;
};

struct ProgramFolderSetup {
  std::string name;                   // the folder's name under the work folder
  std::optional<int> lang_id;         // Settings.ini [Development] LANG_ID
  std::string language_library;       // copied into LANG\ under its own name
  std::vector<std::uint8_t> package;  // FW\QLM8_MB_Package_<kPackageVersion>
  bool string_test_mode = false;      // Settings.ini SHOW_ALL_STRING=9999
};

inline constexpr const char* kPackageVersion = "9.99";

// A copy of Refloq.exe in a folder of its own, running.
class RefloqProcess {
 public:
  explicit RefloqProcess(const ProgramFolderSetup& setup);

  // The main window once it has its title; null after `timeout_ms`.
  HWND WaitForMainWindow(DWORD timeout_ms);
  ChildProcess& process() { return process_; }
  const std::string& folder() const { return folder_; }

 private:
  std::string folder_;
  ChildProcess process_;
};

// Writes `text` to `path`; false when it cannot.
bool WriteFileText(const std::string& path, const std::string& text);
bool WriteFileBytes(const std::string& path,
                    const std::vector<std::uint8_t>& bytes);
std::string ReadFileText(const std::string& path);

}  // namespace refloq::win32::testing

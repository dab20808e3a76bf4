/*
 * Starts and owns the window check's child processes, and lays out a private program folder for
 * Refloq.exe. ChildProcess::Start gives the child inheritable handles: a shared output file, and
 * either a pipe or NUL as input. It then closes its own copies of those handles. The destructor
 * closes the pipe and ends a child that is still running. RefloqProcess builds its folder under
 * Paths().work and writes the settings and firmware files the setup asks for. Only then does it
 * start the program, so those files exist before the program looks for them.
 */
#include "tests/win32_window/child_process.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/win32/wide_text.h"
#include "tests/win32_window/check_paths.h"
#include "tests/win32_window/remote_window.h"

namespace refloq::win32::testing {
namespace {

using platform::win32::ToWide;

// The handle is inheritable and shares read and write, so a child can use it as a standard handle
// while the check reads the same file through Output().
HANDLE OpenInheritable(const std::string& path, DWORD access, DWORD creation) {
  SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
  return CreateFileW(ToWide(path).c_str(), access,
                     FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, creation,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

bool WriteFileBytes(const std::string& path,
                    const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(std::filesystem::path(ToWide(path)), std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  // The stream's state after the write is the result, so a file that could not be opened or fully
  // written gives false.
  return static_cast<bool>(out);
}

bool WriteFileText(const std::string& path, const std::string& text) {
  return WriteFileBytes(path,
                        std::vector<std::uint8_t>(text.begin(), text.end()));
}

std::string ReadFileText(const std::string& path) {
  std::ifstream in(std::filesystem::path(ToWide(path)), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

ChildProcess::~ChildProcess() {
  CloseInput();
  if (info_.hProcess != nullptr) {
    // A zero timeout only tests whether the child has already exited; a child still running is
    // ended with exit code 99 and given up to 5 s to go.
    if (WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT) {
      TerminateProcess(info_.hProcess, 99);
      WaitForSingleObject(info_.hProcess, 5000);
    }
    CloseHandle(info_.hProcess);
    CloseHandle(info_.hThread);
  }
}

bool ChildProcess::Start(const std::string& program,
                         const std::string& arguments,
                         const std::string& output_file, bool input_pipe) {
  output_file_ = output_file;
  const HANDLE output =
      OpenInheritable(output_file, GENERIC_WRITE, CREATE_ALWAYS);
  HANDLE input = nullptr;
  if (input_pipe) {
    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    // CreatePipe puts the read end in `input` for the child and the write end in input_, which the
    // check keeps for CloseInput().
    CreatePipe(&input, &input_, &inherit, 0);
    // Only the child's end is inherited, so the pipe ends when we close
    // ours.
    SetHandleInformation(input_, HANDLE_FLAG_INHERIT, 0);
  } else {
    // Without a pipe the child reads from NUL, so it sees end of input at once rather than sharing
    // the check's own input.
    input = OpenInheritable("NUL", GENERIC_READ, OPEN_EXISTING);
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input;
  startup.hStdOutput = output;
  startup.hStdError = output;
  std::wstring command = L"\"" + ToWide(program) + L"\" " + ToWide(arguments);
  // The variable is set in this process before CreateProcessW, whose null environment argument
  // gives the child a copy of this process's environment.
  SetEnvironmentVariableW(L"REFLOQ_TIME_SCALE", ToWide(kTimeScale).c_str());
  const BOOL started =
      CreateProcessW(ToWide(program).c_str(), command.data(), nullptr, nullptr,
                     TRUE, 0, nullptr, nullptr, &startup, &info_);
  // The child now holds its own inherited copies, so closing ours leaves the output file and the
  // pipe's read end to the child alone.
  CloseHandle(output);
  if (input != nullptr) CloseHandle(input);
  return started != FALSE;
}

void ChildProcess::CloseInput() {
  if (input_ != nullptr) {
    CloseHandle(input_);
    input_ = nullptr;
  }
}

// Returns nothing both when no child was started and when the child outlives timeout_ms.
std::optional<DWORD> ChildProcess::WaitForExit(DWORD timeout_ms) {
  if (info_.hProcess == nullptr ||
      WaitForSingleObject(info_.hProcess, timeout_ms) != WAIT_OBJECT_0) {
    return std::nullopt;
  }
  DWORD code = 0;
  GetExitCodeProcess(info_.hProcess, &code);
  return code;
}

std::string ChildProcess::Output() const { return ReadFileText(output_file_); }

RefloqProcess::RefloqProcess(const ProgramFolderSetup& setup)
    : folder_(Paths().work + "\\" + setup.name) {
  CreateDirectoryW(ToWide(folder_).c_str(), nullptr);
  const std::string exe = folder_ + "\\Refloq.exe";
  // A hard link avoids copying the executable; when the link cannot be made, the file is copied
  // instead.
  if (!CreateHardLinkW(ToWide(exe).c_str(), ToWide(Paths().refloq_exe).c_str(),
                       nullptr)) {
    CopyFileW(ToWide(Paths().refloq_exe).c_str(), ToWide(exe).c_str(), FALSE);
  }
  // Settings.ini is written only when a language or the string test mode is asked for; lang_id 7
  // with the test mode gives "[Development]\r\nLANG_ID=7\r\nSHOW_ALL_STRING=9999\r\n".
  if (setup.lang_id || setup.string_test_mode) {
    std::string settings = "[Development]\r\n";
    if (setup.lang_id) {
      settings += "LANG_ID=" + std::to_string(*setup.lang_id) + "\r\n";
    }
    if (setup.string_test_mode) settings += "SHOW_ALL_STRING=9999\r\n";
    WriteFileText(folder_ + "\\Settings.ini", settings);
  }
  if (!setup.language_library.empty()) {
    CreateDirectoryW(ToWide(folder_ + "\\LANG").c_str(), nullptr);
    // Keeps the text after the last backslash; with no backslash, rfind gives npos, npos + 1 wraps
    // to 0, and the whole string is the name.
    const std::string name =
        setup.language_library.substr(setup.language_library.rfind('\\') + 1);
    CopyFileW(ToWide(setup.language_library).c_str(),
              ToWide(folder_ + "\\LANG\\" + name).c_str(), FALSE);
  }
  if (!setup.package.empty()) {
    // The FW_Ver entry and the package's file name both use kPackageVersion, so "9.99" gives
    // FW_Ver=9.99 and FW\QLM8_MB_Package_9.99.
    WriteFileText(folder_ + "\\Refloq.ini",
                  std::string("[Default]\r\nLoadFW=1\r\nFW_Ver=") +
                      kPackageVersion + "\r\n");
    CreateDirectoryW(ToWide(folder_ + "\\FW").c_str(), nullptr);
    WriteFileBytes(folder_ + "\\FW\\QLM8_MB_Package_" + kPackageVersion,
                   setup.package);
  }
  // The program's output and error go to output.txt in its own folder, and its input is NUL.
  process_.Start(exe, "", folder_ + "\\output.txt", false);
}

// The main window is recognised by " [Ver: " in its title together with WS_VISIBLE; the first
// match in EnumWindows order is returned.
HWND RefloqProcess::WaitForMainWindow(DWORD timeout_ms) {
  HWND found = nullptr;
  WaitFor(
      [&] {
        const auto windows = TopWindowsOf(process_.pid(), [](HWND window) {
          return TextOf(window).find(" [Ver: ") != std::string::npos &&
                 IsShown(window);
        });
        if (!windows.empty()) found = windows.front();
        return found != nullptr;
      },
      timeout_ms);
  return found;
}

}  // namespace refloq::win32::testing

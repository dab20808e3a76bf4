/*
 * Writes step trace lines: each line goes first to the process-wide observer, if one is installed.
 * Then, when the switch is non-zero, it is appended to a file as UTF-16LE. The observer is kept in
 * a function-local static guarded by a mutex, and ExchangeTraceObserver swaps it for
 * ScopedTraceObserver.
 */
#include "link/trace.h"

#include <cstdio>
#include <mutex>
#include <string>
#include <utility>

#include "platform/utf16.h"

#ifdef _WIN32
#include <cwchar>
#endif

namespace refloq::link {
namespace {

// Function-local statics are made on first use, so a trace written during static initialisation
// still finds them.
std::mutex& ObserverMutex() {
  static std::mutex mutex;
  return mutex;
}

TraceObserver& Observer() {
  static TraceObserver observer;
  return observer;
}

std::FILE* OpenForAppend(std::string_view path) {
#ifdef _WIN32
  const std::u16string wide = platform::Utf8ToUtf16(path);
  const std::wstring wpath(wide.begin(), wide.end());
  // _wfopen takes the UTF-16 path so names outside the ANSI code page open.
  return _wfopen(wpath.c_str(), L"ab");
#else
  return std::fopen(std::string(path).c_str(), "ab");
#endif
}

}  // namespace

TraceObserver internal::ExchangeTraceObserver(TraceObserver observer) {
  const std::lock_guard<std::mutex> lock(ObserverMutex());
  return std::exchange(Observer(), std::move(observer));
}

void AppendTraceLine(std::string_view line, std::string_view path,
                     int trace_switch) {
  // The observer is copied under the lock and called outside it. This lets several threads trace
  // at once, and lets the observer itself trace or swap observers without deadlocking.
  TraceObserver observer;
  {
    const std::lock_guard<std::mutex> lock(ObserverMutex());
    observer = Observer();
  }
  if (observer) observer(line);
  if (trace_switch == 0) return;
  std::FILE* file = OpenForAppend(path);
  // The file is opened and closed per line, so no handle stays open between lines.
  if (!file) return;  // a trace that cannot be written is skipped
  // The line as UTF-16LE code units and CR LF, no byte-order mark.
  const std::u16string units = platform::Utf8ToUtf16(line) + u"\r\n";
  std::string bytes;
  bytes.reserve(units.size() * 2);
  for (const char16_t unit : units) {
    // Low byte first, then high byte: "A" becomes 0x41 0x00.
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
}

}  // namespace refloq::link

// Standard output takes the UTF-8 bytes as they are.
#include "platform/console.h"

#include <csignal>
#include <cstdio>

#include "platform/console_internal.h"

namespace refloq::platform {

void KeepRunningWhenOutputCloses() { std::signal(SIGPIPE, SIG_IGN); }

}  // namespace refloq::platform

namespace refloq::platform::internal {

void WriteStandardOutput(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

}  // namespace refloq::platform::internal

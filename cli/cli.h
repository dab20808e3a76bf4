#pragma once
// refloq-cli: the update engine without a window, for scripts and
// terminals.  Run() is the whole program apart from the process's streams,
// environment and string table, which main() (or a test) supplies.
#include <optional>
#include <string>
#include <vector>

#include "cli/cli_io.h"
#include "cli/command.h"
#include "cli/interrupts.h"

namespace refloq::cli {

// What main() (or a test) sets up before the command line is read.
struct Startup {
  // The program's texts, settings and firmware source.
  ProgramServices services;
  // Ctrl-C and termination requests; null: none arrive.
  Interrupts* interrupts = nullptr;
  // The history file; unset: history.jsonl in the user's state folder;
  // empty: no history is kept.
  std::optional<std::string> history_file;
};

// args: the command line without the program name.  Returns an ExitCode.
int Run(const std::vector<std::string>& args, CliIo& io,
        const Startup& startup);

}  // namespace refloq::cli

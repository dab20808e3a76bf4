// refloq-cli: the process around cli::Run.
#include <cstdlib>
#include <iostream>

#include "cli/cli.h"
#include "cli/exit_code.h"
#include "cli/startup.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/interrupt_watch.h"
#include "platform/program_arguments.h"
#include "platform/terminal.h"

int main(int argc, char** argv) {
  using refloq::platform::IsTerminal;
  using refloq::platform::StandardStream;
  if (!refloq::platform::Clock::SetScaleFromEnvironment()) {
    std::cerr << refloq::platform::kTimeScaleRefusedText << '\n';
    return refloq::cli::kExitUsage;
  }
  // `refloq-cli update ... | head`: a closed output drops what is printed
  // from then on; the run (and every image on its way) goes on.
  refloq::platform::KeepRunningWhenOutputCloses();
  // The engine's console texts (the link's USB messages, the login's
  // diagnostics) go to standard error, one per line: standard output
  // carries results only.  Installed for the rest of the process.
  static const refloq::platform::ScopedConsoleCapture to_standard_error(
      [](std::string_view text) {
        std::cerr << text;
        if (!text.empty() && text.back() != '\n') std::cerr << '\n';
        std::cerr.flush();
      });

  // A second Ctrl-C (or the first while nothing can stop gently) ends the
  // process at once; a terminal whose echo the password prompt turned off
  // gets it back first.
  refloq::cli::Interrupts interrupts(
      [] { refloq::cli::EndProcessAtOnce(refloq::cli::kExitFailed); });
  refloq::platform::InterruptWatch watch([&interrupts] { interrupts.Raise(); });

  refloq::cli::Startup startup = refloq::cli::StartLikeTheWindow();
  startup.interrupts = &interrupts;
  refloq::cli::CliIo io{std::cin,
                        std::cout,
                        std::cerr,
                        IsTerminal(StandardStream::kInput),
                        IsTerminal(StandardStream::kOutput) &&
                            refloq::platform::EnableTerminalEscapes(),
                        /*password_from_standard_input=*/true};
  const int code = refloq::cli::Run(
      refloq::platform::ProgramArguments(argc, argv), io, startup);
  std::cout.flush();
  return code;
}

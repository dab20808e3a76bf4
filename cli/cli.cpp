/*
 * Run parses the command line with CLI11 and hands control to the one subcommand that was parsed.
 * Each Command from MakeCommands adds its subcommand to a single app, and the pairs of subcommand
 * and command are kept so that the parsed one can be found after parsing. That command then runs
 * with a Context built from the streams, a Reporter and the Startup's services, texts and history
 * file. Help, version and parse errors are thrown by CLI11 and end here as output and an exit
 * code.
 */
#include "cli/cli.h"

#include <CLI/CLI.hpp>
#include <algorithm>

#include "cli/exit_code.h"

#ifndef REFLOQ_VERSION
// A build that defines no version prints "refloq-cli 0" for --version.
#define REFLOQ_VERSION "0"
#endif

namespace refloq::cli {
namespace {

constexpr char kFooter[] =
    "Exit codes:\n"
    "  0  every scanner did what was asked\n"
    "  1  a scanner failed, refused or was not found\n"
    "  2  wrong usage or bad input (an address that is not \"USB\" or a "
    "dotted\n"
    "     IPv4 address, the same address twice, an unreadable package "
    "file, no\n"
    "     password on standard input)\n"
    "\n"
    "Addresses are \"USB\" (the scanner on USB) or dotted IPv4 addresses.\n"
    "Passwords are read from standard input, never from the command line.\n"
    "REFLOQ_TIME_SCALE=N runs every wait and time limit N times faster.";

}  // namespace

int Run(const std::vector<std::string>& args, CliIo& io,
        const Startup& startup) {
  // Known before parsing, so that a usage error reaches a script as JSON.
  const bool json_requested =
      std::find(args.begin(), args.end(), "--json") != args.end();

  CLI::App app{
      "Writes firmware into QLM-8800Z scanners over USB and the "
      "network.",
      "refloq-cli"};
  app.footer(kFooter);
  app.set_version_flag("--version",
                       std::string("refloq-cli ") + REFLOQ_VERSION);
  bool json = false;
  app.add_flag("--json", json,
               "one JSON object per line on standard output (the stable "
               "interface for scripts)");
  // Lets a subcommand pass options it does not know to the main app, so --json also works when
  // written after the subcommand name.
  app.fallthrough();
  // Exactly one subcommand must be given: none or two is a ParseError and so a usage exit.
  app.require_subcommand(1);

  auto commands = MakeCommands();
  std::vector<std::pair<CLI::App*, Command*>> defined;
  for (auto& command : commands) {
    defined.emplace_back(command->Define(app), command.get());
  }

  // CLI11 reports help, version and usage errors by throwing; they stop
  // here and become output and an exit code.
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  try {
    // CLI11's parse of a vector takes the arguments last first, which is why the list is reversed
    // before this call.
    app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    io.out << app.help();
    return kExitDone;
  } catch (const CLI::CallForAllHelp&) {
    io.out << app.help("", CLI::AppFormatMode::All);
    return kExitDone;
  } catch (const CLI::CallForVersion&) {
    io.out << app.version() << '\n';
    return kExitDone;
  } catch (const CLI::ParseError& error) {
    // The --json flag is not set when parsing fails, so the scan of the raw arguments made before
    // parsing decides whether the error is JSON.
    Reporter report(io.out, io.err, json_requested);
    report.Error("usage", error.what());
    io.err << "Run 'refloq-cli --help' for the commands and options.\n";
    return kExitUsage;
  }

  Reporter report(io.out, io.err, json);
  Context context{io,
                  report,
                  startup.services.ui,
                  startup.services,
                  startup.interrupts,
                  startup.history_file};
  for (auto& [sub, command] : defined) {
    // With require_subcommand(1), at most one subcommand is parsed; its Run result becomes the
    // process's exit code.
    if (sub->parsed()) return command->Run(context);
  }
  return kExitUsage;
}

}  // namespace refloq::cli

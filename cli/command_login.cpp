// refloq-cli login ADDRESS...: the window's login of the scanners it moves
// into the Update Table, with one password read from standard input.
#include <CLI/CLI.hpp>

#include "app/window/login_outcome.h"
#include "cli/address_list.h"
#include "cli/command.h"
#include "cli/commands.h"
#include "cli/exit_code.h"
#include "cli/login_step.h"
#include "protocol/login_to_device.h"

namespace refloq::cli {
namespace {

class LoginCommand : public Command {
 public:
  CLI::App* Define(CLI::App& app) override {
    CLI::App* sub = app.add_subcommand(
        "login",
        "log in to each scanner with the password on the first line of "
        "standard input; prints ADDRESS<TAB>TEXT (\"Ready\" when accepted)");
    addresses_.Define(sub, "dotted IPv4 addresses");
    return sub;
  }

  int Run(Context& context) override {
    // Standard input carries the password, so the address file cannot come from it; at least one
    // address is required and repeats are allowed.
    if (!addresses_.Resolve(context, /*stdin_taken=*/true,
                            /*distinct=*/false)) {
      return kExitUsage;
    }
    protocol::LoginPassword password;
    // Read only after every address has been checked, so a usage error leaves the password on
    // standard input unread.
    if (!ReadLoginPassword(context, password)) return kExitUsage;
    // One login context serves every address in turn.
    protocol::LoginContext login;
    bool all_accepted = true;
    for (const link::DeviceAddress& address : addresses_.addresses()) {
      const protocol::LoginOutcome result =
          protocol::LoginToDevice(login, address, password);
      const window::LoginOutcome outcome = window::DescribeLogin(result);
      // One row per scanner with the window's text; JSON output also carries the outcome's name
      // under "login".
      context.report.Row(address.Text(), context.ui(outcome.text_id),
                         {{"login", outcome.name}});
      // A refused or failed login makes the exit code 1, but every remaining scanner is still
      // tried.
      all_accepted = all_accepted && result == protocol::LoginOutcome::kOk;
    }
    return all_accepted ? kExitDone : kExitFailed;
  }

 private:
  AddressList addresses_;
};

}  // namespace

std::unique_ptr<Command> MakeLoginCommand() {
  return std::make_unique<LoginCommand>();
}

}  // namespace refloq::cli

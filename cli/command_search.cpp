// refloq-cli search [ADDRESS...]: "Search Network Device" (a WS-Discovery
// search from every local IPv4 address) or, with addresses, "Search by IP
// Address" for each.  Each scanner listed is one line; the window's message
// boxes go to standard error.
#include <CLI/CLI.hpp>

#include "cli/address_list.h"
#include "cli/command.h"
#include "cli/commands.h"
#include "cli/exit_code.h"
#include "cli/search_printer.h"

namespace refloq::cli {
namespace {

class SearchCommand : public Command {
 public:
  CLI::App* Define(CLI::App& app) override {
    CLI::App* sub = app.add_subcommand(
        "search",
        "find scanners: without ADDRESS a WS-Discovery search of every local "
        "IPv4 network, with addresses a status query of each; prints "
        "ADDRESS<TAB>Ready per scanner listed");
    addresses_.Define(sub, "search these addresses only (no multicast)");
    return sub;
  }

  int Run(Context& context) override {
    const bool by_address = addresses_.Given();
    if (by_address && !addresses_.Resolve(context, /*stdin_taken=*/false,
                                          /*distinct=*/false)) {
      return kExitUsage;
    }
    SearchPrinter printer(context);
    if (by_address) {
      // A scanner listed for an earlier address is not listed again.
      for (const link::DeviceAddress& address : addresses_.addresses()) {
        const auto found = engine::SearchAddress(
            address.Text(), [&printer](const link::DeviceAddress& known) {
              return printer.IsListed(known);
            });
        if (found) printer.Found(*found);
        printer.Print(engine::NoticesOf(found));
      }
    } else {
      printer.Print(
          engine::NoticesOf(engine::SearchNetwork(printer.Listener())));
    }
    return printer.listed().empty() ? kExitFailed : kExitDone;
  }

 private:
  AddressList addresses_;
};

}  // namespace

std::unique_ptr<Command> MakeSearchCommand() {
  return std::make_unique<SearchCommand>();
}

}  // namespace refloq::cli

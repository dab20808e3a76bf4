// refloq-cli status ADDRESS...: one status query per scanner, shown as the
// window shows the state of its "USB" row.
#include <CLI/CLI.hpp>

#include "app/window/device_state.h"
#include "cli/address_list.h"
#include "cli/command.h"
#include "cli/commands.h"
#include "cli/exit_code.h"
#include "protocol/command_routines.h"

namespace refloq::cli {
namespace {

class StatusCommand : public Command {
 public:
  CLI::App* Define(CLI::App& app) override {
    CLI::App* sub = app.add_subcommand(
        "status", "ask each scanner for its state; prints ADDRESS<TAB>TEXT");
    addresses_.Define(sub, "\"USB\" or dotted IPv4 addresses");
    return sub;
  }

  int Run(Context& context) override {
    if (!addresses_.Resolve(context, /*stdin_taken=*/false,
                            /*distinct=*/false)) {
      return kExitUsage;
    }
    bool all_answered = true;
    for (const link::DeviceAddress& address : addresses_.addresses()) {
      // ShowStatus is called before the &&, so one scanner that fails never stops the queries of
      // the rest.
      all_answered = ShowStatus(context, address) && all_answered;
    }
    // A single unanswered scanner makes the exit kExitFailed, though every row has still been
    // printed.
    return all_answered ? kExitDone : kExitFailed;
  }

 private:
  // One scanner's line; true when it answered.
  static bool ShowStatus(Context& context, const link::DeviceAddress& address) {
    // Zero-initialised so that a scanner that did not answer still decodes from zeros below.
    protocol::StatusReply reply{};
    const bool answered = protocol::ReadDeviceStatus(address, reply).ok();
    // The state comes from the answer flag together with the decoded reply, as the window judges
    // its USB row.
    const window::DeviceState state = window::JudgeDeviceState(
        answered, protocol::DecodeDeviceStatus(reply.data()));
    nlohmann::json fields = {{"state", state.name}};
    // Raw status fields go into the row only for an answer; otherwise the row holds just the state
    // name.
    if (answered) {
      const auto status = protocol::DecodeDeviceStatus(reply.data());
      fields["wFWInfo"] = status.wFWInfo;
      fields["dwLastErr"] = status.dwLastErr;
      fields["bSleep"] = status.bSleep;
      fields["bProgress"] = status.bProgress;
    }
    // The row text is the UI text for the state's text_id, looked up through the context.
    context.report.Row(address.Text(), context.ui(state.text_id), fields);
    return answered;
  }

  AddressList addresses_;
};

}  // namespace

std::unique_ptr<Command> MakeStatusCommand() {
  return std::make_unique<StatusCommand>();
}

}  // namespace refloq::cli

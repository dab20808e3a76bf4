// refloq-cli inventory [ADDRESS...]: what each scanner is and what `update`
// would do to it, without locking or writing to any.  Without addresses:
// the network search, and "USB" when a scanner answers there.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>

#include "app/window/control_ids.h"
#include "app/window/device_state.h"
#include "app/window/login_outcome.h"
#include "cli/address_list.h"
#include "cli/command.h"
#include "cli/command_window.h"
#include "cli/commands.h"
#include "cli/exit_code.h"
#include "cli/login_step.h"
#include "cli/run_report.h"
#include "cli/window_view.h"
#include "protocol/login_to_device.h"
#include "update/scanner_facts.h"

namespace refloq::cli {
namespace {

// Formats the firmware date stamp as 0x and eight upper-case hex digits, e.g. 123456 gives
// "0x0001E240"; those 10 characters and the terminating null fit in the 12-byte buffer.
std::string DateStampText(std::uint32_t stamp) {
  char text[12];
  std::snprintf(text, sizeof text, "0x%08X", stamp);
  return text;
}

class InventoryCommand : public Command {
 public:
  CLI::App* Define(CLI::App& app) override {
    CLI::App* sub = app.add_subcommand(
        "inventory",
        "list each scanner: state, UUID, firmware version and date stamp, "
        "asleep or not, and what update would do; never locks or writes");
    addresses_.Define(sub, "these scanners (none: the network search and USB)");
    sub->add_flag("--password-stdin", password_stdin_,
                  "log in with the password on the first line of standard "
                  "input to read what a protected scanner hides");
    return sub;
  }

  int Run(Context& context) override {
    // Addresses are optional here (none means a search) and repeats are allowed; with
    // --password-stdin the address file cannot also come from standard input.
    if (!addresses_.Resolve(context, password_stdin_, /*distinct=*/false,
                            /*required=*/false)) {
      return kExitUsage;
    }
    protocol::LoginPassword password;
    if (password_stdin_ && !ReadLoginPassword(context, password)) {
      return kExitUsage;
    }
    std::vector<link::DeviceAddress> addresses = addresses_.addresses();
    // Only when no address was given does the search pick the scanners; if it finds none the list
    // stays empty and the command ends with "no scanner found".
    if (addresses.empty()) addresses = Search(context);

    // The logins first, so that the reads see what they unlock.
    std::vector<std::string> login_names(addresses.size());
    std::vector<bool> logged_in(addresses.size(), false);
    if (password_stdin_) {
      protocol::LoginContext login;
      for (std::size_t i = 0; i < addresses.size(); ++i) {
        // USB scanners are never logged in to, so their login name stays empty and logged_in stays
        // false.
        if (addresses[i].is_usb()) continue;
        const protocol::LoginOutcome result =
            protocol::LoginToDevice(login, addresses[i], password);
        logged_in[i] = result == protocol::LoginOutcome::kOk;
        login_names[i] = window::DescribeLogin(result).name;
      }
    }
    update::FactsWanted wanted;
    wanted.guard = true;
    // The password fact is asked for only when no login with a password was attempted.
    wanted.password = !password_stdin_;
    const auto facts = update::ReadScannerFactsOf(addresses, wanted);
    // Without an enable_downgrade service the verdict is judged as if it returned 1.
    const int enable_downgrade = context.services.enable_downgrade
                                     ? context.services.enable_downgrade()
                                     : 1;

    std::vector<std::vector<std::string>> table;
    bool all_answered = true;
    for (std::size_t i = 0; i < addresses.size(); ++i) {
      const update::ScannerFacts& f = facts[i];
      // A scanner that did not answer is still listed, but it makes the exit code 1.
      all_answered = all_answered && f.answered;
      const window::DeviceState state =
          window::JudgeDeviceState(f.answered, f.status);
      const update::UpdateVerdict verdict =
          update::JudgeUpdate(f, logged_in[i], enable_downgrade);
      const std::string version =
          f.firmware ? update::VersionText(f.firmware->version) : "";
      const std::string date =
          f.firmware ? DateStampText(f.firmware->date_stamp) : "";
      // Only an answered status can mark a scanner asleep; a silent one is shown as awake.
      const bool asleep = f.answered && f.status.bSleep != 0;
      nlohmann::json object = {
          {"address", addresses[i].Text()},
          {"text", context.ui(state.text_id)},
          {"state", state.name},
          {"uuid", TextOrNull(f.uuid.value_or(""))},
          {"version", TextOrNull(version)},
          {"date_stamp", f.firmware ? nlohmann::json(f.firmware->date_stamp)
                                    : nlohmann::json(nullptr)},
          {"asleep", asleep},
          {"update", update::VerdictName(verdict)}};
      // The "login" key appears only for scanners a login was tried on.
      if (!login_names[i].empty()) object["login"] = login_names[i];
      if (context.report.json()) {
        context.report.Event(object);
        continue;
      }
      // Empty values become "-" so that every text row has the same seven cells.
      table.push_back({addresses[i].Text(), context.ui(state.text_id),
                       f.uuid.value_or("").empty() ? "-" : *f.uuid,
                       version.empty() ? "-" : version,
                       date.empty() ? "-" : date, asleep ? "asleep" : "awake",
                       update::VerdictName(verdict)});
    }
    if (!context.report.json()) PrintTable(context, table);
    // Checked after printing, so an empty search still prints its (empty) table before failing.
    if (addresses.empty()) {
      context.report.Message("no scanner found");
      return kExitFailed;
    }
    return all_answered ? kExitDone : kExitFailed;
  }

 private:
  // The network search as the window runs it, and "USB" when a scanner
  // answers there.
  std::vector<link::DeviceAddress> Search(Context& context) {
    // The window runs its network search and is closed before its device table is read; USB is
    // asked separately and, when it answers, listed first.
    WindowView view(context, WindowView::Mode::kSearch, {}, /*live=*/false);
    CommandWindow window(view, context.services);
    window->OnSearchNetwork();
    window.Close();
    std::vector<link::DeviceAddress> found;
    if (window::QueryUsbStatus() != window::kUsbNoAnswer) {
      found.push_back(link::DeviceAddress::Usb());
    }
    for (const window::TableRow& row :
         window->model().Rows(window::kIdDeviceTable)) {
      // Rows without an address and the USB row are skipped, since USB was already added from the
      // status query.
      if (row.address && !row.is_usb()) found.push_back(*row.address);
    }
    return found;
  }

  // Aligned columns under a heading on a terminal; ADDRESS<TAB>... lines
  // otherwise.
  static void PrintTable(Context& context,
                         const std::vector<std::vector<std::string>>& rows) {
    // Not a terminal: one tab-separated line per scanner with no heading, for scripts; each cell
    // goes through OneLine.
    if (!context.io.output_is_terminal) {
      for (const auto& row : rows) {
        std::string line;
        for (std::size_t c = 0; c < row.size(); ++c) {
          if (c > 0) line += '\t';
          line += OneLine(row[c]);
        }
        context.report.WriteRaw(line + "\n");
      }
      return;
    }
    std::vector<std::vector<std::string>> all = {
        {"ADDRESS", "STATE", "UUID", "VERSION", "DATE", "SLEEP", "UPDATE"}};
    all.insert(all.end(), rows.begin(), rows.end());
    // Each column's width is its widest cell, the heading included.
    std::vector<std::size_t> widths(all[0].size(), 0);
    for (const auto& row : all) {
      for (std::size_t c = 0; c < row.size(); ++c) {
        widths[c] = std::max(widths[c], OneLine(row[c]).size());
      }
    }
    for (const auto& row : all) {
      std::string line;
      for (std::size_t c = 0; c < row.size(); ++c) {
        std::string cell = OneLine(row[c]);
        // Every cell but the last is padded to its column width plus two spaces: with ADDRESS the
        // widest in column 0 (7), "USB" becomes 9 characters wide.
        if (c + 1 < row.size()) cell.resize(widths[c] + 2, ' ');
        line += cell;
      }
      context.report.WriteRaw(line + "\n");
    }
  }

  AddressList addresses_;
  bool password_stdin_ = false;
};

}  // namespace

std::unique_ptr<Command> MakeInventoryCommand() {
  return std::make_unique<InventoryCommand>();
}

}  // namespace refloq::cli

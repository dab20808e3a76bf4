#include "app/window/discovery_tables.h"

#include "app/window/control_ids.h"
#include "discovery/address_search.h"
#include "discovery/network_search.h"
#include "discovery/rediscovery.h"
#include "texts/string_ids.h"

namespace refloq::window {
namespace {

// The missing-template box: fixed texts, not in the string table.
constexpr std::string_view kNoProbeTemplateText =
    "No Send Data,Please check sample file";
constexpr std::string_view kNoProbeTemplateCaption = "Error";

}  // namespace

bool MainWindow::DiscoveryTables::IsListed(
    const link::DeviceAddress& address) const {
  return model_.FindAddress(kIdDeviceTable, address).has_value() ||
         model_.FindAddress(kIdUpdateTable, address).has_value();
}

void MainWindow::DiscoveryTables::AppendRow(
    const discovery::FoundScanner& scanner) {
  model_.AppendRow(kIdDeviceTable, scanner.address,
                   StatusCell::Text(scanner.status_text_id), false);
}

void MainWindow::DiscoveryTables::ShowText(int text_id) {
  // An empty caption stands for the application's name.
  view_.ShowMessage(ui_(text_id), {}, MessageButtons::kOk);
}

void MainWindow::DiscoveryTables::ShowNoProbeTemplate() {
  view_.ShowMessage(kNoProbeTemplateText, kNoProbeTemplateCaption,
                    MessageButtons::kOk);
}

void MainWindow::DiscoveryTables::SearchNetwork() {
  discovery::SearchListener listener;
  listener.is_known = [this](const link::DeviceAddress& address) {
    return IsListed(address);
  };
  listener.scanner_found = [this](const discovery::FoundScanner& scanner) {
    AppendRow(scanner);
  };
  const auto searched = discovery::SearchNetworkDevices(listener);
  if (searched) {
    if (searched->unanswered > 0) ShowText(texts::kTextDeviceNotFound);
    ShowText(texts::kTextAddSuccess);
    return;
  }
  switch (searched.cause()) {
    case discovery::SearchCause::kNothingFound:
      ShowText(texts::kTextDeviceNotFound);
      break;
    case discovery::SearchCause::kNoProbeTemplate:
      ShowNoProbeTemplate();
      break;
    case discovery::SearchCause::kNoSockets:
    case discovery::SearchCause::kProbeFailed:
      break;  // the search ends without a message
  }
}

void MainWindow::DiscoveryTables::SearchByAddress(std::string_view typed) {
  const auto searched = discovery::SearchByAddress(
      typed,
      [this](const link::DeviceAddress& address) { return IsListed(address); });
  if (searched) {
    AppendRow(*searched);
    return;
  }
  switch (searched.cause()) {
    case discovery::AddressSearchCause::kAlreadyKnown:
      break;
    case discovery::AddressSearchCause::kBusy:
      ShowText(texts::kTextSearchDeviceBusy);
      break;
    case discovery::AddressSearchCause::kNotAnAddress:
    case discovery::AddressSearchCause::kNoAnswer:
    case discovery::AddressSearchCause::kDeviceError:
      ShowText(texts::kTextDeviceNotFound);
      break;
  }
}

bool MainWindow::DiscoveryTables::Rediscover(std::string_view wanted_id) {
  const auto found = discovery::RediscoverDevice(wanted_id);
  if (!found && found.cause() == discovery::SearchCause::kNoProbeTemplate) {
    ShowNoProbeTemplate();
  }
  return found.ok();
}

}  // namespace refloq::window

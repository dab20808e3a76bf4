/*
 * Runs the engine's network and address searches for the window. Addresses already in either table
 * count as known, each found scanner is appended to the Device Table, and the search's notices
 * become message boxes shown one after another.
 */
#include "app/window/discovery_tables.h"

#include "app/window/control_ids.h"
#include "engine/finding.h"

namespace refloq::window {

bool MainWindow::DiscoveryTables::IsListed(
    const link::DeviceAddress& address) const {
  return model_.FindAddress(kIdDeviceTable, address).has_value() ||
         model_.FindAddress(kIdUpdateTable, address).has_value();
}

void MainWindow::DiscoveryTables::AppendRow(
    const engine::FoundScanner& scanner) {
  // Appended unchecked, with the scanner's status text.
  model_.AppendRow(kIdDeviceTable, scanner.address,
                   StatusCell::Text(scanner.status_text_id), false);
}

void MainWindow::DiscoveryTables::Show(
    const std::vector<engine::SearchNotice>& notices) {
  for (const engine::SearchNotice& notice : notices) {
    // An empty caption stands for the application's name.
    view_.ShowMessage(engine::NoticeText(notice, ui_), notice.caption,
                      MessageButtons::kOk);
  }
}

void MainWindow::DiscoveryTables::SearchNetwork() {
  engine::SearchListener listener;
  // Rows are added as each scanner is found, while the search still runs; the notices come only
  // after it returns.
  listener.is_known = [this](const link::DeviceAddress& address) {
    return IsListed(address);
  };
  listener.scanner_found = [this](const engine::FoundScanner& scanner) {
    AppendRow(scanner);
  };
  Show(engine::NoticesOf(engine::SearchNetwork(listener)));
}

void MainWindow::DiscoveryTables::SearchByAddress(std::string_view typed) {
  const auto searched = engine::SearchAddress(
      typed,
      [this](const link::DeviceAddress& address) { return IsListed(address); });
  // The notices are shown whether or not a scanner was found.
  if (searched) AppendRow(*searched);
  Show(engine::NoticesOf(searched));
}

}  // namespace refloq::window

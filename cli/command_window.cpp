/*
 * Drives one window::MainWindow for a command. The constructor links the view to the model and
 * starts the window the way its dialog starts. Select sets the Device Table choice. Close, also
 * run by the destructor, waits for running work and then presses the close button.
 */
#include "cli/command_window.h"

#include <algorithm>
#include <utility>

#include "app/window/control_ids.h"

namespace refloq::cli {

using window::kIdDeviceTable;

CommandWindow::CommandWindow(WindowView& view, window::WindowServices services)
    : window_(view, std::move(services)) {
  // Watch comes before OnInitDialog so the view sees what the start does to the model.
  view.Watch(window_.model());
  window_.OnInitDialog();
  window_.WaitForCommand();
}

CommandWindow::~CommandWindow() { Close(); }

void CommandWindow::Close() {
  window_.WaitUntilIdle();
  window_.OnCloseButton();
}

void CommandWindow::Select(const std::vector<link::DeviceAddress>& addresses) {
  window::WindowModel& model = window_.model();
  const bool usb = std::any_of(addresses.begin(), addresses.end(),
                               [](const auto& a) { return a.is_usb(); });
  for (const window::TableRow& row : model.Rows(kIdDeviceTable)) {
    // Unchecks every existing row except the USB row, which stays checked only when some given
    // address is USB.
    model.SetChecked(kIdDeviceTable, row.key, usb && row.is_usb());
  }
  for (const link::DeviceAddress& address : addresses) {
    if (address.is_usb()) continue;
    model.AppendRow(kIdDeviceTable, address, window::StatusCell::Cleared(),
                    true);
  }
}

}  // namespace refloq::cli

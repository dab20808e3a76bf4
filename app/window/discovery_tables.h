#pragma once
// The window's side of finding scanners: runs the engine's searches and
// turns what they return into the window's rows, texts and message boxes.
//
// Threads: the searches run on the command thread.
#include <string_view>
#include <vector>

#include "app/window/dialog_view.h"
#include "app/window/main_window.h"
#include "app/window/window_model.h"
#include "engine/finding.h"

namespace refloq::window {

class MainWindow::DiscoveryTables {
 public:
  DiscoveryTables(WindowModel& model, DialogView& view,
                  engine::UiStringLoader ui)
      : model_(model), view_(view), ui_(std::move(ui)) {}

  // "Search Network Device": a row "Ready" for each scanner as it is
  // found; at most one "Device Not Found.  Please Check." and then "Add IP
  // Address Success." when rows were added.
  void SearchNetwork();
  // "Search by IP Address" of the typed text.
  void SearchByAddress(std::string_view typed);

 private:
  // True when the address is a row of either table.
  bool IsListed(const link::DeviceAddress& address) const;
  void AppendRow(const engine::FoundScanner& scanner);
  void Show(const std::vector<engine::SearchNotice>& notices);

  WindowModel& model_;
  DialogView& view_;
  engine::UiStringLoader ui_;
};

}  // namespace refloq::window

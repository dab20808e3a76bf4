#pragma once
// The window's side of finding scanners: runs discovery's searches and the
// rediscovery and turns what they return into the window's rows, texts and
// message boxes.
//
// Threads: the searches run on the command thread; Rediscover runs on
// update workers, several at once (the view's message boxes accept calls
// from any thread).
#include <string_view>

#include "app/window/dialog_view.h"
#include "app/window/main_window.h"
#include "app/window/window_model.h"
#include "discovery/search_results.h"

namespace refloq::window {

class MainWindow::DiscoveryTables {
 public:
  DiscoveryTables(WindowModel& model, DialogView& view,
                  update::UiStringLoader ui)
      : model_(model), view_(view), ui_(std::move(ui)) {}

  // "Search Network Device": a row "Ready" for each scanner as it is
  // found; at most one "Device Not Found.  Please Check." and then "Add IP
  // Address Success." when rows were added.
  void SearchNetwork();
  // "Search by IP Address" of the typed text.
  void SearchByAddress(std::string_view typed);
  // An update job's rediscovery of the scanner with UUID text `wanted_id`.
  bool Rediscover(std::string_view wanted_id);

 private:
  // True when the address is a row of either table.
  bool IsListed(const link::DeviceAddress& address) const;
  void AppendRow(const discovery::FoundScanner& scanner);
  void ShowText(int text_id);
  void ShowNoProbeTemplate();

  WindowModel& model_;
  DialogView& view_;
  update::UiStringLoader ui_;
};

}  // namespace refloq::window

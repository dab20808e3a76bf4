// "Update Start" and "Recover FW": the firmware image, the confirmation,
// and the jobs with their rows.
#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "app/window/control_ids.h"
#include "app/window/main_window.h"
#include "texts/string_ids.h"

namespace refloq::window {

void MainWindow::OnUpdateStart() {
  if (!IsEnabled(kIdUpdateStart)) return;
  RunCommand([this] { UpdateStart(); });
}

std::optional<int> MainWindow::LoadJobImage() {
  // An image held from an earlier start stays alive for any worker still
  // reading it (the run holds a reference).
  image_.Release();
  image_ = firmware::FirmwareImage();
  const firmware::FirmwareStatus loaded =
      services_.load_firmware ? services_.load_firmware(image_, nullptr)
                              : Fail(firmware::FirmwareCause::kMissing);
  if (loaded) return std::nullopt;
  image_.Release();
  return loaded.cause() == firmware::FirmwareCause::kMissing
             ? texts::kTextFwFileMissing
             : texts::kTextFirmwareCorrupted;
}

void MainWindow::UpdateStart() {
  std::vector<TableRow> checked;
  for (const TableRow& row : model_.Rows(kIdUpdateTable)) {
    if (row.checked) checked.push_back(row);
  }
  if (const std::optional<int> failed = LoadJobImage()) {
    for (const TableRow& row : checked) {
      model_.SetStatus(kIdUpdateTable, row.key, StatusCell::Text(*failed));
    }
    return;
  }
  if (checked.empty()) {
    Message(texts::kTextNoDeviceSelected, MessageButtons::kOk);
    return;
  }
  const int question = checked.size() == 1 ? texts::kTextBeginUpdate
                                           : texts::kTextBeginUpdateMany;
  if (Message(question, MessageButtons::kOkCancel) != MessageAnswer::kOk) {
    return;
  }

  // Rows keep their index as their slot: take the indices now, while the
  // list cannot change (the controls are disabled).
  engine::RunRequest run;
  const std::vector<TableRow> all = model_.Rows(kIdUpdateTable);
  for (std::size_t i = 0; i < all.size(); ++i) {
    // Only scanners move into this table (never a string test row).
    if (!all[i].checked || !all[i].address) continue;
    const int index = static_cast<int>(i);
    const bool job = engine::RowHasSlot(index) && !engine_.SlotBusy(index);
    update_rows_.Bind(index, all[i].key, job);
    run.scanners.push_back({index, *all[i].address});
  }
  run.image = {image_.Bytes(), image_.data};
  run.options.limits = job_options_.limits;
  run.options.dry_run = job_options_.dry_run;
  run.options.wait_for_wake = model_.Control(kIdWaitForWake).checked;
  run.options.enable_downgrade = enable_downgrade_;
  // The run reads the USB state for a "USB" row (recovery mode gets the
  // recovery transfer) and the window shows it in the Device Table's
  // "USB" row (JobEvents).
  engine_.RunUpdate(run);
}

void MainWindow::SetJobOptions(const JobOptions& options) {
  job_options_ = options;
}

std::vector<link::DeviceAddress> MainWindow::RequestStop() {
  return engine_.RequestStop();
}

void MainWindow::OnRecoverFw() {
  if (!IsEnabled(kIdRecoverFw)) return;
  RunCommand([this] { RecoverFw(); });
}

void MainWindow::OfferRecoverFw() {
  if (IsBusy()) return;
  model_.SetVisible(kIdRecoverFw, true);
  model_.SetEnabled(kIdRecoverFw, true);
}

void MainWindow::RecoverFw() {
  // The job writes into the "USB" row of the Device Table, wherever it
  // stands; slot 0 is its slot.
  const auto usb =
      model_.FindAddress(kIdDeviceTable, link::DeviceAddress::Usb());
  if (!usb) return;
  const bool job = !engine_.SlotBusy(0);
  if (!job) {
    recover_rows_.Bind(0, usb->key, false);
    engine_.RecoverFw({});
    return;
  }
  // The job sends the image "Update Start" would send (the package file
  // or the program's own), loaded as that loads it.
  if (const std::optional<int> failed = LoadJobImage()) {
    recover_rows_.Bind(0, usb->key, false);
    recover_rows_.WriteJobReport(0, engine::JobReport::Final(*failed));
    return;
  }
  recover_rows_.Bind(0, usb->key, true);
  engine_.RecoverFw({image_.Bytes(), image_.data});
}

}  // namespace refloq::window

/*
 * Shows a window model's changes as command output without a window. After Watch and
 * StartPrinting, each inserted row or status change becomes a report row or a live table row. The
 * mode decides which rows count: in kSearch, each row the device table gains; in kRecover, status
 * changes in the device table. In other modes, status changes in the update table print as
 * "update" and other rows as "probe" or "login". Per-address job times are kept for the update and
 * recover stages. Dialogs are answered without asking: an OK/Cancel question gets OK, and a
 * password request gets the password set earlier.
 */
#include "cli/window_view.h"

#include <algorithm>

#include "app/window/control_ids.h"
#include "cli/password_input.h"

namespace refloq::cli {

using window::kIdDeviceTable;
using window::kIdUpdateTable;
using window::ModelChange;

WindowView::WindowView(Context& context, Mode mode,
                       std::vector<link::DeviceAddress> addresses, bool live)
    : context_(context), mode_(mode), addresses_(std::move(addresses)) {
  if (live) live_ = std::make_unique<LiveTable>(context.report, addresses_);
}

WindowView::~WindowView() { ForgetPassword(); }

void WindowView::Watch(const window::WindowModel& model) {
  std::lock_guard lock(mutex_);
  model_ = &model;
}

void WindowView::StartPrinting() {
  std::lock_guard lock(mutex_);
  printing_ = true;
}

void WindowView::SetPassword(std::string bytes) {
  std::lock_guard lock(mutex_);
  // The old password is wiped before the swap, so `bytes` holds only the wiped buffer when it is
  // freed on return.
  WipeSecret(password_);
  password_.swap(bytes);
}

void WindowView::ForgetPassword() {
  std::lock_guard lock(mutex_);
  WipeSecret(password_);
}

int WindowView::ListedCount() const {
  std::lock_guard lock(mutex_);
  return listed_;
}

std::map<link::DeviceAddress, WindowView::JobTimes> WindowView::TimesOfJobs()
    const {
  std::lock_guard lock(mutex_);
  return times_;
}

int WindowView::IndexOf(const link::DeviceAddress& address) const {
  const auto it = std::find(addresses_.begin(), addresses_.end(), address);
  return it == addresses_.end() ? -1
                                : static_cast<int>(it - addresses_.begin());
}

void WindowView::ModelChanged(const ModelChange& change) {
  {
    std::lock_guard lock(mutex_);
    // Changes are dropped until Watch and StartPrinting have both been called.
    if (!printing_ || model_ == nullptr) return;
  }
  if (change.kind == ModelChange::Kind::kRowInserted) {
    PrintRow(change.control, change.row, true);
  } else if (change.kind == ModelChange::Kind::kRowStatus) {
    PrintRow(change.control, change.row, false);
  }
}

void WindowView::PrintRow(int list, int row, bool inserted) {
  const auto entry = model_->RowAt(list, row);
  // A missing row or a cleared status prints nothing.
  if (!entry || entry->status.is_cleared()) return;
  const std::string text = model_->TextOf(entry->status);
  if (mode_ == Mode::kSearch) {
    // A search's result: each row the Device Table gains.
    if (list != kIdDeviceTable || !inserted) return;
    {
      std::lock_guard lock(mutex_);
      // Counts only the rows printed, which ListedCount reports.
      ++listed_;
    }
    context_.report.Row(entry->AddressText(), text);
    return;
  }
  // A row of the string test mode names none of the command's scanners.
  if (!entry->address) return;
  const link::DeviceAddress& address = *entry->address;
  const int index = IndexOf(address);
  if (index < 0) return;
  std::string_view stage;
  if (mode_ == Mode::kRecover) {
    // In recover mode only status changes of device table rows are printed; insertions and the
    // update table are dropped.
    if (list != kIdDeviceTable || inserted) return;
    stage = "recover";
  } else if (list == kIdUpdateTable && !inserted) {
    stage = "update";
  } else {
    // "↓": a row moved down, or the text of one that stayed behind.
    stage = entry->is_usb() ? "probe" : "login";
  }
  if (stage == "update" || stage == "recover") {
    if (steps_ != nullptr) steps_->Step(address, row, "text: " + text);
    const WallTime now = std::chrono::system_clock::now();
    std::lock_guard lock(mutex_);
    JobTimes& times = times_[address];
    if (!times.started) times.started = now;
    // started keeps the first such text's time, while ended is overwritten by each final status.
    if (entry->status.is_final()) times.ended = now;
  }
  if (live_) {
    if (stage == "update" || stage == "recover") {
      // The job stages pass the whole status to the table; the "↓" stages pass only the text.
      live_->WriteReport(index, entry->status, text);
    } else {
      live_->Write(index, text);
    }
    return;
  }
  context_.report.Row(entry->AddressText(), text, {{"stage", stage}});
}

window::MessageAnswer WindowView::ShowMessage(std::string_view text,
                                              std::string_view caption,
                                              window::MessageButtons buttons) {
  // A question was settled by running the command: it is answered OK
  // and not shown.
  if (buttons == window::MessageButtons::kOkCancel) {
    // kOkCancel returns kOk without printing; any other buttons print the text as a message and
    // also return kOk.
    return window::MessageAnswer::kOk;
  }
  nlohmann::json fields = nlohmann::json::object();
  if (!caption.empty()) fields["caption"] = caption;
  context_.report.Message(text, fields);
  return window::MessageAnswer::kOk;
}

window::PasswordAnswer WindowView::AskPassword(
    const window::PasswordDialogTexts&) {
  std::lock_guard lock(mutex_);
  window::PasswordAnswer answer;
  // login and single_byte are set on every answer; the dialog texts are not used.
  answer.login = true;
  answer.single_byte = true;
  answer.text.reserve(password_.size());
  answer.text.assign(password_);
  return answer;
}

}  // namespace refloq::cli

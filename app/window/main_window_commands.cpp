// The commands that find scanners and move rows between the tables.
#include <string>

#include "app/window/control_ids.h"
#include "app/window/discovery_tables.h"
#include "app/window/main_window.h"
#include "engine/login.h"
#include "engine/scanner_state.h"
#include "platform/ansi_text.h"
#include "texts/string_ids.h"

namespace refloq::window {
namespace {

// The text of an empty IP address field.
constexpr char kEmptyAddressField[] = "0.0.0.0";

// Shown when the typed password cannot be sent as single-byte text; no
// login is tried, since each wrong one counts toward the lock-out.
constexpr char kPasswordNotSendable[] =
    "The password holds a character that cannot be sent to the scanner. "
    "No login was tried.";

}  // namespace

void MainWindow::OnEnterKey() {
  // The window never closes on Enter; nothing happens while busy.
  const std::string typed = model_.Control(kIdAddressField).text;
  if (typed.empty() || typed == kEmptyAddressField) return;
  OnSearchByAddress();
}

void MainWindow::OnSearchByAddress() {
  if (!IsEnabled(kIdSearchByAddress)) return;
  const std::string typed = model_.Control(kIdAddressField).text;
  RunCommand([this, typed] { discovery_->SearchByAddress(typed); });
}

void MainWindow::OnSearchNetwork() {
  if (!IsEnabled(kIdSearchNetwork)) return;
  RunCommand([this] { discovery_->SearchNetwork(); });
}

void MainWindow::OnMoveDown() {
  if (!IsEnabled(kIdMoveDown)) return;
  RunCommand([this] { MoveDown(); });
}

namespace {

// Wipes a text that held a password (Password::Take wipes its source).
void Wipe(std::string& text) { engine::Password::Take(text); }

// The password dialog of one "↓" click: asked at the first checked network
// row, its answer serving every later one; wiped when the click ends.
class ClickPassword {
 public:
  ClickPassword(DialogView& view, PasswordDialogTexts texts)
      : view_(view), texts_(std::move(texts)) {}

  // Null when the dialog was cancelled or the text cannot be sent.
  const engine::Password* Get() {
    if (!asked_) Ask();
    return usable_ ? &password_ : nullptr;
  }

 private:
  void Ask() {
    asked_ = true;
    PasswordAnswer answer = view_.AskPassword(texts_);
    if (!answer.login) {
      Wipe(answer.text);
      return;
    }
    if (answer.single_byte) {
      // Taken where it is: a swap would leave a short text behind.
      password_ = protocol::LoginPassword::Take(answer.text);
      usable_ = true;
      return;
    }
    std::string bytes;
    const bool sendable = platform::ToAnsiCodePage(answer.text, bytes);
    Wipe(answer.text);
    if (!sendable) {
      Wipe(bytes);
      view_.ShowMessage(kPasswordNotSendable, "", MessageButtons::kOk);
      return;
    }
    Wipe(answer.text);
    password_ = engine::Password::Take(bytes);
    usable_ = true;
  }

  DialogView& view_;
  const PasswordDialogTexts texts_;
  bool asked_ = false;
  bool usable_ = false;
  engine::Password password_;
};

}  // namespace

void MainWindow::MoveDown() {
  ClickPassword password(view_,
                         {Ui(texts::kTextPassword), Ui(texts::kTextLogin),
                          Ui(texts::kTextCancel)});
  engine::Logins logins;
  for (const TableRow& row : model_.Rows(kIdDeviceTable)) {
    if (!row.checked) continue;
    if (!row.is_usb()) {
      const engine::Password* typed = password.Get();
      if (typed == nullptr) {
        model_.SetChecked(kIdDeviceTable, row.key, false);
        continue;
      }
      // A row of the string test mode names no scanner: it ends as a
      // scanner that never answers does.
      const engine::LoginResult result =
          row.address ? logins.LogIn(*row.address, *typed)
                      : engine::LoginResult::kNotFound;
      if (engine::Accepted(result)) {
        model_.AppendRow(kIdUpdateTable, row.address,
                         StatusCell::Text(texts::kTextReady), true);
        continue;
      }
      model_.SetStatus(kIdDeviceTable, row.key,
                       StatusCell::Text(engine::DescribeLogin(result).text_id));
      model_.SetChecked(kIdDeviceTable, row.key, false);
      continue;
    }
    // ProbeUsbForMove: ready or recovery mode moves; any other state
    // stays, unchecked, and says what kept it.
    const engine::UsbState state = engine::QueryUsbStatus();
    const engine::DeviceState judged = engine::JudgeUsbState(state);
    if (judged.selectable) {
      model_.AppendRow(kIdUpdateTable, link::DeviceAddress::Usb(),
                       StatusCell::Text(judged.text_id), true);
    } else {
      model_.SetStatus(kIdDeviceTable, row.key,
                       StatusCell::Text(judged.text_id));
      model_.SetChecked(kIdDeviceTable, row.key, false);
    }
  }
  model_.DeleteCheckedRows(kIdDeviceTable);
}

void MainWindow::OnMoveUp() {
  if (!IsEnabled(kIdMoveUp)) return;
  for (const TableRow& row : model_.Rows(kIdUpdateTable)) {
    if (row.checked) {
      model_.AppendRow(kIdDeviceTable, row.address, StatusCell::Cleared(),
                       false);
    }
  }
  model_.DeleteCheckedRows(kIdUpdateTable);
  model_.SetEnabled(kIdUpdateStart, true);
  ShowRecoverButton();
}

}  // namespace refloq::window

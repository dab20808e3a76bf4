#pragma once
// The main window (dialog 102) as a Win32 dialog: the face of the window
// logic (app/window).  It shows the model, turns clicks, Enter, Escape and
// check boxes into the logic's handlers, and answers the logic's message
// boxes and password dialog on the window's thread.
//
// Threads: Run and every handler on the window's thread.  ModelChanged
// comes from any thread and only posts one redraw message (coalesced);
// ShowMessage and AskPassword from the logic's command thread post their
// request and wait for the answer (WindowThreadCalls), never a
// cross-thread SendMessage.  The logic is built before the dialog and
// destroyed after it has ended, when its threads have finished.
#include <windows.h>

#include <atomic>
#include <memory>
#include <string>

#include "app/win32/window_thread_calls.h"
#include "app/window/dialog_view.h"
#include "app/window/main_window.h"

namespace refloq::win32 {

class MainDialog final : public window::DialogView {
 public:
  MainDialog(HINSTANCE instance, window::WindowServices services);
  ~MainDialog() override;
  MainDialog(const MainDialog&) = delete;
  MainDialog& operator=(const MainDialog&) = delete;

  // Runs the dialog modally; returns when it has ended.
  void Run();

  void ModelChanged(const window::ModelChange& change) override;
  window::MessageAnswer ShowMessage(std::string_view text,
                                    std::string_view caption,
                                    window::MessageButtons buttons) override;
  window::PasswordAnswer AskPassword(
      const window::PasswordDialogTexts& texts) override;

 private:
  static INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wparam,
                                     LPARAM lparam);
  INT_PTR Handle(UINT message, WPARAM wparam, LPARAM lparam);
  void OnInitDialog();
  void OnCommand(int id);
  void OnListNotify(const NMHDR& header);
  void OnCaptionMenu(LPARAM screen_point);
  void Redraw();
  // Hands the IP address field's text to the logic.
  void ReadAddressField();
  // WM_QUERYENDSESSION: while an image is on its way the session's end is
  // refused with a reason the system shows (ShutdownBlockReasonCreate);
  // the reason goes once no image is (KeepShutdownBlockTrue, each redraw).
  bool OnQueryEndSession();
  void KeepShutdownBlockTrue();

  // The message that asks for a redraw from the model.
  static constexpr UINT kRedrawMessage = WM_APP + 2;

  const HINSTANCE instance_;
  const std::string application_name_;
  std::unique_ptr<window::MainWindow> window_;
  WindowThreadCalls calls_;
  std::atomic<HWND> dialog_{nullptr};
  std::atomic<bool> redraw_posted_{false};
  bool redrawing_ = false;
  bool blocking_shutdown_ = false;
  HICON big_icon_ = nullptr;
  HICON small_icon_ = nullptr;
};

}  // namespace refloq::win32

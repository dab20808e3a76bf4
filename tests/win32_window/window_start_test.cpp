// Refloq.exe as it opens, checked through the Win32 API: the main window's
// controls (ids, classes, texts, styles, states, positions), its lists, the
// "USB" row, the about box, Enter and Escape.
#include <windows.h>
// windows.h first: commctrl.h needs its types.
#include <commctrl.h>
#include <gtest/gtest.h>

#include <string>

#include "app/win32/resource_ids.h"
#include "app/window/control_ids.h"
#include "platform/win32/wide_text.h"
#include "tests/win32_window/check_paths.h"
#include "tests/win32_window/child_process.h"
#include "tests/win32_window/remote_window.h"
#include "tests/win32_window/window_driver.h"

namespace refloq::win32::testing {
namespace {

using namespace refloq::window;  // NOLINT: the control ids

const std::string kTitle =
    std::string("FW Update Tool [Ver: ") + REFLOQ_PROJECT_VERSION + "]";

// What dialog 102 holds once the window has started: each control's
// class, text, states, the style bits it must have, and its place in
// dialog units.
struct ExpectedControl {
  int id;
  const char* class_name;
  const char* text;
  bool visible;
  bool enabled;
  LONG_PTR style;
  RECT place;  // x, y, width, height
};

// The lists' styles; their border is checked apart, since the list view
// may turn WS_BORDER into a client edge.
constexpr LONG_PTR kListStyle = LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS;

// clang-format off
const ExpectedControl kMainControls[] = {
    {kIdDeviceTableLabel, "Static", "Device Table:", true, true, 0, {9, 6, 130, 11}},
    {kIdDeviceTable, "SysListView32", "", true, true, kListStyle, {7, 19, 329, 169}},
    {kIdMoveDown, "Button", "\xE2\x86\x93", true, true, 0, {125, 195, 26, 16}},
    {kIdMoveUp, "Button", "\xE2\x86\x91", true, true, 0, {209, 195, 26, 16}},
    {kIdUpdateTableLabel, "Static", "Update Table:", true, true, 0, {9, 204, 115, 11}},
    {kIdUpdateTable, "SysListView32", "", true, true, kListStyle, {7, 218, 329, 169}},
    {kIdSearchByAddress, "Button", "Search by IP Address", true, true, 0, {345, 19, 121, 14}},
    {kIdAddressField, "SysIPAddress32", "", true, true, 0, {346, 36, 138, 14}},
    {kIdWaitForWake, "Button", "Wait for Device to Wake Up", false, true, BS_AUTOCHECKBOX, {346, 54, 116, 11}},
    {kIdRecoverFw, "Button", "Recover FW", false, false, 0, {346, 89, 138, 23}},
    {kIdSearchNetwork, "Button", "Search", true, true, 0, {346, 115, 138, 23}},
    {kIdUpdateStart, "Button", "Start Update", true, false, 0, {347, 233, 138, 23}},
    {kIdCancel, "Button", "Close", true, true, 0, {348, 290, 138, 23}},
};
// clang-format on

// A control's rectangle in its dialog's client coordinates.
RECT PlaceOf(HWND control) {
  RECT rect{};
  GetWindowRect(control, &rect);
  MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&rect),
                  2);
  return rect;
}

// The program's file, loaded here as data: its resources, and dialog units
// of dialog 102 in pixels, measured on a hidden copy of the template made
// in this process (same font, same display).
class ProgramFile {
 public:
  ProgramFile() {
    INITCOMMONCONTROLSEX classes{sizeof(classes),
                                 ICC_LISTVIEW_CLASSES | ICC_INTERNET_CLASSES};
    InitCommonControlsEx(&classes);
    module_ =
        LoadLibraryExW(platform::win32::ToWide(Paths().refloq_exe).c_str(),
                       nullptr, LOAD_LIBRARY_AS_DATAFILE);
    copy_ = CreateDialogParamW(module_, MAKEINTRESOURCEW(REFLOQ_IDD_MAIN),
                               nullptr, Ignore, 0);
    if (copy_ != nullptr) ShowWindow(copy_, SW_HIDE);
  }
  ~ProgramFile() {
    if (copy_ != nullptr) DestroyWindow(copy_);
    if (module_ != nullptr) FreeLibrary(module_);
  }
  bool valid() const { return copy_ != nullptr; }
  // x, y, width and height in dialog units to pixels, each as a dialog
  // maps them when it makes its controls.
  RECT Pixels(const RECT& place) const {
    RECT rect = place;
    MapDialogRect(copy_, &rect);
    return rect;
  }
  // The program's icon 128, read from its file.
  bool HasMainIcon() const {
    return LoadImageW(module_, MAKEINTRESOURCEW(REFLOQ_IDI_MAIN), IMAGE_ICON,
                      32, 32, 0) != nullptr;
  }
  // A resource of the program's file as bytes; empty when it is missing.
  std::string Resource(LPCWSTR type, int id) const {
    const HRSRC found = FindResourceW(module_, MAKEINTRESOURCEW(id), type);
    const HGLOBAL data =
        found != nullptr ? LoadResource(module_, found) : nullptr;
    if (data == nullptr) return {};
    return std::string(static_cast<const char*>(LockResource(data)),
                       SizeofResource(module_, found));
  }

 private:
  static INT_PTR CALLBACK Ignore(HWND, UINT, WPARAM, LPARAM) { return FALSE; }
  HMODULE module_ = nullptr;
  HWND copy_ = nullptr;
};

TEST(Win32Window, OpensWithTheTemplateTheColumnsAndTheUsbRow) {
  WindowDriver started({"english", 1033, "", {}});
  const HWND main = started.window();
  ASSERT_NE(main, nullptr) << "no window titled \"" << kTitle << "\"";
  ASSERT_TRUE(started.WaitForUsbRow());

  EXPECT_EQ(TextOf(main), kTitle);
  EXPECT_EQ(ClassOf(main), "#32770");
  const LONG_PTR style = StyleOf(main);
  EXPECT_EQ(style & WS_CAPTION, WS_CAPTION);
  EXPECT_EQ(style & (WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX), 0);
  EXPECT_NE(style & DS_MODALFRAME, 0);
  EXPECT_NE(ExStyleOf(main) & WS_EX_APPWINDOW, 0);

  // Wine answers WM_GETICON only inside the window's own process, so the
  // icon is checked in the program's file.
  ProgramFile file;
  ASSERT_TRUE(file.valid());
  EXPECT_TRUE(file.HasMainIcon());
  for (const ExpectedControl& expected : kMainControls) {
    SCOPED_TRACE("control " + std::to_string(expected.id));
    const HWND control = started.Control(expected.id);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(ClassOf(control), expected.class_name);
    if (expected.id != kIdAddressField) {
      EXPECT_EQ(TextOf(control), expected.text);
    }
    EXPECT_EQ(IsShown(control), expected.visible);
    EXPECT_EQ(IsWindowEnabled(control) != FALSE, expected.enabled);
    EXPECT_EQ(StyleOf(control) & expected.style, expected.style);
    const RECT want = file.Pixels(expected.place);
    const RECT have = PlaceOf(control);
    EXPECT_EQ(have.left, want.left);
    EXPECT_EQ(have.top, want.top);
    EXPECT_EQ(have.right - have.left, want.right);
    EXPECT_EQ(have.bottom - have.top, want.bottom);
  }
  EXPECT_EQ(Send(started.Control(kIdWaitForWake), BM_GETCHECK, 0, 0),
            BST_CHECKED);

  for (int id : {kIdDeviceTable, kIdUpdateTable}) {
    SCOPED_TRACE("list " + std::to_string(id));
    const HWND control = started.Control(id);
    EXPECT_TRUE((StyleOf(control) & WS_BORDER) != 0 ||
                (ExStyleOf(control) & WS_EX_CLIENTEDGE) != 0);
    RemoteList list(control, started.pid());
    ASSERT_EQ(list.ColumnCount(), 2);
    EXPECT_EQ(list.ColumnText(0), "Destination");
    EXPECT_EQ(list.ColumnText(1), "Status");
    EXPECT_EQ(list.ColumnWidth(0), 120);
    EXPECT_EQ(list.ColumnWidth(1), 600);
  }
  RemoteList devices(started.Control(kIdDeviceTable), started.pid());
  RemoteList updates(started.Control(kIdUpdateTable), started.pid());
  // Grid lines and full-row selection; check boxes once a row came.
  EXPECT_EQ(devices.ExtendedStyle(), 0x25u);
  EXPECT_EQ(updates.ExtendedStyle(), 0x21u);
  ASSERT_EQ(devices.RowCount(), 1);
  EXPECT_EQ(devices.Text(0, 0), "USB");
  EXPECT_EQ(devices.Text(0, 1), "Device Not Found.  Please Check.");
  EXPECT_FALSE(devices.Checked(0));
  EXPECT_EQ(updates.RowCount(), 0);

  // Enter with an empty address field searches nothing and never closes.
  started.Press(VK_RETURN);
  Sleep(300);
  EXPECT_TRUE(started.Dialogs().empty());
  EXPECT_TRUE(IsWindow(main));

  // Enter with an address searches it: nothing answers there, and the
  // message box says so with the program's name as its caption.
  Send(started.Control(kIdAddressField), IPM_SETADDRESS, 0,
       MAKEIPADDRESS(127, 0, 0, 9));
  started.Press(VK_RETURN);
  const HWND box = started.WaitForDialog();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(TextOf(box), "Refloq");
  EXPECT_NE(ChildWithText(box, "Static", "Device Not Found.  Please Check."),
            nullptr);
  EXPECT_EQ(GetDlgItem(box, IDCANCEL), nullptr) << "an OK box only";
  PostMessageW(GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
  EXPECT_TRUE(WaitFor([&] { return !IsWindow(box); }, kStepMs));
  EXPECT_EQ(devices.RowCount(), 1);

  // Escape closes the idle window; the program ends.
  started.Press(VK_ESCAPE);
  const auto code = started.program().process().WaitForExit(kStepMs);
  ASSERT_TRUE(code.has_value()) << "still running after Escape";
  EXPECT_EQ(*code, 0u);
  EXPECT_EQ(started.program().process().Output(), "Not lang lib found\n");
  const DWORD lang = GetFileAttributesW(
      platform::win32::ToWide(started.program().folder() + "\\LANG").c_str());
  EXPECT_NE(lang & FILE_ATTRIBUTE_DIRECTORY, 0u) << "LANG was not created";
  EXPECT_NE(lang, INVALID_FILE_ATTRIBUTES);
}

// The string test mode: its six message boxes come one after another
// before the window shows (asked on the window's own thread while it
// starts), then the window opens with the 26 "IP" rows below "USB".
TEST(Win32Window, StringTestModeShowsItsBoxesBeforeTheWindow) {
  ProgramFolderSetup setup{"strings", 1033, "", {}};
  setup.string_test_mode = true;
  RefloqProcess program(setup);
  const DWORD pid = program.process().pid();
  std::vector<std::string> boxes;
  for (int i = 0; i < 6; ++i) {
    HWND box = nullptr;
    ASSERT_TRUE(WaitFor(
        [&] {
          const auto shown = TopWindowsOf(pid, [](HWND window) {
            return IsShown(window) && ClassOf(window) == "#32770";
          });
          box = shown.size() == 1 ? shown.front() : nullptr;
          return box != nullptr;
        },
        kStepMs))
        << "box " << i;
    EXPECT_EQ(TextOf(box), "Refloq");
    const HWND text = GetDlgItem(box, 0xFFFF);  // a message box's text
    boxes.push_back(text != nullptr ? TextOf(text) : "");
    PostMessageW(GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
    ASSERT_TRUE(WaitFor([&] { return !IsWindow(box); }, kStepMs));
  }
  EXPECT_EQ(boxes, (std::vector<std::string>{
                       "No Device Selected, Please Check.",
                       "Device Not Found.  Please Check.", "Device is Busy.",
                       "Add IP Address Success.", "Begin the firmware update?",
                       "Multiple devices selected.\nBegin firmware update "
                       "for all devices?"}));

  const HWND main = program.WaitForMainWindow(kStepMs);
  ASSERT_NE(main, nullptr);
  RemoteList devices(GetDlgItem(main, kIdDeviceTable), pid);
  ASSERT_TRUE(WaitFor([&] { return devices.RowCount() == 27; }, kStepMs));
  EXPECT_EQ(devices.Text(0, 0), "USB");
  EXPECT_EQ(devices.Text(1, 0), "IP");
  EXPECT_EQ(devices.Text(1, 1), "Ready");
  EXPECT_EQ(devices.Text(26, 1), "Search");
  PostMessageW(main, WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_TRUE(program.process().WaitForExit(kStepMs).has_value());
}

// What the program's file carries besides its code: the manifest's three
// requests, the dialogs, the string table and both BINARY resources.
TEST(Win32Window, ProgramFileCarriesItsResources) {
  ProgramFile file;
  ASSERT_TRUE(file.valid());
  const std::string manifest = file.Resource(RT_MANIFEST, 1);
  for (const char* wanted :
       {"level=\"requireAdministrator\"",
        "name=\"Microsoft.Windows.Common-Controls\"", "version=\"6.0.0.0\"",
        "<dpiAware", "<dpiAwareness"}) {
    EXPECT_NE(manifest.find(wanted), std::string::npos) << wanted;
  }
  for (int dialog : {REFLOQ_IDD_ABOUT, REFLOQ_IDD_MAIN, REFLOQ_IDD_PASSWORD}) {
    EXPECT_FALSE(file.Resource(RT_DIALOG, dialog).empty()) << dialog;
  }
  EXPECT_NE(file.Resource(L"BINARY", 136).find("Probe"), std::string::npos);
  // The firmware container begins with its enciphered 32-byte header.
  EXPECT_GT(file.Resource(L"BINARY", 139).size(), 32u);
  EXPECT_FALSE(file.Resource(RT_VERSION, 1).empty());
}

// The window has no system-menu box: a right click on its caption offers
// the about item, which opens the about box.
TEST(Win32Window, AboutBoxFromTheCaptionMenu) {
  WindowDriver started({"about", 1033, "", {}});
  const HWND main = started.window();
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(started.WaitForUsbRow());
  RECT frame{};
  GetWindowRect(main, &frame);
  PostMessageW(main, WM_NCRBUTTONUP, HTCAPTION,
               MAKELPARAM(frame.left + 40, frame.top + 8));
  HWND menu = nullptr;
  ASSERT_TRUE(WaitFor(
      [&] {
        const auto menus = TopWindowsOf(started.pid(), [](HWND window) {
          return IsShown(window) && ClassOf(window) == "#32768";
        });
        menu = menus.empty() ? nullptr : menus.front();
        return menu != nullptr;
      },
      kStepMs))
      << "no menu on the caption";
  // The first item, chosen from the keyboard.
  PostMessageW(menu, WM_KEYDOWN, VK_DOWN, 0);
  PostMessageW(menu, WM_KEYDOWN, VK_RETURN, 0);
  const HWND about = started.WaitForDialog();
  ASSERT_NE(about, nullptr);
  EXPECT_EQ(TextOf(about), "About Refloq");
  EXPECT_NE(ChildWithText(about, "Static", "Refloq, Version 1.0"), nullptr);
  const HWND ok = GetDlgItem(about, IDOK);
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(TextOf(ok), "OK");
  PostMessageW(ok, BM_CLICK, 0, 0);
  EXPECT_TRUE(WaitFor([&] { return !IsWindow(about); }, kStepMs));
  started.Press(VK_ESCAPE);
  EXPECT_TRUE(started.program().process().WaitForExit(kStepMs).has_value());
}

}  // namespace
}  // namespace refloq::win32::testing

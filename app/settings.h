#pragma once
// The two settings files beside the program, read and never written.
//
//   Refloq.ini   [Default]      LoadFW (0), FW_Ver ("0.00"),
//                               EnableDowngrade (1), UsbVendorId (0x2F4E),
//                               UsbProductId (0x8800)
//   Settings.ini [Development]  LANG_ID (9999), SHOW_ALL_STRING (0)
//
// A program installed by a package (refloq-cli in /usr/bin) may name a
// fallback Refloq.ini, read when none stands beside the program.
//
// Each accessor reads its file when called, so a changed file takes effect
// at the next read (LoadFW and FW_Ver are read at every Update Start).  A
// missing file, section or key gives the default; the private-profile
// rules apply (names without regard to case, numbers as Windows reads
// them: "12abc" is 12, "abc" is 0).
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/still_image_driver.h"

namespace refloq::app {

inline constexpr std::string_view kRefloqIniName = "Refloq";
inline constexpr std::string_view kSettingsIniName = "Settings";

// "LANG_ID" value that lets the user's UI language decide.
inline constexpr std::uint16_t kLangIdUserDefault = 9999;
// "SHOW_ALL_STRING" value that switches the string test mode on.
inline constexpr std::uint16_t kShowAllStringOn = 9999;

// The path of settings file `name_part` ("Refloq" or "Settings") in the
// folder of the program at `module_path`: drive, folder, name part, ".ini".
std::string GetSettingsPath(std::string_view name_part,
                            const std::string& module_path);
// The same for the running program.
std::string GetSettingsPath(std::string_view name_part);

// The Refloq.ini that the running program reads when none stands beside
// it (empty: none).  Set once at start-up, before any settings are read.
void SetRefloqIniFallback(std::string path);

class Settings {
 public:
  // The settings of the running program.
  Settings();
  // The settings of a program at `module_path` (tests), with Refloq.ini
  // taken from `refloq_ini_fallback` when none stands beside the program.
  explicit Settings(std::string module_path,
                    const std::string& refloq_ini_fallback = {});

  // Refloq.ini [Default]
  // Source of the firmware container: 0 the program's resource, 1 the
  // package file in "FW".
  std::int32_t LoadFw() const;
  // Version part of the package file name, at most 9 characters.
  std::string FwVersion() const;
  std::int32_t EnableDowngrade() const;
  // The scanner's USB vendor and product id ("UsbVendorId", "UsbProductId",
  // decimal or 0x hexadecimal).  A value that is no id (0, above 0xFFFF)
  // gives the default.
  platform::UsbIdentity UsbIdentity() const;

  // Settings.ini [Development] (low 16 bits of the value)
  std::uint16_t LangId() const;
  std::uint16_t ShowAllString() const;

 private:
  std::string RefloqIni() const;

  std::string refloq_ini_;
  std::string refloq_ini_fallback_;
  std::string settings_ini_;
};

}  // namespace refloq::app

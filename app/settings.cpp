#include "app/settings.h"

#include <filesystem>
#include <utility>

#include "platform/module_path.h"
#include "platform/private_profile.h"

namespace refloq::app {
namespace {

constexpr char kDefaultSection[] = "Default";
constexpr char kDevelopmentSection[] = "Development";
// FW_Ver is read into a buffer of 10 characters: at most 9 are kept.
constexpr std::size_t kFwVersionBufferChars = 10;

std::string& RefloqIniFallback() {
  static std::string path;
  return path;
}

}  // namespace

std::string GetSettingsPath(std::string_view name_part,
                            const std::string& module_path) {
  // Built without a length limit: a path too long for a fixed buffer
  // would otherwise be cut and name some other file.
  const platform::PathParts parts = platform::SplitPath(module_path);
  return parts.drive + parts.folder + std::string(name_part) + ".ini";
}

std::string GetSettingsPath(std::string_view name_part) {
  return GetSettingsPath(name_part, platform::ModuleFilePath());
}

void SetRefloqIniFallback(std::string path) {
  RefloqIniFallback() = std::move(path);
}

Settings::Settings()
    : Settings(platform::ModuleFilePath(), RefloqIniFallback()) {}

Settings::Settings(std::string module_path,
                   const std::string& refloq_ini_fallback)
    : refloq_ini_(GetSettingsPath(kRefloqIniName, module_path)),
      refloq_ini_fallback_(refloq_ini_fallback),
      settings_ini_(GetSettingsPath(kSettingsIniName, module_path)) {}

std::string Settings::RefloqIni() const {
  // Chosen at each read, as the files are: the one beside the program when
  // it exists, else the fallback when it exists, else the one beside (its
  // defaults).
  if (refloq_ini_fallback_.empty()) return refloq_ini_;
  std::error_code ignored;
  if (std::filesystem::exists(std::filesystem::u8path(refloq_ini_), ignored) ||
      !std::filesystem::exists(std::filesystem::u8path(refloq_ini_fallback_),
                               ignored)) {
    return refloq_ini_;
  }
  return refloq_ini_fallback_;
}

std::int32_t Settings::LoadFw() const {
  return static_cast<std::int32_t>(
      platform::ReadProfileInt(kDefaultSection, "LoadFW", 0, RefloqIni()));
}

std::string Settings::FwVersion() const {
  return platform::ReadProfileString(kDefaultSection, "FW_Ver", "0.00",
                                     kFwVersionBufferChars, RefloqIni());
}

std::int32_t Settings::EnableDowngrade() const {
  return static_cast<std::int32_t>(platform::ReadProfileInt(
      kDefaultSection, "EnableDowngrade", 1, RefloqIni()));
}

platform::UsbIdentity Settings::UsbIdentity() const {
  const auto id = [this](const char* key, std::uint16_t fallback) {
    const std::uint32_t value =
        platform::ReadProfileInt(kDefaultSection, key, fallback, RefloqIni());
    return value >= 1 && value <= 0xFFFF ? static_cast<std::uint16_t>(value)
                                         : fallback;
  };
  return {id("UsbVendorId", platform::kDefaultScannerUsbVendorId),
          id("UsbProductId", platform::kDefaultScannerUsbProductId)};
}

std::uint16_t Settings::LangId() const {
  return static_cast<std::uint16_t>(platform::ReadProfileInt(
      kDevelopmentSection, "LANG_ID", kLangIdUserDefault, settings_ini_));
}

std::uint16_t Settings::ShowAllString() const {
  return static_cast<std::uint16_t>(platform::ReadProfileInt(
      kDevelopmentSection, "SHOW_ALL_STRING", 0, settings_ini_));
}

}  // namespace refloq::app

/*
 * Builds WindowServices from the running program. Settings are read through lambdas on each call,
 * while the version text is read once here. The launcher and step sink stay null, so std::thread
 * is used and no step lines are written.
 */
#include "app/window/window_services.h"

#include "app/language.h"
#include "app/program_firmware.h"
#include "app/settings.h"
#include "app/version_text.h"
#include "platform/module_path.h"

namespace refloq::window {

WindowServices WindowServicesOfProgram() {
  WindowServices services;
  services.ui = [](int id) {
    // Control ids are narrowed to 16 bits before lookup.
    return app::LoadUiString(static_cast<std::uint16_t>(id));
  };
  services.version_text = app::GetFileVersionText(platform::ModuleFilePath());
  services.enable_downgrade = [] { return app::Settings().EnableDowngrade(); };
  services.show_all_string = [] { return app::Settings().ShowAllString(); };
  services.load_firmware = app::LoadProgramFirmware;
  return services;
}

}  // namespace refloq::window

/*
 * Binds the command services to the running program: UI texts by a 16-bit id, a fresh Settings
 * read on each EnableDowngrade query, and LoadProgramFirmware.
 */
#include "cli/program_services.h"

#include "app/language.h"
#include "app/program_firmware.h"
#include "app/settings.h"

namespace refloq::cli {

ProgramServices ProgramServicesOfProgram() {
  ProgramServices services;
  services.ui = [](int id) {
    return app::LoadUiString(static_cast<std::uint16_t>(id));
  };
  services.enable_downgrade = [] { return app::Settings().EnableDowngrade(); };
  services.load_firmware = app::LoadProgramFirmware;
  return services;
}

}  // namespace refloq::cli

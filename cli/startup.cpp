#include "cli/startup.h"

#include "app/language.h"
#include "app/settings.h"
#include "engine/engine.h"
#include "platform/still_image_driver.h"

namespace refloq::cli {

// The window's start-up without the window: the language library chosen
// by Settings.ini (or the user's UI language) from "LANG" beside the
// program, the scanner's USB ids from Refloq.ini, and the window's
// services (Refloq.ini read when the window reads it).  The window's "Load Lang
// OK" line is left out: standard output carries results only.  The string test
// mode belongs to the window.
//
// Installed by a package the program lies in a shared folder (/usr/bin):
// a missing "LANG" is not created there, and Refloq.ini comes from the
// system's settings folder when none stands beside the program.
Startup StartLikeTheWindow() {
  engine::PutBackStillImageService();  // left disabled by a killed run
#ifdef REFLOQ_SYSTEM_REFLOQ_INI
  app::SetRefloqIniFallback(REFLOQ_SYSTEM_REFLOQ_INI);
#endif
  app::LoadLanguageLibrary(app::LanguageFolder::kUseIfPresent);
  platform::SetScannerUsbIdentity(app::Settings().UsbIdentity());
  Startup startup;
  startup.services = ProgramServicesOfProgram();
  return startup;
}

}  // namespace refloq::cli

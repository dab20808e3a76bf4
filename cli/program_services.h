#pragma once
// What refloq-cli takes from the program around it: its texts by string
// id, the "EnableDowngrade" setting and the firmware source the window
// would use.  main() fills it from the running program
// (ProgramServicesOfProgram); the tests give their own.
#include <cstdint>
#include <functional>
#include <string>

#include "firmware/firmware_image.h"

namespace refloq::cli {

struct ProgramServices {
  // LoadUiString.
  std::function<std::string(int id)> ui;
  // "EnableDowngrade" of the settings, read when a command needs it.
  std::function<std::int32_t()> enable_downgrade;
  // Loads the built-in image (or the package file the settings name);
  // on failure the cause says whether it is missing or corrupted.
  std::function<firmware::FirmwareStatus(firmware::FirmwareImage&,
                                         firmware::PayloadPieceSink*)>
      load_firmware;
};

// The running program's: its string table or language library, its
// settings files and its embedded firmware container.
ProgramServices ProgramServicesOfProgram();

}  // namespace refloq::cli

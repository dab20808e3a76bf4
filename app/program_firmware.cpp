#include "app/program_firmware.h"

#include "app/settings.h"
#include "firmware/firmware_loader.h"
#include "platform/module_path.h"
#include "platform/resources.h"

namespace refloq::app {

bool LoadProgramFirmware(firmware::FirmwareImage& image,
                         firmware::PayloadPieceSink* sink) {
  const Settings settings;
  firmware::FirmwareSource source;
  source.nLoadFw = settings.LoadFw();
  source.strFwVer = settings.FwVersion();
  source.strProgramFolder = platform::ModuleFolder();
  source.embeddedContainer = [] {
    return platform::FindBinaryResource(platform::kFirmwareContainerResourceId);
  };
  return firmware::LoadFirmwareImage(source, image, sink);
}

}  // namespace refloq::app

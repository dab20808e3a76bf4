/*
 * Fills a firmware source from freshly read settings (LoadFW, FW_Ver), the program's folder and
 * the embedded container resource, then hands it with the image and the optional sink to the
 * firmware loader, whose status is returned as is.
 */
#include "app/program_firmware.h"

#include "app/settings.h"
#include "firmware/firmware_loader.h"
#include "platform/module_path.h"
#include "platform/resources.h"

namespace refloq::app {

firmware::FirmwareStatus LoadProgramFirmware(firmware::FirmwareImage& image,
                                             firmware::PayloadPieceSink* sink) {
  const Settings settings;
  firmware::FirmwareSource source;
  source.load_fw = settings.LoadFw();
  source.fw_ver = settings.FwVersion();
  source.program_folder = platform::ModuleFolder();
  // The resource is searched when the loader calls this, not while the source is being filled.
  source.embedded_container = [] {
    return platform::FindBinaryResource(platform::kFirmwareContainerResourceId);
  };
  return firmware::LoadFirmwareImage(source, image, sink);
}

}  // namespace refloq::app

#pragma once
// The firmware image of "Update Start" as the program finds it: "LoadFW"
// and "FW_Ver" of the settings read anew, the built-in container
// (resource BINARY 139) or the package file beside the program.
#include "firmware/firmware_image.h"

namespace refloq::app {

// On failure the cause says whether the image is missing or corrupted.  The
// sink, when not null, sees the payload piece by piece as it is deciphered.
[[nodiscard]] firmware::FirmwareStatus LoadProgramFirmware(
    firmware::FirmwareImage& image, firmware::PayloadPieceSink* sink);

}  // namespace refloq::app

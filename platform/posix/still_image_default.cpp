// Linux reaches USB scanners through libusb.
#include "platform/still_image_default.h"

#include "platform/posix/libusb_driver.h"

namespace refloq::platform::internal {

StillImageDriver& DefaultStillImageDriver() {
  static LibusbDriver driver;
  return driver;
}

}  // namespace refloq::platform::internal

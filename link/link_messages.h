#pragma once
// The link's own USB error texts, English or Traditional Chinese by the
// connection's language id, written to standard output where a link
// failure is handled, never from inside the transfer code.
#include <string_view>

#include "link/device_connection.h"
#include "link/link_failure.h"

namespace refloq::link {

inline constexpr std::uint32_t kTraditionalChineseLangId = 0x0404;

// Prints what the link's last operations on `connection` left for the
// console, in the order they met it, and forgets it: the USB diagnosis of a
// failed operation, and that of the devices an open passed over on its way
// to the scanner (printed also when that open succeeded).  A TCP failure
// leaves nothing.  Called once after each link operation by whoever
// handles its result.
void PrintLinkFailure(DeviceConnection& connection);

void PrintLinkMessage(const DeviceConnection& connection, LinkMessageCode code);
// The same for a text that names a device node ("%s" in the text).
void PrintLinkMessage(const DeviceConnection& connection, LinkMessageCode code,
                      std::string_view node);

}  // namespace refloq::link

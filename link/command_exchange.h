#pragma once
// The five link operations: a command block and its fixed reply, a block
// alone, and the data phases, over TCP or USB within the connection's time
// limits.  Each answers a LinkStatus: success, or why it failed (the time
// limit, a refusal, the peer's close, an unplugged device, a short reply,
// any other error), with the USB diagnosis left on the connection for
// PrintLinkFailure.  The link never interprets the bytes it moves and never
// prints.
#include <cstdint>
#include <string_view>

#include "link/device_connection.h"
#include "link/link_cause.h"

namespace refloq::link {

inline constexpr std::uint32_t kCommandBlockSize = 16;
inline constexpr std::uint32_t kReplySize = 32;
inline constexpr std::uint32_t kLongReplySize = 108;

[[nodiscard]] LinkStatus ExchangeCommand(DeviceConnection& connection,
                                         const std::uint8_t* block16,
                                         std::uint8_t* reply32);
[[nodiscard]] LinkStatus ExchangeCommandLong(DeviceConnection& connection,
                                             const std::uint8_t* block16,
                                             std::uint8_t* reply108);
[[nodiscard]] LinkStatus SendCommandOnly(DeviceConnection& connection,
                                         const std::uint8_t* block16);
[[nodiscard]] LinkStatus SendData(DeviceConnection& connection,
                                  const std::uint8_t* data,
                                  std::uint32_t length,
                                  std::string_view trace_path,
                                  int trace_switch);
[[nodiscard]] LinkStatus ReceiveData(DeviceConnection& connection,
                                     std::uint8_t* buffer, std::uint32_t length,
                                     std::string_view trace_path,
                                     int trace_switch);

}  // namespace refloq::link

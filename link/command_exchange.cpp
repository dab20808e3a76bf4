#include "link/command_exchange.h"

#include <cstring>

#include "link/link_messages.h"
#include "link/trace.h"
#include "platform/clock.h"

namespace refloq::link {
namespace {

using platform::Clock;

// Completion wait of every USB write, and the pause between USB reads that
// returned nothing.
constexpr std::uint32_t kUsbWriteWaitMs = 1000;
constexpr std::uint32_t kUsbEmptyReadPauseMs = 10;
// Failed USB data-in reads retried at once before the phase fails.
constexpr int kUsbReadRetries = 1000;

// --- TCP -------------------------------------------------------------------

// Sends the 16-byte block within the command limit.  The limit is checked
// before the send's result, as each send call returns.
bool TcpSendBlock(const DeviceConnection& connection,
                  const std::uint8_t* block16) {
  const std::uint32_t start = Clock::TickCount();
  std::uint32_t sent = 0;
  for (;;) {
    const std::int64_t count = platform::Send(connection.socket, block16 + sent,
                                              kCommandBlockSize - sent);
    if (count > 0) sent += static_cast<std::uint32_t>(count);
    if (Clock::HasPassed(start, connection.command_timeout_ms)) return false;
    if (count < 0) return false;
    if (sent >= kCommandBlockSize) return true;
  }
}

// Receives exactly `length` bytes within `limit_ms`, checked as each
// receive returns.  A peer that has closed ends the phase at once (the
// receive time-out set on the socket bounds a silent one).  Data phases
// trace their time-out and their end.
bool TcpReceive(const DeviceConnection& connection, std::uint8_t* buffer,
                std::uint32_t length, std::uint32_t limit_ms, bool traced,
                std::string_view trace_path, int trace_switch) {
  const std::uint32_t start = Clock::TickCount();
  std::uint32_t received = 0;
  for (;;) {
    const std::uint32_t missing = length - received;
    const std::int64_t count =
        platform::Receive(connection.socket, buffer + received, missing);
    if (count > 0) received += static_cast<std::uint32_t>(count);
    if (Clock::HasPassed(start, limit_ms)) {
      if (traced) {
        AppendTraceLine("==>recv data time out", trace_path, trace_switch);
      }
      return false;
    }
    if (count < 0) return false;
    if (count == 0 && missing > 0) return false;  // the peer has closed
    if (received >= length) {
      if (traced) {
        AppendTraceLine("==>Out recv data do-while", trace_path, trace_switch);
      }
      return true;
    }
  }
}

bool TcpExchange(DeviceConnection& connection, const std::uint8_t* block16,
                 std::uint8_t* reply, std::uint32_t reply_size) {
  if (!platform::SetSendTimeout(connection.socket,
                                connection.command_timeout_ms)) {
    return false;
  }
  if (!TcpSendBlock(connection, block16)) return false;
  if (!platform::SetReceiveTimeout(connection.socket,
                                   connection.command_timeout_ms)) {
    return false;
  }
  return TcpReceive(connection, reply, reply_size,
                    connection.command_timeout_ms, false, {}, 0);
}

bool TcpSendData(DeviceConnection& connection, const std::uint8_t* data,
                 std::uint32_t length, std::string_view trace_path,
                 int trace_switch) {
  if (!platform::SetSendBufferSize(connection.socket, 0)) return false;
  // After a block exchange its send time-out bounds each send call.  A
  // phase after SendCommandOnly on a fresh socket (the firmware image) has
  // none, and a scanner that stops reading would hold the call forever,
  // past the data limit that is only checked when a call returns: there
  // the data limit bounds the call.
  if (!platform::HasSendTimeout(connection.socket) &&
      !platform::SetSendTimeout(connection.socket,
                                connection.data_timeout_ms)) {
    return false;
  }
  const std::uint32_t start = Clock::TickCount();
  AppendTraceLine("==>In send data do-while", trace_path, trace_switch);
  std::uint32_t sent = 0;
  for (;;) {
    AppendTraceLine("==>Send data start", trace_path, trace_switch);
    const std::int64_t count =
        platform::Send(connection.socket, data + sent, length - sent);
    AppendTraceLine("==>Send data end", trace_path, trace_switch);
    if (count > 0) sent += static_cast<std::uint32_t>(count);
    // A phase that completes after the limit still succeeds.
    if (Clock::HasPassed(start, connection.data_timeout_ms) && sent < length) {
      AppendTraceLine("==>Send data time out", trace_path, trace_switch);
      return false;
    }
    if (count < 0) return false;
    if (sent >= length) {
      AppendTraceLine("==>Out send data do-while", trace_path, trace_switch);
      return true;
    }
  }
}

// --- USB -------------------------------------------------------------------

// One write of the whole buffer, confirmed through its completion event.
bool UsbWrite(DeviceConnection& connection, const std::uint8_t* data,
              std::uint32_t length) {
  const platform::UsbWriteResult result =
      connection.usb_device->Write(data, length, kUsbWriteWaitMs);
  switch (result.status) {
    case platform::UsbWriteStatus::kEventFailed:
      return false;
    case platform::UsbWriteStatus::kRefused:
      PrintLinkMessage(connection, LinkMessageCode::kWriteError);
      return false;
    case platform::UsbWriteStatus::kTimedOut:
      PrintLinkMessage(connection, LinkMessageCode::kUsbTimeout);
      return false;
    case platform::UsbWriteStatus::kResultUnavailable:
      PrintLinkMessage(connection, LinkMessageCode::kOverlappedResultError);
      return false;
    case platform::UsbWriteStatus::kDeviceGone:
      PrintLinkMessage(connection, LinkMessageCode::kDeviceGone);
      return false;
    case platform::UsbWriteStatus::kDone:
      break;
  }
  if (result.count != length) {
    PrintLinkMessage(connection, LinkMessageCode::kSizeMismatch);
    return false;
  }
  return true;
}

// Reads a fixed reply, which must come in one read: every read asks for the
// whole reply at the start of the buffer, and once the reads have brought
// the reply's size in total the last one must have brought all of it.
// Reads that come short are retried every 10 ms, within the command limit.
bool UsbReadReply(DeviceConnection& connection, std::uint8_t* reply,
                  std::uint32_t reply_size) {
  const std::uint32_t start = Clock::TickCount();
  std::uint32_t total = 0;
  for (;;) {
    const platform::UsbReadResult result =
        connection.usb_device->Read(reply, reply_size);
    if (!result.ok) {
      PrintLinkMessage(connection, result.gone ? LinkMessageCode::kDeviceGone
                                               : LinkMessageCode::kReadError);
      return false;
    }
    total += result.count;
    if (total >= reply_size) {
      if (result.count == reply_size) return true;
      PrintLinkMessage(connection, LinkMessageCode::kSizeMismatch);
      return false;
    }
    if (Clock::HasPassed(start, connection.command_timeout_ms)) {
      PrintLinkMessage(connection, LinkMessageCode::kUsbTimeout);
      return false;
    }
    Clock::Sleep(kUsbEmptyReadPauseMs);
  }
}

bool UsbExchange(DeviceConnection& connection, const std::uint8_t* block16,
                 std::uint8_t* reply, std::uint32_t reply_size) {
  if (!UsbWrite(connection, block16, kCommandBlockSize)) return false;
  return UsbReadReply(connection, reply, reply_size);
}

// Reads `length` bytes over as many reads as the device needs.  Failed
// reads are retried at once, up to kUsbReadRetries; the next fails the
// phase, and so does the first of an unplugged device.  Reads that bring
// nothing are retried every 10 ms within the data limit.
bool UsbReceiveData(DeviceConnection& connection, std::uint8_t* buffer,
                    std::uint32_t length) {
  if (length > 0) std::memset(buffer, 0, length);
  const std::uint32_t start = Clock::TickCount();
  std::uint32_t received = 0;
  int failures = 0;
  for (;;) {
    const platform::UsbReadResult result =
        connection.usb_device->Read(buffer + received, length - received);
    if (!result.ok) {
      if (result.gone) {
        PrintLinkMessage(connection, LinkMessageCode::kDeviceGone);
        return false;
      }
      if (++failures > kUsbReadRetries) {
        PrintLinkMessage(connection, LinkMessageCode::kReadError);
        return false;
      }
      continue;
    }
    // A device never reports more than it was asked for; guard anyway.
    const std::uint32_t missing = length - received;
    received += result.count < missing ? result.count : missing;
    if (received >= length) return true;
    if (result.count == 0 &&
        Clock::HasPassed(start, connection.data_timeout_ms)) {
      PrintLinkMessage(connection, LinkMessageCode::kUsbTimeout);
      return false;
    }
    Clock::Sleep(kUsbEmptyReadPauseMs);
  }
}

}  // namespace

bool ExchangeCommand(DeviceConnection& connection, const std::uint8_t* block16,
                     std::uint8_t* reply32) {
  if (connection.usb_device) {
    return UsbExchange(connection, block16, reply32, kReplySize);
  }
  return TcpExchange(connection, block16, reply32, kReplySize);
}

bool ExchangeCommandLong(DeviceConnection& connection,
                         const std::uint8_t* block16, std::uint8_t* reply108) {
  if (connection.usb_device) {
    return UsbExchange(connection, block16, reply108, kLongReplySize);
  }
  return TcpExchange(connection, block16, reply108, kLongReplySize);
}

bool SendCommandOnly(DeviceConnection& connection,
                     const std::uint8_t* block16) {
  if (connection.usb_device) {
    return UsbWrite(connection, block16, kCommandBlockSize);
  }
  return TcpSendBlock(connection, block16);
}

bool SendData(DeviceConnection& connection, const std::uint8_t* data,
              std::uint32_t length, std::string_view trace_path,
              int trace_switch) {
  if (connection.usb_device) {
    return UsbWrite(connection, data, length);
  }
  return TcpSendData(connection, data, length, trace_path, trace_switch);
}

bool ReceiveData(DeviceConnection& connection, std::uint8_t* buffer,
                 std::uint32_t length, std::string_view trace_path,
                 int trace_switch) {
  if (connection.usb_device) {
    return UsbReceiveData(connection, buffer, length);
  }
  if (!platform::SetReceiveTimeout(connection.socket,
                                   connection.data_timeout_ms)) {
    return false;
  }
  return TcpReceive(connection, buffer, length, connection.data_timeout_ms,
                    true, trace_path, trace_switch);
}

}  // namespace refloq::link

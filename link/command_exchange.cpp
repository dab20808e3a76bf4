#include "link/command_exchange.h"

#include <cstring>

#include "link/trace.h"
#include "link/trace_lines.h"
#include "platform/clock.h"

namespace refloq::link {
namespace {

using platform::Clock;

// A USB failure: its cause, and the text the console is to show for it.
LinkStatus UsbFailure(DeviceConnection& connection, LinkCause cause,
                      LinkMessageCode code) {
  connection.messages.push_back({code, {}});
  return Fail(cause);
}

// Completion wait of every USB write, and the pause between USB reads that
// returned nothing.
constexpr std::uint32_t kUsbWriteWaitMs = 1000;
constexpr std::uint32_t kUsbEmptyReadPauseMs = 10;
// Failed USB data-in reads retried at once before the phase fails.
constexpr int kUsbReadRetries = 1000;

// --- TCP -------------------------------------------------------------------

// Sends the 16-byte block within the command limit.  The limit is checked
// before the send's result, as each send call returns.
LinkStatus TcpSendBlock(const DeviceConnection& connection,
                        const std::uint8_t* block16) {
  const std::uint32_t start = Clock::TickCount();
  std::uint32_t sent = 0;
  for (;;) {
    const std::int64_t count = platform::Send(connection.socket, block16 + sent,
                                              kCommandBlockSize - sent);
    const LinkCause failed = count < 0
                                 ? LinkCauseOf(platform::LastSocketError())
                                 : LinkCause::kIoError;
    if (count > 0) sent += static_cast<std::uint32_t>(count);
    if (Clock::HasPassed(start, connection.command_timeout_ms)) {
      return Fail(LinkCause::kTimedOut);
    }
    if (count < 0) return Fail(failed);
    if (sent >= kCommandBlockSize) return {};
  }
}

// Receives exactly `length` bytes within `limit_ms`, checked as each
// receive returns.  A peer that has closed ends the phase at once (the
// receive time-out set on the socket bounds a silent one).  Data phases
// trace their time-out and their end.
LinkStatus TcpReceive(const DeviceConnection& connection, std::uint8_t* buffer,
                      std::uint32_t length, std::uint32_t limit_ms, bool traced,
                      std::string_view trace_path, int trace_switch) {
  const std::uint32_t start = Clock::TickCount();
  std::uint32_t received = 0;
  for (;;) {
    const std::uint32_t missing = length - received;
    const std::int64_t count =
        platform::Receive(connection.socket, buffer + received, missing);
    const LinkCause failed = count < 0
                                 ? LinkCauseOf(platform::LastSocketError())
                                 : LinkCause::kIoError;
    if (count > 0) received += static_cast<std::uint32_t>(count);
    if (Clock::HasPassed(start, limit_ms)) {
      if (traced) {
        AppendTraceLine(trace_lines::kRecvDataTimeOut, trace_path,
                        trace_switch);
      }
      return Fail(LinkCause::kTimedOut);
    }
    if (count < 0) return Fail(failed);
    if (count == 0 && missing > 0) {
      // The peer has closed: before anything came, or part-way.
      return Fail(received > 0 ? LinkCause::kShortReply
                               : LinkCause::kClosedByPeer);
    }
    if (received >= length) {
      if (traced) {
        AppendTraceLine(trace_lines::kOutRecvDataDoWhile, trace_path,
                        trace_switch);
      }
      return {};
    }
  }
}

LinkStatus TcpExchange(DeviceConnection& connection,
                       const std::uint8_t* block16, std::uint8_t* reply,
                       std::uint32_t reply_size) {
  if (!platform::SetSendTimeout(connection.socket,
                                connection.command_timeout_ms)) {
    return Fail(LinkCause::kIoError);
  }
  if (const LinkStatus sent = TcpSendBlock(connection, block16); !sent) {
    return sent;
  }
  if (!platform::SetReceiveTimeout(connection.socket,
                                   connection.command_timeout_ms)) {
    return Fail(LinkCause::kIoError);
  }
  return TcpReceive(connection, reply, reply_size,
                    connection.command_timeout_ms, false, {}, 0);
}

LinkStatus TcpSendData(DeviceConnection& connection, const std::uint8_t* data,
                       std::uint32_t length, std::string_view trace_path,
                       int trace_switch) {
  if (!platform::SetSendBufferSize(connection.socket, 0)) {
    return Fail(LinkCause::kIoError);
  }
  // After a block exchange its send time-out bounds each send call.  A
  // phase after SendCommandOnly on a fresh socket (the firmware image) has
  // none, and a scanner that stops reading would hold the call forever,
  // past the data limit that is only checked when a call returns: there
  // the data limit bounds the call.
  if (!platform::HasSendTimeout(connection.socket) &&
      !platform::SetSendTimeout(connection.socket,
                                connection.data_timeout_ms)) {
    return Fail(LinkCause::kIoError);
  }
  const std::uint32_t start = Clock::TickCount();
  AppendTraceLine(trace_lines::kInSendDataDoWhile, trace_path, trace_switch);
  std::uint32_t sent = 0;
  for (;;) {
    AppendTraceLine(trace_lines::kSendDataStart, trace_path, trace_switch);
    const std::int64_t count =
        platform::Send(connection.socket, data + sent, length - sent);
    const LinkCause failed = count < 0
                                 ? LinkCauseOf(platform::LastSocketError())
                                 : LinkCause::kIoError;
    AppendTraceLine(trace_lines::kSendDataEnd, trace_path, trace_switch);
    if (count > 0) sent += static_cast<std::uint32_t>(count);
    // A phase that completes after the limit still succeeds.
    if (Clock::HasPassed(start, connection.data_timeout_ms) && sent < length) {
      AppendTraceLine(trace_lines::kSendDataTimeOut, trace_path, trace_switch);
      return Fail(LinkCause::kTimedOut);
    }
    if (count < 0) return Fail(failed);
    if (sent >= length) {
      AppendTraceLine(trace_lines::kOutSendDataDoWhile, trace_path,
                      trace_switch);
      return {};
    }
  }
}

// --- USB -------------------------------------------------------------------

// One write of the whole buffer, confirmed through its completion event.
LinkStatus UsbWrite(DeviceConnection& connection, const std::uint8_t* data,
                    std::uint32_t length) {
  const platform::UsbWriteResult result =
      connection.usb_device->Write(data, length, kUsbWriteWaitMs);
  switch (result.status) {
    case platform::UsbWriteStatus::kEventFailed:
      return Fail(LinkCause::kIoError);
    case platform::UsbWriteStatus::kRefused:
      return UsbFailure(connection, LinkCause::kIoError,
                        LinkMessageCode::kWriteError);
    case platform::UsbWriteStatus::kTimedOut:
      return UsbFailure(connection, LinkCause::kTimedOut,
                        LinkMessageCode::kUsbTimeout);
    case platform::UsbWriteStatus::kResultUnavailable:
      return UsbFailure(connection, LinkCause::kIoError,
                        LinkMessageCode::kOverlappedResultError);
    case platform::UsbWriteStatus::kDeviceGone:
      return UsbFailure(connection, LinkCause::kDeviceGone,
                        LinkMessageCode::kDeviceGone);
    case platform::UsbWriteStatus::kDone:
      break;
  }
  if (result.count != length) {
    return UsbFailure(connection, LinkCause::kShortReply,
                      LinkMessageCode::kSizeMismatch);
  }
  return {};
}

// Reads a fixed reply, which must come in one read: every read asks for the
// whole reply at the start of the buffer, and once the reads have brought
// the reply's size in total the last one must have brought all of it.
// Reads that come short are retried every 10 ms, within the command limit.
LinkStatus UsbReadReply(DeviceConnection& connection, std::uint8_t* reply,
                        std::uint32_t reply_size) {
  const std::uint32_t start = Clock::TickCount();
  std::uint32_t total = 0;
  for (;;) {
    const platform::UsbReadResult result =
        connection.usb_device->Read(reply, reply_size);
    if (!result.ok) {
      if (result.gone) {
        return UsbFailure(connection, LinkCause::kDeviceGone,
                          LinkMessageCode::kDeviceGone);
      }
      return UsbFailure(connection, LinkCause::kIoError,
                        LinkMessageCode::kReadError);
    }
    total += result.count;
    if (total >= reply_size) {
      if (result.count == reply_size) return {};
      return UsbFailure(connection, LinkCause::kShortReply,
                        LinkMessageCode::kSizeMismatch);
    }
    if (Clock::HasPassed(start, connection.command_timeout_ms)) {
      return UsbFailure(connection, LinkCause::kTimedOut,
                        LinkMessageCode::kUsbTimeout);
    }
    Clock::Sleep(kUsbEmptyReadPauseMs);
  }
}

LinkStatus UsbExchange(DeviceConnection& connection,
                       const std::uint8_t* block16, std::uint8_t* reply,
                       std::uint32_t reply_size) {
  if (const LinkStatus written =
          UsbWrite(connection, block16, kCommandBlockSize);
      !written) {
    return written;
  }
  return UsbReadReply(connection, reply, reply_size);
}

// Reads `length` bytes over as many reads as the device needs.  Failed
// reads are retried at once, up to kUsbReadRetries; the next fails the
// phase, and so does the first of an unplugged device.  Reads that bring
// nothing are retried every 10 ms within the data limit.
LinkStatus UsbReceiveData(DeviceConnection& connection, std::uint8_t* buffer,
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
        return UsbFailure(connection, LinkCause::kDeviceGone,
                          LinkMessageCode::kDeviceGone);
      }
      if (++failures > kUsbReadRetries) {
        return UsbFailure(connection, LinkCause::kIoError,
                          LinkMessageCode::kReadError);
      }
      continue;
    }
    // A device never reports more than it was asked for; guard anyway.
    const std::uint32_t missing = length - received;
    received += result.count < missing ? result.count : missing;
    if (received >= length) return {};
    if (result.count == 0 &&
        Clock::HasPassed(start, connection.data_timeout_ms)) {
      return UsbFailure(connection, LinkCause::kTimedOut,
                        LinkMessageCode::kUsbTimeout);
    }
    Clock::Sleep(kUsbEmptyReadPauseMs);
  }
}

}  // namespace

LinkStatus ExchangeCommand(DeviceConnection& connection,
                           const std::uint8_t* block16, std::uint8_t* reply32) {
  if (connection.usb_device) {
    return UsbExchange(connection, block16, reply32, kReplySize);
  }
  return TcpExchange(connection, block16, reply32, kReplySize);
}

LinkStatus ExchangeCommandLong(DeviceConnection& connection,
                               const std::uint8_t* block16,
                               std::uint8_t* reply108) {
  if (connection.usb_device) {
    return UsbExchange(connection, block16, reply108, kLongReplySize);
  }
  return TcpExchange(connection, block16, reply108, kLongReplySize);
}

LinkStatus SendCommandOnly(DeviceConnection& connection,
                           const std::uint8_t* block16) {
  if (connection.usb_device) {
    return UsbWrite(connection, block16, kCommandBlockSize);
  }
  return TcpSendBlock(connection, block16);
}

LinkStatus SendData(DeviceConnection& connection, const std::uint8_t* data,
                    std::uint32_t length, std::string_view trace_path,
                    int trace_switch) {
  if (connection.usb_device) {
    return UsbWrite(connection, data, length);
  }
  return TcpSendData(connection, data, length, trace_path, trace_switch);
}

LinkStatus ReceiveData(DeviceConnection& connection, std::uint8_t* buffer,
                       std::uint32_t length, std::string_view trace_path,
                       int trace_switch) {
  if (connection.usb_device) {
    return UsbReceiveData(connection, buffer, length);
  }
  if (!platform::SetReceiveTimeout(connection.socket,
                                   connection.data_timeout_ms)) {
    return Fail(LinkCause::kIoError);
  }
  return TcpReceive(connection, buffer, length, connection.data_timeout_ms,
                    true, trace_path, trace_switch);
}

}  // namespace refloq::link

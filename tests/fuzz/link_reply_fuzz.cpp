// Any bytes as what a scanner sends back, assembled by the link into a
// command's reply or a data phase, over TCP (a connected stream that
// brings the bytes in pieces of a size the input chooses, then closes) or
// the USB still-image device (a list of reads, each refused, gone or
// bringing some bytes).
//
// Input: byte 0 the operation (32-byte reply, 108-byte reply, a data phase
// of 1 to 1024 bytes with its length in byte 2 and 3), byte 1 the transport
// and, for TCP, the piece size; then the stream, or the USB reads as
// [kind, count, bytes...].
//
// Checks what the link promises: over TCP a phase succeeds exactly when
// the stream holds its length, and then holds the stream's first bytes;
// over USB a fixed reply succeeds only from one read that brought it
// whole, and holds that read's bytes.
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "link/command_exchange.h"
#include "link/device_connection.h"
#include "platform/clock.h"
#include "platform/socket.h"

namespace {

using namespace refloq;

void Require(bool holds) {
  if (!holds) std::abort();
}

// The USB reads of the input; once they run out the device is gone.
class InputDevice final : public platform::StillImageDevice {
 public:
  explicit InputDevice(std::span<const std::uint8_t> reads) : reads_(reads) {}

  bool ReadDescriptor(platform::DeviceDescriptor&) override { return false; }
  platform::UsbWriteResult Write(const std::uint8_t*, std::uint32_t length,
                                 std::uint32_t) override {
    return {platform::UsbWriteStatus::kDone, length};
  }
  platform::UsbReadResult Read(std::uint8_t* buffer,
                               std::uint32_t length) override {
    if (reads_.size() < 2) return {false, 0, true};
    const std::uint8_t kind = reads_[0] % 8;
    std::uint32_t count = std::min<std::uint32_t>(reads_[1], length);
    reads_ = reads_.subspan(2);
    if (kind == 0) return {false, 0, false};
    if (kind == 1) return {false, 0, true};
    count = std::min<std::uint32_t>(count,
                                    static_cast<std::uint32_t>(reads_.size()));
    std::memcpy(buffer, reads_.data(), count);
    last_.assign(reads_.begin(), reads_.begin() + count);
    reads_ = reads_.subspan(count);
    return {true, count, false};
  }
  bool SendVendorRequest(const platform::VendorRequest&, std::uint8_t*,
                         std::uint32_t) override {
    return false;
  }
  // The bytes of the last read that brought any.
  const std::vector<std::uint8_t>& last() const { return last_; }

 private:
  std::span<const std::uint8_t> reads_;
  std::vector<std::uint8_t> last_;
};

constexpr std::uint8_t kBlock[16] = {0x30, 0x02, 0x02};

enum class Operation { kReply, kLongReply, kData };

bool Run(link::DeviceConnection& connection, Operation operation,
         std::uint8_t* out, std::uint32_t length) {
  switch (operation) {
    case Operation::kReply:
      return link::ExchangeCommand(connection, kBlock, out).ok();
    case Operation::kLongReply:
      return link::ExchangeCommandLong(connection, kBlock, out).ok();
    case Operation::kData:
      break;
  }
  return link::ReceiveData(connection, out, length, {}, 0).ok();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size < 4) return 0;
  const auto operation = static_cast<Operation>(data[0] % 3);
  std::uint32_t length = link::kReplySize;
  if (operation == Operation::kLongReply) length = link::kLongReplySize;
  if (operation == Operation::kData) {
    length = 1 + ((std::uint32_t{data[2]} << 8 | data[3]) % 1024);
  }
  const bool usb = (data[1] & 1) != 0;
  const std::size_t piece = 1 + (data[1] >> 1);
  const std::span<const std::uint8_t> stream(data + 4, size - 4);
  std::vector<std::uint8_t> out(length, 0xEE);

  link::DeviceConnection connection;
  // USB: the pauses between short reads and the limits in microseconds.
  // TCP: the real limits, so a slow machine never ends a phase whose bytes
  // are all there.
  platform::Clock::SetScale(usb ? 1000 : 1);
  if (usb) {
    auto device = std::make_unique<InputDevice>(stream);
    const InputDevice& reads = *device;
    connection.usb_device = std::move(device);
    const bool ok = Run(connection, operation, out.data(), length);
    if (ok && operation != Operation::kData) {
      Require(reads.last().size() == length);
      Require(std::equal(out.begin(), out.end(), reads.last().begin()));
    }
    return 0;
  }

  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) return 0;
  // The whole stream waits in the pair's buffer, then the scanner closes.
  const ssize_t written = write(ends[1], stream.data(), stream.size());
  shutdown(ends[1], SHUT_WR);
  connection.socket = static_cast<platform::SocketHandle>(ends[0]);
  bool ok = false;
  {
    const platform::ScopedTransferLimit pieces(piece);
    ok = Run(connection, operation, out.data(), length);
  }
  close(ends[0]);
  close(ends[1]);
  if (written != static_cast<ssize_t>(stream.size())) return 0;
  Require(ok == (stream.size() >= length));
  if (ok) Require(std::equal(out.begin(), out.end(), stream.begin()));
  return 0;
}

/*
 * Carries one command over an open connection by decoding its block and picking the phases from
 * the transfer type. The choices are a status exchange alone, the exchange followed by data in or
 * out, or the block, then the data, then a separate 32-byte reply. Each phase yields a LinkStatus
 * that tests false on failure. The function returns the first failing status unchanged, so later
 * phases never run.
 */
#include "protocol/run_command.h"

#include <array>

#include "link/command_exchange.h"
#include "protocol/command_catalogue.h"
#include "protocol/device_status.h"

namespace refloq::protocol {
namespace {

// Data phases pass an empty trace path and the switch off.
constexpr std::string_view kNoTracePath;
constexpr int kTraceOff = 0;

}  // namespace

link::LinkStatus RunCommand(link::DeviceConnection& connection,
                            const CommandBlockBytes& block,
                            const CommandBuffers& buffers) {
  const sKestoCommandBlock fields = DecodeCommandBlock(block.data());
  // Room for the longest reply, so a caller that passes no reply buffer still lets the whole reply
  // arrive here, where it is then dropped.
  std::array<std::uint8_t, kStatusExtReplySize> scratch{};
  std::uint8_t* reply = buffers.reply ? buffers.reply : scratch.data();
  const bool has_data = fields.dwLength > 0;
  // Returned on every path that refuses to send anything: a data phase whose buffer is missing, or
  // an unknown transfer type.
  const link::LinkStatus not_run = Fail(link::LinkCause::kIoError);

  switch (fields.bTransferType) {
    case TRANSFER_STATUS:
      // Only a command whose reply size is the extended one uses the long exchange; every other
      // status command reads the 32-byte reply.
      if (StatusReplySize(fields.bCommand) == kStatusExtReplySize) {
        return link::ExchangeCommandLong(connection, block.data(), reply);
      }
      return link::ExchangeCommand(connection, block.data(), reply);
    case TRANSFER_READ: {
      // A zero dwLength needs no buffer, so a null data_in is accepted then.
      if (has_data && !buffers.data_in) return not_run;
      const link::LinkStatus exchanged =
          link::ExchangeCommand(connection, block.data(), reply);
      if (!exchanged) return exchanged;
      return link::ReceiveData(connection, buffers.data_in, fields.dwLength,
                               kNoTracePath, kTraceOff);
    }
    case TRANSFER_WRITE: {
      if (has_data && !buffers.data_out) return not_run;
      const link::LinkStatus exchanged =
          link::ExchangeCommand(connection, block.data(), reply);
      if (!exchanged) return exchanged;
      return link::SendData(connection, buffers.data_out, fields.dwLength,
                            kNoTracePath, kTraceOff);
    }
    // Here the reply comes after the data, so the block goes alone and the reply is read last with
    // ReceiveData, into reply or scratch.
    case TRANSFER_WRITE_REPLY_AFTER: {
      if (has_data && !buffers.data_out) return not_run;
      const link::LinkStatus sent =
          link::SendCommandOnly(connection, block.data());
      if (!sent) return sent;
      const link::LinkStatus data_sent =
          link::SendData(connection, buffers.data_out, fields.dwLength,
                         kNoTracePath, kTraceOff);
      if (!data_sent) return data_sent;
      return link::ReceiveData(connection, reply, kStatusReplySize,
                               kNoTracePath, kTraceOff);
    }
    default:
      return not_run;
  }
}

}  // namespace refloq::protocol

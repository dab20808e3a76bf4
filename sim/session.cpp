/*
 * Runs the scanner's side of one connection: host bytes pushed in through Receive are assembled
 * into fixed-size command blocks and then, depending on the block's transfer type, into a data
 * phase of dwLength bytes. Each block and each data phase is written to the engine's wire log, and
 * the engine's Dispatch produces the replies. Nothing is written to a socket here; replies, pauses
 * and closes are queued as SessionActions that the transport drains in order with NextAction.
 * Before anything is queued, a fault taken from the engine for the phase can truncate, split,
 * delay, corrupt or suppress it. stage_ decides what incoming bytes mean, and kMute or kClosed
 * makes the session ignore the rest.
 */
#include "sim/session.h"

#include <algorithm>

#include "protocol/byte_order.h"
#include "protocol/command_catalogue.h"
#include "protocol/device_status.h"
#include "sim/device_engine.h"
#include "sim/digest.h"

namespace refloq::sim {
namespace {

// Pause between the two pieces of a split phase unless the fault names one.
constexpr std::uint32_t kSplitPauseMs = 10;

// What a garbage phase starts with: the command signature byte-swapped.
constexpr std::uint32_t kGarbageSignature = 0x30020000;

// Pads with zeros or truncates to exactly `size`: a 10-byte reply fitted to 16 gains six zero
// bytes.
std::vector<std::uint8_t> Fit(std::vector<std::uint8_t> bytes,
                              std::uint32_t size) {
  bytes.resize(size, 0);
  return bytes;
}

SessionAction SendAction(std::vector<std::uint8_t> bytes) {
  return {SessionAction::Kind::kSend, std::move(bytes), 0};
}

SessionAction PauseAction(std::uint32_t ms) {
  return {SessionAction::Kind::kPause, {}, ms};
}

}  // namespace

Session::Session(DeviceEngine& engine, std::uint64_t id, std::string transport)
    : engine_(engine), id_(id), transport_(std::move(transport)) {}

// A data phase that never finished, for example because the host disconnected partway, is still
// recorded, as incomplete.
Session::~Session() {
  if (!data_recorded_) RecordData(false);
}

// One call may hold parts of several blocks and data phases, and a block may arrive over many
// calls; each pass consumes only what the current stage still needs, and the rest is handled by
// the next pass in the new stage.
void Session::Receive(std::span<const std::uint8_t> bytes) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::size_t left = bytes.size() - at;
    if (stage_ == Stage::kBlock) {
      // Takes only what completes the block, so bytes beyond it belong to whatever the block
      // starts.
      const std::size_t take = std::min<std::size_t>(
          protocol::kCommandBlockSize - block_bytes_.size(), left);
      block_bytes_.insert(block_bytes_.end(), bytes.begin() + at,
                          bytes.begin() + at + take);
      at += take;
      if (block_bytes_.size() == protocol::kCommandBlockSize) OnBlock();
    } else if (stage_ == Stage::kDataFromHost) {
      std::uint32_t stop = data_length_;
      // A close fault stops intake early: with data_length_ 1000 and a close point of 10, only 10
      // bytes are taken and the entry records them as incomplete.
      if (close_data_at_) stop = std::min(stop, *close_data_at_);
      const std::size_t take = std::min<std::size_t>(stop - data_.size(), left);
      data_.insert(data_.end(), bytes.begin() + at, bytes.begin() + at + take);
      at += take;
      if (close_data_at_ && data_.size() == *close_data_at_) {
        // Complete only when the close point equals the full length.
        RecordData(data_.size() == data_length_);
        QueueClose();
      } else if (data_.size() == data_length_) {
        OnDataComplete();
      }
    } else {
      return;  // silent or closed: the rest is swallowed
    }
  }
}

// Actions come out first in, first out, in the order they were queued.
std::optional<SessionAction> Session::NextAction() {
  if (actions_.empty()) return std::nullopt;
  SessionAction action = std::move(actions_.front());
  actions_.pop_front();
  return action;
}

// The block is logged before it is checked, so the wire log also holds invalid blocks.
void Session::OnBlock() {
  block_ = protocol::DecodeCommandBlock(block_bytes_.data());
  WireEntry entry;
  entry.kind = WireEntry::Kind::kBlock;
  entry.session = id_;
  entry.transport = transport_;
  entry.bytes = block_bytes_;
  entry.block = block_;
  engine_.Append(std::move(entry));
  block_bytes_.clear();

  // A block without the signature or with an unknown transfer type leaves
  // the framing unknown: the scanner drops the connection.
  if (block_.dwSignature != protocol::kCommandSignature ||
      !protocol::IsKnownTransferType(block_.bTransferType)) {
    QueueClose();
    return;
  }
  const bool has_data_phase = block_.bTransferType != protocol::TRANSFER_STATUS;
  // Status transfers have no data phase, so their dwLength is not checked against kMaxDataLength.
  if (has_data_phase && block_.dwLength > kMaxDataLength) {
    QueueClose();
    return;
  }

  switch (block_.bTransferType) {
    case protocol::TRANSFER_STATUS: {
      // The reply size depends on the command, and Fit makes the reply exactly that long.
      const std::uint32_t size = protocol::StatusReplySize(block_.bCommand);
      Emit(Fit(engine_.Dispatch({block_, {}}).reply, size), FaultPhase::kReply);
      break;
    }
    case protocol::TRANSFER_READ: {
      Response response = engine_.Dispatch({block_, {}});
      Emit(Fit(std::move(response.reply), protocol::kStatusReplySize),
           FaultPhase::kReply);
      // A reply fault may have muted or closed the session; in that case the data phase is not
      // sent.
      if (stage_ != Stage::kBlock) break;
      if (response.withhold_data) {
        QueueClose();
        break;
      }
      // The data is fitted to exactly the dwLength the host asked for.
      Emit(Fit(std::move(response.data), block_.dwLength),
           FaultPhase::kDataToHost);
      break;
    }
    case protocol::TRANSFER_WRITE:
      // TRANSFER_WRITE replies before its data arrives; unless that reply muted or closed the
      // session, the data is then collected as for TRANSFER_WRITE_REPLY_AFTER.
      Emit(engine_.StatusReply(protocol::kStatusReplySize), FaultPhase::kReply);
      if (stage_ != Stage::kBlock) break;
      [[fallthrough]];
    case protocol::TRANSFER_WRITE_REPLY_AFTER: {
      // Resets the per-phase state; data_recorded_ false makes this phase due for one record.
      data_.clear();
      data_length_ = block_.dwLength;
      close_data_at_.reset();
      stage_ = Stage::kDataFromHost;
      data_recorded_ = false;
      // Only stall, close and silent change a data-from-host phase; any other action taken here
      // has no effect.
      if (auto fault = engine_.TakeFault(block_, FaultPhase::kDataFromHost)) {
        switch (fault->action) {
          case FaultAction::kStall:
            actions_.push_back(PauseAction(fault->stall_ms));
            break;
          case FaultAction::kClose:
            // The close point is capped at the data length, so a byte count larger than the data
            // closes after the full data.
            close_data_at_ = std::min(fault->bytes, data_length_);
            break;
          case FaultAction::kSilent:
            // Marked recorded so a muted phase leaves no data entry, not even from the destructor.
            data_recorded_ = true;
            stage_ = Stage::kMute;
            return;
          default:
            break;
        }
      }
      // With nothing left to receive, Receive would never reach its checks, so a close point of 0
      // or a zero-length phase is settled here.
      if (close_data_at_ && *close_data_at_ == 0) {
        RecordData(data_length_ == 0);
        QueueClose();
      } else if (data_length_ == 0) {
        OnDataComplete();
      }
      break;
    }
  }
}

void Session::OnDataComplete() {
  // Back to block stage before dispatch, so bytes after the data are read as the next block.
  stage_ = Stage::kBlock;
  // The handler runs first, so that once the record shows the data its
  // effect is in the state (nothing follows a TRANSFER_WRITE's data).
  Response response = engine_.Dispatch({block_, data_});
  RecordData(true);
  data_.clear();
  // Gives back the buffer, which may have grown up to kMaxDataLength.
  data_.shrink_to_fit();
  // Only TRANSFER_WRITE_REPLY_AFTER still owes a reply; TRANSFER_WRITE sent its reply in OnBlock.
  if (block_.bTransferType == protocol::TRANSFER_WRITE_REPLY_AFTER) {
    Emit(Fit(std::move(response.reply), protocol::kStatusReplySize),
         FaultPhase::kReply);
  }
}

void Session::Emit(std::vector<std::uint8_t> bytes, FaultPhase phase) {
  // At most one fault is taken per emitted phase.
  const std::optional<Fault> fault = engine_.TakeFault(block_, phase);
  if (!fault) {
    actions_.push_back(SendAction(std::move(bytes)));
    return;
  }
  // The fault's byte count, capped at the length: for a 16-byte reply and bytes 10, `first` is 10.
  const std::size_t first = std::min<std::size_t>(fault->bytes, bytes.size());
  switch (fault->action) {
    case FaultAction::kSilent:
      // Nothing is sent, and every later host byte is ignored.
      stage_ = Stage::kMute;
      return;
    case FaultAction::kClose:
      if (first > 0) {
        actions_.push_back(SendAction({bytes.begin(), bytes.begin() + first}));
      }
      QueueClose();
      return;
    case FaultAction::kSplit: {
      // With bytes 0 the cut is in the middle: 16 bytes go out as 8, a 10 ms pause, and 8. A count
      // of at least the length sends everything and then only the pause.
      const std::size_t cut = fault->bytes ? first : bytes.size() / 2;
      actions_.push_back(SendAction({bytes.begin(), bytes.begin() + cut}));
      actions_.push_back(
          PauseAction(fault->stall_ms ? fault->stall_ms : kSplitPauseMs));
      if (cut < bytes.size()) {
        actions_.push_back(SendAction({bytes.begin() + cut, bytes.end()}));
      }
      return;
    }
    case FaultAction::kShort:
      // Only the prefix is sent and the stage stays as it is, so the session goes on reading.
      if (first > 0) {
        actions_.push_back(SendAction({bytes.begin(), bytes.begin() + first}));
      }
      return;
    case FaultAction::kStall:
      actions_.push_back(PauseAction(fault->stall_ms));
      actions_.push_back(SendAction(std::move(bytes)));
      return;
    case FaultAction::kErrorCode:
      // Only replies of four bytes or more get the code, stored little-endian in the first four
      // bytes; data phases are sent unchanged.
      if (phase == FaultPhase::kReply && bytes.size() >= 4) {
        protocol::StoreLe32(bytes.data(), fault->error_code);
      }
      actions_.push_back(SendAction(std::move(bytes)));
      return;
    case FaultAction::kGarbage: {
      // A wrong signature where a status record's dwLastErr stands, and
      // every other field at its largest: wFWInfo, progress, sleep, lengths.
      std::fill(bytes.begin(), bytes.end(), std::uint8_t{0xFF});
      if (bytes.size() >= 4) {
        protocol::StoreLe32(bytes.data(), kGarbageSignature);
      }
      actions_.push_back(SendAction(std::move(bytes)));
      return;
    }
    case FaultAction::kOverlong:
      // Adds `bytes` 0xFF bytes: 16 bytes with bytes 4 go out as 20.
      bytes.resize(bytes.size() + fault->bytes, std::uint8_t{0xFF});
      actions_.push_back(SendAction(std::move(bytes)));
      return;
  }
}

void Session::QueueClose() {
  // Queued behind earlier sends, so whatever was owed goes out before the close.
  actions_.push_back({SessionAction::Kind::kClose, {}, 0});
  closed_ = true;
  // kClosed makes Receive discard any further bytes.
  stage_ = Stage::kClosed;
}

// Sets data_recorded_ so the phase is not recorded again by the destructor.
void Session::RecordData(bool complete) {
  data_recorded_ = true;
  WireEntry entry;
  entry.kind = WireEntry::Kind::kData;
  entry.session = id_;
  entry.transport = transport_;
  entry.block = block_;
  // `length` counts the bytes actually received, which can be fewer than the block's dwLength.
  entry.length = static_cast<std::uint32_t>(data_.size());
  entry.complete = complete;
  entry.sha256 = Sha256Hex(data_);
  // The hash covers all received data, but only the first kKeptDataBytes bytes are kept in the
  // entry.
  entry.bytes.assign(
      data_.begin(),
      data_.begin() + std::min<std::size_t>(data_.size(), kKeptDataBytes));
  engine_.Append(std::move(entry));
}

}  // namespace refloq::sim

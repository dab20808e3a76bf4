#pragma once
// The deciphered firmware image and the routine that deciphers a container.
#include <cstdint>
#include <limits>
#include <memory>
#include <span>

#include "firmware/firmware_bytes.h"
#include "platform/result.h"

namespace refloq::firmware {

// The longest container there can be: its length is a signed 32-bit count.
inline constexpr std::size_t kMaxContainerBytes =
    static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());

// Why an image did not load.
enum class FirmwareCause : std::uint8_t {
  kMissing,    // the stored image could not be found or read, or is empty
  kCorrupted,  // it failed the header check or did not decipher cleanly
               // (or its payload found no memory), or no container was named
};

using FirmwareStatus = Status<FirmwareCause>;

// The image the main window holds for its update jobs.  The window owns
// it and replaces or releases it only while no job runs; a job keeps a copy
// of the shared pointer (never of the bytes) and only reads through it.
struct FirmwareImage {
  // The deciphered payload, exactly `size` bytes; null when none.
  std::shared_ptr<const FirmwareBytes> data;
  std::int32_t size = 0;

  // The payload as a read-only view; empty when none is loaded.
  std::span<const std::uint8_t> Bytes() const noexcept;
  // Drops this holder's reference and clears both fields.
  void Release() noexcept;
};

// Sees a payload while DecryptFirmwareImage deciphers it, so that work on
// the bytes (a hash, say) can start before the whole image is there.
// Called on the deciphering thread.
class PayloadPieceSink {
 public:
  virtual ~PayloadPieceSink() = default;
  // The next bytes of the payload, in order, at their place in the buffer
  // that is handed out on success; they are not changed afterwards.
  virtual void Piece(std::span<const std::uint8_t> bytes) = 0;
  // The load failed after pieces were seen: the buffer they lie in is
  // released as soon as this returns, so anything still reading them must
  // have stopped by then.  Not called on success.
  virtual void Abandon() = 0;
};

// Deciphers a stored container (header block + body) into a new buffer.
//
// firmware_data must be null on entry, else the call fails and leaves it
// untouched.  firmware_size is set to 0 first.  Every failure is
// kCorrupted.  Fails when the container is
// 32 bytes or shorter or longer than a signed 32-bit count, when the header
// check fails, when memory is short, and when the body does not decipher
// cleanly (not a whole number of blocks, bad final padding) or deciphers to
// nothing: a damaged body is never handed on as a shorter image.  On
// success the buffer holds exactly firmware_size bytes, and the whole image
// exists at most twice (stored bytes and this buffer) during the call.
// The body is deciphered in pieces (kDecipherPieceBytes); `sink`, when
// given, sees each piece of the payload as soon as it is final.
[[nodiscard]] FirmwareStatus DecryptFirmwareImage(
    std::span<const std::uint8_t> stored, std::int32_t& firmware_size,
    std::unique_ptr<FirmwareBytes>& firmware_data,
    PayloadPieceSink* sink = nullptr);

}  // namespace refloq::firmware

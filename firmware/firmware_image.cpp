#include "firmware/firmware_image.h"

#include <new>

#include "firmware/aes_decrypt.h"
#include "firmware/firmware_header.h"

namespace refloq::firmware {

std::span<const std::uint8_t> FirmwareImage::Bytes() const noexcept {
  if (!data) return {};
  return {data->data(), data->size()};
}

void FirmwareImage::Release() noexcept {
  data.reset();
  size = 0;
}

FirmwareStatus DecryptFirmwareImage(
    std::span<const std::uint8_t> stored, std::int32_t& firmware_size,
    std::unique_ptr<FirmwareBytes>& firmware_data, PayloadPieceSink* sink) {
  const FirmwareStatus corrupted = Fail(FirmwareCause::kCorrupted);
  firmware_size = 0;
  if (stored.data() == nullptr || firmware_data != nullptr ||
      stored.size() <= kHeaderBlockSize || stored.size() > kMaxContainerBytes ||
      !CheckFirmwareHeader(stored.data())) {
    return corrupted;
  }
  const std::size_t body_size = stored.size() - kHeaderBlockSize;
  // The body deciphers straight into the buffer that is handed out; its
  // few padding bytes are then cut off without a copy.  The buffer is not
  // zeroed first (the cipher writes every byte of it), and the cipher maps
  // the pages of each piece in one call rather than page by page.
  std::unique_ptr<FirmwareBytes> plain(new (std::nothrow) FirmwareBytes);
  if (!plain) return corrupted;
  try {
    plain->resize(body_size);
  } catch (const std::bad_alloc&) {
    return corrupted;
  }
  bool piece_seen = false;
  PlaintextPieces on_piece;
  if (sink != nullptr) {
    on_piece = [sink, &piece_seen](std::span<const std::uint8_t> piece) {
      piece_seen = true;
      sink->Piece(piece);
    };
  }
  const DecipherResult result =
      AesDecipher(stored.data() + kHeaderBlockSize, plain->data(),
                  static_cast<std::int32_t>(body_size), on_piece);
  if (!result.clean || result.count <= 0) {
    if (piece_seen) sink->Abandon();
    return corrupted;
  }
  plain->resize(static_cast<std::size_t>(result.count));
  firmware_size = result.count;
  firmware_data = std::move(plain);
  return {};
}

}  // namespace refloq::firmware

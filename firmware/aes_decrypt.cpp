#include "firmware/aes_decrypt.h"

#include <openssl/evp.h>

#include <algorithm>

#include "firmware/cipher_key.h"
#include "platform/page_memory.h"

namespace refloq::firmware {
namespace {

// How far ahead of the cipher the pages are mapped: two pieces, so that a
// 2 MiB huge page is cleared before the cipher reaches it.
constexpr std::size_t kMapAheadBytes = 2 * kDecipherPieceBytes;

}  // namespace

DecipherResult AesDecipher(const std::uint8_t* input, std::uint8_t* output,
                           std::int32_t byte_count,
                           const PlaintextPieces& on_piece) {
  DecipherResult result;
  if (input == nullptr || output == nullptr || byte_count < 0) return result;
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  if (ctx == nullptr) return result;
  CipherKey cipher_key = BuildCipherKey();
  const bool initialised =
      EVP_DecryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr, cipher_key.key.data(),
                         cipher_key.iv.data()) == 1;
  WipeCipherKey(cipher_key);
  // Piece by piece through one context: the chain and the held-back final
  // block carry over, so the plaintext is the same as from one update
  // call, and each update writes exactly where the previous one stopped.
  bool update_ok = initialised;
  std::size_t written = 0;
  const auto length = static_cast<std::size_t>(byte_count);
  // Large inputs have their stored and output pages mapped ahead of the
  // cipher: the first piece's just before it, then each time a piece is
  // shown, the pages a window further on.  The kernel clears fresh output
  // pages while the previous piece is used, and no piece waits for them.
  const bool map_ahead = length >= kDecipherPieceBytes;
  std::size_t mapped = 0;
  const auto map_up_to = [&](std::size_t end) {
    end = std::min(end, length);
    if (!map_ahead || mapped >= end) return;
    platform::PrepareForReading({input + mapped, end - mapped});
    platform::PrepareForWriting({output + mapped, end - mapped});
    mapped = end;
  };
  for (std::size_t offset = 0; update_ok && offset < length;) {
    const std::size_t piece = std::min(kDecipherPieceBytes, length - offset);
    map_up_to(offset + piece);
    int updated = 0;
    update_ok = EVP_DecryptUpdate(ctx, output + written, &updated,
                                  input + offset, static_cast<int>(piece)) == 1;
    if (update_ok && updated > 0 && on_piece) {
      on_piece({output + written, static_cast<std::size_t>(updated)});
    }
    written += update_ok ? static_cast<std::size_t>(updated) : 0;
    offset += piece;
    map_up_to(offset + kMapAheadBytes);
  }
  int finished = 0;
  const bool final_ok =
      update_ok && EVP_DecryptFinal_ex(ctx, output + written, &finished) == 1;
  EVP_CIPHER_CTX_free(ctx);
  if (final_ok && finished > 0 && on_piece) {
    on_piece({output + written, static_cast<std::size_t>(finished)});
  }
  result.count =
      update_ok ? static_cast<std::int32_t>(written) + (final_ok ? finished : 0)
                : 0;
  result.clean = final_ok && length > 0;
  return result;
}

std::int32_t AesDecryptBuffer(const std::uint8_t* input, std::uint8_t* output,
                              std::int32_t length) {
  return AesDecipher(input, output, length).count;
}

}  // namespace refloq::firmware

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

DecipherResult AesDecipher(const std::uint8_t* pIn, std::uint8_t* pOut,
                           std::int32_t nLength,
                           const PlaintextPieces& onPiece) {
  DecipherResult result;
  if (pIn == nullptr || pOut == nullptr || nLength < 0) return result;
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  if (ctx == nullptr) return result;
  CipherKey cipherKey = BuildCipherKey();
  const bool initialised =
      EVP_DecryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr, cipherKey.key.data(),
                         cipherKey.iv.data()) == 1;
  WipeCipherKey(cipherKey);
  // Piece by piece through one context: the chain and the held-back final
  // block carry over, so the plaintext is the same as from one update
  // call, and each update writes exactly where the previous one stopped.
  bool updateOk = initialised;
  std::size_t written = 0;
  const auto length = static_cast<std::size_t>(nLength);
  // Large inputs have their stored and output pages mapped ahead of the
  // cipher: the first piece's just before it, then each time a piece is
  // shown, the pages a window further on.  The kernel clears fresh output
  // pages while the previous piece is used, and no piece waits for them.
  const bool mapAhead = length >= kDecipherPieceBytes;
  std::size_t mapped = 0;
  const auto mapUpTo = [&](std::size_t end) {
    end = std::min(end, length);
    if (!mapAhead || mapped >= end) return;
    platform::PrepareForReading({pIn + mapped, end - mapped});
    platform::PrepareForWriting({pOut + mapped, end - mapped});
    mapped = end;
  };
  for (std::size_t offset = 0; updateOk && offset < length;) {
    const std::size_t piece = std::min(kDecipherPieceBytes, length - offset);
    mapUpTo(offset + piece);
    int updated = 0;
    updateOk = EVP_DecryptUpdate(ctx, pOut + written, &updated, pIn + offset,
                                 static_cast<int>(piece)) == 1;
    if (updateOk && updated > 0 && onPiece) {
      onPiece({pOut + written, static_cast<std::size_t>(updated)});
    }
    written += updateOk ? static_cast<std::size_t>(updated) : 0;
    offset += piece;
    mapUpTo(offset + kMapAheadBytes);
  }
  int finished = 0;
  const bool finalOk =
      updateOk && EVP_DecryptFinal_ex(ctx, pOut + written, &finished) == 1;
  EVP_CIPHER_CTX_free(ctx);
  if (finalOk && finished > 0 && onPiece) {
    onPiece({pOut + written, static_cast<std::size_t>(finished)});
  }
  result.nCount =
      updateOk ? static_cast<std::int32_t>(written) + (finalOk ? finished : 0)
               : 0;
  result.clean = finalOk && nLength > 0;
  return result;
}

std::int32_t AesDecryptBuffer(const std::uint8_t* pIn, std::uint8_t* pOut,
                              std::int32_t nLength) {
  return AesDecipher(pIn, pOut, nLength).nCount;
}

}  // namespace refloq::firmware

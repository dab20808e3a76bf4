/*
 * Enciphers firmware containers with the derived key and IV. AesEncipher uses a fresh OpenSSL
 * context per call and wipes the key right after. PackFirmwareContainer calls it twice, for the
 * marker block and for the payload, and joins the two outputs.
 */
#include "firmware/container_writer.h"

#include <openssl/evp.h>

#include <limits>

#include "firmware/cipher_key.h"
#include "firmware/firmware_header.h"

namespace refloq::firmware {

std::vector<std::uint8_t> AesEncipher(std::span<const std::uint8_t> plain,
                                      bool pad) {
  constexpr std::size_t kBlock = 16;
  // The limit leaves room for one padding block within the int count that EVP_EncryptUpdate takes.
  if (plain.size() > static_cast<std::size_t>(std::numeric_limits<int>::max() -
                                              int{kBlock}) ||
      (!pad && plain.size() % kBlock != 0)) {
    return {};
  }
  // One block beyond the input covers PKCS#7 padding of 1 to 16 bytes: 32 bytes in give 48 out.
  std::vector<std::uint8_t> out(plain.size() + kBlock);
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  if (ctx == nullptr) return {};
  CipherKey cipher_key = BuildCipherKey();
  int updated = 0;
  int finished = 0;
  // The chain stops at the first failing step, and the key is wiped and the context freed
  // whichever way it ends.
  const bool ok =
      EVP_EncryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr, cipher_key.key.data(),
                         cipher_key.iv.data()) == 1 &&
      EVP_CIPHER_CTX_set_padding(ctx, pad ? 1 : 0) == 1 &&
      EVP_EncryptUpdate(ctx, out.data(), &updated, plain.data(),
                        static_cast<int>(plain.size())) == 1 &&
      EVP_EncryptFinal_ex(ctx, out.data() + updated, &finished) == 1;
  WipeCipherKey(cipher_key);
  EVP_CIPHER_CTX_free(ctx);
  if (!ok) return {};
  out.resize(static_cast<std::size_t>(updated + finished));
  return out;
}

std::vector<std::uint8_t> PackFirmwareContainer(
    std::span<const std::uint8_t> payload) {
  // The 16 subtracted is the most padding the body can gain, so header plus body still fits a
  // signed 32-bit length.
  if (payload.empty() ||
      payload.size() >
          static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()) -
              kHeaderBlockSize - 16) {
    return {};
  }
  const auto marker = MarkerBlock();
  std::vector<std::uint8_t> container = AesEncipher(marker);
  const std::vector<std::uint8_t> body = AesEncipher(payload);
  // With padding, the 16-byte marker must encipher to exactly 32 bytes, the size
  // CheckFirmwareHeader deciphers.
  if (container.size() != kHeaderBlockSize || body.empty()) return {};
  container.insert(container.end(), body.begin(), body.end());
  return container;
}

}  // namespace refloq::firmware

#pragma once
// AES-256-CBC deciphering of firmware container parts with the tool's own
// key and IV (PKCS#7 padding on), through OpenSSL's EVP interface.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

namespace refloq::firmware {

struct DecipherResult {
  // Plaintext bytes written: the whole blocks, less the padding when the
  // final block carried valid padding.
  std::int32_t count = 0;
  // True only when every cipher step succeeded: the input was a whole,
  // non-zero number of blocks and the final block's padding was valid.
  bool clean = false;
};

// The input is deciphered in pieces of this many bytes, one cipher context
// across them, so that each piece of plaintext can be used (hashed, say)
// while it is still in the cache and while the next one is deciphered.
inline constexpr std::size_t kDecipherPieceBytes = 1024 * 1024;

// Receives each run of plaintext as soon as it is final, in order, at its
// place in the output buffer: concatenated, the runs are the count bytes
// of the result.  Called on the deciphering thread.
using PlaintextPieces = std::function<void(std::span<const std::uint8_t>)>;

// Deciphers length bytes at input into output, which must have room for
// length bytes.  input and output may be the same buffer (deciphering in
// place) but must not otherwise overlap.  Each call uses a fresh cipher
// context, so calls may run on several threads at once.  on_piece, when
// given, sees the plaintext piece by piece; when the result is not clean,
// the runs it saw are no payload.
[[nodiscard]] DecipherResult AesDecipher(const std::uint8_t* input,
                                         std::uint8_t* output,
                                         std::int32_t length,
                                         const PlaintextPieces& on_piece = {});

// The count alone: a final block with bad padding adds nothing, a partial
// final block is dropped.  The header check relies on exactly this count.
[[nodiscard]] std::int32_t AesDecryptBuffer(const std::uint8_t* input,
                                            std::uint8_t* output,
                                            std::int32_t length);

}  // namespace refloq::firmware

/*
 * Enciphers a payload with AES-256-CBC under a key and IV drawn from RAND_bytes, then writes the
 * ciphertext to a new temporary file. It keeps the file's path, the key and IV as lower-case hex,
 * and the ciphertext length for the caller. The destructor deletes the file once Write has created
 * one.
 */
#include "tools/firmware_bench/openssl_body.h"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace refloq::bench {
namespace {

// Two lower-case hex digits per byte; pair holds both plus the terminating zero that snprintf
// writes.
std::string Hex(std::span<const std::uint8_t> bytes) {
  std::string hex;
  char pair[3];
  for (std::uint8_t byte : bytes) {
    std::snprintf(pair, sizeof pair, "%02x", byte);
    hex += pair;
  }
  return hex;
}

}  // namespace

OpensslBody::~OpensslBody() {
  if (!path_.empty()) unlink(path_.c_str());
}

bool OpensslBody::Write(std::span<const std::uint8_t> payload) {
  std::array<std::uint8_t, 32> key{};
  std::array<std::uint8_t, 16> iv{};
  if (RAND_bytes(key.data(), key.size()) != 1 ||
      RAND_bytes(iv.data(), iv.size()) != 1) {
    return false;
  }
  // CBC padding adds 1 to 16 bytes. For example, a 100-byte payload gives 96 bytes from the update
  // and 16 from the final step, 112 in all, so 16 spare bytes cover every case.
  std::vector<std::uint8_t> body(payload.size() + 16);
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  int updated = 0;
  int finished = 0;
  const bool ok =
      ctx != nullptr &&
      EVP_EncryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr, key.data(),
                         iv.data()) == 1 &&
      EVP_EncryptUpdate(ctx, body.data(), &updated, payload.data(),
                        static_cast<int>(payload.size())) == 1 &&
      EVP_EncryptFinal_ex(ctx, body.data() + updated, &finished) == 1;
  EVP_CIPHER_CTX_free(ctx);
  if (!ok) return false;
  body.resize(static_cast<std::size_t>(updated + finished));

  const char* folder = std::getenv("TMPDIR");
  std::string pattern =
      std::string(folder != nullptr && *folder != 0 ? folder : "/tmp") +
      "/firmware-bench.XXXXXX";
  // mkstemp replaces the XXXXXX in place, so pattern ends up holding the created file's name.
  const int fd = mkstemp(pattern.data());
  if (fd < 0) return false;
  // The path is recorded before writing, so the destructor removes the file even when the write
  // below fails.
  path_ = pattern;
  std::size_t written = 0;
  while (written < body.size()) {
    const ssize_t count =
        write(fd, body.data() + written, body.size() - written);
    if (count <= 0) break;
    written += static_cast<std::size_t>(count);
  }
  close(fd);
  key_hex_ = Hex(key);
  iv_hex_ = Hex(iv);
  length_ = body.size();
  return written == body.size();
}

}  // namespace refloq::bench

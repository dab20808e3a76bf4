#pragma once
// A body for `openssl enc -d`: the payload enciphered with AES-256-CBC and
// PKCS#7 padding under a fresh random key and IV, written to a temporary
// file.  It has the length of the container's body, so openssl does the
// same deciphering work as the tool, without the tool's own key ever
// leaving the firmware library.
#include <cstdint>
#include <span>
#include <string>

namespace refloq::bench {

class OpensslBody {
 public:
  OpensslBody() = default;
  OpensslBody(const OpensslBody&) = delete;
  OpensslBody& operator=(const OpensslBody&) = delete;
  ~OpensslBody();  // removes the file

  // False when the cipher or the file fails.
  bool Write(std::span<const std::uint8_t> payload);

  const std::string& path() const { return path_; }
  const std::string& key_hex() const { return key_hex_; }
  const std::string& iv_hex() const { return iv_hex_; }
  std::size_t length() const { return length_; }

 private:
  std::string path_;
  std::string key_hex_;
  std::string iv_hex_;
  std::size_t length_ = 0;
};

}  // namespace refloq::bench

// Any bytes as the enciphered values of the login.  Input: one byte that
// chooses the reader, one byte n and n bytes of password (at most 64), then
// the text.  The readers 0 to 2 run PBKDF2 (10000 rounds) and make a few
// dozen executions a second; every other mode byte only decodes the text,
// at full speed.
//   0  the text as the scanner's challenge (cut or zero-padded to its 132
//      bytes): deciphered, its value taken, an answer built; the answer must
//      pass the scanner's own check.
//   1  the text, of any length, as an answer the simulated scanner
//      receives: deciphered and checked against a fixed challenge.
//   2  the text as a plaintext: enciphered with a salt from the input and
//      deciphered again, which must give it back in Base64 lines of 64.
//  3+ the text of any length decoded into its salt and ciphertext.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "protocol/login_answer.h"
#include "protocol/login_hex.h"
#include "protocol/login_salted_text.h"
#include "protocol/login_secret.h"

namespace {

using namespace refloq::protocol;

constexpr std::size_t kMaxPassword = 64;
constexpr std::size_t kMaxPlaintext = 512;

void Require(bool holds) {
  if (!holds) std::abort();
}

// Lines of at most 64 Base64 characters, each ending with a line feed.
bool IsBase64Lines(const std::string& text) {
  std::size_t line = 0;
  for (const char c : text) {
    if (c == '\n') {
      if (line == 0 || line > 64) return false;
      line = 0;
    } else {
      ++line;
    }
  }
  return !text.empty() && line == 0;
}

void ChallengeToAnswer(std::span<const std::uint8_t> text,
                       const LoginPassword& password) {
  LoginChallenge challenge{};
  std::copy_n(text.begin(), std::min(text.size(), challenge.size()),
              challenge.begin());
  const std::vector<std::uint8_t> deciphered =
      DecryptSaltedText(challenge, password);
  const ChallengeValue value = ChallengeValueOf(deciphered);
  const HexText nonce = HexSha256(text);
  const LoginAnswer answer = BuildLoginAnswer(value, nonce, password);
  Require(CheckLoginAnswer(answer, value, password));
}

void ReceivedAnswer(std::span<const std::uint8_t> text,
                    const LoginPassword& password) {
  const std::vector<std::uint8_t> deciphered =
      DecryptSaltedText(text, password);
  ChallengeValue value{};
  value.fill('7');
  (void)CheckLoginAnswer(deciphered, value, password);
}

void RoundTrip(std::span<const std::uint8_t> input,
               const LoginPassword& password) {
  std::array<std::uint8_t, kSaltSize> salt{};
  std::copy_n(input.begin(), std::min(input.size(), salt.size()), salt.begin());
  input = input.subspan(std::min(input.size(), salt.size()));
  input = input.first(std::min(input.size(), kMaxPlaintext));
  const std::string text = EncryptSaltedTextWithSalt(input, password, salt);
  Require(IsBase64Lines(text));
  const auto text_bytes = std::span(
      reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  const std::optional<SaltedBinary> parsed = ParseSaltedText(text_bytes);
  Require(parsed && parsed->salt == salt &&
          parsed->cipher.size() == (input.size() / 16 + 1) * 16);
  const std::vector<std::uint8_t> back =
      DecryptSaltedText(text_bytes, password);
  Require(std::equal(back.begin(), back.end(), input.begin(), input.end()));
}

// Decoding alone: a binary too short for the header and one block is
// refused, and nothing is invented beyond what the Base64 holds.
void ParseText(std::span<const std::uint8_t> text) {
  const std::optional<SaltedBinary> parsed = ParseSaltedText(text);
  if (!parsed) return;
  Require(parsed->cipher.size() >= 16);
  Require((parsed->cipher.size() + kSaltedHeaderSize) * 4 <= text.size() * 3);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size < 2) return 0;
  const std::uint8_t mode = data[0];
  const std::size_t password_size =
      std::min<std::size_t>({data[1], kMaxPassword, size - 2});
  const LoginPassword password(
      std::string_view(reinterpret_cast<const char*>(data + 2), password_size));
  const std::span<const std::uint8_t> text(data + 2 + password_size,
                                           size - 2 - password_size);
  switch (mode) {
    case 0:
      ChallengeToAnswer(text, password);
      break;
    case 1:
      ReceivedAnswer(text, password);
      break;
    case 2:
      RoundTrip(text, password);
      break;
    default:
      ParseText(text);
      break;
  }
  return 0;
}

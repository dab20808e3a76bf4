// Any bytes as the datagrams that reach a search while it listens: the
// input is cut into datagrams by two-byte big-endian lengths, and the
// listening loop hands each to what a search gathers from its answers.
// Checks that the gathering keeps its promises: each IPv4 address once,
// never more than its bound, never an address that is no IPv4 text.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

#include "discovery/answer_listener.h"
#include "discovery/search_answers.h"
#include "platform/clock.h"

namespace {

using namespace refloq::discovery;

// The MessageID the answers must hold; a fuzzer finds it in the seeds.
constexpr std::string_view kMessageId = "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0";
constexpr std::size_t kBound = 8;

void Require(bool holds) {
  if (!holds) std::abort();
}

class InputDatagrams final : public DatagramSource {
 public:
  explicit InputDatagrams(std::span<const std::uint8_t> input)
      : input_(input) {}
  std::int64_t Receive(std::span<std::uint8_t> buffer, std::uint32_t) override {
    if (input_.size() < 2) return -1;  // quiet: the cycle ends
    const std::size_t length = std::min<std::size_t>(
        (std::size_t{input_[0]} << 8) | input_[1], input_.size() - 2);
    const std::size_t copied = std::min(length, buffer.size());
    std::memcpy(buffer.data(), input_.data() + 2, copied);
    input_ = input_.subspan(2 + length);
    return static_cast<std::int64_t>(length);
  }

 private:
  std::span<const std::uint8_t> input_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  InputDatagrams datagrams({data, size});
  SearchAnswers answers(kBound);
  const bool ended = ListenForAnswers(
      datagrams, {refloq::platform::Clock::TickCount(), std::nullopt},
      [&](std::string_view answer) {
        answers.Take(answer, kMessageId);
        return false;
      });
  Require(!ended);
  const auto addresses = answers.TakeNew();
  Require(addresses.size() <= kBound);
  for (std::size_t i = 0; i < addresses.size(); ++i) {
    Require(!addresses[i].is_usb());
    Require(ReadIpv4Address(addresses[i].text()).has_value());
    for (std::size_t j = 0; j < i; ++j) {
      Require(addresses[i].ipv4() != addresses[j].ipv4());
    }
  }
  Require(answers.TakeNew().empty());
  return 0;
}

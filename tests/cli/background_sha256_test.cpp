// BackgroundSha256: the hash of pieces handed over while they are made,
// the same as the hash of the whole, and its fallbacks.
#include "cli/background_sha256.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "cli/image_source.h"

namespace refloq::cli {
namespace {

std::vector<std::uint8_t> Bytes(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) {
    bytes[i] = static_cast<std::uint8_t>(i * 13 + (i >> 9));
  }
  return bytes;
}

TEST(BackgroundSha256, HashesPiecesAsTheWholeIsHashed) {
  const std::vector<std::uint8_t> payload = Bytes(3 * 65536 + 11);
  std::vector<std::size_t> everyKiB;  // far more than may wait at once
  for (std::size_t cut = 1024; cut < payload.size(); cut += 1024) {
    everyKiB.push_back(cut);
  }
  const std::string expected = Sha256Hex(payload.data(), payload.size());
  EXPECT_EQ(expected.size(), 64u);
  const std::span<const std::uint8_t> all(payload);
  const struct {
    const char* name;
    std::vector<std::size_t> cuts;  // where one piece ends and the next starts
  } cases[] = {
      {"one piece", {}},
      {"pieces of uneven length", {1, 65536, 65537, 3 * 65536}},
      {"many small pieces, the deciphering held back", everyKiB},
  };
  for (const auto& c : cases) {
    BackgroundSha256 hash;
    std::size_t begin = 0;
    for (const std::size_t cut : c.cuts) {
      hash.Piece(all.subspan(begin, cut - begin));
      begin = cut;
    }
    hash.Piece(all.subspan(begin));
    EXPECT_EQ(hash.HexDigestOf(all), expected) << c.name;
  }
}

TEST(BackgroundSha256, HashesThePayloadItselfWhenThePiecesWereNotIt) {
  const std::vector<std::uint8_t> payload = Bytes(1000);
  const std::span<const std::uint8_t> all(payload);
  const std::string expected = Sha256Hex(payload.data(), payload.size());
  {
    BackgroundSha256 noPieces;  // a loader that showed none
    EXPECT_EQ(noPieces.HexDigestOf(all), expected);
  }
  {
    BackgroundSha256 part;  // the pieces stopped short of the payload
    part.Piece(all.first(500));
    EXPECT_EQ(part.HexDigestOf(all), expected);
  }
  {
    BackgroundSha256 gap;  // not one run of bytes
    gap.Piece(all.first(400));
    gap.Piece(all.subspan(500));
    EXPECT_EQ(gap.HexDigestOf(all.subspan(0, 900)),
              Sha256Hex(payload.data(), 900));
  }
  {
    BackgroundSha256 abandoned;  // a load that failed after some pieces
    abandoned.Piece(all.first(500));
    abandoned.Abandon();
    abandoned.Piece(all.subspan(500));  // ignored once abandoned
    EXPECT_EQ(abandoned.HexDigestOf(all), expected);
  }
}

}  // namespace
}  // namespace refloq::cli

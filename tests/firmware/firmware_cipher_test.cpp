// The header check and DecryptFirmwareImage on small containers.
#include <gtest/gtest.h>

#include <cstring>

#include "firmware/aes_decrypt.h"
#include "firmware/firmware_header.h"
#include "firmware/firmware_image.h"
#include "tests/firmware/test_containers.h"

namespace refloq::firmware {
namespace {

using testing::Bytes;
using testing::Concat;
using testing::Payload;
using testing::View;

// Copies the marker block into a Bytes so cases can edit or concatenate it.
Bytes MarkerBytes() {
  const auto marker = MarkerBlock();
  return Bytes(marker.begin(), marker.end());
}

// Every case is exactly one header block long, so only the content decides validity: one
// enciphered marker plus a padding block passes, and so does a zero second block whose invalid
// padding strips nothing, while any layout that deciphers to another length or other bytes fails.
TEST(CheckFirmwareHeader, AcceptsOnlyAMarkerThatDeciphersToSixteenBytes) {
  Bytes otherMarker = MarkerBytes();
  otherMarker[10] = 1;  // a non-zero byte after "FW_AES"
  const struct {
    const char* name;
    Bytes header;
    bool valid;
  } cases[] = {
      {"marker with full padding block", AesEncipher(MarkerBytes()), true},
      // The second block deciphers to zeros: bad padding adds no bytes.
      {"second block with bad padding",
       AesEncipher(Concat(MarkerBytes(), Bytes(16, 0)), false), true},
      // Fifteen more bytes + one padding byte: 31 plaintext bytes.
      {"second block with valid short padding",
       AesEncipher(Concat(MarkerBytes(), Bytes(15, 0))), false},
      {"non-zero byte after FW_AES", AesEncipher(otherMarker), false},
      {"lower-case marker",
       AesEncipher(Concat(Bytes{'f', 'w', '_', 'a', 'e', 's'}, Bytes(10, 0))),
       false},
      {"plain marker, not enciphered", Concat(MarkerBytes(), Bytes(16, 16)),
       false},
  };
  for (const auto& c : cases) {
    // Guards the table itself: a case of the wrong length would test the size rather than the
    // content.
    ASSERT_EQ(c.header.size(), kHeaderBlockSize) << c.name;
    EXPECT_EQ(CheckFirmwareHeader(c.header.data()), c.valid) << c.name;
  }
  // A null header pointer is rejected rather than read.
  EXPECT_FALSE(CheckFirmwareHeader(nullptr));
}

// Three ciphertext blocks hold 40 plaintext bytes and 8 padding bytes, so the full 48 bytes count
// 40 and come out clean. At 45 bytes only the two whole blocks count, giving 32, and the result is
// not clean.
TEST(AesDecryptBuffer, CountsWholeBlocksLessValidPadding) {
  const Bytes plain = Payload(40);
  const Bytes padded = AesEncipher(plain);  // 48 bytes
  Bytes out(64);
  const struct {
    const char* name;
    std::int32_t length;
    std::int32_t count;
    bool clean;
  } cases[] = {
      {"whole container body", 48, 40, true},
      {"partial final block", 45, 32, false},
      // Without its last block the second block is taken as the final one.
      {"last block cut off", 32, 16, false},
      {"empty", 0, 0, false},
  };
  // AesDecryptBuffer is expected to return the same count as AesDecipher for each length.
  for (const auto& c : cases) {
    const DecipherResult result =
        AesDecipher(padded.data(), out.data(), c.length);
    EXPECT_EQ(result.count, c.count) << c.name;
    EXPECT_EQ(result.clean, c.clean) << c.name;
    EXPECT_EQ(AesDecryptBuffer(padded.data(), out.data(), c.length), c.count)
        << c.name;
  }
  // The loop left partial output in out, so a fresh whole-length pass is needed before the bytes
  // are compared.
  EXPECT_EQ(AesDecipher(padded.data(), out.data(), 48).count, 40);
  EXPECT_EQ(0, std::memcmp(out.data(), plain.data(), plain.size()));

  // Input and output may be the same buffer.
  Bytes inPlace = padded;
  EXPECT_EQ(AesDecryptBuffer(inPlace.data(), inPlace.data(), 48), 40);
  EXPECT_EQ(0, std::memcmp(inPlace.data(), plain.data(), plain.size()));

  // In place across pieces: each piece's output lands one block behind
  // its input.
  const Bytes large = Payload(2 * kDecipherPieceBytes + 40, 5);
  // The payload spans more than two pieces, so the in-place pass crosses piece boundaries twice.
  Bytes largeInPlace = AesEncipher(large);
  const std::int32_t largeLength =
      static_cast<std::int32_t>(largeInPlace.size());
  EXPECT_EQ(
      AesDecryptBuffer(largeInPlace.data(), largeInPlace.data(), largeLength),
      static_cast<std::int32_t>(large.size()));
  EXPECT_EQ(0, std::memcmp(largeInPlace.data(), large.data(), large.size()));
}

// Sizes 1, 15, 16 and 17 sit around one cipher block, so padding ranges from one byte to a whole
// block.
TEST(DecryptFirmwareImage, DeciphersAWholeContainerToTheExactPayload) {
  // The last three straddle the size from which the payload buffer comes
  // from whole pages (and is cut below it by the padding).
  for (std::size_t size :
       {std::size_t{1}, std::size_t{15}, std::size_t{16}, std::size_t{17},
        std::size_t{4096}, std::size_t{100000}, kPageBufferThreshold - 17,
        kPageBufferThreshold - 1, kPageBufferThreshold + 17}) {
    // Seeding each payload with its size gives every case different bytes.
    const Bytes payload = Payload(size, static_cast<std::uint8_t>(size));
    const Bytes container = PackFirmwareContainer(payload);
    std::unique_ptr<FirmwareBytes> out;
    std::int32_t outSize = -1;
    ASSERT_TRUE(DecryptFirmwareImage(View(container), outSize, out)) << size;
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(outSize, static_cast<std::int32_t>(size));
    EXPECT_EQ(Bytes(out->begin(), out->end()), payload) << size;
  }
}

// Each case presets outSize to -1, so the zero checked below proves the size is written even on
// failure, and out must stay null.
TEST(DecryptFirmwareImage, RejectsContainersThatWouldNotLoadWhole) {
  const Bytes header = AesEncipher(MarkerBytes());
  const Bytes payload = Payload(4096);
  const Bytes good = PackFirmwareContainer(payload);
  Bytes badPadding = Payload(4096);
  // Enciphered without added padding, this body's final byte becomes a padding value of zero,
  // which the load must refuse.
  badPadding.back() = 0;  // a final block whose padding byte is zero
  Bytes wrongHeader = good;
  // Flipping one header byte breaks the marker check before the body is touched.
  wrongHeader[3] ^= 1;
  const struct {
    const char* name;
    Bytes container;
  } cases[] = {
      {"header only, 32 bytes", header},
      {"shorter than a header", Bytes(good.begin(), good.begin() + 20)},
      {"empty", Bytes{}},
      {"damaged header", wrongHeader},
      {"final block with bad padding",
       Concat(header, AesEncipher(badPadding, false))},
      {"partial final block", Bytes(good.begin(), good.end() - 5)},
      {"final block cut off", Bytes(good.begin(), good.end() - 16)},
      {"body deciphers to nothing", Concat(header, AesEncipher(Bytes{}))},
      {"body of a single partial block",
       Bytes(good.begin(), good.begin() + 40)},
  };
  for (const auto& c : cases) {
    std::unique_ptr<FirmwareBytes> out;
    std::int32_t outSize = -1;
    EXPECT_FALSE(DecryptFirmwareImage(View(c.container), outSize, out))
        << c.name;
    EXPECT_EQ(outSize, 0) << c.name;
    EXPECT_EQ(out, nullptr) << c.name;
  }
}

// An output pointer that already owns a buffer is refused. That buffer is left in place with its
// bytes unchanged, while outSize is still reset from 77 to 0.
TEST(DecryptFirmwareImage, RefusesAnOutputBufferThatIsAlreadyHeld) {
  const Bytes container = PackFirmwareContainer(Payload(64));
  auto held = std::make_unique<FirmwareBytes>(3, std::uint8_t{9});
  const FirmwareBytes* before = held.get();
  std::int32_t outSize = 77;
  EXPECT_FALSE(DecryptFirmwareImage(View(container), outSize, held));
  EXPECT_EQ(held.get(), before);
  EXPECT_EQ(*held, FirmwareBytes(3, std::uint8_t{9}));
  EXPECT_EQ(outSize, 0);
}

// Records what DecryptFirmwareImage shows of the payload.
class RecordingSink : public PayloadPieceSink {
 public:
  // Each piece after the first must begin exactly where the previous one ended, otherwise
  // contiguous turns false.
  void Piece(std::span<const std::uint8_t> bytes) override {
    if (!pieces.empty()) {
      contiguous = contiguous &&
                   pieces.back().data() + pieces.back().size() == bytes.data();
    }
    pieces.push_back(bytes);
    // The bytes are copied at the moment they are shown, so a piece that changed afterwards would
    // no longer match the payload.
    copied.insert(copied.end(), bytes.begin(), bytes.end());
  }
  // Counts calls, so tests can tell that abandoning happens once and only after pieces were shown.
  void Abandon() override { ++abandoned; }

  std::vector<std::span<const std::uint8_t>> pieces;
  Bytes copied;  // the bytes as they were when shown
  bool contiguous = true;
  int abandoned = 0;
};

// The sizes cover less than one piece, just under one, exactly one, and more than two.
TEST(DecryptFirmwareImage, ShowsThePayloadPieceByPieceInItsOwnBuffer) {
  for (std::size_t size : {std::size_t{40}, kDecipherPieceBytes - 16,
                           kDecipherPieceBytes, 2 * kDecipherPieceBytes + 5}) {
    const Bytes payload = Payload(size, 3);
    const Bytes container = PackFirmwareContainer(payload);
    std::unique_ptr<FirmwareBytes> out;
    std::int32_t outSize = 0;
    RecordingSink sink;
    ASSERT_TRUE(DecryptFirmwareImage(View(container), outSize, out, &sink))
        << size;
    EXPECT_EQ(sink.abandoned, 0) << size;
    EXPECT_EQ(sink.copied, payload) << size;  // final when shown, in order
    ASSERT_FALSE(sink.pieces.empty());
    EXPECT_TRUE(sink.contiguous) << size;
    // The first piece lies at the start of the returned buffer, so pieces are views of the output
    // rather than of a separate copy.
    EXPECT_EQ(sink.pieces.front().data(), out->data()) << size;
    // Shown as it goes, not in one run at the end.
    EXPECT_GE(sink.pieces.size(), size / kDecipherPieceBytes + 1) << size;
  }
}

// Both bodies are two pieces long, so pieces are shown before the fault at the end is found. Such
// a failure must then call Abandon exactly once.
TEST(DecryptFirmwareImage, AbandonsTheShownPiecesOfABodyThatFailsAtItsEnd) {
  const Bytes header = AesEncipher(MarkerBytes());
  Bytes badPadding = Payload(2 * kDecipherPieceBytes);
  badPadding.back() = 0;
  const Bytes good = PackFirmwareContainer(Payload(2 * kDecipherPieceBytes));
  Bytes wrongHeader = good;
  wrongHeader[3] ^= 1;
  const struct {
    const char* name;
    Bytes container;
    int abandoned;
  } cases[] = {
      {"final block with bad padding",
       Concat(header, AesEncipher(badPadding, false)), 1},
      {"partial final block", Bytes(good.begin(), good.end() - 5), 1},
      // Refused before any piece is deciphered: nothing to abandon.
      {"damaged header", wrongHeader, 0},
  };
  for (const auto& c : cases) {
    std::unique_ptr<FirmwareBytes> out;
    std::int32_t outSize = -1;
    RecordingSink sink;
    EXPECT_FALSE(DecryptFirmwareImage(View(c.container), outSize, out, &sink))
        << c.name;
    EXPECT_EQ(sink.abandoned, c.abandoned) << c.name;
    // Pieces were shown exactly in the cases that abandon; a header failure shows none.
    EXPECT_EQ(sink.pieces.empty(), c.abandoned == 0) << c.name;
    EXPECT_EQ(out, nullptr) << c.name;
  }
}

// A 16-byte marker payload packs to 64 bytes: a 32-byte header plus a 32-byte body of the marker
// and a full padding block.
TEST(PackFirmwareContainer, ChainsHeaderAndBodyFromTheSameIv) {
  // The body is enciphered on its own: its first block equals the first
  // block of a container whose payload starts with the marker block.
  const Bytes container = PackFirmwareContainer(MarkerBytes());
  ASSERT_EQ(container.size(), 64u);
  // Header and body both encipher the marker plus padding from the same IV, so their 32 bytes are
  // identical.
  EXPECT_TRUE(std::equal(container.begin(), container.begin() + 32,
                         container.begin() + 32));
  // An empty payload yields no container at all.
  EXPECT_TRUE(PackFirmwareContainer(Bytes{}).empty());
}

}  // namespace
}  // namespace refloq::firmware

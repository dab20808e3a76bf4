#pragma once
// The SHA-256 of a payload, computed on a thread of its own while the
// payload is deciphered: each piece is hashed as soon as it is final, so
// the hash adds little time after the load.  Piece waits while
// kMaxPendingPieces pieces wait for the hash, which keeps the deciphering
// just ahead of the hash: the hash then reads each piece from the cache
// rather than from memory, which is the whole command's longest part.
//
// Thread contract: Piece and Abandon come from the deciphering thread, one
// at a time; HexDigestOf from the thread that owns the object, after the
// load has returned.  The pieces must stay valid until HexDigestOf returns
// (the loaded image holds them).  The destructor stops the thread.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <span>
#include <string>
#include <thread>

#include "firmware/firmware_image.h"

struct evp_md_ctx_st;

namespace refloq::cli {

class BackgroundSha256 final : public firmware::PayloadPieceSink {
 public:
  static constexpr std::size_t kMaxPendingPieces = 2;

  BackgroundSha256();
  ~BackgroundSha256() override;
  BackgroundSha256(const BackgroundSha256&) = delete;
  BackgroundSha256& operator=(const BackgroundSha256&) = delete;

  void Piece(std::span<const std::uint8_t> bytes) override;
  void Abandon() override;

  // The SHA-256 of `payload` as 64 lower-case hexadecimal characters:
  // waits for the pieces, and takes their hash when they were exactly
  // `payload`; otherwise (a loader that showed no pieces) hashes `payload`
  // itself.
  std::string HexDigestOf(std::span<const std::uint8_t> payload);

 private:
  void HashPieces();
  void Stop();

  evp_md_ctx_st* digest_ = nullptr;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::span<const std::uint8_t>> pending_;
  bool no_more_pieces_ = false;
  bool abandoned_ = false;
  // Where the pieces seen so far lie, when they are contiguous.
  const std::uint8_t* first_ = nullptr;
  std::size_t length_ = 0;
  bool contiguous_ = true;
  std::thread thread_;
};

}  // namespace refloq::cli

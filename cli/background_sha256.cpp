#include "cli/background_sha256.h"

#include <openssl/evp.h>

#include <system_error>

#include "cli/image_source.h"

namespace refloq::cli {

BackgroundSha256::BackgroundSha256() : digest_(EVP_MD_CTX_new()) {
  if (digest_ == nullptr ||
      EVP_DigestInit_ex(digest_, EVP_sha256(), nullptr) != 1) {
    abandoned_ = true;  // no digest: HexDigestOf hashes the payload itself
    return;
  }
  try {
    thread_ = std::thread([this] { HashPieces(); });
  } catch (const std::system_error&) {
    // No second thread: Piece hashes on the deciphering thread.
  }
}

BackgroundSha256::~BackgroundSha256() {
  Stop();
  EVP_MD_CTX_free(digest_);
}

void BackgroundSha256::Piece(std::span<const std::uint8_t> bytes) {
  std::unique_lock lock(mutex_);
  if (abandoned_) return;
  if (first_ == nullptr) {
    first_ = bytes.data();
  } else if (first_ + length_ != bytes.data()) {
    contiguous_ = false;
  }
  length_ += bytes.size();
  if (!thread_.joinable()) {
    lock.unlock();
    EVP_DigestUpdate(digest_, bytes.data(), bytes.size());
    return;
  }
  // The deciphering stays at most a few pieces ahead of the hash, so the
  // hash reads bytes that were just written and are still in the cache.
  changed_.wait(lock, [this] { return pending_.size() < kMaxPendingPieces; });
  pending_.push_back(bytes);
  changed_.notify_all();
}

void BackgroundSha256::Abandon() {
  {
    const std::lock_guard lock(mutex_);
    abandoned_ = true;
    pending_.clear();
  }
  // Returns only once the thread has let go of the pieces.
  Stop();
}

void BackgroundSha256::HashPieces() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] {
      return abandoned_ || no_more_pieces_ || !pending_.empty();
    });
    if (abandoned_ || pending_.empty()) return;
    const std::span<const std::uint8_t> piece = pending_.front();
    pending_.pop_front();
    changed_.notify_all();
    lock.unlock();
    EVP_DigestUpdate(digest_, piece.data(), piece.size());
    lock.lock();
  }
}

void BackgroundSha256::Stop() {
  {
    const std::lock_guard lock(mutex_);
    no_more_pieces_ = true;
    changed_.notify_all();
  }
  if (thread_.joinable()) thread_.join();
}

std::string BackgroundSha256::HexDigestOf(
    std::span<const std::uint8_t> payload) {
  Stop();  // the thread hashes what is pending, then ends
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  const bool piecesArePayload = !abandoned_ && contiguous_ &&
                                first_ == payload.data() &&
                                length_ == payload.size() && !payload.empty();
  if (!piecesArePayload || EVP_DigestFinal_ex(digest_, digest, &length) != 1) {
    return Sha256Hex(payload.data(), payload.size());
  }
  return LowerHex({digest, length});
}

}  // namespace refloq::cli

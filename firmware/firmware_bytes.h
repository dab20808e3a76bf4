#pragma once
// The byte buffer that holds a deciphered firmware payload.
//
// A vector whose new elements are left as they are instead of being zeroed:
// the payload buffer is written whole by the cipher (or by a file read)
// right after it is sized, so a zero fill would only cost time.  Buffers
// of a megabyte and more come straight from the system's pages
// (platform/page_memory.h), which spares the page faults of first touch.
// Every byte that is read must have been written: callers size the buffer
// and fill it before they read, as with any fresh allocation.
#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

#include "platform/page_memory.h"

namespace refloq::firmware {

inline constexpr std::size_t kPageBufferThreshold = 1024 * 1024;

template <typename T>
class PayloadAllocator {
 public:
  using value_type = T;

  PayloadAllocator() noexcept = default;
  template <typename U>
  PayloadAllocator(const PayloadAllocator<U>& /*other*/) noexcept {}

  T* allocate(std::size_t count) {
    const std::size_t bytes = count * sizeof(T);
    if (count > static_cast<std::size_t>(-1) / sizeof(T)) {
      throw std::bad_array_new_length();
    }
    if (bytes < kPageBufferThreshold) {
      return static_cast<T*>(::operator new(bytes));
    }
    void* pages = platform::AllocatePages(bytes);
    if (pages == nullptr) throw std::bad_alloc();
    return static_cast<T*>(pages);
  }

  void deallocate(T* pointer, std::size_t count) noexcept {
    const std::size_t bytes = count * sizeof(T);
    if (bytes < kPageBufferThreshold) {
      ::operator delete(pointer);
    } else {
      platform::ReleasePages(pointer, bytes);
    }
  }

  // New elements without an initial value are default-initialised, which
  // for bytes leaves them unwritten; elements given a value get it.
  template <typename U>
  void construct(U* pointer) noexcept {
    ::new (static_cast<void*>(pointer)) U;
  }
  template <typename U, typename... Args>
  void construct(U* pointer, Args&&... args) {
    ::new (static_cast<void*>(pointer)) U(std::forward<Args>(args)...);
  }

  template <typename U>
  bool operator==(const PayloadAllocator<U>& /*other*/) const noexcept {
    return true;
  }
};

using FirmwareBytes = std::vector<std::uint8_t, PayloadAllocator<std::uint8_t>>;

}  // namespace refloq::firmware

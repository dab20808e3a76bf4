#include "platform/page_memory.h"

#include <windows.h>

namespace refloq::platform {

void* AllocatePages(std::size_t bytes) noexcept {
  if (bytes == 0) return nullptr;
  return VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void ReleasePages(void* pages, std::size_t /*bytes*/) noexcept {
  if (pages != nullptr) VirtualFree(pages, 0, MEM_RELEASE);
}

void PrepareForReading(std::span<const std::uint8_t> /*bytes*/) noexcept {
  // The image's resource pages are read in as they are touched.
}

void PrepareForWriting(std::span<std::uint8_t> /*bytes*/) noexcept {
  // Committed pages are faulted in as they are first written.
}

}  // namespace refloq::platform

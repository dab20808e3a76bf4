#include "platform/page_memory.h"

#include <sys/mman.h>
#include <unistd.h>

namespace refloq::platform {
namespace {

std::uintptr_t PageSize() {
  static const auto size = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  return size;
}

}  // namespace

void* AllocatePages(std::size_t bytes) noexcept {
  if (bytes == 0) return nullptr;
  void* pages = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (pages == MAP_FAILED) return nullptr;
  // A request: without huge pages the range is faulted in with small ones.
  madvise(pages, bytes, MADV_HUGEPAGE);
  return pages;
}

void ReleasePages(void* pages, std::size_t bytes) noexcept {
  if (pages != nullptr) munmap(pages, bytes);
}

namespace {

// Populating maps the pages; it changes no byte.  Refused by kernels older
// than 5.14, which then fault the pages in as they are touched.
void Populate(const std::uint8_t* data, std::size_t length, int advice) {
  if (length == 0) return;
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t start = begin & ~(PageSize() - 1);
  madvise(reinterpret_cast<void*>(start), begin + length - start, advice);
}

}  // namespace

void PrepareForReading(std::span<const std::uint8_t> bytes) noexcept {
  Populate(bytes.data(), bytes.size(), MADV_POPULATE_READ);
}

void PrepareForWriting(std::span<std::uint8_t> bytes) noexcept {
  Populate(bytes.data(), bytes.size(), MADV_POPULATE_WRITE);
}

}  // namespace refloq::platform

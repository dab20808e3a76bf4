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
  // Both are requests: without huge pages the range is faulted in with
  // small ones; a kernel older than 5.14 refuses populate and the range is
  // faulted in as it is first written.
  madvise(pages, bytes, MADV_HUGEPAGE);
  madvise(pages, bytes, MADV_POPULATE_WRITE);
  return pages;
}

void ReleasePages(void* pages, std::size_t bytes) noexcept {
  if (pages != nullptr) munmap(pages, bytes);
}

void PrepareForReading(std::span<const std::uint8_t> bytes) noexcept {
  if (bytes.empty()) return;
  const auto begin = reinterpret_cast<std::uintptr_t>(bytes.data());
  const std::uintptr_t start = begin & ~(PageSize() - 1);
  // Populating maps the pages for reading; it changes no byte.  Refused by
  // kernels older than 5.14, which then fault them in as they are read.
  madvise(reinterpret_cast<void*>(start), begin + bytes.size() - start,
          MADV_POPULATE_READ);
}

}  // namespace refloq::platform

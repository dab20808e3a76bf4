#pragma once
// Large buffers taken from the operating system page by page, for images of
// tens of MiB that are written whole right after they are made.
//
// Linux maps anonymous memory, asks for 2 MiB pages (transparent huge
// pages, where the kernel offers them) and has the kernel fault the whole
// range in at once, so a 40 MiB buffer costs a few dozen faults instead of
// ten thousand.  Windows commits the range with VirtualAlloc.  Either way the
// bytes start as zero and nothing fills them.  Thread-safe.
#include <cstddef>
#include <cstdint>
#include <span>

namespace refloq::platform {

// `bytes` of fresh memory, aligned at least to a page; nullptr when the
// system refuses (or `bytes` is 0).  Release with ReleasePages and the same
// length.
void* AllocatePages(std::size_t bytes) noexcept;
void ReleasePages(void* pages, std::size_t bytes) noexcept;

// A hint that `bytes` are about to be read from start to end: Linux maps the
// pages in one call rather than at each first touch.  Any memory may be
// passed (a resource, a heap buffer); nothing is changed and failures are
// ignored.
void PrepareForReading(std::span<const std::uint8_t> bytes) noexcept;

}  // namespace refloq::platform

#pragma once
// Large buffers taken from the operating system page by page, for images of
// tens of MiB that are written whole right after they are made.
//
// Linux maps anonymous memory and asks for 2 MiB pages (transparent huge
// pages, where the kernel offers them), so a 40 MiB buffer costs a few
// dozen faults instead of ten thousand; the writer faults each part in just
// before it writes it (PrepareForWriting), so that work on the first bytes
// need not wait for the whole buffer.  Windows commits the range with
// VirtualAlloc.  Either way the bytes start as zero and nothing fills them.
// Thread-safe.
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

// The same for `bytes` about to be written whole: Linux faults the pages
// in, writable, in one call (huge pages where the range asked for them).
// No byte's value changes; failures are ignored.
void PrepareForWriting(std::span<std::uint8_t> bytes) noexcept;

}  // namespace refloq::platform

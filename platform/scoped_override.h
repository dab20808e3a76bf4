#pragma once
// Replaces a process-wide value (a test seam: a driver, a layer, a port, an
// observer) for the life of the object and puts back the one before it when
// it ends.  `Exchange` installs its argument and returns what it replaced;
// each seam defines its own, thread-safe.  Install an override before the
// threads that use the seam start and let it end after they have ended;
// overrides nest and end in the reverse order of their installation.
#include <utility>

namespace refloq::platform {

template <typename Value, Value (*Exchange)(Value)>
class ScopedOverride {
 public:
  explicit ScopedOverride(Value value)
      : previous_(Exchange(std::move(value))) {}
  ~ScopedOverride() { Exchange(std::move(previous_)); }
  ScopedOverride(const ScopedOverride&) = delete;
  ScopedOverride& operator=(const ScopedOverride&) = delete;

 private:
  Value previous_;
};

}  // namespace refloq::platform

// Any bytes as one line of the history file: a record is a JSON object
// with an "address"; anything else is an unreadable line that the history
// command counts and skips.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "cli/history.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (const auto record = refloq::cli::ReadHistoryLine(text)) {
    if (!record->is_object() || !record->contains("address")) std::abort();
    // What the command prints of it.
    for (const char* name : {"address", "ended", "uuid", "outcome", "text"}) {
      const auto field = record->find(name);
      if (field != record->end() && field->is_string()) {
        (void)field->get<std::string>();
      }
    }
    (void)record->dump();
  }
  return 0;
}

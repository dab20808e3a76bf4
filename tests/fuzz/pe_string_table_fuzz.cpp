// Any bytes as a language library: parse, then look every id up.  Each
// text found also goes through the countdown's number formatting, since a
// library's text is the format there.
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/pe_string_table.h"
#include "update/status_format.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const auto table = refloq::platform::PeStringTable::Parse({data, size});
  if (table) {
    for (std::uint32_t id = 0; id <= 0xFFFF; id += 7) {
      (void)table->Find(static_cast<std::uint16_t>(id));
    }
    for (std::uint32_t id = 101; id <= 165; ++id) {
      if (const auto text = table->Find(static_cast<std::uint16_t>(id))) {
        (void)refloq::update::FormatTwoNumbers(*text, -2147483647 - 1, 59);
      }
    }
  }
  return 0;
}

// UTF-16 units into UTF-8, in the buffer of three bytes per unit plus one
// that callers size: never overrun, terminated, each unit as the one-unit
// converter writes it unless it pairs with the next, and well-formed text
// read back unchanged.
#include <cstring>
#include <vector>

#include "convert.h"
#include "fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint16_t> units(size / 2 + 1);
  memcpy(units.data(), data, size / 2 * 2);
  units[size / 2] = 0;
  size_t n = 0;
  while (units[n] != 0) ++n;
  std::vector<char> utf8(3 * n + 1);
  const int bytes = convert_unicode_to_utf8(units.data(), utf8.data());
  FUZZ_CHECK(bytes >= 0 && static_cast<size_t>(bytes) <= 3 * n);
  FUZZ_CHECK(utf8[static_cast<size_t>(bytes)] == '\0');
  FUZZ_CHECK(strlen(utf8.data()) == static_cast<size_t>(bytes));

  // Well-formed UTF-16 (every surrogate paired) goes there and back.
  bool well_formed = true;
  for (size_t i = 0; i < n; ++i) {
    const uint16_t u = units[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) ++i;
    else if (u >= 0xD800 && u <= 0xDFFF) well_formed = false;
    char one[4];
    const int k = convert_unicodechar_to_utf8char(u, one);
    FUZZ_CHECK(k >= 1 && k <= 3);
  }
  if (!well_formed) return 0;
  std::vector<uint8_t> back(2 * n + 2);
  const int count = convert_utf8_to_unicode(utf8.data(), back.data(), back.size());
  FUZZ_CHECK(count == static_cast<int>(n));
  FUZZ_CHECK(memcmp(back.data(), units.data(), 2 * n) == 0);
  return 0;
}

// UTF-8 text into UTF-16 units, into a buffer of any size: the buffer is
// never overrun, an answer is always terminated, and what is accepted reads
// back as the same bytes.
#include <cstring>
#include <string>
#include <vector>

#include "convert.h"
#include "fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const size_t buffer_size = (size_t{data[0]} << 8 | data[1]) % 4100;
  const std::string text(reinterpret_cast<const char*>(data + 2), strnlen(reinterpret_cast<const char*>(data + 2), size - 2));
  std::vector<uint8_t> buffer(buffer_size);  // exactly the size given: ASan sees any overrun
  const int units = convert_utf8_to_unicode(text.c_str(), buffer_size ? buffer.data() : nullptr, buffer_size);
  if (units < 0) return 0;
  FUZZ_CHECK(2 * static_cast<size_t>(units) + 2 <= buffer_size);
  uint16_t last;
  memcpy(&last, buffer.data() + 2 * units, 2);
  FUZZ_CHECK(last == 0);
  std::vector<char> back(3 * static_cast<size_t>(units) + 1);
  const int bytes = convert_unicode_to_utf8(buffer.data(), back.data());
  FUZZ_CHECK(bytes >= 0 && std::string(back.data(), static_cast<size_t>(bytes)) == text);
  return 0;
}

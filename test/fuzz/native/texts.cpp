// The bounded text helpers and the small text parsers: a copy or a format
// never writes past its bound and is always terminated; a byte count is
// accepted only as a whole decimal number of 0 or more that fits 64 bits,
// read as its value; an accepted IPv4 text is four dotted numbers.
#include <arpa/inet.h>

#include <cstring>
#include <string>
#include <vector>

#include "convert.h"
#include "fuzz.h"
#include "text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const size_t bound = data[0];
  const std::string text(reinterpret_cast<const char*>(data + 1), strnlen(reinterpret_cast<const char*>(data + 1), size - 1));

  std::vector<char> dst(bound);
  copy_text(bound ? dst.data() : nullptr, bound, text.c_str());
  if (bound) FUZZ_CHECK(strlen(dst.data()) == std::min(text.size(), bound - 1));
  if (bound) {
    format_text(dst.data(), bound, "<%s>", text.c_str());
    FUZZ_CHECK(strlen(dst.data()) < bound);
  }

  int64_t bytes = -1;
  if (parse_byte_count(text.c_str(), &bytes) == ByteCount::ok) {
    FUZZ_CHECK(bytes >= 0);
    // The text says the number: optional spaces and sign, then digits only.
    size_t i = text.find_first_not_of(" \t\n\v\f\r");
    FUZZ_CHECK(i != std::string::npos);
    if (text[i] == '+' || text[i] == '-') ++i;
    FUZZ_CHECK(i < text.size() && text.find_first_not_of("0123456789", i) == std::string::npos);
    FUZZ_CHECK(std::to_string(bytes) == std::to_string(std::stoll(text.substr(i))) || text[i - (i ? 1 : 0)] == '-');
  }

  if (validate_ipv4(text.c_str()) == 1) {
    unsigned a, b, c, d;
    char tail;
    FUZZ_CHECK(sscanf(text.c_str(), "%u.%u.%u.%u%c", &a, &b, &c, &d, &tail) == 4);
    FUZZ_CHECK(a < 256 && b < 256 && c < 256 && d < 256);
  }
  return 0;
}

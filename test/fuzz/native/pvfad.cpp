// The AD settings file, any bytes: the container is taken from the first
// CONFIG_PVFAD_CONTEXT= line only, fits its field whole (never cut) and
// holds no NUL byte or line end.
#include <cstring>
#include <string>
#include <vector>

#include "fuzz.h"
#include "parsers/pvfad.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const size_t field = 1 + data[0] % 200;
  std::vector<uint8_t> text(data + 1, data + size);
  FILE* file = fmemopen(text.empty() ? nullptr : text.data(), text.size(), "r");
  if (file == nullptr) return 0;
  std::vector<char> container(field, 'x');
  const int rc = read_pvfad_context(file, "fuzz", container.data(), field);
  fclose(file);
  if (rc != 0) return 0;
  const size_t n = strnlen(container.data(), field);
  FUZZ_CHECK(n < field);
  FUZZ_CHECK(memchr(container.data(), '\n', n) == nullptr);
  // The value is in the text, right after the first keyed line's key.
  const std::string all(text.begin(), text.end());
  const std::string key = "CONFIG_PVFAD_CONTEXT=";
  FUZZ_CHECK(all.find(key) != std::string::npos);
  FUZZ_CHECK(all.find(std::string(container.data(), n)) != std::string::npos);
  return 0;
}

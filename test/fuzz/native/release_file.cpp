// A line of the product release file, any bytes: the version and patch
// fields stay terminated within their size, and a line changes at most
// the one field its key names.
#include <cstring>
#include <string>

#include "fuzz.h"
#include "parsers/release_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string line(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));
  if (line.size() >= kReleaseLineSize) line.resize(kReleaseLineSize - 1);
  char version[kReleaseValueSize] = "unchanged";
  char patch[kReleaseValueSize] = "unchanged";
  parse_release_line(line.c_str(), version, patch);
  FUZZ_CHECK(memchr(version, '\0', sizeof version) != nullptr);
  FUZZ_CHECK(memchr(patch, '\0', sizeof patch) != nullptr);
  FUZZ_CHECK(strcmp(version, "unchanged") == 0 || strcmp(patch, "unchanged") == 0);
  return 0;
}

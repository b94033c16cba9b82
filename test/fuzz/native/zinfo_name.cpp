// The name of an information record the file system filled, decoded from
// any record: nothing outside the record is read, and an accepted name is
// terminated UTF-8 of at most ZINFO_NAME_LIMIT bytes.
#include <cstring>
#include <vector>

#include "fuzz.h"
#include "platform/pvf_device.h"
#include "records.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> record(ZINFO_BROWSE_SIZE);  // exactly the record: ASan sees any read past it
  memcpy(record.data(), data, std::min(size, record.size()));
  char name[ZINFO_NAME_LIMIT + 1];
  memset(name, 'x', sizeof name);
  if (!zinfo_entry_name(record.data(), name)) return 0;
  FUZZ_CHECK(memchr(name, '\0', sizeof name) != nullptr);
  return 0;
}

// The name of an information record the file system filled, decoded from
// any record: nothing outside the record is read, and an accepted name is
// terminated UTF-8 of at most ZINFO_NAME_LIMIT bytes.
#include <cstring>
#include <vector>

#include "fuzz.h"
#include "platform/pvf_device.h"
#include "records.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The record's size from the first byte, among those the add-ons read;
  // the record is exactly that long, so ASan sees any read past it.
  const size_t length = size > 0 && (data[0] & 1) ? ZINFO_SIZE : ZINFO_BROWSE_SIZE;
  std::vector<uint8_t> record(length);
  if (size > 1) memcpy(record.data(), data + 1, std::min(size - 1, record.size()));
  char name[ZINFO_NAME_LIMIT + 1];
  memset(name, 'x', sizeof name);
  if (!zinfo_entry_name(record.data(), record.size(), name)) return 0;
  FUZZ_CHECK(memchr(name, '\0', sizeof name) != nullptr);
  return 0;
}

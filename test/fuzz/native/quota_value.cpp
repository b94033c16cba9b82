// A quota attribute's value of any bytes, under either layout's name: the
// entries counted held lie wholly within the value, and reading them as the
// quota listing does stays inside it.
#include <cstring>
#include <string>
#include <vector>

#include "fuzz.h"
#include "parsers/quota_value.h"
#include "platform/pvf_quota.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const char* name = data[0] & 1 ? "pvf.userquota.1" : "quillan.userquota2.0";
  std::vector<uint8_t> value(data + 1, data + size);  // exactly the value
  const int32_t held = entries_held(name, value.data(), value.size());
  FUZZ_CHECK(held >= 0 && held <= PVF_QUOTA_LIST_MAX);
  const size_t entry = quota_entry_size(name);
  if (held > 0) FUZZ_CHECK(sizeof(pvf_quota_header) + entry * static_cast<size_t>(held) <= value.size());
  int64_t sum = 0;
  for (int32_t i = 0; i < held; ++i) {
    pvf_quota_entry e;
    memcpy(&e, value.data() + sizeof(pvf_quota_header) + i * entry, entry);
    sum += e.type;
  }
  return sum == 42 ? 0 : 0;
}

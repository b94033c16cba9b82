/*
 * Sizes quota attribute values. The attribute's name picks the entry layout, and entries_held caps
 * the header's count by the number of whole entries present and by PVF_QUOTA_LIST_MAX, logging
 * when the count is cut.
 */
#include "quota_value.h"

#include <algorithm>
#include <cstring>

#include "log.h"
#include "platform/pvf_quota.h"

size_t quota_entry_size(const char* name) {
  return strstr(name, PVF_QUOTA_GUID_LAYOUT_MARK) != nullptr ? sizeof(pvf_quota_guid_entry) : sizeof(pvf_quota_entry);
}

int32_t entries_held(const char* name, const uint8_t* value, size_t size) {
  if (size < sizeof(pvf_quota_header)) return 0;
  pvf_quota_header header;
  memcpy(&header, value, sizeof header);
  // With 32-byte entries, a 116-byte value holds (116 - 16) / 32 = 3 whole entries, so a header
  // counting 5 yields 3.
  const size_t whole = (size - sizeof header) / quota_entry_size(name);
  const int32_t held = header.count < 0 ? 0 : static_cast<int32_t>(std::min<size_t>(
                                                  {static_cast<size_t>(header.count), whole, PVF_QUOTA_LIST_MAX}));
  if (held != header.count)
    VRA_LOG_ERROR("Attribute %s counts %d entries, %d of them are read", name, header.count, held);
  return held;
}

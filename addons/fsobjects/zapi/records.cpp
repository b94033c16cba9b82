/*
 * Decodes an entry's UTF-16 name from a raw information record. The stored offset, the terminator
 * and the converted length are each checked against the record's size or ZINFO_NAME_LIMIT before
 * anything is copied into name.
 */
#include "records.h"

#include <cstring>

#include "convert.h"
#include "platform/pvf_device.h"

bool zinfo_entry_name(const uint8_t* record, size_t size, char (&name)[ZINFO_NAME_LIMIT + 1]) {
  constexpr size_t kUnits = ZINFO_BROWSE_SIZE / 2;
  const auto unit_at = [record](size_t offset) {
    uint16_t v;
    memcpy(&v, record + offset, sizeof v);
    return v;
  };
  // The upper bound lets units hold every unit the loop can read; the lower bound leaves room for
  // the 4-byte offset.
  if (size > ZINFO_BROWSE_SIZE || size < ZINFO_NAME_AT + 4) return false;
  uint32_t at;
  memcpy(&at, record + ZINFO_NAME_AT, sizeof at);
  if (at >= size) return false;
  uint16_t units[kUnits + 1];
  size_t n = 0;
  for (size_t offset = at; offset + 2 <= size; offset += 2, ++n)
    if ((units[n] = unit_at(offset)) == 0) break;
  // Without a terminator the loop stops with offset + 2 > size, so this test fails.
  if (n == kUnits || at + 2 * n + 2 > size) return false;  // no terminator within the record
  units[n] = 0;
  char utf8[3 * kUnits + 1];
  const int length = convert_unicode_to_utf8(units, utf8);
  // A negative length means the conversion failed.
  if (length < 0 || static_cast<size_t>(length) > ZINFO_NAME_LIMIT) return false;
  memcpy(name, utf8, static_cast<size_t>(length) + 1);
  return true;
}

// Names the file system writes into the records it fills, decoded without
// trusting the record: every offset and length is checked against the
// record's size before it is followed.
#pragma once

#include <cstddef>
#include <cstdint>

// Bytes of an entry's UTF-8 name in a browsing answer.
constexpr size_t ZINFO_NAME_LIMIT = 767;

// The UTF-16 name of an information record of size bytes (at most
// ZINFO_BROWSE_SIZE; its offset at ZINFO_NAME_AT) as UTF-8 into name; false
// when the name does not lie within the record, has no terminator there, or
// is longer than ZINFO_NAME_LIMIT bytes.
bool zinfo_entry_name(const uint8_t* record, size_t size, char (&name)[ZINFO_NAME_LIMIT + 1]);

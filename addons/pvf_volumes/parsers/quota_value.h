// The value of a quota attribute as the file system stores it: a 16-byte
// header whose count says how many entries follow, each 32 bytes (GUID
// layout, attribute names containing PVF_QUOTA_GUID_LAYOUT_MARK) or 88
// bytes (typed layout).
#pragma once

#include <cstddef>
#include <cstdint>

// The size of one entry in the layout the attribute's name selects.
size_t quota_entry_size(const char* name);

// The entries a value holds: as many as its header counts, but only whole
// ones within the value, at most PVF_QUOTA_LIST_MAX and none for a negative
// count or a value shorter than its header.
int32_t entries_held(const char* name, const uint8_t* value, size_t size);

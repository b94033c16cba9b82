// Advanced filters of the listings of the operations sphere:
//   {"matchType": "all" | "any" | "none",
//    "filters": [{"filterBy": kind, "patterns": [text, ...]}, ...]}
// Kinds: "name" (substring of the entry's name), "type" ("File", "Folder",
// "Junction"), "owner" and "deletor" (the user's FDN, exactly), and pairs
// (from, to) of decimal numbers: "modifiedTime" and "deletedTime" (signed
// 64-bit texts), "size" (unsigned). A pair with from 0 bounds only from
// above, one with to 0 only from below; "0", "0" matches 0 alone.
#pragma once

#include <node_api.h>

#include <cstdint>
#include <cstdlib>

#include "owned.h"
#include "sphere.h"

// Entry types of the listings.
enum : uint32_t { FF_TYPE_FILE = 0, FF_TYPE_FOLDER = 1, FF_TYPE_JUNCTION = 2 };
// "File", "Folder", "Junction", or "" for any other value.
const char* get_fileobject_type_string(uint32_t type);

inline void free_pattern(char*& pattern) { free(pattern); }
using PatternList = OwnedRecords<char*, free_pattern>;

struct AdvancedFilters {
  char match_type[32];
  // "owner" and "deletor" fill one list, as do "modifiedTime" and
  // "deletedTime"; a later filter of a kind replaces the earlier one.
  PatternList names, types, users, times, sizes;
};

// Reads the optional `advancedFiltersInfo`; 0, or -1 after recording the
// failure (a pattern longer than its kind allows is refused, never cut).
int get_advanced_filters_info(napi_env env, napi_value request, InstanceData* d, AdvancedFilters* filters);

// What the filters look at in one entry.
struct FilterSubject {
  const char* name;
  uint32_t type;
  const char* user;  // the user's FDN
  uint64_t time;
  uint64_t size;
};

// Whether the entry is kept: it passes the filters under the match type and
// is not one of the first *ignore_count kept entries (each passed over
// decrements it). A pattern that is no number records its failure in d (the
// entry is then left out); the caller goes on.
bool check_for_advanced_filters_match(InstanceData* d, const AdvancedFilters& filters, const FilterSubject& entry,
                                      uint32_t* ignore_count);

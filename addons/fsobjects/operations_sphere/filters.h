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

#include "advanced_filters.h"
#include "fs_frame.h"
#include "keys.h"
#include "names.h"
#include "reader.h"
#include "sphere.h"

// Entry types of the listings.
enum : uint32_t { FF_TYPE_FILE = 0, FF_TYPE_FOLDER = 1, FF_TYPE_JUNCTION = 2 };
inline constexpr NamedValue ff_entry_types[] = {
    {FF_TYPE_FILE, "File"}, {FF_TYPE_FOLDER, "Folder"}, {FF_TYPE_JUNCTION, "Junction"}};
// "File", "Folder", "Junction", or "" for any other value.
const char* get_fileobject_type_string(uint32_t type);

// What a filter looks at, one pattern list each: the name, the type, the
// user (owner or deletor), the time (modified or deleted) or the size.
enum FfFilterList : uint32_t { FF_LIST_NAME, FF_LIST_TYPE, FF_LIST_USER, FF_LIST_TIME, FF_LIST_SIZE, FF_LISTS };
// The kinds (`filterBy`, compared exactly) and the bytes of their patterns.
inline constexpr FilterKind ff_filter_kinds[] = {
    {"name", FF_LIST_NAME, 767, false},        {"owner", FF_LIST_USER, 255, false},
    {"deletor", FF_LIST_USER, 255, false},     {"type", FF_LIST_TYPE, 31, false},
    {"modifiedTime", FF_LIST_TIME, 19, true},  {"deletedTime", FF_LIST_TIME, 19, true},
    {"size", FF_LIST_SIZE, 20, true},
};

// How the filters are refused: `filters` unreadable as its length is, an
// element of it or of a filter's `patterns` that cannot be fetched, a kind
// the table does not hold, an odd number of patterns for a pair kind (or
// more than a list keeps), memory for the patterns, a pattern longer than
// its kind takes. Any match type is taken; one outside the three keeps
// every entry.
inline constexpr Refusal ff_filters_length = {VRA_ERR_ARRAY_LENGTH, cat::failed_to_get_array_length_of_af,
                                              "Failed to get array length of %s list"};
inline constexpr FilterTexts ff_filter_texts = {
    .reader = ff_reader_texts,
    .info_unreadable = ff_unreadable,
    .filters = {ff_reader_texts, ff_filters_length, ff_filters_length,
                {VRA_ERR_ELEMENT, cat::failed_to_get_filter_from_af_list, "Failed to get an element from %s list"}},
    .patterns =
        ff_list_texts(cat::failed_to_get_array_length_of_patterns, cat::failed_to_get_pattern_from_patterns_list),
    .filter_by_unreadable = filter_by_unreadable,
    .unconvertible = ff_unreadable_values,
    .unknown_kind = filter_unknown_kind,
    .pattern_count = filter_pattern_count,
    .no_memory = filter_patterns_no_memory,
    .pattern_too_long = ff_invalid_data,
};
// A pattern of a pair kind that is no number, found while matching: the
// time kind answers -1, the size kind 40019.
constexpr int32_t FF_ERR_TIME_PATTERN = -1;

// "owner" and "deletor" fill one list, as do "modifiedTime" and
// "deletedTime"; a later filter of a list replaces the earlier one.
using AdvancedFilters = AdvancedFilterLists<FF_LISTS>;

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

// ---- descriptions ------------------------------------------------------------------

// `advancedFiltersInfo` as get_advanced_filters_info reads it.
inline constexpr Field ff_filters_info = FilterDescription<ff_filter_kinds>::info;
// What reading and matching the filters can answer.
inline constexpr std::array<Failure, 10> ff_filter_failures = failure_list(
    filter_read_failures(ff_filter_texts),
    failure_list({Failure{FF_ERR_TIME_PATTERN, cat::received_invalid_data_for},
                  Failure{VRA_ERR_INVALID_NUMBER, cat::received_invalid_data_for}}));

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

#include "fs_frame.h"
#include "keys.h"
#include "names.h"
#include "owned.h"
#include "reader.h"
#include "sphere.h"

// Entry types of the listings.
enum : uint32_t { FF_TYPE_FILE = 0, FF_TYPE_FOLDER = 1, FF_TYPE_JUNCTION = 2 };
inline constexpr NamedValue ff_entry_types[] = {
    {FF_TYPE_FILE, "File"}, {FF_TYPE_FOLDER, "Folder"}, {FF_TYPE_JUNCTION, "Junction"}};
// "File", "Folder", "Junction", or "" for any other value.
const char* get_fileobject_type_string(uint32_t type);

// How the filters combine (`matchType`, compared exactly): every filter
// with patterns matches, some filter matches, none matches. Any other
// match type keeps every entry.
enum : uint32_t { FF_MATCH_ALL, FF_MATCH_ANY, FF_MATCH_NONE };
inline constexpr NamedValue ff_match_types[] = {
    {FF_MATCH_ALL, "all"}, {FF_MATCH_ANY, "any"}, {FF_MATCH_NONE, "none"}};

// What a filter looks at (`filterBy`, compared exactly): the name, the
// type, the user (owner or deletor), the time (modified or deleted) or the
// size.
enum class FilterKind : uint32_t { name, type, user, time, size };
inline constexpr NamedValue ff_filter_kinds[] = {
    {uint32_t(FilterKind::name), "name"},         {uint32_t(FilterKind::user), "owner"},
    {uint32_t(FilterKind::user), "deletor"},      {uint32_t(FilterKind::type), "type"},
    {uint32_t(FilterKind::time), "modifiedTime"}, {uint32_t(FilterKind::time), "deletedTime"},
    {uint32_t(FilterKind::size), "size"},
};

// How the filters are refused: `filters` unreadable as its length is, an
// element of it or of a filter's `patterns` that cannot be fetched, a kind
// the table does not hold, an odd number of patterns for a pair kind (or
// more than a list keeps), memory for the patterns.
inline constexpr Refusal ff_filters_length = {VRA_ERR_ARRAY_LENGTH, cat::failed_to_get_array_length_of_af,
                                              "Failed to get array length of %s list"};
inline constexpr ArrayTexts ff_filters_texts = {
    ff_reader_texts,
    ff_filters_length,
    ff_filters_length,
    {VRA_ERR_ELEMENT, cat::failed_to_get_filter_from_af_list, "Failed to get an element from %s list"},
};
inline constexpr ArrayTexts ff_patterns_texts =
    ff_list_texts(cat::failed_to_get_array_length_of_patterns, cat::failed_to_get_pattern_from_patterns_list);
inline constexpr Refusal ff_unknown_filter_kind = {VRA_ERR_INVALID_DATA, cat::invalid_filter_type,
                                                   "Received invalid/unsupported filter type", false};
inline constexpr Refusal ff_pattern_count = {VRA_ERR_INVALID_DATA, cat::invalid_patterns_count,
                                             "Received invalid number of patterns for the filter", false};
inline constexpr Refusal ff_patterns_no_memory = {VRA_ERR_NO_MEMORY, cat::memory_allocation_failure,
                                                  "Failed to allocate memory to store patterns received", false};
// A pattern of a pair kind that is no number, found while matching: the
// time kind answers -1, the size kind 40019.
constexpr int32_t FF_ERR_TIME_PATTERN = -1;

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

// ---- descriptions ------------------------------------------------------------------

// `advancedFiltersInfo` as get_advanced_filters_info reads it.
inline constexpr Field ff_filter[] = {
    field::word(comn_keys[comn_key::filterBy], ff_filter_kinds),
    field::texts(comn_keys[comn_key::patterns]),
};
inline constexpr Field ff_filters_info_fields[] = {
    {.key = comn_keys[comn_key::matchType],
     .type = type::string,
     .need = Need::optional,
     .max_bytes = sizeof(AdvancedFilters::match_type) - 1,
     .words = ff_match_types},
    field::objects(comn_keys[comn_key::filters], ff_filter, Need::optional),
};
inline constexpr Field ff_filters_info =
    field::object(comn_keys[comn_key::advancedFiltersInfo], ff_filters_info_fields, Need::optional);
// What reading and matching the filters can answer.
inline constexpr std::array<Failure, 10> ff_filter_failures = {
    failure_of(ff_filters_texts.length),
    failure_of(ff_filters_texts.element),
    failure_of(ff_patterns_texts.length),
    failure_of(ff_patterns_texts.element),
    failure_of(ff_unknown_filter_kind),
    failure_of(ff_pattern_count),
    failure_of(ff_patterns_no_memory),
    failure_of(ff_invalid_data),  // a pattern longer than its kind takes
    Failure{FF_ERR_TIME_PATTERN, cat::received_invalid_data_for},
    Failure{VRA_ERR_INVALID_NUMBER, cat::received_invalid_data_for},
};

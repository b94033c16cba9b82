/*
 * Decides whether one listing entry passes the advanced filters that get_advanced_filters_info
 * reads. Name, user and type lists are tested pattern by pattern through any_pattern. Time and
 * size lists go through pairs_match, which reads their patterns two at a time as decimal bounds.
 * The five results are combined under the match type by filters_keep, and only entries that pass
 * count down ignore_count.
 */
#include "filters.h"

#include <cerrno>
#include <cstring>

#include "fs_frame.h"
#include "json.h"
#include "keys.h"
#include "log.h"
#include "names.h"
#include "reader.h"

namespace {

using Result = FilterResult;
constexpr Result kNone = FilterResult::none;
constexpr Result kMatched = FilterResult::matched;
constexpr Result kNotMatched = FilterResult::not_matched;

// A zero bound leaves that side open. For example, (0, 100) keeps 50 through the first branch, and
// (0, 0) falls through to the last test, which holds only for 0.
bool in_pair(uint64_t value, uint64_t from, uint64_t to) {
  if (from == 0 && to != 0) return value <= to;
  if (from != 0 && to == 0) return value >= from;
  return from <= value && value <= to;
}

// The whole text as a decimal number of the pair kind; false when it is not.
bool parse_number(const char* text, bool is_signed, uint64_t* out) {
  // Clearing errno keeps a value left by an earlier call from being read as a range error.
  errno = 0;
  char* end = nullptr;
  if (is_signed) {
    const long long v = strtoll(text, &end, 10);
    *out = static_cast<uint64_t>(v);
  } else {
    if (strchr(text, '-') != nullptr) return false;  // strtoull would wrap a negative text round
    *out = strtoull(text, &end, 10);
  }
  // Checking end != text refuses an empty text, and checking *end == '\0' refuses trailing
  // characters such as "12a".
  return errno == 0 && end != text && *end == '\0';
}

// A bad number records the failure (the time kind answers -1, the size kind
// 40019) and sets *failed.
Result pairs_match(InstanceData* d, const PatternList& list, uint64_t value, bool is_signed, bool* failed) {
  if (list.count() == 0) return kNone;
  const char* key = operations_keys[is_signed ? operations_key::modifiedTime : operations_key::size];
  auto number = [&](const char* text, uint64_t* out) {
    if (parse_number(text, is_signed, out)) return true;
    // errno is copied before record_failure can change it.
    const int error = errno;
    record_failure(d, is_signed ? FF_ERR_TIME_PATTERN : VRA_ERR_INVALID_NUMBER, cat::received_invalid_data_for, key,
                   "Received invalid data for %s: %s, errno: %d", key, text, error);
    *failed = true;
    return false;
  };
  Result result = kNotMatched;
  // Testing i + 1 < count means an unpaired last pattern is never read.
  for (int32_t i = 0; i + 1 < list.count(); i += 2) {
    uint64_t from = 0, to = 0;
    // The first bad number ends the loop, so later pairs are not checked.
    if (!number(list.get()[i], &from) || !number(list.get()[i + 1], &to)) return kNotMatched;
    if (in_pair(value, from, to)) result = kMatched;
  }
  return result;
}

}  // namespace

const char* get_fileobject_type_string(uint32_t type) {
  const char* name = name_of_value(ff_entry_types, type);
  return name != nullptr ? name : "";
}

int get_advanced_filters_info(napi_env env, napi_value request, InstanceData* d, AdvancedFilters* f) {
  return read_advanced_filters(env, request, d, {ff_filter_kinds, ff_filter_texts}, f);
}

bool check_for_advanced_filters_match(InstanceData* d, const AdvancedFilters& f, const FilterSubject& entry,
                                      uint32_t* ignore_count) {
  bool failed = false;
  const Result results[] = {
      any_pattern(f.lists[FF_LIST_NAME], [&](const char* p) { return strstr(entry.name, p) != nullptr; }),
      any_pattern(f.lists[FF_LIST_USER], [&](const char* p) { return strcmp(entry.user, p) == 0; }),
      any_pattern(f.lists[FF_LIST_TYPE], [&](const char* p) {
        // A type above FF_TYPE_JUNCTION never matches, even a pattern equal to the "" its lookup
        // returns.
        return entry.type <= FF_TYPE_JUNCTION && strcmp(p, get_fileobject_type_string(entry.type)) == 0;
      }),
      pairs_match(d, f.lists[FF_LIST_TIME], entry.time, true, &failed),
      pairs_match(d, f.lists[FF_LIST_SIZE], entry.size, false, &failed),
  };
  // A pattern that failed to parse drops the entry whatever filters_keep says.
  if (failed || !filters_keep(f.match_type, results)) return false;
  // Only entries that pass the filters are counted against ignore_count.
  if (*ignore_count > 0) {
    --*ignore_count;
    return false;
  }
  return true;
}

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

constexpr size_t kKindSize = 32;  // filterBy: at most 31 bytes
constexpr uint32_t kPatternCountLimit = UINT16_MAX;  // the count a list keeps

constexpr Refusal kFilterByUnreadable = {VRA_ERR_ELEMENT, cat::failed_to_extract_convert,
                                         "Failed to convert/extract %s values"};

using Kind = FilterKind;

// The bytes of a pattern of each kind, and whether its patterns are (from,
// to) pairs.
size_t pattern_bound(Kind kind) {
  switch (kind) {
    case Kind::name: return 767;
    case Kind::user: return 255;
    case Kind::type: return 31;
    case Kind::time: return 19;
    case Kind::size: break;
  }
  return 20;
}
bool pairs(Kind kind) { return kind == Kind::time || kind == Kind::size; }

// The row of a word of the table, in its exact case; null for none.
const NamedValue* find_exact(std::span<const NamedValue> table, const char* text) {
  const NamedValue* row = find_named_value(table, text);
  return row != nullptr && strcmp(row->name, text) == 0 ? row : nullptr;
}

PatternList& list_of(AdvancedFilters* f, Kind kind) {
  switch (kind) {
    case Kind::name: return f->names;
    case Kind::type: return f->types;
    case Kind::user: return f->users;
    case Kind::time: return f->times;
    case Kind::size: break;
  }
  return f->sizes;
}

// One element of `filters`.
int get_advanced_filter_input_data(napi_env env, napi_value element, InstanceData* d, AdvancedFilters* f) {
  const char* by_key = comn_keys[comn_key::filterBy];
  const char* patterns_key = comn_keys[comn_key::patterns];
  napi_value value;
  if (napi_get_named_property(env, element, by_key, &value) != napi_ok) {
    clear_pending_exception(env);
    return refuse(d, kFilterByUnreadable, by_key);
  }
  char filter_by[kKindSize];
  size_t length = 0;
  if (get_named_value_to_string_ext(env, value, by_key, filter_by, sizeof filter_by, &length) != 0)
    return refuse(d, ff_unreadable_values, by_key);
  napi_value array;
  uint32_t count = 0;
  if (read_request_array(env, element, d, patterns_key, Presence::unchecked, ff_patterns_texts, &array, &count) < 0)
    return -1;
  const NamedValue* row = find_exact(ff_filter_kinds, filter_by);
  if (row == nullptr) return refuse(d, ff_unknown_filter_kind, by_key);
  const Kind kind = static_cast<Kind>(row->value);
  if ((pairs(kind) && count % 2 != 0) || count > kPatternCountLimit) return refuse(d, ff_pattern_count, patterns_key);

  PatternList patterns;
  if (count > 0) {
    auto* texts = static_cast<char**>(calloc(count, sizeof(char*)));
    if (texts == nullptr) return refuse(d, ff_patterns_no_memory, patterns_key);
    patterns.reset(texts, static_cast<int32_t>(count));
  }
  if (read_array_elements(env, d, patterns_key, array, count, ff_patterns_texts, [&](uint32_t i, napi_value item) {
        char*& text = patterns.get()[i];
        const int rc = get_named_value_to_string(env, item, patterns_key, &text);
        if (rc == VRA_ERR_NO_MEMORY) return refuse(d, ff_patterns_no_memory, patterns_key);
        if (rc != 0) return refuse(d, ff_unreadable_values, patterns_key);
        if (strlen(text) > pattern_bound(kind)) return refuse(d, ff_invalid_data, row->name);
        return 0;
      }) != 0)
    return -1;
  patterns.move_to(list_of(f, kind));
  return 0;
}

// 0 without patterns, 1 matched, 2 not matched.
enum Result { kNone = 0, kMatched = 1, kNotMatched = 2 };

template <class Test>
Result any_pattern(const PatternList& list, Test test) {
  if (list.count() == 0) return kNone;
  for (int32_t i = 0; i < list.count(); ++i)
    if (test(list.get()[i])) return kMatched;
  return kNotMatched;
}

bool in_pair(uint64_t value, uint64_t from, uint64_t to) {
  if (from == 0 && to != 0) return value <= to;
  if (from != 0 && to == 0) return value >= from;
  return from <= value && value <= to;
}

// The whole text as a decimal number of the pair kind; false when it is not.
bool parse_number(const char* text, bool is_signed, uint64_t* out) {
  errno = 0;
  char* end = nullptr;
  if (is_signed) {
    const long long v = strtoll(text, &end, 10);
    *out = static_cast<uint64_t>(v);
  } else {
    if (strchr(text, '-') != nullptr) return false;  // strtoull would wrap a negative text round
    *out = strtoull(text, &end, 10);
  }
  return errno == 0 && end != text && *end == '\0';
}

// A bad number records the failure (the time kind answers -1, the size kind
// 40019) and sets *failed.
Result pairs_match(InstanceData* d, const PatternList& list, uint64_t value, bool is_signed, bool* failed) {
  if (list.count() == 0) return kNone;
  const char* key = operations_keys[is_signed ? operations_key::modifiedTime : operations_key::size];
  auto number = [&](const char* text, uint64_t* out) {
    if (parse_number(text, is_signed, out)) return true;
    const int error = errno;
    record_failure(d, is_signed ? FF_ERR_TIME_PATTERN : VRA_ERR_INVALID_NUMBER, cat::received_invalid_data_for, key,
                   "Received invalid data for %s: %s, errno: %d", key, text, error);
    *failed = true;
    return false;
  };
  Result result = kNotMatched;
  for (int32_t i = 0; i + 1 < list.count(); i += 2) {
    uint64_t from = 0, to = 0;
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
  const char* info_key = comn_keys[comn_key::advancedFiltersInfo];
  if (!validate_key(env, request, info_key, false)) return 0;
  napi_value info;
  if (napi_get_named_property(env, request, info_key, &info) != napi_ok) {
    clear_pending_exception(env);
    return refuse(d, ff_unreadable, info_key);
  }
  if (read_name_key(env, info, d, comn_keys[comn_key::matchType], Presence::optional, f->match_type,
                    sizeof f->match_type, ff_reader_texts) < 0)
    return -1;
  const char* filters_key = comn_keys[comn_key::filters];
  napi_value filters;
  uint32_t count = 0;
  const int rc = read_request_array(env, info, d, filters_key, Presence::optional, ff_filters_texts, &filters, &count);
  if (rc <= 0) return rc;
  return read_array_elements(env, d, filters_key, filters, count, ff_filters_texts, [&](uint32_t, napi_value element) {
    return get_advanced_filter_input_data(env, element, d, f);
  });
}

bool check_for_advanced_filters_match(InstanceData* d, const AdvancedFilters& f, const FilterSubject& entry,
                                      uint32_t* ignore_count) {
  bool failed = false;
  const Result results[] = {
      any_pattern(f.names, [&](const char* p) { return strstr(entry.name, p) != nullptr; }),
      any_pattern(f.users, [&](const char* p) { return strcmp(entry.user, p) == 0; }),
      any_pattern(f.types, [&](const char* p) {
        return entry.type <= FF_TYPE_JUNCTION && strcmp(p, get_fileobject_type_string(entry.type)) == 0;
      }),
      pairs_match(d, f.times, entry.time, true, &failed),
      pairs_match(d, f.sizes, entry.size, false, &failed),
  };
  if (failed) return false;
  auto some = [&](Result wanted) {
    for (Result r : results)
      if (r == wanted) return true;
    return false;
  };
  bool keep = true;
  if (const NamedValue* match = find_exact(ff_match_types, f.match_type)) {
    switch (match->value) {
      case FF_MATCH_ALL: keep = !some(kNotMatched); break;
      case FF_MATCH_ANY: keep = some(kMatched); break;
      case FF_MATCH_NONE: keep = !some(kMatched); break;
    }
  }
  if (!keep) return false;
  if (*ignore_count > 0) {
    --*ignore_count;
    return false;
  }
  return true;
}

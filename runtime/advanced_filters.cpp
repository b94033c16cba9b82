/*
 * Reads a listing's optional `advancedFiltersInfo` into a match type and one pattern list per
 * kinds-table slot, and later decides from each kind's match result whether an entry is kept.
 * read_advanced_filters reads `matchType`, then hands each element of `filters` to read_filter.
 * read_filter checks the element's `filterBy` word against the listing's FilterKind table, fills a
 * fresh PatternList, and only on full success moves it into the kind's slot. Every refusal is
 * worded by the listing's FilterTexts. filters_keep is called separately, after matching, with the
 * per-kind results.
 */
#include "advanced_filters.h"

#include <cstring>

#include "json.h"
#include "log.h"

namespace {

// 31 bytes plus the terminating NUL; a longer `filterBy` fails conversion and is refused as
// unconvertible.
constexpr size_t kKindSize = 32;                      // filterBy: at most 31 bytes
// 65535: a count above this is refused, so it always fits the int32_t count handed to
// PatternList::reset.
constexpr uint32_t kPatternCountLimit = UINT16_MAX;  // the count a list keeps

// A linear, exact, case-sensitive scan: the first row whose word equals `word` wins, so a
// duplicated word resolves to its earlier row.
const FilterKind* find_kind(std::span<const FilterKind> kinds, const char* word) {
  for (const FilterKind& kind : kinds)
    if (strcmp(kind.word, word) == 0) return &kind;
  return nullptr;
}

// One element of `filters`: its patterns replace the list of its kind.
int read_filter(napi_env env, napi_value element, InstanceData* d, const FilterReading& how,
                std::span<PatternList> lists) {
  const FilterTexts& t = how.texts;
  const char* by_key = comn_keys[comn_key::filterBy];
  const char* patterns_key = comn_keys[comn_key::patterns];
  napi_value value;
  if (napi_get_named_property(env, element, by_key, &value) != napi_ok) {
    clear_pending_exception(env);
    return refuse(d, t.filter_by_unreadable, by_key);
  }
  char filter_by[kKindSize];
  size_t length = 0;
  if (get_named_value_to_string_ext(env, value, by_key, filter_by, sizeof filter_by, &length) != 0)
    return refuse(d, t.unconvertible, by_key);
  napi_value array;
  uint32_t count = 0;
  if (read_request_array(env, element, d, patterns_key, Presence::unchecked, t.patterns, &array, &count) < 0)
    return -1;
  const FilterKind* kind = find_kind(how.kinds, filter_by);
  // A kind whose slot lies outside `lists` is refused like an unknown word, so lists[kind->list]
  // below stays in range.
  if (kind == nullptr || kind->list >= lists.size()) return refuse(d, t.unknown_kind, by_key);
  // A pair kind needs an even count: 4 patterns make two (from, to) pairs, while 3 are refused.
  if ((kind->pairs && count % 2 != 0) || count > kPatternCountLimit) return refuse(d, t.pattern_count, patterns_key);

  // Filled apart from the kind's list, so a failure part-way leaves any earlier list of that kind
  // untouched.
  PatternList patterns;
  if (count > 0) {
    auto* texts = static_cast<char**>(calloc(count, sizeof(char*)));
    if (texts == nullptr) return refuse(d, t.no_memory, patterns_key);
    patterns.reset(texts, static_cast<int32_t>(count));
  }
  if (read_array_elements(env, d, patterns_key, array, count, t.patterns, [&](uint32_t i, napi_value item) {
        char*& text = patterns.get()[i];
        const int rc = get_named_value_to_string(env, item, patterns_key, &text);
        if (rc == VRA_ERR_NO_MEMORY) return refuse(d, t.no_memory, patterns_key);
        if (rc != 0) return refuse(d, t.unconvertible, patterns_key);
        // The limit is in bytes, and a longer pattern is refused whole, never cut.
        if (strlen(text) > kind->max_bytes) return refuse(d, t.pattern_too_long, kind->word);
        return 0;
      }) != 0)
    return -1;
  // Replaces, not appends: of two filters of one kind, only the later one's patterns remain.
  patterns.move_to(lists[kind->list]);
  return 0;
}

}  // namespace

int read_advanced_filters(napi_env env, napi_value request, InstanceData* d, const FilterReading& how,
                          char (&match_type)[kMatchTypeSize], std::span<PatternList> lists) {
  const FilterTexts& t = how.texts;
  const char* info_key = comn_keys[comn_key::advancedFiltersInfo];
  // When validate_key says no, the request is taken as having no filters and 0 is returned without
  // a refusal.
  if (!validate_key(env, request, info_key, false)) return 0;
  napi_value info;
  if (napi_get_named_property(env, request, info_key, &info) != napi_ok) {
    clear_pending_exception(env);
    return refuse(d, t.info_unreadable, info_key);
  }
  const char* match_key = comn_keys[comn_key::matchType];
  const int read = read_name_key(env, info, d, match_key, Presence::optional, match_type, sizeof match_type, t.reader);
  if (read < 0) return -1;
  // A match type is checked only when the listing supplied a refusal for it; otherwise any text
  // read is kept as sent.
  if (read > 0 && t.match_type != nullptr && find_filter_match_type(match_type) == nullptr)
    return refuse(d, *t.match_type, match_key);
  const char* filters_key = comn_keys[comn_key::filters];
  napi_value filters;
  uint32_t count = 0;
  const int rc = read_request_array(env, info, d, filters_key, Presence::optional, t.filters, &filters, &count);
  // A failure's -1 passes through, and a 0 ends the read with no filters taken.
  if (rc <= 0) return rc;
  return read_array_elements(env, d, filters_key, filters, count, t.filters, [&](uint32_t, napi_value element) {
    return read_filter(env, element, d, how, lists);
  });
}

bool filters_keep(const char* match_type, std::span<const FilterResult> results) {
  const NamedValue* match = find_filter_match_type(match_type);
  if (match == nullptr) return true;
  auto some = [&](FilterResult wanted) {
    for (FilterResult r : results)
      if (r == wanted) return true;
    return false;
  };
  // With results {matched, none, not_matched}: "all" drops the entry (one kind went unmatched),
  // "any" keeps it, "none" drops it.
  switch (match->value) {
    case FILTER_MATCH_ALL: return !some(FilterResult::not_matched);
    case FILTER_MATCH_ANY: return some(FilterResult::matched);
    case FILTER_MATCH_NONE: return !some(FilterResult::matched);
  }
  // The switch covers the three values of filter_match_types, the only rows find_filter_match_type
  // returns.
  return true;
}

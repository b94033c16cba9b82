// The advanced filters a listing may take, read the same way by every
// listing that has them:
//   {"matchType": "all" | "any" | "none",
//    "filters": [{"filterBy": kind, "patterns": [text, ...]}, ...]}
// Each listing names its own kinds in a table (FilterKind rows) and words
// its own refusals (FilterTexts); the reader fills one pattern list per
// list slot and the match type. How the lists are matched against an entry
// is the listing's own.
#pragma once

#include <node_api.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "describe.h"
#include "keys.h"
#include "names.h"
#include "owned.h"
#include "reader.h"
#include "sphere.h"

// How the filters combine (`matchType`, compared exactly): every filter
// with patterns matches, some filter matches, none matches.
enum : uint32_t { FILTER_MATCH_ALL, FILTER_MATCH_ANY, FILTER_MATCH_NONE };
inline constexpr NamedValue filter_match_types[] = {
    {FILTER_MATCH_ALL, "all"}, {FILTER_MATCH_ANY, "any"}, {FILTER_MATCH_NONE, "none"}};
// The row of a match type, compared exactly; null for any other text
// (none given included).
inline const NamedValue* find_filter_match_type(const char* text) {
  return find_named_value_exact(filter_match_types, text);
}

// A match type outside the three, for the listings that refuse one.
constexpr int32_t VRA_ERR_MATCH_TYPE = 41200;
inline constexpr Refusal filter_match_type_refusal = {
    VRA_ERR_MATCH_TYPE, cat::invalid_value_entered_recheck_and_enter_the_correct_matchtype_value,
    "Invalid advance filter match type entered", false};

// One `filterBy` word of a listing: the list its patterns fill (several
// words may share one; a later filter of the list replaces the earlier
// one), the bytes a pattern may hold (a longer one is refused, never cut),
// and whether its patterns go in (from, to) pairs.
struct FilterKind {
  const char* word;
  uint32_t list;
  uint16_t max_bytes;
  bool pairs;
};

// The kinds' words as a {list, word} table, for the request's description.
template <size_t N>
constexpr std::array<NamedValue, N> filter_words(const FilterKind (&kinds)[N]) {
  std::array<NamedValue, N> words{};
  for (size_t i = 0; i < N; ++i) words[i] = {kinds[i].list, kinds[i].word};
  return words;
}

// How a listing words the refusals of its filters.
struct FilterTexts {
  ReaderTexts reader;           // `matchType` unreadable or too long
  Refusal info_unreadable;      // `advancedFiltersInfo` present but not fetched
  ArrayTexts filters;           // the `filters` list
  ArrayTexts patterns;          // a filter's `patterns` (fetched without a presence test)
  Refusal filter_by_unreadable; // `filterBy` not fetched
  Refusal unconvertible;        // `filterBy` or a pattern that is no text (or too long a `filterBy`)
  Refusal unknown_kind;         // a `filterBy` the kinds table does not hold
  Refusal pattern_count;        // an odd count for a pair kind, or more than a list keeps
  Refusal no_memory;            // memory for the patterns
  Refusal pattern_too_long;     // args: the kind's word
  // When set, a `matchType` given outside "all", "any", "none" is refused
  // with it; when null, any match type is kept as sent.
  const Refusal* match_type = nullptr;
};

// The refusals every listing words alike: a `filterBy` that cannot be
// fetched, a kind its table does not hold, a count its kind cannot take,
// memory for the patterns.
inline constexpr Refusal filter_by_unreadable = {VRA_ERR_ELEMENT, cat::failed_to_extract_convert,
                                                 "Failed to convert/extract %s values"};
inline constexpr Refusal filter_unknown_kind = {VRA_ERR_INVALID_DATA, cat::invalid_filter_type,
                                                "Received invalid/unsupported filter type", false};
inline constexpr Refusal filter_pattern_count = {VRA_ERR_INVALID_DATA, cat::invalid_patterns_count,
                                                 "Received invalid number of patterns for the filter", false};
inline constexpr Refusal filter_patterns_no_memory = {VRA_ERR_NO_MEMORY, cat::memory_allocation_failure,
                                                      "Failed to allocate memory to store patterns received", false};

// What reading the filters can refuse with its own rows, in this order:
// the filters' and the patterns' lists, the kind, the count, memory, a
// pattern too long. (The match-type refusal, when the listing has one, is
// its to list.)
constexpr std::array<Failure, 8> filter_read_failures(const FilterTexts& t) {
  return {failure_of(t.filters.length), failure_of(t.filters.element), failure_of(t.patterns.length),
          failure_of(t.patterns.element), failure_of(t.unknown_kind),  failure_of(t.pattern_count),
          failure_of(t.no_memory),        failure_of(t.pattern_too_long)};
}

inline void free_pattern(char*& pattern) { free(pattern); }
using PatternList = OwnedRecords<char*, free_pattern>;

constexpr size_t kMatchTypeSize = 32;  // matchType: at most 31 bytes

// A listing's filters as read: the match type ("" when none was sent) and
// one pattern list per slot of its kinds table.
template <size_t Lists>
struct AdvancedFilterLists {
  char match_type[kMatchTypeSize];
  std::array<PatternList, Lists> lists;
};

// How a listing reads its filters: its kinds and its wording.
struct FilterReading {
  std::span<const FilterKind> kinds;
  const FilterTexts& texts;
};

// Reads the optional `advancedFiltersInfo` of request into match_type and
// lists (indexed by the kinds' list slots): 0, or -1 after recording the
// failure.
int read_advanced_filters(napi_env env, napi_value request, InstanceData* d, const FilterReading& how,
                          char (&match_type)[kMatchTypeSize], std::span<PatternList> lists);

template <size_t Lists>
int read_advanced_filters(napi_env env, napi_value request, InstanceData* d, const FilterReading& how,
                          AdvancedFilterLists<Lists>* filters) {
  return read_advanced_filters(env, request, d, how, filters->match_type, filters->lists);
}

// ---- matching ------------------------------------------------------------------

// What one kind of filter says of an entry: it has no patterns, one of its
// patterns matched, or none did.
enum class FilterResult { none, matched, not_matched };

// A kind's result: whether test(pattern) holds for some pattern of list.
template <class Test>
FilterResult any_pattern(const PatternList& list, Test test) {
  if (list.count() == 0) return FilterResult::none;
  for (int32_t i = 0; i < list.count(); ++i)
    if (test(list.get()[i])) return FilterResult::matched;
  return FilterResult::not_matched;
}

// Whether an entry is kept under the match type, given each kind's result:
// "all" keeps it when no kind went unmatched, "any" when some kind matched,
// "none" when no kind matched; any other match type (none sent) keeps it.
bool filters_keep(const char* match_type, std::span<const FilterResult> results);

// `advancedFiltersInfo` as read_advanced_filters reads it with a table of
// kinds: FilterDescription<table>::info.
template <const auto& Kinds>
struct FilterDescription {
  static constexpr auto words = filter_words(Kinds);
  static constexpr Field filter[] = {
      field::word(comn_keys[comn_key::filterBy], words),
      field::texts(comn_keys[comn_key::patterns]),
  };
  static constexpr Field info_fields[] = {
      {.key = comn_keys[comn_key::matchType],
       .type = type::string,
       .need = Need::optional,
       .max_bytes = kMatchTypeSize - 1,
       .words = filter_match_types},
      field::objects(comn_keys[comn_key::filters], filter, Need::optional),
  };
  static constexpr Field info = field::object(comn_keys[comn_key::advancedFiltersInfo], info_fields, Need::optional);
};

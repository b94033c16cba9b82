// The filters of the junction listing: what `advancedFiltersInfo` names
// (runtime/advanced_filters.h reads it), and how a junction is tested.
#pragma once

#include "advanced_filters.h"
#include "platform/jrhapi.h"

// The lists of the junction filters, by kind.
enum : uint32_t {
  JRH_FILTER_CONTEXT,
  JRH_FILTER_TARGET,
  JRH_FILTER_STATUS,
  JRH_FILTER_TARGET_TYPE,
  JRH_FILTER_NAME,
  JRH_FILTER_SOURCE,
  JRH_FILTER_LISTS
};
inline constexpr FilterKind jrh_filter_kinds[] = {
    {"managementContext", JRH_FILTER_CONTEXT, 255, false}, {"target", JRH_FILTER_TARGET, 255, false},
    {"status", JRH_FILTER_STATUS, 255, false},             {"targetType", JRH_FILTER_TARGET_TYPE, 255, false},
    {"name", JRH_FILTER_NAME, 255, false},                 {"source", JRH_FILTER_SOURCE, 255, false},
};

// How the junction listing words the refusals of its filters; a match type
// outside "all", "any" and "none" is refused.
inline constexpr ArrayTexts jrh_filter_list_texts(int length_row, int element_row) {
  return {kReaderTexts,
          {VRA_ERR_FETCH, cat::failed_to_extract_convert, "Failed to extract/convert %s, napi status: %d"},
          {VRA_ERR_ARRAY_LENGTH, length_row, "Failed to get array length of %s list"},
          {VRA_ERR_ELEMENT, element_row, "Failed to get an element from %s list"}};
}
inline constexpr Refusal jrh_filter_value = {VRA_ERR_STRING, cat::failed_to_extract_convert,
                                             "Failed to convert/extract %s values"};
inline constexpr FilterTexts jrh_filter_texts = {
    .reader = kReaderTexts,
    .info_unreadable = {VRA_ERR_FETCH, cat::failed_to_extract_convert, "Failed to extract/convert %s"},
    .filters = jrh_filter_list_texts(cat::failed_to_get_array_length_of_af, cat::failed_to_get_filter_from_af_list),
    .patterns = jrh_filter_list_texts(cat::failed_to_get_array_length_of_patterns,
                                      cat::failed_to_get_pattern_from_patterns_list),
    .filter_by_unreadable = filter_by_unreadable,
    .unconvertible = jrh_filter_value,
    .unknown_kind = filter_unknown_kind,
    .pattern_count = filter_pattern_count,
    .no_memory = filter_patterns_no_memory,
    .pattern_too_long = jrh_filter_value,
    .match_type = &filter_match_type_refusal,
};

using JunctionFilters = AdvancedFilterLists<JRH_FILTER_LISTS>;

// Whether a junction's target server makes it a non-vra junction: present,
// not starting with '.', and not "*NA*". The answer, the filter and the
// counts all classify by it.
bool jrh_non_vra(const jrh_junction_record& junction);
// Whether the junction is broken: the first unit of its status text is
// nonzero.
bool jrh_broken(const jrh_junction_record& junction);

// Whether the junction passes the filters under their match type (no
// filters: every junction does).
bool check_for_advanced_filter_with_jrh_junctions_info(const JunctionFilters& filters,
                                                       const jrh_junction_record& junction);

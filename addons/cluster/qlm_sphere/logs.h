// The cluster's event log (operation 31): a page of events, filtered by
// severity, event type, node, resource, description words and a time
// window, and paged by the SDK's cookie. The words, limits and refusals of
// its reader, and the row's description; logs.cpp holds the row functions.
#pragma once

#include <array>
#include <cstdint>

#include "catalogue.h"
#include "describe.h"
#include "json.h"
#include "keys.h"
#include "names.h"
#include "platform/qlmsdk.h"
#include "reader.h"
#include "rows.h"

// The row's reader: it takes the request object and fills the instance data that
// qlm_get_event_logs, declared below, then runs on.
int get_event_logs_input_data(napi_env env, napi_value request, InstanceData* data);
// Has the same shape as the other rows' work functions, such as qlm_list_nodes: the napi_env and
// an opaque data pointer.
void qlm_get_event_logs(napi_env env, void* data);

// The filters a request names, by filterBy.
enum class QlmFilterKind : uint64_t { node, resources, severity, event_types, description, time_stamp };
// Maps each filterBy word to its QlmFilterKind, stored as the uint64_t that NamedValue holds; a
// word outside these six names no kind and meets kUnknownFilter.
inline constexpr NamedValue kFilterKinds[] = {
    {static_cast<uint64_t>(QlmFilterKind::node), "node"},
    {static_cast<uint64_t>(QlmFilterKind::resources), "resources"},
    {static_cast<uint64_t>(QlmFilterKind::severity), "severity"},
    {static_cast<uint64_t>(QlmFilterKind::event_types), "eventTypes"},
    {static_cast<uint64_t>(QlmFilterKind::description), "description"},
    {static_cast<uint64_t>(QlmFilterKind::time_stamp), "timeStamp"},
};
// These are the severity words and the SDK event levels they stand for. kLog answers a row's
// severity through the same table, so a filter and an answer spell a level alike.
inline constexpr NamedValue kSeverities[] = {
    {QLM_EVENT_ERROR, "error"}, {QLM_EVENT_WARNING, "warning"}, {QLM_EVENT_NORMAL, "normal"}};
// The eventTypes filter's words, each bound to its SDK constant.
inline constexpr NamedValue kEventTypes[] = {{QLM_EVENT_FAILED, "failed"},
                                             {QLM_EVENT_COMATOSE, "comatose"},
                                             {QLM_EVENT_QUORUM_WAIT, "quorum-wait"},
                                             {QLM_EVENT_RUNNING, "running"}};

// The upper bounds on the names that one nodes filter (32) and one resources filter (256) may
// hold.
constexpr uint32_t kFilterNodesMax = 32;
constexpr uint32_t kFilterResourcesMax = 256;
constexpr size_t kFilterNameSize = 128;  // a node or resource name of a filter, with its NUL
constexpr size_t kFilterWordSize = 64;   // a severity or event type word
// These 32 bytes are well above the 12 that the longest kFilterKinds word, description, takes with
// its NUL.
constexpr size_t kFilterKindSize = 32;
constexpr size_t kTimeTextSize = 14;     // at most 13 characters of seconds

namespace qlm_logs {

// The texts for a filterBy value that cannot be read; the filter's key fills %s.
inline constexpr ReaderTexts kFilterByTexts = {"Failed to convert/extract %s values", "Failed to convert/extract %s values"};
inline constexpr ReaderTexts kFiltersTexts = {"Failed to extract/convert '%s'", "Failed to extract/convert '%s'"};
// The failures of reading the filters list: fetching it, taking its length, and taking one
// element. kPatternsTexts differs from it only in the catalogue entry for a failed length.
inline constexpr ArrayTexts kFilterListTexts = {
    kFiltersTexts,
    {VRA_ERR_FETCH, cat::failed_to_extract_convert, "Failed to extract/convert '%s'"},
    {VRA_ERR_ARRAY_LENGTH, cat::failed_to_get_array_length_of_af, "Failed to get array length of %s list"},
    {VRA_ERR_ELEMENT, cat::failed_to_get_filter_from_af_list, "Failed to get an element from %s list"},
};
inline constexpr ArrayTexts kPatternsTexts = {
    kFiltersTexts,
    {VRA_ERR_FETCH, cat::failed_to_extract_convert, "Failed to extract/convert '%s'"},
    {VRA_ERR_ARRAY_LENGTH, cat::failed_to_get_array_length_of_patterns, "Failed to get array length of %s list"},
    {VRA_ERR_ELEMENT, cat::failed_to_get_filter_from_af_list, "Failed to get an element from %s list"},
};
// A pattern of each filter that cannot be fetched ("%s" the filter's name).
inline constexpr Refusal kNodeElement = {VRA_ERR_ELEMENT, cat::failed_to_get_node_from_nodes_list,
                                         "Failed to get an element from %s list", false};
// The trailing false keeps the key out of a failure's args: refuse_text in resources.cpp passes an
// empty text in its place when key_as_args is false.
inline constexpr Refusal kResourceElement = {VRA_ERR_ELEMENT, cat::failed_to_get_resource_from_resources_list,
                                             "Failed to get an element from %s list", false};
inline constexpr Refusal kSeverityElement = {VRA_ERR_ELEMENT, cat::failed_to_get_level_from_severity_list,
                                             "Failed to get an element from %s list", false};
inline constexpr Refusal kEventTypeElement = {VRA_ERR_ELEMENT, cat::failed_to_get_type_from_events_list,
                                              "Failed to get an element from %s list", false};
inline constexpr Refusal kStartElement = {VRA_ERR_ELEMENT, cat::failed_to_get_start_time_from_timeperiod,
                                          "Failed to get an element from %s list", false};
inline constexpr Refusal kEndElement = {VRA_ERR_ELEMENT, cat::failed_to_get_end_time_from_timeperiod,
                                        "Failed to get an element from %s list", false};
// A pattern that is no text of its field, or no word of its filter.
inline constexpr Refusal kPatternUnreadable = {VRA_CODE_OF_STATUS, cat::failed_to_extract_convert,
                                               "Failed to extract/convert: '%s'"};
// This carries VRA_ERR_INVALID_DATA, while kPatternUnreadable carries a different code. A pattern
// that was read but names no severity or event type is therefore told apart from one that could
// not be read at all.
inline constexpr Refusal kUnknownWord = {VRA_ERR_INVALID_DATA, cat::failed_to_extract_convert,
                                         "Failed to extract/convert: '%s'"};
inline constexpr Refusal kNoSeverity = {VRA_ERR_INVALID_DATA, cat::no_severity_type_provided,
                                        "No severity type is provided as input", false};
inline constexpr Refusal kNoEventType = {VRA_ERR_INVALID_DATA, cat::no_event_type_provided,
                                         "No event types are provided", false};
inline constexpr Refusal kNoDescription = {VRA_ERR_INVALID_DATA, cat::no_description_provided,
                                           "No description is provided as input", false};
inline constexpr Refusal kDescriptionUnreadable = {VRA_ERR_STRING, cat::failed_to_get_description_sentence,
                                                   "Failed to get '%s' content", false};
// Used for a filterBy value outside the six words of kFilterKinds.
inline constexpr Refusal kUnknownFilter = {VRA_ERR_INVALID_DATA, cat::invalid_filter_type,
                                           "Received invalid/unsupported filter type", false};
// A list that would pass the filter record's end: the filterBy text as args.
inline constexpr Refusal kFilterTooLarge = {VRA_ERR_OUT_OF_RANGE, cat::received_invalid_data_for,
                                            "Received invalid data for %s"};

// One filter object is a filterBy word from kFilterKinds plus its patterns as a list of texts.
// What a pattern means depends on the word: names for node and resources, words for severity and
// eventTypes, a sentence for description, a start and an end for timeStamp.
inline constexpr Field kFilter[] = {
    field::word(comn_keys[comn_key::filterBy], kFilterKinds),
    field::texts(comn_keys[comn_key::patterns]),
};
inline constexpr Field kFilters[] = {field::objects(comn_keys[comn_key::filters], kFilter)};
// All four fields are optional. The two counts may take any uint32_t value, and the cookie text is
// bounded by QLM_EVENT_COOKIE_MAX.
inline constexpr Field kRequest[] = {
    field::number(comn_keys[comn_key::ignoreCount], Need::optional, 0, UINT32_MAX),
    field::number(comn_keys[comn_key::returnCount], Need::optional, 0, UINT32_MAX),
    field::text(comn_keys[comn_key::cookie], QLM_EVENT_COOKIE_MAX, Need::optional),
    field::object(comn_keys[comn_key::advancedFiltersInfo], kFilters, Need::optional),
};
// One event row as answered. Only its time stamp is required, and a severity, when present, is one
// of the kSeverities words.
inline constexpr Field kLog[] = {
    field::number(qlm_keys[qlm_key::timeStamp]),
    field::word(qlm_keys[qlm_key::severity], kSeverities, Need::optional),
    field::text(qlm_keys[qlm_key::node], Need::optional),
    field::text(comn_keys[comn_key::resource], Need::optional),
    field::text(comn_keys[comn_key::description], Need::optional),
};
// The answer's eventLogs object: the number of logs, the cookie for the next page, and the rows
// themselves.
inline constexpr Field kEventLogs[] = {
    field::number(qlm_keys[qlm_key::numberOfLogs]),
    field::text(comn_keys[comn_key::cookie]),
    field::objects(qlm_keys[qlm_key::logs], kLog),
};
// The whole answer wraps kEventLogs under a single eventLogs key.
inline constexpr Field kAnswer[] = {field::object(qlm_keys[qlm_key::eventLogs], kEventLogs)};

// Every failure this row may report, for the catalogue: some fixed entries, one entry per refusal
// above, and the failures of the two list readers.
inline constexpr auto kFailures = failure_list(
    std::to_array<Failure>({
        {VRA_ERR_NO_MEMORY, cat::memory_allocation_failure},
        kQlmUnboundLate,
        {0, cat::failed_to_get_event_logs},
        {VRA_ERR_INVALID_DATA, cat::invalid_number_of_nodes_input},
        {VRA_ERR_INVALID_DATA, cat::invalid_number_of_resources_input},
        failure_of(kNodeElement), failure_of(kResourceElement), failure_of(kSeverityElement),
        failure_of(kEventTypeElement), failure_of(kStartElement), failure_of(kEndElement),
        failure_of(kNoSeverity), failure_of(kNoEventType), failure_of(kNoDescription),
        failure_of(kDescriptionUnreadable), failure_of(kUnknownFilter), failure_of(kFilterTooLarge),
        {VRA_ERR_INVALID_DATA, cat::no_timeperiod_provided},
        {-1, cat::none},  // a time that is no time: no row
    }),
    list_failures(kFilterListTexts), list_failures(kPatternsTexts));

}  // namespace qlm_logs

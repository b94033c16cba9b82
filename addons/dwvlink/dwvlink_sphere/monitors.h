// The health monitors and failover rules that drive automatic failover
// between paired clusters (rows 10, 11).
#pragma once

#include "keys.h"
#include "rows.h"

// Reads a set request's monitors and rules into the instance data's record, which
// dwv_set_monitor_health_af then sends.
int get_set_monitor_health_af_input_data(napi_env env, napi_value request, InstanceData* data);
void dwv_get_monitor_health_af(napi_env env, void* data);
void dwv_set_monitor_health_af(napi_env env, void* data);

namespace dwv_monitors {

// Get is a plain message (false). Set is extended (true), so dwv_message_result sends it with
// DWVIPC_SendEx and takes DWVIPC_SENT as success.
inline constexpr DwvMessage kGetMonitors = {EMSG_GET_MONITOR_RULES, false, "Failed to get monitor health af",
                                            cat::failed_to_get_monitor_health_af};
inline constexpr DwvMessage kSetMonitors = {EMSG_SET_MONITOR_RULES, true, "Failed to set monitor health info",
                                            cat::failed_to_set_monitor_health_af};

// A monitor's platform: its two platform bits.
inline constexpr NamedValue kPlatforms[] = {{DWV_MONITOR_LINUX, "linux"},
                                            {DWV_MONITOR_QUILLAN, "quillan"},
                                            {0, "none"},
                                            {DWV_MONITOR_LINUX | DWV_MONITOR_QUILLAN, "all"}};
// How an answer names the platform (a monitor of none has no platform key).
inline constexpr NamedValue kAnsweredPlatforms[] = {{DWV_MONITOR_LINUX | DWV_MONITOR_QUILLAN, "all"},
                                                    {DWV_MONITOR_LINUX, "linux"},
                                                    {DWV_MONITOR_QUILLAN, "quillan"}};
// Rule types and operations are read and answered through the same tables, so any value a request
// sets is named back in the answer.
inline constexpr NamedValue kRuleTypes[] = {{DWV_RULE_INDICATION, "indication"}, {DWV_RULE_CONNECTION, "connection"}};
inline constexpr NamedValue kRuleOperations[] = {{0, "lt"}, {1, "lteq"}, {2, "gt"}, {3, "gteq"}, {4, "eq"}};
// An answer's monitorEnabled can only be "true", since write_monitor writes nothing for a disabled
// monitor.
inline constexpr NamedValue kEnabled[] = {{1, "true"}};

// The buffers a platform or rule type, and a rule operation, are read into.
constexpr size_t kWordSize = 20;
// Both sizes include the terminator. The longest operation, "lteq" or "gteq", takes 5 of its 10
// bytes; the longest other word, "indication" or "connection", takes 11 of 20.
constexpr size_t kOperationSize = 10;

// ---- descriptions ----------------------------------------------------------------

inline constexpr Field kMonitorAnswerFields[] = {
    field::text(dwv_keys[dwv_key::monitorName]),
    field::text(dwv_keys[dwv_key::clusterName], Need::optional),
    field::number(dwv_keys[dwv_key::maxIndication], Need::required, 0, UINT32_MAX),
    field::number(dwv_keys[dwv_key::looksAlive], Need::required, 0, UINT32_MAX),
    field::number(dwv_keys[dwv_key::isAlive], Need::required, 0, UINT32_MAX),
    field::word(dwv_keys[dwv_key::platform], kAnsweredPlatforms, Need::optional),
    field::text(dwv_keys[dwv_key::optionalParameter], Need::optional),
    field::word(dwv_keys[dwv_key::monitorEnabled], kEnabled, Need::optional),
};
// ruleType and ruleOperation are optional because write_rule leaves out values its tables lack;
// monitorName is written only for indication rules.
inline constexpr Field kRuleAnswerFields[] = {
    field::word(dwv_keys[dwv_key::ruleType], kRuleTypes, Need::optional),
    field::text(dwv_keys[dwv_key::monitorName], Need::optional),
    field::text(dwv_keys[dwv_key::clusterName]),
    field::word(dwv_keys[dwv_key::ruleOperation], kRuleOperations, Need::optional),
    field::number(dwv_keys[dwv_key::monitorValue], Need::required, 0, UINT32_MAX),
};
// Either list may be missing from an answer.
inline constexpr Field kGetAnswer[] = {
    field::objects(dwv_keys[dwv_key::monitors], kMonitorAnswerFields, Need::optional),
    field::objects(dwv_keys[dwv_key::rules], kRuleAnswerFields, Need::optional),
};

// In a request the platform is required, though an answer may lack it. Each text must fit its
// buffer with a terminator, hence the - 1.
inline constexpr Field kMonitorRequestFields[] = {
    field::text(dwv_keys[dwv_key::monitorName], DWV_NAME_SIZE - 1),
    field::text(dwv_keys[dwv_key::clusterName], DWV_NAME_SIZE - 1),
    field::number(dwv_keys[dwv_key::maxIndication], Need::optional, 0, UINT32_MAX),
    field::number(dwv_keys[dwv_key::looksAlive], Need::optional, 0, UINT32_MAX),
    field::number(dwv_keys[dwv_key::isAlive], Need::optional, 0, UINT32_MAX),
    field::word(dwv_keys[dwv_key::platform], kPlatforms),
    field::text(dwv_keys[dwv_key::optionalParameter], DWV_OPTIONAL_PARAMETER_SIZE - 1, Need::optional),
    field::boolean(dwv_keys[dwv_key::monitorEnabled], Need::optional),
};
inline constexpr Field kRuleRequestFields[] = {
    field::word(dwv_keys[dwv_key::ruleType], kRuleTypes),
    field::text(dwv_keys[dwv_key::monitorName], DWV_NAME_SIZE - 1, Need::optional),
    field::text(dwv_keys[dwv_key::clusterName], DWV_NAME_SIZE - 1),
    field::word(dwv_keys[dwv_key::ruleOperation], kRuleOperations),
    field::number(dwv_keys[dwv_key::monitorValue], Need::optional, INT32_MIN, INT32_MAX),
};
// Both arrays are required, matching the Presence::required that read_list passes.
inline constexpr Field kSetRequest[] = {
    field::objects(dwv_keys[dwv_key::monitors], kMonitorRequestFields),
    field::objects(dwv_keys[dwv_key::rules], kRuleRequestFields),
};

// The arrays' refusals, and a word that is none of its table's.
inline constexpr ArrayTexts kArray = {
    kReaderTexts,
    {VRA_ERR_FETCH, cat::failed_to_extract_convert, "Failed to extract/convert %s, napi status: %d"},
    {VRA_ERR_ARRAY_LENGTH, cat::failed_to_get_array_length_of_devicenames,
     "Failed to get array length of %s, napi status: %d", false},
    {VRA_ERR_ELEMENT, cat::failed_to_get_filter_from_af_list, "Failed to get an element from %s list", false},
};
// Used by read_word for a word that is not in its table. Its code is VRA_ERR_INVALID_DATA, unlike
// the fetch and copy refusals of dwv_read_element_name.
inline constexpr Refusal kBadWord = {VRA_ERR_INVALID_DATA, cat::failed_to_extract_convert,
                                     "Failed to convert/extract %s values"};
// A number or switch of another type (the reader's code).
inline constexpr ReaderTexts kValueTexts = {kReaderTexts.missing, "Failed to convert/extract %s values"};

// Shared first entry of both failure lists.
constexpr Failure kMemory = {VRA_ERR_NO_MEMORY, cat::memory_allocation_failure};
inline constexpr auto kGetFailures = std::to_array<Failure>({kMemory, failure_of(kGetMonitors)});
// The set list runs: memory, the unreadable array, the array's own failures, the element texts,
// the bad word, and last the send.
inline constexpr auto kSetFailures = failure_list(
    std::to_array<Failure>({kMemory, failure_of(kArray.unreadable)}), list_failures(kArray),
    std::to_array<Failure>({failure_of(kDwvElementText.fetch), failure_of(kDwvElementText.copy), failure_of(kBadWord),
                            failure_of(kSetMonitors)}));

}  // namespace dwv_monitors

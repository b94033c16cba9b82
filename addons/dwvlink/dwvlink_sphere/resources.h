// The pairing data of one resource: its pairing flag, its address
// replacement scripts, its load and unload scripts with their parameters,
// and its preferred peer clusters (rows 12, 13).
#pragma once

#include "keys.h"
#include "rows.h"

// Reads a get request into data; returns int, the same shape as the sphere's other readers
// (read_dwv_dn), which return 0 or -1 after recording a refusal.
int get_resourcedata_input_data(napi_env env, napi_value request, InstanceData* data);
// Reader for a set request, with the same signature and return convention as the get reader.
int get_set_resourcedata_input_data(napi_env env, napi_value request, InstanceData* data);
// Work function for a get (env, raw instance data): in the sphere's frame it authorises the
// caller, allocates the resource record and sends the get message before writing the answer.
void dwv_get_resource_data(napi_env env, void* data);
// Work function for a set, run in the same supervisor-only frame as the get.
void dwv_set_resource_data(napi_env env, void* data);

// The flag a resource flag word stands for: 0 with *flags changed, or 41354.
int convert_resource_flag_string_to_number(const char* text, uint32_t* flags);

namespace dwv_resources {

// The refusal value kFlagUnknown answers when a flag word matches neither entry of kResourceFlags.
constexpr int32_t VRA_ERR_DWV_RESOURCE_FLAG = 41354;

// A failed message answers with the service's own value, because failure_of gives code 0 and this
// row. Not extended, so only a plain send's success counts.
inline constexpr DwvMessage kGetPeers = {EMSG_GET_CLUSTER_INFO, false,
                                         "Failed to get cluster information to parse peers data",
                                         cat::failed_to_get_dwv_cluster_info};
inline constexpr DwvMessage kGetResource = {EMSG_GET_RESOURCE, false, "Failed to get DWV resource data",
                                            cat::failed_to_get_resource_data};
// Extended, so it is sent with DWVIPC_SendEx and DWVIPC_SENT also counts as success. It shares its
// catalogue row with kGetResource.
inline constexpr DwvMessage kSetResource = {EMSG_SET_RESOURCE, true, "Failed to set DWV resource data",
                                            cat::failed_to_get_resource_data};
// No failure text is given here, only the row; kSetParameters below is the extended counterpart.
inline constexpr DwvMessage kGetParameters = {EMSG_GET_SCRIPT_PARAMS, false, nullptr,
                                              cat::failed_to_get_params_of_script};
inline constexpr DwvMessage kSetParameters = {EMSG_SET_SCRIPT_PARAMS, true, nullptr,
                                              cat::failed_to_get_params_of_script};

// A resource's flag words, in any letter case.
inline constexpr NamedValue kResourceFlags[] = {{1, "dwv-enabled"}, {0, "dwv-disabled"}};
// A resource name (at most 127 characters) and a flag word (63), with
// their terminators.
constexpr size_t kResourceNameSize = DWV_PREFERRED_NAME_SIZE;
constexpr size_t kFlagWordSize = 64;

// ---- descriptions ----------------------------------------------------------------

inline constexpr Field kName = field::text(comn_keys[comn_key::resourceName], kResourceNameSize - 1);
// A get names only the resource. The name is limited to kResourceNameSize - 1 bytes so that the
// name plus its terminator fits the record.
inline constexpr Field kGetRequest[] = {kName};

// Each replacement entry of an answer. useRegex carries no Need here, while the request form makes
// it optional.
inline constexpr Field kReplacementAnswer[] = {
    field::text(dwv_keys[dwv_key::searchValue]),
    field::text(dwv_keys[dwv_key::replacementValue]),
    field::text(comn_keys[comn_key::description]),
    field::boolean(dwv_keys[dwv_key::useRegex]),
};
// Script parameters as name/value text pairs, shared by the answer and the request forms of a
// script.
inline constexpr Field kParameterFields[] = {field::text(comn_keys[comn_key::name]),
                                             field::text(comn_keys[comn_key::value])};
// The CIM endpoint of a script. The port is a required number bounded to 0..UINT16_MAX, so 70000
// is refused.
inline constexpr Field kCimomFields[] = {
    field::text(comn_keys[comn_key::ipAddress]),
    field::number(comn_keys[comn_key::port], Need::required, 0, UINT16_MAX),
    field::boolean(dwv_keys[dwv_key::secure]),
    field::text(comn_keys[comn_key::nameSpace]),
    field::text(comn_keys[comn_key::userName]),
    field::text(comn_keys[comn_key::password]),
};
// Answer form of a script. Unlike kScriptRequest, it also carries cimEnabled and an optional
// cimomInfo object.
inline constexpr Field kScriptAnswer[] = {
    field::text(comn_keys[comn_key::name]),
    field::text(comn_keys[comn_key::description]),
    field::boolean(dwv_keys[dwv_key::synchronous]),
    field::boolean(dwv_keys[dwv_key::verboseLogging]),
    field::boolean(dwv_keys[dwv_key::cimEnabled]),
    field::object(dwv_answer_keys[dwv_answer_key::cimomInfo], kCimomFields, Need::optional),
    field::text(dwv_keys[dwv_key::script]),
    field::objects(dwv_keys[dwv_key::scriptParameters], kParameterFields, Need::optional),
};
// The counts are required, but the lists are optional. A count of 0 can therefore come with no
// list key, matching dwv_write_list, which writes no key for an empty list.
inline constexpr Field kScriptsAnswer[] = {
    field::number(dwv_keys[dwv_key::loadScriptsCount], Need::required, 0, UINT32_MAX),
    field::number(dwv_keys[dwv_key::unloadScriptsCount], Need::required, 0, UINT32_MAX),
    field::objects(dwv_keys[dwv_key::loadScripts], kScriptAnswer, Need::optional),
    field::objects(dwv_keys[dwv_key::unloadScripts], kScriptAnswer, Need::optional),
};
// The answer gives both assigned and unassigned cluster names. A request can only give assigned.
inline constexpr Field kPreferredAnswer[] = {field::texts(dwv_keys[dwv_key::assigned]),
                                             field::texts(dwv_keys[dwv_key::unassigned])};
inline constexpr Field kResourceDataAnswer[] = {
    field::flags(comn_keys[comn_key::flags], kResourceFlags),
    field::objects(dwv_keys[dwv_key::resourceReplacementScripts], kReplacementAnswer, Need::optional),
    field::object(dwv_keys[dwv_key::dwvScripts], kScriptsAnswer),
    field::object(dwv_keys[dwv_key::preferredClusters], kPreferredAnswer),
};
// The whole answer nests under the resourceData key.
inline constexpr Field kGetAnswer[] = {field::object(dwv_keys[dwv_key::resourceData], kResourceDataAnswer)};

// Request form of a replacement entry: useRegex may be omitted here.
inline constexpr Field kReplacementRequest[] = {
    field::text(dwv_keys[dwv_key::searchValue]),
    field::text(dwv_keys[dwv_key::replacementValue]),
    field::text(comn_keys[comn_key::description]),
    field::boolean(dwv_keys[dwv_key::useRegex], Need::optional),
};
// Request form of a script: no CIM fields, and synchronous and verboseLogging are optional.
inline constexpr Field kScriptRequest[] = {
    field::text(comn_keys[comn_key::name]),
    field::text(comn_keys[comn_key::description]),
    field::boolean(dwv_keys[dwv_key::synchronous], Need::optional),
    field::boolean(dwv_keys[dwv_key::verboseLogging], Need::optional),
    field::text(dwv_keys[dwv_key::script]),
    field::objects(dwv_keys[dwv_key::scriptParameters], kParameterFields, Need::optional),
};
// Both lists carry no Need, but the dwvScripts object that holds them is optional in
// kResourceDataRequest.
inline constexpr Field kScriptsRequest[] = {
    field::objects(dwv_keys[dwv_key::loadScripts], kScriptRequest),
    field::objects(dwv_keys[dwv_key::unloadScripts], kScriptRequest),
};
// Built field by field rather than with a field:: helper: an array of strings under assigned, with
// max_bytes set to the resource-name limit (127).
inline constexpr Field kPreferredRequest[] = {{.key = dwv_keys[dwv_key::assigned],
                                               .type = type::array,
                                               .max_bytes = kResourceNameSize - 1,
                                               .element = type::string}};
// Only flags lacks an optional Need. A set that gives just the flags leaves out scripts,
// replacements and preferred clusters.
inline constexpr Field kResourceDataRequest[] = {
    field::flags(comn_keys[comn_key::flags], kResourceFlags),
    field::objects(dwv_keys[dwv_key::resourceReplacementScripts], kReplacementRequest, Need::optional),
    field::object(dwv_keys[dwv_key::dwvScripts], kScriptsRequest, Need::optional),
    field::object(dwv_keys[dwv_key::preferredClusters], kPreferredRequest, Need::optional),
};
// The set request: the resource name, then its data object.
inline constexpr Field kSetRequest[] = {kName, field::object(dwv_keys[dwv_key::resourceData], kResourceDataRequest)};

// ---- refusals --------------------------------------------------------------------

inline constexpr ReaderTexts kDataTexts = {kDwvTexts.missing, "Failed to extract/convert '%s'"};
// Fetch refusal (VRA_ERR_FETCH) for the flags key; %s receives the key.
inline constexpr Refusal kDataUnreadable = {VRA_ERR_FETCH, cat::failed_to_extract_convert,
                                            "Failed to extract/convert '%s'"};
// How reading the flags list fails, in order: the key missing or unreadable, its length
// unreadable, or an element unreadable. Each has its own catalogue row.
inline constexpr ArrayTexts kFlagsArray = {
    kDataTexts,
    kDataUnreadable,
    {VRA_ERR_ARRAY_LENGTH, cat::failed_to_get_array_length_of_flags, "Failed to get array length of %s list", false},
    {VRA_ERR_ELEMENT, cat::failed_to_get_flag_from_flags_list, "Failed to get an element from %s list", false},
};
// A flag element that cannot be read as text.
inline constexpr Refusal kFlagUnreadable = {VRA_ERR_STRING, cat::failed_to_extract_convert,
                                            "Failed to convert/extract %s values"};
// The %.0s consumes the key argument while printing none of it, so the same argument list works
// but the text omits the key.
inline constexpr Refusal kFlagUnknown = {VRA_ERR_DWV_RESOURCE_FLAG, cat::failed_to_convert_request_flags,
                                         "%.0sFailed to convert request flag to internal value", false};

// The lists inside resourceData: fetched (40002), measured and their
// elements fetched (each list its own rows).
constexpr ArrayTexts list_texts(int length_index, const char* length_format, int element_index) {
  // Each list shares the missing texts and the fetch refusal; lists differ only in the length row,
  // the length format and the element row.
  return {kDwvTexts,
          {VRA_ERR_FETCH, cat::failed_to_extract_convert, "Failed to extract/convert: %s"},
          {VRA_ERR_ARRAY_LENGTH, length_index, length_format, false},
          {VRA_ERR_ELEMENT, element_index, "Failed to get an element from %s list", false}};
}
// The replacement list's length text uses "of: %s", while the other lists say "of %s list".
inline constexpr ArrayTexts kReplacementArray =
    list_texts(cat::failed_to_get_array_length_of_rss, "Failed to get array length of: %s", cat::failed_to_get_rss_from_rss_list);
inline constexpr ArrayTexts kLoadArray = list_texts(cat::failed_to_get_array_length_of_ls,
                                                    "Failed to get array length of %s list",
                                                    cat::failed_to_get_load_script_from_list);
inline constexpr ArrayTexts kUnloadArray = list_texts(cat::failed_to_get_array_length_of_uls,
                                                      "Failed to get array length of %s list",
                                                      cat::failed_to_get_unload_script_from_list);
inline constexpr ArrayTexts kParametersArray = list_texts(cat::failed_to_get_array_length_of_script_params,
                                                          "Failed to get array length of %s list",
                                                          cat::failed_to_get_script_param_from_list);
inline constexpr ArrayTexts kAssignedArray = list_texts(cat::failed_to_get_array_length_of_assigned,
                                                        "Failed to get array length of %s list",
                                                        cat::failed_to_get_assigned_from_list);
// Reuses the load list's fetch refusal (VRA_ERR_FETCH, "Failed to extract/convert: %s") for
// objects inside the data.
inline constexpr Refusal kObjectUnreadable = kLoadArray.unreadable;
// An assigned cluster name that cannot be read as a string.
inline constexpr Refusal kAssignedUnreadable = {VRA_ERR_STRING, cat::failed_to_extract_convert,
                                                "Failed to get extract/convert: %s"};

// Texts of any length: a replacement script's, a script's, a parameter's.
inline constexpr Refusal kTextLength = {VRA_ERR_STRING, cat::failed_to_extract_convert, "Failed to get length of: %s"};
// Replacement texts: fetch and copy come from kDwvElementText, the length from kTextLength, and
// the memory text from the caller.
inline constexpr DwvTextTexts replacement_text(const char* memory) {
  return {kDwvElementText.fetch, kTextLength, memory, kDwvElementText.copy};
}
// Script and parameter texts: fetch fails as kObjectUnreadable (VRA_ERR_FETCH) and copy as
// kAssignedUnreadable (VRA_ERR_STRING).
inline constexpr DwvTextTexts script_text(const char* memory) {
  return {kObjectUnreadable, kTextLength, memory, kAssignedUnreadable};
}
inline constexpr ReaderTexts kSwitchTexts = {kReaderTexts.missing, "Failed to convert/extract %s values"};

constexpr Failure kMemory = {VRA_ERR_NO_MEMORY, cat::memory_allocation_failure};
// What a get can record: running out of memory, or one of its three messages failing at the
// service's value.
inline constexpr auto kGetFailures = std::to_array<Failure>(
    {kMemory, failure_of(kGetPeers), failure_of(kGetResource), failure_of(kGetParameters)});
// Joins the memory failure, the element and text refusals, each list's refusals through
// list_failures, and the two set messages into one catalogue list.
inline constexpr auto kSetFailures = failure_list(
    std::to_array<Failure>({kMemory, failure_of(kDataUnreadable), failure_of(kFlagUnreadable),
                            failure_of(kFlagUnknown), failure_of(kObjectUnreadable), failure_of(kAssignedUnreadable),
                            failure_of(kTextLength), failure_of(kDwvElementText.fetch),
                            failure_of(kDwvElementText.copy)}),
    list_failures(kFlagsArray), list_failures(kReplacementArray), list_failures(kLoadArray),
    list_failures(kUnloadArray), list_failures(kParametersArray), list_failures(kAssignedArray),
    std::to_array<Failure>({failure_of(kSetResource), failure_of(kSetParameters)}));

}  // namespace dwv_resources

// The cluster's resources (operations 7, 9 and 17 to 29): the listing, an
// action on a resource, and a resource's configuration in five sections,
// read, changed or given to a new resource. The words, limits and refusals
// the readers and answers share, and the rows' descriptions; resources.cpp
// holds the row functions.
#pragma once

#include <array>
#include <cstdint>

#include "catalogue.h"
#include "convert.h"
#include "describe.h"
#include "json.h"
#include "keys.h"
#include "names.h"
#include "platform/qlmsdk.h"
#include "qlm_rescfg.h"
#include "reader.h"
#include "rows.h"
#include "work_frame.h"

// ---- words -------------------------------------------------------------------------

// The states of a resource, with the actions each allows (at most three).
struct QlmResourceState {
  // The SDK state code that kStateNames pairs with the name below.
  uint32_t code;
  const char* name;
  // Slots a state leaves unlisted are null pointers, so the Loading, Unloading, Quorum Wait and
  // YQR Sync states hold three nulls and Online holds one. The words here match the spelling of
  // kAllowedActions, not the lower-case request words of kResourceActions.
  const char* actions[3];
};
// The nine supported states; their order is the order of kStateNames, which is built from this
// table entry by entry.
inline constexpr QlmResourceState resource_states_supported[] = {
    {QLM_STATE_OFFLINE, "Offline", {"Online"}},
    {QLM_STATE_COMATOSE, "Comatose", {"Offline"}},
    {QLM_STATE_LOADING, "Loading", {}},
    {QLM_STATE_UNLOADING, "Unloading", {}},
    {QLM_STATE_ONLINE, "Online", {"Migrate", "Offline"}},
    {QLM_STATE_ALERT, "Alert", {"alert-preferred-node", "alert-current-node", "alert-state"}},
    {QLM_STATE_UNASSIGNED, "Unassigned", {"Offline"}},
    {QLM_STATE_QUORUM_WAIT, "Quorum Wait", {}},
    {QLM_STATE_YQR_SYNC, "YQR Sync", {}},
};
// The state names and the action words a state allows, for the catalogue.
inline constexpr auto kStateNames = [] {
  // Sized from the state table, so adding a state to resource_states_supported adds its name here
  // with no other edit.
  std::array<NamedValue, std::size(resource_states_supported)> words{};
  // Only each state's code and name are copied; the per-state action lists stay in
  // resource_states_supported and do not reach the catalogue.
  for (size_t i = 0; i < words.size(); ++i) words[i] = {resource_states_supported[i].code, resource_states_supported[i].name};
  return words;
}();
// Each action word that any state lists appears once, numbered 0 to 5, so six words cover all nine
// states. These numbers are separate from the QLM_ACTION bits that a request sends through
// kResourceActions.
inline constexpr NamedValue kAllowedActions[] = {{0, "Online"}, {1, "Offline"}, {2, "Migrate"},
                                                 {3, "alert-preferred-node"}, {4, "alert-current-node"},
                                                 {5, "alert-state"}};

// The actions a request names (in any case), each the bits it sends.
inline constexpr NamedValue kResourceActions[] = {
    {QLM_ACTION_ONLINE, "online"},
    {QLM_ACTION_MIGRATE, "migrate"},
    {QLM_ACTION_OFFLINE, "offline"},
    {QLM_ACTION_ALERT_PREFERRED_NODE, "alert-preferred-node"},
    {QLM_ACTION_ALERT_CURRENT_NODE, "alert-current-node"},
    {QLM_ACTION_ALERT_STATE, "alert-state"},
};
// The two protocols are read and answered as flags, so a resource can advertise both vtx and cifs
// at once.
inline constexpr NamedValue kAdvertisedProtocols[] = {{QLM_RESOURCE_VTX, "vtx"}, {QLM_RESOURCE_CIFS, "cifs"}};
// Start, failover and failback modes are each read as a single word from their own table. Failback
// alone also accepts "disable".
inline constexpr NamedValue kStartModes[] = {{QLM_RESOURCE_START_AUTO, "auto"}, {QLM_RESOURCE_START_MANUAL, "manual"}};
inline constexpr NamedValue kFailoverModes[] = {{QLM_RESOURCE_FAILOVER_AUTO, "auto"},
                                                {QLM_RESOURCE_FAILOVER_MANUAL, "manual"}};
inline constexpr NamedValue kFailbackModes[] = {{QLM_RESOURCE_FAILBACK_AUTO, "auto"},
                                                {QLM_RESOURCE_FAILBACK_MANUAL, "manual"},
                                                {QLM_RESOURCE_FAILBACK_DISABLE, "disable"}};
// The failure actions a request sends; a reboot is answered under its own
// key (failureMode), the other two under failureAction.
inline constexpr NamedValue kFailureActions[] = {{QLM_RESOURCE_FAILURE_COMATOSE, "comatose"},
                                                 {QLM_RESOURCE_FAILURE_MIGRATE, "migrate"},
                                                 {QLM_RESOURCE_FAILURE_REBOOT, "reboot"}};
// The only types a creation request may name; any other text is refused with kInvalidResourceType.
inline constexpr NamedValue kResourceTypes[] = {{QLM_RESOURCE_POOL, "pool"},
                                                {QLM_RESOURCE_RESOURCE, "resource"},
                                                {QLM_RESOURCE_TEMPLATE, "template"}};
// What a listed resource's status says.
inline constexpr NamedValue kResourceStatus[] = {{0, "active"}};

// ---- limits and refusals -------------------------------------------------------------

// Names of resources and nodes, and the request's texts, with their
// terminators: a longer text is refused, not cut.
constexpr size_t kActionSize = 64;
// Like kActionSize, each size below counts the terminator, so a mode word can be at most 31
// characters.
constexpr size_t kModeSize = 32;
// Eleven characters plus the terminator; "template", the longest type word, has eight.
constexpr size_t kResourceTypeSize = 12;
// Seven characters plus the terminator, enough for "vtx" and "cifs".
constexpr size_t kProtocolSize = 8;
constexpr size_t kCifsServerNameSize = 15;  // 14 characters: the SDK's field keeps one more byte
// The upper bound kScriptsRequest sets on each of the three script timeouts. The answer fields
// carry no bound.
constexpr uint32_t kScriptTimeoutMax = 65535;

// The only code convert_resourceaction_string_to_number returns on failure; kUnknownAction reports
// it.
constexpr int32_t VRA_ERR_RESOURCE_ACTION = 41302;

// Listed in kActionFailures after the unbound failure, because an action word is converted before
// the SDK call runs.
inline constexpr Refusal kUnknownAction = {VRA_ERR_RESOURCE_ACTION, cat::failed_to_convert_request_flags,
                                           "Failed to convert resource action to internal value", false};
inline constexpr const char* kProtocolArgs = "advertised protocol";
// Refusals for reading the advertisedProtocols list, placed after the shared kQlmTexts. Only the
// fetch message takes a '%s' argument; the length and element messages are fixed.
inline constexpr ArrayTexts kProtocolsTexts = {
    kQlmTexts,
    {VRA_ERR_FETCH, cat::failed_to_extract_convert, "Failed to extract/convert: '%s'"},
    {VRA_ERR_ARRAY_LENGTH, cat::failed_to_get_array_length_of_protocols,
     "Failed to get array length of advertised protocols list", false},
    {VRA_ERR_ELEMENT, cat::failed_to_get_protocol_from_protocols_list,
     "Failed to get an element from advertised protocols list", false},
};
inline constexpr Refusal kProtocolUnreadable = {VRA_CODE_OF_STATUS, cat::failed_to_extract_convert,
                                                "Failed to extract/convert: an advertised protocol"};
// The single protocol refusal outside the array texts; kProtocolFailures appends it after the list
// failures.
inline constexpr Refusal kInvalidProtocol = {-1, cat::invalid_advertised_protocol,
                                             "Invalid advertised protocol is received as input", false};
// The three mode refusals share VRA_ERR_INVALID_DATA, so only the catalogue key tells which mode
// word was wrong. The '%s' carries the received text.
inline constexpr Refusal kInvalidFailoverMode = {VRA_ERR_INVALID_DATA, cat::invalid_failover_mode_input,
                                                 "Received invalid failover mode option: %s", false};
inline constexpr Refusal kInvalidStartMode = {VRA_ERR_INVALID_DATA, cat::invalid_start_mode_input,
                                              "Received invalid start mode option: %s", false};
inline constexpr Refusal kInvalidFailbackMode = {VRA_ERR_INVALID_DATA, cat::invalid_failback_mode_input,
                                                 "Received invalid failback mode option: %s", false};
// Covers all three words of kFailureActions in a request; the monitoring reader lists this as its
// only refusal.
inline constexpr Refusal kInvalidFailureAction = {VRA_ERR_INVALID_DATA, cat::invalid_failure_action_input,
                                                  "Received invalid failure action option: %s", false};
// A resource type no creation takes: the received text as args.
inline constexpr Refusal kInvalidResourceType = {VRA_ERR_INVALID_DATA, cat::invalid_resource_type_input,
                                                 "Invalid resource type received in the request: %s", false};
// Each message takes one '%s', so the same texts serve both node lists, preferredNodes and
// unassignedNodes.
inline constexpr ArrayTexts kNodesTexts = {
    kQlmTexts,
    {VRA_ERR_MISSING, cat::data_received_does_not_contain, "The data received doesn't contain '%s'"},
    {VRA_ERR_ARRAY_LENGTH, cat::failed_to_get_array_length_of_nodes, "Failed to get array length of %s list"},
    {VRA_ERR_ELEMENT, cat::failed_to_get_node_from_nodes_list, "Failed to get an element from %s list"},
};
// A script timeout above 65535 seconds, or an item that would grow the
// record past its bound (or a node list past 255 names): the key as args.
inline constexpr Refusal kTimeoutTooLong = {VRA_ERR_INVALID_DATA, cat::received_invalid_data_for,
                                            "Received invalid data for %s"};
// Shares its catalogue key and message with kTimeoutTooLong; only the code, VRA_ERR_OUT_OF_RANGE
// rather than VRA_ERR_INVALID_DATA, tells the two apart.
inline constexpr Refusal kRecordTooLarge = {VRA_ERR_OUT_OF_RANGE, cat::received_invalid_data_for,
                                            "Received invalid data for %s"};

// ---- row functions ---------------------------------------------------------------

// Answer writers the report shares: the first of words whose bit is set
// under key (nothing when none is), and the failure action (a reboot under
// failureMode, the others under failureAction).
void qlm_mode_text(JsonText& out, const char* key, std::span<const NamedValue> words, uint64_t flags);
// Checks its flags against both halves of kFailureActions and writes whichever key the matching
// word belongs to.
void qlm_failure_action_text(JsonText& out, uint64_t flags);

// The bits of an action word, in any case, ORed into flags: 0, or 41302 for
// a word no action has.
int convert_resourceaction_string_to_number(const char* action, uint32_t* flags);
// The readers take the request object and fill the instance data that the matching row function
// below later uses: one reader for the action, one for a read, one for a change, one for a
// creation.
int get_resourceaction_input_data(napi_env env, napi_value request, InstanceData* data);
int get_resourceconfig_input_data(napi_env env, napi_value request, InstanceData* data);
int get_set_resourceconfig_input_data(napi_env env, napi_value request, InstanceData* data);
int get_create_resource_input_data(napi_env env, napi_value request, InstanceData* data);
// The row functions take the instance data as void*, the same shape as a Node-API async execute
// callback.
void qlm_list_resources(napi_env env, void* data);
void qlm_execute_resource_action(napi_env env, void* data);
// Codes 17 to 22: the sections the code names, answered.
void qlm_get_resource_configuration(napi_env env, void* data);
// Codes 23 to 28: the sections the reader built.
void qlm_set_resource_configuration(napi_env env, void* data);
void qlm_create_resource(napi_env env, void* data);

// ---- descriptions ------------------------------------------------------------------

namespace qlm_resources {

// The bound leaves one byte of QLM_RESOURCE_TEXT_SIZE for the terminator. The same bound applies
// to targetNodeName in kActionRequest.
inline constexpr Field kResourceName = field::text(comn_keys[comn_key::resourceName], QLM_RESOURCE_TEXT_SIZE - 1);

// Every protocol key is optional. Each text bound is the size of its record field minus the
// terminator byte; for example, cifsServerName allows 15 - 1 = 14 characters.
inline constexpr Field kProtocolRequest[] = {
    field::text(qlm_keys[qlm_key::poolDistinguishedName], sizeof qlm_resource_config_record::pool_dn - 1, Need::optional),
    field::text(comn_keys[comn_key::ipAddress], VRA_IPV4_TEXT_SIZE - 1, Need::optional),
    field::text(comn_keys[comn_key::virtualServerName], sizeof qlm_resource_config_record::virtual_server_name - 1,
                Need::optional),
    field::text(qlm_keys[qlm_key::cifsServerName], kCifsServerNameSize - 1, Need::optional),
    field::flags(qlm_keys[qlm_key::advertisedProtocols], kAdvertisedProtocols, Need::optional),
};
// The booleans carry Need::optional while the three mode words pass none. kPolicyAnswer has the
// reverse arrangement, with required booleans and optional words.
inline constexpr Field kPolicy[] = {
    field::boolean(qlm_keys[qlm_key::followsMaster], Need::optional),
    field::boolean(qlm_keys[qlm_key::ignoreQuorum], Need::optional),
    field::word(qlm_keys[qlm_key::startMode], kStartModes),
    field::word(qlm_keys[qlm_key::failoverMode], kFailoverModes),
    field::word(qlm_keys[qlm_key::failbackMode], kFailbackModes),
};
// Both lists are optional in a request; kPreferredNodesAnswer always answers both.
inline constexpr Field kPreferredNodes[] = {
    field::texts(qlm_keys[qlm_key::preferredNodes], Need::optional),
    field::texts(qlm_keys[qlm_key::unassignedNodes], Need::optional),
};
// Scripts are unbounded texts here, while each timeout is limited to 0 through 65535. A larger
// value is refused with kTimeoutTooLong.
inline constexpr Field kScriptsRequest[] = {
    field::text(qlm_keys[qlm_key::loadScript], Need::optional),
    field::number(qlm_keys[qlm_key::loadScriptTimeoutInSeconds], Need::optional, 0, kScriptTimeoutMax),
    field::text(qlm_keys[qlm_key::unloadScript], Need::optional),
    field::number(qlm_keys[qlm_key::unloadScriptTimeoutInSeconds], Need::optional, 0, kScriptTimeoutMax),
    field::text(qlm_keys[qlm_key::monitorScript], Need::optional),
    field::number(qlm_keys[qlm_key::monitorScriptTimeoutInSeconds], Need::optional, 0, kScriptTimeoutMax),
};
// The three monitoring numbers accept the whole uint32_t range. The failure word may be any of the
// three kFailureActions, reboot included.
inline constexpr Field kMonitoringRequest[] = {
    field::boolean(qlm_keys[qlm_key::enableMonitoring], Need::optional),
    field::number(qlm_keys[qlm_key::pollingIntervalInSeconds], Need::optional, 0, UINT32_MAX),
    field::number(qlm_keys[qlm_key::maxFailuresCount], Need::optional, 0, UINT32_MAX),
    field::number(qlm_keys[qlm_key::failuresPeriodInSeconds], Need::optional, 0, UINT32_MAX),
    field::word(qlm_keys[qlm_key::failureAction], kFailureActions),
};

// The answer adds the resource type, which a request cannot set. Only cifsServerName may be
// missing from it.
inline constexpr Field kProtocolAnswer[] = {
    field::text(comn_keys[comn_key::ipAddress]),
    field::text(comn_keys[comn_key::type]),
    field::text(comn_keys[comn_key::virtualServerName]),
    field::text(qlm_keys[qlm_key::cifsServerName], Need::optional),
    field::flags(qlm_keys[qlm_key::advertisedProtocols], kAdvertisedProtocols),
};
inline constexpr Field kPolicyAnswer[] = {
    field::boolean(qlm_keys[qlm_key::followsMaster]),
    field::boolean(qlm_keys[qlm_key::ignoreQuorum]),
    field::word(qlm_keys[qlm_key::startMode], kStartModes, Need::optional),
    field::word(qlm_keys[qlm_key::failoverMode], kFailoverModes, Need::optional),
    field::word(qlm_keys[qlm_key::failbackMode], kFailbackModes, Need::optional),
};
inline constexpr Field kPreferredNodesAnswer[] = {
    field::texts(qlm_keys[qlm_key::preferredNodes]),
    field::texts(qlm_keys[qlm_key::unassignedNodes]),
};
inline constexpr Field kScriptsAnswer[] = {
    field::text(qlm_keys[qlm_key::loadScript]),
    field::number(qlm_keys[qlm_key::loadScriptTimeoutInSeconds]),
    field::text(qlm_keys[qlm_key::unloadScript]),
    field::number(qlm_keys[qlm_key::unloadScriptTimeoutInSeconds]),
    field::text(qlm_keys[qlm_key::monitorScript]),
    field::number(qlm_keys[qlm_key::monitorScriptTimeoutInSeconds]),
};
// The failure actions are split across two keys. The span {kFailureActions, 2} holds comatose and
// migrate under failureAction, and {kFailureActions + 2, 1} holds reboot alone under failureMode.
// So a resource set to reboot matches only the second span, and a resource set to migrate matches
// only the first.
inline constexpr Field kMonitoringAnswer[] = {
    field::boolean(qlm_keys[qlm_key::enableMonitoring]),
    field::number(qlm_keys[qlm_key::pollingIntervalInSeconds]),
    field::number(qlm_keys[qlm_key::maxFailuresCount]),
    field::number(qlm_keys[qlm_key::failuresPeriodInSeconds]),
    field::word(qlm_keys[qlm_key::failureAction], {kFailureActions, 2}, Need::optional),
    field::word(qlm_keys[qlm_key::failureMode], {kFailureActions + 2, 1}, Need::optional),
};

// The five sections, in the order a whole configuration holds them.
inline constexpr Field kSectionsRequest[] = {
    field::object(qlm_keys[qlm_key::protocolConfiguration], kProtocolRequest, Need::optional),
    field::object(qlm_keys[qlm_key::policyConfiguration], kPolicy, Need::optional),
    field::object(qlm_keys[qlm_key::preferredNodesConfiguration], kPreferredNodes, Need::optional),
    field::object(qlm_keys[qlm_key::scriptsConfiguration], kScriptsRequest, Need::optional),
    field::object(qlm_keys[qlm_key::monitoringConfiguration], kMonitoringRequest, Need::optional),
};
// Mirrors kSectionsRequest section by section, but with the answer tables, and no Need is given to
// any section.
inline constexpr Field kSectionsAnswer[] = {
    field::object(qlm_keys[qlm_key::protocolConfiguration], kProtocolAnswer),
    field::object(qlm_keys[qlm_key::policyConfiguration], kPolicyAnswer),
    field::object(qlm_keys[qlm_key::preferredNodesConfiguration], kPreferredNodesAnswer),
    field::object(qlm_keys[qlm_key::scriptsConfiguration], kScriptsAnswer),
    field::object(qlm_keys[qlm_key::monitoringConfiguration], kMonitoringAnswer),
};

// One row of the listing. nodeID is read as a signed 32-bit number, state comes from kStateNames,
// and actionsAllowed from the 0-to-5 words of kAllowedActions. Status can only answer "active",
// value 0.
inline constexpr Field kResource[] = {
    field::text(comn_keys[comn_key::name]),
    field::text(comn_keys[comn_key::type]),
    field::text(comn_keys[comn_key::ipAddress]),
    field::word(qlm_keys[qlm_key::state], kStateNames, Need::optional),
    field::flags(qlm_keys[qlm_key::actionsAllowed], kAllowedActions, Need::optional),
    field::text(qlm_keys[qlm_key::nodeName], Need::optional),
    field::number(qlm_keys[qlm_key::nodeID], Need::optional, INT32_MIN, INT32_MAX),
    field::text(qlm_keys[qlm_key::nodeIPAddress], Need::optional),
    field::number(qlm_keys[qlm_key::lives]),
    field::number(qlm_keys[qlm_key::upSince]),
    field::word(comn_keys[comn_key::status], kResourceStatus),
};
// The listing answers one array under resources, with one kResource object per resource.
inline constexpr Field kListAnswer[] = {field::objects(comn_keys[comn_key::resources], kResource)};
// The name, the action word from kResourceActions (matched in any case) and an optional target
// node, which is bounded like the name.
inline constexpr Field kActionRequest[] = {
    kResourceName,
    field::word(comn_keys[comn_key::action], kResourceActions),
    field::text(qlm_keys[qlm_key::targetNodeName], QLM_RESOURCE_TEXT_SIZE - 1, Need::optional),
};
inline constexpr Field kNameRequest[] = {kResourceName};
// A whole-configuration change: the name plus one resourceConfiguration object in which each of
// the five sections may be left out.
inline constexpr Field kWholeRequest[] = {
    kResourceName, field::object(qlm_keys[qlm_key::resourceConfiguration], kSectionsRequest)};
// The same configuration object as a whole change, plus a type word from kResourceTypes and an
// optional onlineAfterCreation flag.
inline constexpr Field kCreateRequest[] = {
    kResourceName,
    field::word(qlm_keys[qlm_key::resourceType], kResourceTypes),
    field::boolean(qlm_keys[qlm_key::onlineAfterCreation], Need::optional),
    field::object(qlm_keys[qlm_key::resourceConfiguration], kSectionsRequest),
};
inline constexpr Field kWholeAnswer[] = {field::object(qlm_keys[qlm_key::resourceConfiguration], kSectionsAnswer)};

// Works on a copy, so the entry in kSectionsRequest keeps Need::optional for the
// whole-configuration and creation requests.
constexpr Field required(Field f) {
  f.need = Need::required;
  return f;
}
// Codes 17 to 21 answer one section each, 23 to 27 change one.
template <size_t I>
inline constexpr Field kSectionAnswer[] = {kSectionsAnswer[I]};
template <size_t I>
inline constexpr Field kSectionRequest[] = {kResourceName, required(kSectionsRequest[I])};

// ---- failures ------------------------------------------------------------------------

inline constexpr auto kListFailures = std::to_array<Failure>({
    kQlmUnboundEarly,
    {0, cat::failed_to_get_total_resources},
    {0, cat::failed_to_list_resources_info},
    {0, cat::failed_to_list_nodes_info},
    {0, cat::failed_to_fetch_name_from_node_id},
    {VRA_ERR_NO_MEMORY, cat::memory_allocation_failure},
});
// In the order the action handler can meet them: unbound, then an unknown action word, then the
// SDK's refusal.
inline constexpr auto kActionFailures = std::to_array<Failure>({
    kQlmUnboundEarly, failure_of(kUnknownAction), {0, cat::failed_to_execute_resource_action}});
inline constexpr auto kGetFailures = std::to_array<Failure>({
    kQlmUnboundEarly, {0, cat::failed_to_get_resource_configuration}, {VRA_ERR_NO_MEMORY, cat::memory_allocation_failure}});

// What each section's reader refuses.
inline constexpr auto kProtocolFailures = failure_list(list_failures(kProtocolsTexts),
                                                       std::to_array<Failure>({failure_of(kInvalidProtocol)}));
// A policy change can be refused for each of the three mode words, in the order failover, start,
// failback.
inline constexpr auto kPolicyFailures = std::to_array<Failure>(
    {failure_of(kInvalidFailoverMode), failure_of(kInvalidStartMode), failure_of(kInvalidFailbackMode)});
// The array texts for the node lists, plus kRecordTooLarge for a list that would overflow the
// record.
inline constexpr auto kPreferredNodesFailures =
    failure_list(list_failures(kNodesTexts), std::to_array<Failure>({failure_of(kRecordTooLarge)}));
// The two script refusals: a timeout over 65535 seconds, or a script that would grow the record
// past its bound.
inline constexpr auto kScriptsFailures =
    std::to_array<Failure>({failure_of(kTimeoutTooLong), failure_of(kRecordTooLarge)});
inline constexpr auto kMonitoringFailures = std::to_array<Failure>({failure_of(kInvalidFailureAction)});

// A change: the record's memory, the SDK, and its section's refusals.
template <const Failure& unbound>
inline constexpr auto kChangeFailures = std::to_array<Failure>(
    {{VRA_ERR_NO_MEMORY, cat::memory_allocation_failure}, unbound, {0, cat::failed_to_set_resource_configuration}});
// Protocol and policy changes list kQlmUnboundEarly; the other three sections and whole changes
// list kQlmUnboundLate. After that come the section's own refusals.
inline constexpr auto kSetProtocolFailures = failure_list(kChangeFailures<kQlmUnboundEarly>, kProtocolFailures);
inline constexpr auto kSetPolicyFailures = failure_list(kChangeFailures<kQlmUnboundEarly>, kPolicyFailures);
inline constexpr auto kSetPreferredNodesFailures =
    failure_list(kChangeFailures<kQlmUnboundLate>, kPreferredNodesFailures);
inline constexpr auto kSetScriptsFailures = failure_list(kChangeFailures<kQlmUnboundLate>, kScriptsFailures);
inline constexpr auto kSetMonitoringFailures = failure_list(kChangeFailures<kQlmUnboundLate>, kMonitoringFailures);
// The refusals of all five sections in section order. Whole changes and creations share this list,
// since both read the full configuration.
inline constexpr auto kSectionsFailures = failure_list(kProtocolFailures, kPolicyFailures, kPreferredNodesFailures,
                                                       kScriptsFailures, kMonitoringFailures);
inline constexpr auto kSetWholeFailures = failure_list(kChangeFailures<kQlmUnboundLate>, kSectionsFailures);
// A creation has the same memory and unbound entries as a late change, followed by the SDK's
// creation failure, the type refusal, and then every section's refusals.
inline constexpr auto kCreateFailures = failure_list(
    std::to_array<Failure>({{VRA_ERR_NO_MEMORY, cat::memory_allocation_failure}, kQlmUnboundLate,
                            {0, cat::failed_to_create_resource}, failure_of(kInvalidResourceType)}),
    kSectionsFailures);

}  // namespace qlm_resources

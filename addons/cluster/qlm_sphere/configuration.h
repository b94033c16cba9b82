// The cluster-wide configuration (operations 1 to 5 read it, 10 to 15
// change it): the words, limits and refusals its readers and answers share,
// and the rows' descriptions. configuration.cpp holds the row functions.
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
#include "reader.h"
#include "rows.h"
#include "work_frame.h"

// ---- words -------------------------------------------------------------------------

// The cluster's state as answered.
inline constexpr NamedValue kClusterStates[] = {{QLM_CLUSTER_RUNNING, "running"}, {0, "maintenance"}};
// Notification messages: the words a change sends (each the bit it sets) and
// the page's type answered (critical, or verbose for any other value).
inline constexpr NamedValue kMessagesTypes[] = {{QLM_SET_MESSAGES_CRITICAL, "critical"},
                                                {QLM_SET_MESSAGES_VERBOSE, "verbose"}};
// These are the words a change accepts; the answer instead names the state with kXmlMessagesStates
// ("enabled" or "disabled"), so a request's words and an answer's words differ.
inline constexpr NamedValue kXmlMessagesSet[] = {{QLM_SET_XML_MESSAGES_ENABLE, "enable"},
                                                 {QLM_SET_XML_MESSAGES_DISABLE, "disable"}};
// The second entry pairs value 0 with "disabled", in the same way kClusterStates pairs 0 with
// "maintenance".
inline constexpr NamedValue kXmlMessagesStates[] = {{QLM_XML_MESSAGES_ENABLED, "enabled"}, {0, "disabled"}};
// The RME groups of a resource, by bit, in the order answered.
inline constexpr NamedValue kRmeGroups[] = {{QLM_RME_GROUP_A, "Group-A"},
                                            {QLM_RME_GROUP_B, "Group-B"},
                                            {QLM_RME_GROUP_C, "Group-C"},
                                            {QLM_RME_GROUP_D, "Group-D"}};

// ---- limits and refusals -------------------------------------------------------------

constexpr uint32_t kPortMax = 65535;
// 65535 is also the largest uint16_t, so any accepted timer fits the uint16_t page field that
// QlmTimer::field points at.
constexpr uint32_t kTimeMax = 65535;  // quorum timeout and the protocol's timers
// Quorum membership is accepted from 0 to 32 inclusive, per kPoliciesSection.
constexpr uint32_t kQuorumMembersMax = 32;
// The notification words are read whole into fields of this size.
constexpr size_t kWordSize = 64;

// Each refusal here appears through failure_of in its section's failure list below
// (kBasicFailures, kPoliciesFailures, kRmeGroupsFailures), so adding a refusal means adding it
// there as well.
inline constexpr Refusal kInvalidAddress = {-1, cat::invalid_ipv4_address_input,
                                            "Invalid IPv4 address received as input", false};
// Unlike the -1 refusals around it, its code is VRA_CODE_OF_STATUS.
inline constexpr Refusal kUnconvertedAddress = {VRA_CODE_OF_STATUS, cat::failed_to_convert_ipv4_address,
                                                "Failed to convert received IPv4 address", false};
inline constexpr Refusal kInvalidPort = {-1, cat::invalid_port_input, "Invalid port received as input", false};
inline constexpr Refusal kInvalidQuorumTimeout = {-1, cat::invalid_quorum_timeout_input,
                                                  "Invalid quorum timeout received as input", false};
inline constexpr Refusal kInvalidQuorumMembers = {-1, cat::invalid_quorum_membership_input,
                                                  "Invalid quorum membership received as input", false};
inline constexpr Refusal kInvalidMessagesType = {-1, cat::invalid_notify_msgs_type_input,
                                                 "Invalid notification messages type specified in request", false};
inline constexpr Refusal kInvalidXmlMessages = {-1, cat::invalid_notify_xml_msgs_status_input,
                                                "Invalid XML message status specified in request", false};
inline constexpr Refusal kNoRmeResources = {-1, cat::no_resources_provided,
                                            "No resources specified to update RMEGroups configuration", false};
inline constexpr Refusal kInvalidRmeGroup = {-1, cat::invalid_rmegroup_input, "Invalid RME Group is received as input",
                                             false};
// A list that would not fit the page, or holds more than 255 entries: the
// key as args.
inline constexpr Refusal kListTooLong = {VRA_ERR_OUT_OF_RANGE, cat::received_invalid_data_for,
                                         "Received invalid data for %s"};

// The arrays of a change: the e-mails, the priorities, and each resource's
// RME groups ("%s" is the key).
inline constexpr ArrayTexts kEmailsTexts = {
    kQlmTexts,
    {VRA_ERR_FETCH, cat::failed_to_extract_convert, "Failed to extract/convert: '%s'"},
    {VRA_ERR_ARRAY_LENGTH, cat::failed_to_get_array_length_of_emails, "Failed to get array length of %s list"},
    {VRA_ERR_ELEMENT, cat::failed_to_get_emailid_from_list, "Failed to get an element from %s list"},
};
// It differs from kEmailsTexts in its second text: that one reports the key as missing, while the
// e-mails' reports a failed extraction.
inline constexpr ArrayTexts kPrioritiesTexts = {
    kQlmTexts,
    {VRA_ERR_MISSING, cat::data_received_does_not_contain, "The data received doesn't contain '%s'"},
    {VRA_ERR_ARRAY_LENGTH, cat::failed_to_get_array_length_of_resources, "Failed to get array length of %s list"},
    {VRA_ERR_ELEMENT, cat::failed_to_get_resource_from_resources_list, "Failed to get an element from %s list"},
};
// An RME groups change: the resources' names, each name, each resource's
// list of groups and each group. The texts name what failed (their args,
// where they have any, are the words the key is passed as).
inline constexpr const char* kRmeNamesArgs = "resources properties";
// These are the args strings for the RME refusals that follow, which run in reading order: the
// names object, its length, each element, each name, each groups list, its length, each element,
// each group.
inline constexpr const char* kRmeNameArgs = "resource name";
inline constexpr const char* kRmeGroupsArgs = "RMEGroups";
inline constexpr const char* kRmeGroupArgs = "RMEGroup";
// Its Refusal gives no fourth field, unlike the length and element refusals that follow.
inline constexpr Refusal kRmeNamesUnreadable = {VRA_ERR_FETCH, cat::failed_to_extract_convert,
                                                "Failed to extract resources properties"};
inline constexpr Refusal kRmeNamesLength = {VRA_ERR_ARRAY_LENGTH, cat::failed_to_get_resource_objects,
                                            "Failed to get resources objects from input request", false};
inline constexpr Refusal kRmeNameElement = {VRA_ERR_ELEMENT, cat::failed_to_get_resource_from_objects_list,
                                            "Failed to get an element from resources objects", false};
inline constexpr Refusal kRmeNameUnreadable = {VRA_CODE_OF_STATUS, cat::failed_to_extract_convert,
                                               "Failed to extract a resource name"};
inline constexpr Refusal kRmeGroupsUnreadable = {VRA_ERR_FETCH, cat::failed_to_extract_convert,
                                                 "Failed to get RMEGroups list"};
inline constexpr Refusal kRmeGroupsLength = {VRA_ERR_ARRAY_LENGTH, cat::failed_to_get_array_length_of_rmegroups,
                                             "Failed to get array length of RMEGroups list", false};
inline constexpr Refusal kRmeGroupElement = {VRA_ERR_ELEMENT, cat::failed_to_get_group_from_rmegroups_list,
                                             "Failed to get an element from RMEGroups list", false};
inline constexpr Refusal kRmeGroupUnreadable = {VRA_CODE_OF_STATUS, cat::failed_to_extract_convert,
                                                "Failed to extract/convert: a RMEGroup"};

// The protocol's timers: key, mask bit, refusal above kTimeMax, page field.
struct QlmTimer {
  // This is the key the timer is read under, both in a change's protocol section and in the
  // answer.
  const char* key;
  // This is the QLM_SET_ mask bit that goes with this timer.
  uint32_t bit;
  // This is the refusal for a value above kTimeMax; kProtocolFailures collects these in table
  // order.
  Refusal refusal;
  // A pointer to member lets one loop write any timer as page.*field rather than naming each
  // field.
  uint16_t qlm_cluster_config_page::*field;
};
// kProtocolSection, kProtocol and kProtocolFailures are each built by index from this table, so
// its order fixes theirs, and a timer added here appears in all three.
inline constexpr QlmTimer kTimers[] = {
    {qlm_keys[qlm_key::heartbeat], QLM_SET_HEARTBEAT,
     {-1, cat::invalid_heartbeat_input, "Invalid heartbeat received as input", false},
     &qlm_cluster_config_page::heartbeat},
    {qlm_keys[qlm_key::tolerance], QLM_SET_TOLERANCE,
     {-1, cat::invalid_tolerance_input, "Invalid tolerance received as input", false},
     &qlm_cluster_config_page::tolerance},
    {qlm_keys[qlm_key::masterWatchdog], QLM_SET_MASTER_WATCHDOG,
     {-1, cat::invalid_master_watchdog_input, "Invalid master watchdog received as input", false},
     &qlm_cluster_config_page::master_watchdog},
    {qlm_keys[qlm_key::slaveWatchdog], QLM_SET_SLAVE_WATCHDOG,
     {-1, cat::invalid_slave_watchdog_input, "Invalid slave watchdog received as input", false},
     &qlm_cluster_config_page::slave_watchdog},
    {qlm_keys[qlm_key::maxRetransmits], QLM_SET_MAX_RETRANSMITS,
     {-1, cat::invalid_retransmits_input, "Invalid max retransmits received as input", false},
     &qlm_cluster_config_page::max_retransmits},
};

// ---- row functions ---------------------------------------------------------------

int get_set_clusterconfig_input_data(napi_env env, napi_value request, InstanceData* data);
// Each read row has the (napi_env, void*) shape of a work function; the failures they can record
// are listed in kGetFailures.
void qlm_get_cluster_basic_configuration(napi_env env, void* data);
void qlm_get_cluster_policies_configuration(napi_env env, void* data);
void qlm_get_cluster_priorities_configuration(napi_env env, void* data);
void qlm_get_cluster_protocol_configuration(napi_env env, void* data);
void qlm_get_cluster_rmegroups_configuration(napi_env env, void* data);
// Codes 10 to 15: the change the reader built, with the code's failure text.
void qlm_set_cluster_configuration(napi_env env, void* data);

// ---- descriptions ------------------------------------------------------------------

namespace qlm_config {

// The address is limited to VRA_IPV4_TEXT_SIZE - 1 characters, which leaves a byte for the
// terminator. The port runs from 0 to kPortMax, and both keys are optional.
inline constexpr Field kBasicSection[] = {
    field::text(comn_keys[comn_key::ipAddress], VRA_IPV4_TEXT_SIZE - 1, Need::optional),
    field::number(comn_keys[comn_key::port], Need::optional, 0, kPortMax),
};
// Every policy key is optional. The two words are matched against kMessagesTypes and
// kXmlMessagesSet, so a change uses "enable"/"disable" and not the answered state words.
inline constexpr Field kPoliciesSection[] = {
    field::number(qlm_keys[qlm_key::quorumTimeout], Need::optional, 0, kTimeMax),
    field::number(qlm_keys[qlm_key::quorumMembers], Need::optional, 0, kQuorumMembersMax),
    field::texts(qlm_keys[qlm_key::notificationsEmailIDs], Need::optional),
    field::word(qlm_keys[qlm_key::notificationsMsgsType], kMessagesTypes, Need::optional),
    field::word(qlm_keys[qlm_key::notificationsXMLMsgs], kXmlMessagesSet, Need::optional),
};
// The lambda builds this at compile time: one optional number field per timer, each bounded 0 to
// kTimeMax, in an array sized by kTimers so the two counts cannot drift apart.
inline constexpr auto kProtocolSection = [] {
  std::array<Field, std::size(kTimers)> fields{};
  for (size_t i = 0; i < fields.size(); ++i) fields[i] = field::number(kTimers[i].key, Need::optional, 0, kTimeMax);
  return fields;
}();
// An object of resource names, each with its list of groups.
inline constexpr Field kRmeGroupsByResource[] = {field::any_key(field::flags(nullptr, kRmeGroups))};

// Each *Set wraps one section in an object under its key, describing a change that carries only
// that section.
inline constexpr Field kBasicSet[] = {field::object(qlm_keys[qlm_key::basicConfiguration], kBasicSection)};
inline constexpr Field kPoliciesSet[] = {field::object(qlm_keys[qlm_key::policiesConfiguration], kPoliciesSection)};
inline constexpr Field kPrioritiesSet[] = {field::texts(qlm_keys[qlm_key::priorityConfiguration])};
inline constexpr Field kProtocolSet[] = {field::object(qlm_keys[qlm_key::protocolConfiguration], kProtocolSection)};
inline constexpr Field kRmeGroupsSet[] = {
    field::object(qlm_keys[qlm_key::rmeGroupsConfiguration], kRmeGroupsByResource)};
// field::optional marks each section as optional inside the cluster object, so the whole-cluster
// change reuses the same five descriptions as the single-section changes.
inline constexpr Field kSections[] = {
    field::optional(kBasicSet[0]), field::optional(kPoliciesSet[0]), field::optional(kPrioritiesSet[0]),
    field::optional(kProtocolSet[0]), field::optional(kRmeGroupsSet[0]),
};
// kClusterSet wraps the five optional sections under the clusterConfiguration key.
inline constexpr Field kClusterSet[] = {field::object(qlm_keys[qlm_key::clusterConfiguration], kSections)};

// The basic answer gives the status word through kClusterStates, and every other field as plain
// text or number with no Need given.
inline constexpr Field kBasicRecord[] = {
    field::text(comn_keys[comn_key::name]),
    field::text(qlm_keys[qlm_key::masterNodeName]),
    field::text(qlm_keys[qlm_key::masterNodeIPAddress]),
    field::number(qlm_keys[qlm_key::memberNodes]),
    field::number(qlm_keys[qlm_key::nodesJoined]),
    field::number(qlm_keys[qlm_key::resourcesCount]),
    field::number(qlm_keys[qlm_key::epoch]),
    field::word(comn_keys[comn_key::status], kClusterStates),
};
// Both notification words are optional in the answer. The XML one is named with
// kXmlMessagesStates, not the words a change sends.
inline constexpr Field kPolicies[] = {
    field::text(comn_keys[comn_key::name]),
    field::text(comn_keys[comn_key::ipAddress]),
    field::number(comn_keys[comn_key::port]),
    field::number(qlm_keys[qlm_key::quorumTimeout]),
    field::number(qlm_keys[qlm_key::quorumMembers]),
    field::texts(qlm_keys[qlm_key::notificationsEmailIDs]),
    field::word(qlm_keys[qlm_key::notificationsMsgsType], kMessagesTypes, Need::optional),
    field::word(qlm_keys[qlm_key::notificationsXMLMsgs], kXmlMessagesStates, Need::optional),
    field::number(qlm_keys[qlm_key::memberNodes]),
    field::number(qlm_keys[qlm_key::nodesJoined]),
    field::number(qlm_keys[qlm_key::maxSlots]),
};
// This matches kProtocolSection key for key, but with no Need and no range, since it describes an
// answer rather than input.
inline constexpr auto kProtocol = [] {
  std::array<Field, std::size(kTimers)> fields{};
  for (size_t i = 0; i < fields.size(); ++i) fields[i] = field::number(kTimers[i].key);
  return fields;
}();

// The answers reuse the change keys, with records in place of sections. Priorities and RME groups
// use the same field on both sides.
inline constexpr Field kBasicAnswer[] = {field::object(qlm_keys[qlm_key::basicConfiguration], kBasicRecord)};
inline constexpr Field kPoliciesAnswer[] = {field::object(qlm_keys[qlm_key::policiesConfiguration], kPolicies)};
inline constexpr Field kPrioritiesAnswer[] = {field::texts(qlm_keys[qlm_key::priorityConfiguration])};
inline constexpr Field kProtocolAnswer[] = {field::object(qlm_keys[qlm_key::protocolConfiguration], kProtocol)};
inline constexpr Field kRmeGroupsAnswer[] = {
    field::object(qlm_keys[qlm_key::rmeGroupsConfiguration], kRmeGroupsByResource)};

// A read: the SDK unbound, its failure (or a page it gave that cannot be
// read), the answer's memory.
inline constexpr auto kGetFailures = std::to_array<Failure>({
    kQlmUnboundEarly,
    {0, cat::failed_to_get_cluster_info},
    {VRA_ERR_NO_MEMORY, cat::memory_allocation_failure},
});

// A change: the page's memory, each section's refusals, the SDK.
inline constexpr auto kChangeFailures = std::to_array<Failure>({
    {VRA_ERR_NO_MEMORY, cat::memory_allocation_failure},
    kQlmUnboundEarly,
    {0, cat::failed_to_set_cluster_config},
});
// This is the order in which a basic section's refusals are listed.
inline constexpr auto kBasicFailures = std::to_array<Failure>({
    failure_of(kInvalidAddress), failure_of(kUnconvertedAddress), failure_of(kInvalidPort)});
// failure_list joins the policies refusals with the failures list_failures derives from
// kEmailsTexts for the e-mail array.
inline constexpr auto kPoliciesFailures = failure_list(
    std::to_array<Failure>({failure_of(kInvalidQuorumTimeout), failure_of(kInvalidQuorumMembers),
                            failure_of(kInvalidMessagesType), failure_of(kInvalidXmlMessages),
                            failure_of(kListTooLong)}),
    list_failures(kEmailsTexts));
// For priorities, the list-too-long refusal comes first, then the failures derived from
// kPrioritiesTexts.
inline constexpr auto kPrioritiesFailures =
    failure_list(std::to_array<Failure>({failure_of(kListTooLong)}), list_failures(kPrioritiesTexts));
// There is one failure per timer, built from kTimers[i].refusal in table order.
inline constexpr auto kProtocolFailures = [] {
  std::array<Failure, std::size(kTimers)> failures{};
  for (size_t i = 0; i < failures.size(); ++i) failures[i] = failure_of(kTimers[i].refusal);
  return failures;
}();
// Its refusals follow the order of reading the resources object.
inline constexpr auto kRmeGroupsFailures = failure_list(
    std::to_array<Failure>({failure_of(kRmeNamesLength), failure_of(kNoRmeResources), failure_of(kRmeNameElement),
                            failure_of(kRmeGroupsLength), failure_of(kRmeGroupElement), failure_of(kInvalidRmeGroup),
                            failure_of(kListTooLong)}));

// Each single-section change's list starts with kChangeFailures (memory, SDK unbound, SDK failure)
// and then that section's refusals.
inline constexpr auto kBasicSetFailures = failure_list(kChangeFailures, kBasicFailures);
inline constexpr auto kPoliciesSetFailures = failure_list(kChangeFailures, kPoliciesFailures);
inline constexpr auto kPrioritiesSetFailures = failure_list(kChangeFailures, kPrioritiesFailures);
inline constexpr auto kProtocolSetFailures = failure_list(kChangeFailures, kProtocolFailures);
inline constexpr auto kRmeGroupsSetFailures = failure_list(kChangeFailures, kRmeGroupsFailures);
// The whole-cluster change lists every section's refusals after kChangeFailures, in the same order
// as kSections.
inline constexpr auto kClusterSetFailures = failure_list(kChangeFailures, kBasicFailures, kPoliciesFailures,
                                                         kPrioritiesFailures, kProtocolFailures, kRmeGroupsFailures);

}  // namespace qlm_config

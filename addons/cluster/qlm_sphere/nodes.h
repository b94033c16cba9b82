// The cluster's member nodes with their status (6), its resource templates
// (8), the repair of its directory objects (16) and the cluster report (30):
// the rows' functions and descriptions; nodes.cpp holds them.
#pragma once

#include <array>
#include <cstdint>

#include "catalogue.h"
#include "describe.h"
#include "keys.h"
#include "configuration.h"
#include "resources.h"
#include "rows.h"

// The work functions of the four rows. Each turns the opaque data pointer into the row's QlmData
// with qlm_of and runs inside qlm_work.
void qlm_list_nodes(napi_env env, void* data);
void qlm_list_templates(napi_env env, void* data);
void qlm_auto_repair_cluster(napi_env env, void* data);
void qlm_run_report(napi_env env, void* data);

namespace qlm_nodes {

// A node of the nodes list as answered. Its id is bounded to 0 to 255, and the other three fields
// are required texts.
inline constexpr Field kNode[] = {
    field::number(qlm_keys[qlm_key::id], Need::required, 0, UINT8_MAX),
    field::text(comn_keys[comn_key::name]),
    field::text(comn_keys[comn_key::ipAddress]),
    field::text(comn_keys[comn_key::status]),
};
// A template as answered; both times are signed 32-bit, matching the create_int32 calls that write
// them.
inline constexpr Field kTemplate[] = {
    field::text(comn_keys[comn_key::name]),
    field::text(comn_keys[comn_key::type]),
    field::number(qlm_keys[qlm_key::createdTime], Need::required, INT32_MIN, INT32_MAX),
    field::number(qlm_keys[qlm_key::modifiedTime], Need::required, INT32_MIN, INT32_MAX),
};
// The answers of the two listings: each is a single array of the objects above.
inline constexpr Field kNodesAnswer[] = {field::objects(qlm_keys[qlm_key::nodes], kNode)};
inline constexpr Field kTemplatesAnswer[] = {field::objects(qlm_keys[qlm_key::templates], kTemplate)};

// The failures the nodes listing may report. The templates listing has the same three, with its
// own catalogue entry for the failed call.
inline constexpr auto kNodesFailures = std::to_array<Failure>(
    {kQlmUnboundEarly, {0, cat::failed_to_list_nodes_info}, {VRA_ERR_NO_MEMORY, cat::memory_allocation_failure}});
inline constexpr auto kTemplatesFailures = std::to_array<Failure>(
    {kQlmUnboundEarly, {0, cat::failed_to_list_templates_info}, {VRA_ERR_NO_MEMORY, cat::memory_allocation_failure}});
// The report: the configuration, the nodes, and each resource with its
// state and its whole configuration.
inline constexpr Field kReportConfiguration[] = {
    field::text(comn_keys[comn_key::name]),
    field::text(comn_keys[comn_key::ipAddress]),
    field::number(comn_keys[comn_key::port]),
    field::number(qlm_keys[qlm_key::epoch]),
    field::number(qlm_keys[qlm_key::quorumMembers]),
    field::number(qlm_keys[qlm_key::quorumTimeout]),
    field::number(qlm_keys[qlm_key::memberNodes]),
    field::number(qlm_keys[qlm_key::resourcesCount]),
    field::texts(qlm_keys[qlm_key::notificationsEmailIDs]),
    field::word(qlm_keys[qlm_key::notificationsMsgsType], kMessagesTypes, Need::optional),
    field::word(qlm_keys[qlm_key::notificationsXMLMsgs], kXmlMessagesStates, Need::optional),
    field::number(qlm_keys[qlm_key::heartbeat]),
    field::number(qlm_keys[qlm_key::tolerance]),
    field::number(qlm_keys[qlm_key::masterWatchdog]),
    field::number(qlm_keys[qlm_key::slaveWatchdog]),
    field::number(qlm_keys[qlm_key::maxRetransmits]),
};
// Like kNode, with the node's fully qualified name added.
inline constexpr Field kReportNode[] = {
    field::number(qlm_keys[qlm_key::id], Need::required, 0, UINT8_MAX),
    field::text(comn_keys[comn_key::name]),
    field::text(qlm_keys[qlm_key::fqdn]),
    field::text(comn_keys[comn_key::ipAddress]),
    field::text(comn_keys[comn_key::status]),
};
// A resource of the report: its state, then its policy, scripts and
// monitoring as a resource's configuration answers them, then its groups.
inline constexpr Field kReportResourceHead[] = {
    field::text(comn_keys[comn_key::name]),
    field::text(comn_keys[comn_key::type]),
    field::text(comn_keys[comn_key::status]),
    field::text(comn_keys[comn_key::virtualServerName]),
    field::text(qlm_keys[qlm_key::cifsServerName], Need::optional),
    field::flags(qlm_keys[qlm_key::advertisedProtocols], kAdvertisedProtocols),
    field::text(qlm_keys[qlm_key::nodeName]),
    field::number(qlm_keys[qlm_key::lives], Need::required, INT32_MIN, INT32_MAX),
    field::number(qlm_keys[qlm_key::upSince]),
    field::texts(qlm_keys[qlm_key::preferredNodes], Need::optional),
};
// The groups come last, as the names of the bits set in the resource's group mask.
inline constexpr Field kReportResourceTail[] = {field::flags(qlm_keys[qlm_key::rmeGroups], kRmeGroups)};
// A report resource is described by the same fields the resource configuration rows answer, in the
// order report_resource_text writes them. A change to those answers therefore changes this
// description too.
inline constexpr auto kReportResource =
    join_lists(std::to_array(kReportResourceHead), std::to_array(qlm_resources::kPolicyAnswer),
               std::to_array(qlm_resources::kScriptsAnswer), std::to_array(qlm_resources::kMonitoringAnswer),
               std::to_array(kReportResourceTail));
// The report holds one configuration object and two arrays, in the order qlm_run_report writes
// them.
inline constexpr Field kReport[] = {
    field::object(qlm_keys[qlm_key::configurationInformation], kReportConfiguration),
    field::objects(qlm_keys[qlm_key::nodesInformation], kReportNode),
    field::objects(qlm_keys[qlm_key::resourcesInformation], kReportResource),
};
inline constexpr Field kReportAnswer[] = {field::object(qlm_keys[qlm_key::clusterReport], kReport)};
// The failures of the report row; a report that cannot be decoded reports under the
// failed_to_run_report entry.
inline constexpr auto kReportFailures = std::to_array<Failure>(
    {kQlmUnboundLate, {0, cat::failed_to_run_report}, {VRA_ERR_NO_MEMORY, cat::memory_allocation_failure}});

// Unlike the other rows here, no memory failure is listed for the repair, which writes no answer.
inline constexpr auto kRepairFailures = std::to_array<Failure>({kQlmUnboundEarly, {0, cat::failed_to_auto_repair_cluster}});

}  // namespace qlm_nodes

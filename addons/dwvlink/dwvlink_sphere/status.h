// The connections to the peer clusters and the status of the peers and of
// the paired resources (rows 4, 5, 7, 9).
#pragma once

#include "keys.h"
#include "rows.h"

// The rows' work functions take the Node-API environment, which status.cpp does not use, and the
// raw instance pointer, which it turns into DwvData through dwv_of.
void dwv_get_connections(napi_env env, void* data);
void dwv_get_status(napi_env env, void* data);
void dwv_get_cluster_status(napi_env env, void* data);
void dwv_get_resource_status(napi_env env, void* data);

namespace dwv_status {

// The three status messages share EMSG_GET_STATUS and differ in their log text. The resource one
// also differs in its catalogue row, which is why row 9 has its own failure list.
inline constexpr DwvMessage kGetConnections = {EMSG_GET_CONNECTIONS, false, "Failed to get DWV connections",
                                               cat::failed_to_get_dwv_connections};
inline constexpr DwvMessage kGetStatus = {EMSG_GET_STATUS, false, "Failed to get DWV Status",
                                          cat::failed_to_get_dwv_status};
inline constexpr DwvMessage kGetClusterStatus = {EMSG_GET_STATUS, false, "Failed to get DWV Cluster Status",
                                                 cat::failed_to_get_dwv_status};
inline constexpr DwvMessage kGetResourceStatus = {EMSG_GET_STATUS, false, "Failed to get resource DWV Status",
                                                  cat::failed_to_get_dwv_resource_status};

// ---- descriptions ----------------------------------------------------------------

inline constexpr Field kConnectionFields[] = {
    field::text(dwv_keys[dwv_key::clusterName]),
    field::text(comn_keys[comn_key::userName]),
    field::text(comn_keys[comn_key::ipAddress]),
    field::word(dwv_keys[dwv_key::connectionState], kDwvConnectionStates),
};
// Need::optional lets an answer without a connections list still match the description.
inline constexpr Field kConnectionsAnswer[] = {
    field::objects(dwv_keys[dwv_key::connections], kConnectionFields, Need::optional)};
inline constexpr Field kPeerStatusFields[] = {
    field::text(dwv_keys[dwv_key::peerClusterName]),
    field::word(dwv_keys[dwv_key::connectionState], kDwvConnectionStates),
};
inline constexpr Field kResourceStatusFields[] = {
    field::text(comn_keys[comn_key::resourceName]),
    field::text(dwv_keys[dwv_key::location]),
    field::word(dwv_keys[dwv_key::dwvState], kDwvResourceStates),
};
// The peer and resource lists are single Field constants so that the three status answers below
// reuse them instead of repeating them.
inline constexpr Field kPeerStatus =
    field::objects(dwv_answer_keys[dwv_answer_key::dwvPeerStatus], kPeerStatusFields, Need::optional);
inline constexpr Field kResourceStatus =
    field::objects(dwv_answer_keys[dwv_answer_key::dwvResStatus], kResourceStatusFields, Need::optional);
inline constexpr Field kStatusFields[] = {field::text(dwv_keys[dwv_key::clusterName])};
// The order follows dwv_get_status: the Status object with the cluster name, then the peer list,
// then the resource list.
inline constexpr Field kStatusAnswer[] = {field::object(dwv_answer_keys[dwv_answer_key::Status], kStatusFields),
                                          kPeerStatus, kResourceStatus};
// The cluster-status and resource-status answers are each the matching list alone, as written by
// write_peer_status and write_resource_status.
inline constexpr Field kClusterStatusAnswer[] = {kPeerStatus};
inline constexpr Field kResourceStatusAnswer[] = {kResourceStatus};

// Every status row can fail to allocate its record (VRA_ERR_NO_MEMORY), and can also fail with its
// message's own failure.
constexpr Failure kMemory = {VRA_ERR_NO_MEMORY, cat::memory_allocation_failure};
inline constexpr auto kConnectionsFailures = std::to_array<Failure>({kMemory, failure_of(kGetConnections)});
// Row 7 has no list of its own and uses this one. kGetClusterStatus carries the same code and
// catalogue row as kGetStatus, so the two lists would hold the same entries.
inline constexpr auto kStatusFailures = std::to_array<Failure>({kMemory, failure_of(kGetStatus)});
inline constexpr auto kResourceStatusFailures = std::to_array<Failure>({kMemory, failure_of(kGetResourceStatus)});

}  // namespace dwv_status

// The cluster's pairing settings, its peers, and the migration of a
// resource (rows 1, 2, 3, 6, 8).
#pragma once

#include "keys.h"
#include "rows.h"

int get_set_clusterinfo_input_data(napi_env env, napi_value request, InstanceData* data);
int get_migrate_input_data(napi_env env, napi_value request, InstanceData* data);

// Each work function has the Node-API async execute shape (napi_env, void*), its void* being the
// request's instance data.
void dwv_get_cluster_info(napi_env env, void* data);
void dwv_set_cluster_info(napi_env env, void* data);
void dwv_migrate(napi_env env, void* data);
void dwv_get_peer_data(napi_env env, void* data);
void dwv_is_enabled(napi_env env, void* data);

namespace dwv_cluster {

// How each message fails.
inline constexpr DwvMessage kGetClusterInfo = {EMSG_GET_CLUSTER_INFO, false, "Failed to get cluster info",
                                               cat::failed_to_get_dwv_cluster_info};
// Peer data is asked with the same message type as cluster info; only its failure text and
// catalogue entry differ. Both get messages are plain (false), so dwv_message_result sends them
// with DWVIPC_Send and only 0 counts as success.
inline constexpr DwvMessage kGetPeerData = {EMSG_GET_CLUSTER_INFO, false, "Failed to get peer data ",
                                            cat::failed_to_get_peer_data};
// Set and migrate are extended (true): dwv_message_result sends them with DWVIPC_SendEx and counts
// DWVIPC_SENT as success.
inline constexpr DwvMessage kSetClusterInfo = {EMSG_SET_CLUSTER_INFO, true, "Failed to set cluster info",
                                               cat::failed_to_set_dwv_cluster_info};
inline constexpr DwvMessage kMigrate = {EMSG_MIGRATE_RESOURCE, true, "Failed to migrate", cat::failed_to_dwv_migrate};

// ---- descriptions ----------------------------------------------------------------

inline constexpr Field kPeerFields[] = {
    field::text(dwv_keys[dwv_key::peerClusterName]),
    field::text(dwv_keys[dwv_key::peerClusterAddress]),
};
// One peers description serves both the cluster info answer and the peer data answer; an answer
// may leave the peers array out.
inline constexpr Field kPeers = field::objects(dwv_keys[dwv_key::dwvPeers], kPeerFields, Need::optional);
// In an answer useRegex is a word of kDwvTruth, while a request gives it as an optional boolean
// (kXformRequestFields).
inline constexpr Field kXformAnswerFields[] = {
    field::text(dwv_keys[dwv_key::searchValue]),
    field::text(dwv_keys[dwv_key::replacementValue]),
    field::text(comn_keys[comn_key::description], Need::optional),
    field::word(dwv_keys[dwv_key::useRegex], kDwvTruth),
};
// Cluster name, fdn and revision appear only in answers; a set request carries just the two flags
// and the transforms. The revision may take any unsigned 32-bit value.
inline constexpr Field kClusterInfoFields[] = {
    field::text(dwv_keys[dwv_key::clusterName]),
    field::text(dwv_keys[dwv_key::clusterfdn]),
    field::word(dwv_keys[dwv_key::dwvFlag], kDwvTruth),
    field::word(dwv_keys[dwv_key::afFlag], kDwvTruth),
    field::number(dwv_keys[dwv_key::revision], Need::required, 0, UINT32_MAX),
};
inline constexpr Field kClusterInfoAnswer[] = {
    field::object(dwv_answer_keys[dwv_answer_key::ClusterInfo], kClusterInfoFields),
    kPeers,
    field::objects(dwv_keys[dwv_key::dwvXforms], kXformAnswerFields, Need::optional),
};
inline constexpr Field kPeerDataAnswer[] = {kPeers};
inline constexpr Field kEnabledFields[] = {field::word(dwv_keys[dwv_key::dwvFlag], kDwvTruth)};
inline constexpr Field kEnabledAnswer[] = {
    field::object(dwv_answer_keys[dwv_answer_key::DWV_Enabled], kEnabledFields)};

inline constexpr Field kXformRequestFields[] = {
    field::text(dwv_keys[dwv_key::searchValue]),
    field::text(dwv_keys[dwv_key::replacementValue]),
    field::text(comn_keys[comn_key::description], Need::optional),
    field::boolean(dwv_keys[dwv_key::useRegex], Need::optional),
};
inline constexpr Field kClusterInfoRequestFields[] = {
    field::boolean(dwv_keys[dwv_key::dwvFlag]),
    field::boolean(dwv_keys[dwv_key::afFlag]),
    field::objects(dwv_keys[dwv_key::dwvXforms], kXformRequestFields, Need::optional),
};
// A set request nests all its fields in a single clusterInfo object.
inline constexpr Field kSetRequest[] = {field::object(dwv_keys[dwv_key::clusterInfo], kClusterInfoRequestFields)};

// Each name is at most DWV_NAME_SIZE - 1 characters, leaving room for the terminator in a
// DWV_NAME_SIZE buffer. The resource and source cluster are required; the target cluster and
// preferred node are optional.
inline constexpr Field kMigrateRequest[] = {
    field::text(comn_keys[comn_key::resourceName], DWV_NAME_SIZE - 1),
    field::text(dwv_keys[dwv_key::sourceCluster], DWV_NAME_SIZE - 1),
    field::text(dwv_keys[dwv_key::targetCluster], DWV_NAME_SIZE - 1, Need::optional),
    field::text(dwv_keys[dwv_key::preferredNode], DWV_NAME_SIZE - 1, Need::optional),
};

// Refusals of the transforms' array and of their texts.
inline constexpr ArrayTexts kXformArray = {
    kDwvTexts,
    {VRA_ERR_FETCH, cat::failed_to_extract_convert, "Failed to extract/convert %s, napi status: %d"},
    {VRA_ERR_ARRAY_LENGTH, cat::failed_to_get_array_length_of_devicenames,
     "Failed to get array length of %s, napi status: %d", false},
    {VRA_ERR_ELEMENT, cat::failed_to_get_filter_from_af_list, "Failed to get an element from %s list", false},
};
// Shared first entry of every failure list below.
constexpr Failure kMemory = {VRA_ERR_NO_MEMORY, cat::memory_allocation_failure};
inline constexpr auto kGetFailures = std::to_array<Failure>({kMemory, failure_of(kGetClusterInfo)});
inline constexpr auto kPeerDataFailures = std::to_array<Failure>({kMemory, failure_of(kGetPeerData)});
// A set can fail in more ways than a get: on the transforms array and its elements, on each
// element's texts, and last on the message itself. failure_list joins the three parts in that
// order.
inline constexpr auto kSetFailures = failure_list(
    std::to_array<Failure>({kMemory, failure_of(kXformArray.unreadable)}), list_failures(kXformArray),
    std::to_array<Failure>({failure_of(kDwvElementText.fetch), failure_of(kDwvElementText.copy), failure_of(kSetClusterInfo)}));
inline constexpr auto kMigrateFailures = std::to_array<Failure>({kMemory, failure_of(kMigrate)});

}  // namespace dwv_cluster

// qlm_sphere's descriptor and table; the rows are in configuration.cpp
// (rows.h).
#include "configuration.h"
#include "keys.h"
#include "qlm_sphere.h"
#include "rows.h"
#include "sphere.h"

namespace {

using namespace qlm_config;

// Every row is a supervisor's: each work function authorises its caller as one.
constexpr auto kSupervisor = Access::supervisor;
constexpr auto kChanges = Effect::changes_state;

constexpr Operation kQlmOperations[] = {
    qlm_row(1, nullptr, qlm_get_cluster_basic_configuration, qlm_text_answer,
            {{}, kBasicAnswer, kSupervisor, kGetFailures}),
    qlm_row(2, nullptr, qlm_get_cluster_policies_configuration, qlm_text_answer,
            {{}, kPoliciesAnswer, kSupervisor, kGetFailures}),
    qlm_row(3, nullptr, qlm_get_cluster_priorities_configuration, qlm_text_answer,
            {{}, kPrioritiesAnswer, kSupervisor, kGetFailures}),
    qlm_row(4, nullptr, qlm_get_cluster_protocol_configuration, qlm_text_answer,
            {{}, kProtocolAnswer, kSupervisor, kGetFailures}),
    qlm_row(5, nullptr, qlm_get_cluster_rmegroups_configuration, qlm_text_answer,
            {{}, kRmeGroupsAnswer, kSupervisor, kGetFailures}),
    qlm_row(10, get_set_clusterconfig_input_data, qlm_set_cluster_configuration, nullptr,
            {kBasicSet, {}, kSupervisor, kBasicSetFailures}, kChanges),
    qlm_row(11, get_set_clusterconfig_input_data, qlm_set_cluster_configuration, nullptr,
            {kPoliciesSet, {}, kSupervisor, kPoliciesSetFailures}, kChanges),
    qlm_row(12, get_set_clusterconfig_input_data, qlm_set_cluster_configuration, nullptr,
            {kPrioritiesSet, {}, kSupervisor, kPrioritiesSetFailures}, kChanges),
    qlm_row(13, get_set_clusterconfig_input_data, qlm_set_cluster_configuration, nullptr,
            {kProtocolSet, {}, kSupervisor, kProtocolSetFailures}, kChanges),
    qlm_row(14, get_set_clusterconfig_input_data, qlm_set_cluster_configuration, nullptr,
            {kRmeGroupsSet, {}, kSupervisor, kRmeGroupsSetFailures}, kChanges),
    qlm_row(15, get_set_clusterconfig_input_data, qlm_set_cluster_configuration, nullptr,
            {kClusterSet, {}, kSupervisor, kClusterSetFailures}, kChanges),
};

void qlm_work_complete_ext(napi_env env, napi_status status, void* raw) {
  sphere_work_complete_ext(env, status, raw);
}

constexpr Field kQlmIdentity[] = {field::text(comn_keys[comn_key::dn], VRA_DN_SIZE - 1)};
constexpr Failure kQlmFailures[] = {{0, cat::failed_to_validate_credentials_or_authorize_user}};

}  // namespace

constinit const Sphere qlm_sphere = {
    .name = "qlm_sphere",
    .area = "cluster",
    .allocate = allocate_instance<QlmData>,
    .release = release_instance<QlmData>,
    .operations = kQlmOperations,
    .read_identity = read_qlm_dn,
    .operation_failure = "Failed to extract/convert: '%s'",
    .complete = qlm_work_complete_ext,
    .unknown_operation = "A request has been received for an unknown cluster operation: %d",
    .identity = kQlmIdentity,
    .failures = kQlmFailures,
};

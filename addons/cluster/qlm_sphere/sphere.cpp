// qlm_sphere's descriptor and table; the rows are in configuration.cpp and
// resources.cpp (rows.h).
#include "configuration.h"
#include "logs.h"
#include "nodes.h"
#include "resources.h"
#include "keys.h"
#include "qlm_sphere.h"
#include "rows.h"
#include "sphere.h"

namespace {

using namespace qlm_config;
namespace res = qlm_resources;
namespace nod = qlm_nodes;

// Every row is a supervisor's: each work function authorises its caller as one.
constexpr auto kSupervisor = Access::supervisor;
// Marks the rows whose work alters the cluster: the changes, the resource action, the repair and
// the creation. Rows given no effect fall back to Effect::reads through qlm_row's default.
constexpr auto kChanges = Effect::changes_state;

// Each row takes its name from qlm_operations by its code, and rows are listed in code order 1 to
// 31. Rows 10 to 15 share one reader and one work function and differ only in their description's
// request fields and failures. Rows 17 to 22 differ only in the answer section (0 to 4, or the
// whole configuration), and rows 23 to 28 only in the request section. A null reader means the row
// reads nothing beyond the caller's identity. A null answer writer means the row answers no JSON
// text.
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
    qlm_row(6, nullptr, qlm_list_nodes, qlm_text_answer, {{}, nod::kNodesAnswer, kSupervisor, nod::kNodesFailures}),
    qlm_row(7, nullptr, qlm_list_resources, qlm_text_answer, {{}, res::kListAnswer, kSupervisor, res::kListFailures}),
    qlm_row(8, nullptr, qlm_list_templates, qlm_text_answer,
            {{}, nod::kTemplatesAnswer, kSupervisor, nod::kTemplatesFailures}),
    qlm_row(9, get_resourceaction_input_data, qlm_execute_resource_action, nullptr,
            {res::kActionRequest, {}, kSupervisor, res::kActionFailures}, kChanges),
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
    qlm_row(16, nullptr, qlm_auto_repair_cluster, nullptr, {{}, {}, kSupervisor, nod::kRepairFailures}, kChanges),
    qlm_row(17, get_resourceconfig_input_data, qlm_get_resource_configuration, qlm_text_answer,
            {res::kNameRequest, res::kSectionAnswer<0>, kSupervisor, res::kGetFailures}),
    qlm_row(18, get_resourceconfig_input_data, qlm_get_resource_configuration, qlm_text_answer,
            {res::kNameRequest, res::kSectionAnswer<1>, kSupervisor, res::kGetFailures}),
    qlm_row(19, get_resourceconfig_input_data, qlm_get_resource_configuration, qlm_text_answer,
            {res::kNameRequest, res::kSectionAnswer<2>, kSupervisor, res::kGetFailures}),
    qlm_row(20, get_resourceconfig_input_data, qlm_get_resource_configuration, qlm_text_answer,
            {res::kNameRequest, res::kSectionAnswer<3>, kSupervisor, res::kGetFailures}),
    qlm_row(21, get_resourceconfig_input_data, qlm_get_resource_configuration, qlm_text_answer,
            {res::kNameRequest, res::kSectionAnswer<4>, kSupervisor, res::kGetFailures}),
    qlm_row(22, get_resourceconfig_input_data, qlm_get_resource_configuration, qlm_text_answer,
            {res::kNameRequest, res::kWholeAnswer, kSupervisor, res::kGetFailures}),
    qlm_row(23, get_set_resourceconfig_input_data, qlm_set_resource_configuration, nullptr,
            {res::kSectionRequest<0>, {}, kSupervisor, res::kSetProtocolFailures}, kChanges),
    qlm_row(24, get_set_resourceconfig_input_data, qlm_set_resource_configuration, nullptr,
            {res::kSectionRequest<1>, {}, kSupervisor, res::kSetPolicyFailures}, kChanges),
    qlm_row(25, get_set_resourceconfig_input_data, qlm_set_resource_configuration, nullptr,
            {res::kSectionRequest<2>, {}, kSupervisor, res::kSetPreferredNodesFailures}, kChanges),
    qlm_row(26, get_set_resourceconfig_input_data, qlm_set_resource_configuration, nullptr,
            {res::kSectionRequest<3>, {}, kSupervisor, res::kSetScriptsFailures}, kChanges),
    qlm_row(27, get_set_resourceconfig_input_data, qlm_set_resource_configuration, nullptr,
            {res::kSectionRequest<4>, {}, kSupervisor, res::kSetMonitoringFailures}, kChanges),
    qlm_row(28, get_set_resourceconfig_input_data, qlm_set_resource_configuration, nullptr,
            {res::kWholeRequest, {}, kSupervisor, res::kSetWholeFailures}, kChanges),
    qlm_row(29, get_create_resource_input_data, qlm_create_resource, nullptr,
            {res::kCreateRequest, {}, kSupervisor, res::kCreateFailures}, kChanges),
    qlm_row(30, nullptr, qlm_run_report, qlm_text_answer, {{}, nod::kReportAnswer, kSupervisor, nod::kReportFailures}),
    qlm_row(31, get_event_logs_input_data, qlm_get_event_logs, qlm_text_answer,
            {qlm_logs::kRequest, qlm_logs::kAnswer, kSupervisor, qlm_logs::kFailures}),
};

// The sphere's completion: it passes the environment, status and instance unchanged to the shared
// sphere completion.
void qlm_work_complete_ext(napi_env env, napi_status status, void* raw) {
  sphere_work_complete_ext(env, status, raw);
}

// The identity every request must carry: the caller's DN as text of at most VRA_DN_SIZE - 1
// characters, so that it fits with its terminator in QlmData::dn, which read_qlm_dn fills.
constexpr Field kQlmIdentity[] = {field::text(comn_keys[comn_key::dn], VRA_DN_SIZE - 1)};
// The sphere-wide failure row for a caller whose credentials cannot be validated or who is not
// authorised, written with code 0.
constexpr Failure kQlmFailures[] = {{0, cat::failed_to_validate_credentials_or_authorize_user}};

}  // namespace

// The descriptor ties the table to the request machinery. Each request gets a QlmData from
// allocate_instance and gives it up through release_instance. The caller's DN is read first by
// read_qlm_dn. A code outside the table is logged with the unknown_operation format, which takes
// the code as its %d. constinit forces the descriptor to be initialised at compile time, so it is
// ready before any dynamic initialisation runs.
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

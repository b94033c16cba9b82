// dwvlink_sphere's descriptor and table; the rows are in cluster.cpp,
// status.cpp, monitors.cpp and resources.cpp (rows.h).
#include "cluster.h"
#include "dwvlink_sphere.h"
#include "keys.h"
#include "monitors.h"
#include "resources.h"
#include "rows.h"
#include "sphere.h"
#include "status.h"

namespace {

namespace clu = dwv_cluster;
namespace sta = dwv_status;
namespace mon = dwv_monitors;
namespace res = dwv_resources;

// Every row is a supervisor's: each work function authorises its caller as one.
constexpr auto kSupervisor = Access::supervisor;
// Rows 2, 3, 11 and 13, the set and migrate rows, carry kChanges; the others only read.
constexpr auto kChanges = Effect::changes_state;

// Each row gives its number, input reader (nullptr when the row takes no request data), work
// function and answer writer (nullptr for rows that only change state). It then holds {request
// fields, answer fields, access, failures}. Row 12 alone both reads request data and writes an
// answer.
constexpr Operation kDwvOperations[] = {
    dwv_row(1, nullptr, dwv_get_cluster_info, dwv_text_answer,
            {{}, clu::kClusterInfoAnswer, kSupervisor, clu::kGetFailures}),
    dwv_row(2, get_set_clusterinfo_input_data, dwv_set_cluster_info, nullptr,
            {clu::kSetRequest, {}, kSupervisor, clu::kSetFailures}, kChanges),
    dwv_row(3, get_migrate_input_data, dwv_migrate, nullptr,
            {clu::kMigrateRequest, {}, kSupervisor, clu::kMigrateFailures}, kChanges),
    dwv_row(4, nullptr, dwv_get_connections, dwv_text_answer,
            {{}, sta::kConnectionsAnswer, kSupervisor, sta::kConnectionsFailures}),
    dwv_row(5, nullptr, dwv_get_status, dwv_text_answer, {{}, sta::kStatusAnswer, kSupervisor, sta::kStatusFailures}),
    dwv_row(6, nullptr, dwv_get_peer_data, dwv_text_answer,
            {{}, clu::kPeerDataAnswer, kSupervisor, clu::kPeerDataFailures}),
    dwv_row(7, nullptr, dwv_get_cluster_status, dwv_text_answer,
            {{}, sta::kClusterStatusAnswer, kSupervisor, sta::kStatusFailures}),
    dwv_row(8, nullptr, dwv_is_enabled, dwv_text_answer, {{}, clu::kEnabledAnswer, kSupervisor, clu::kGetFailures}),
    dwv_row(9, nullptr, dwv_get_resource_status, dwv_text_answer,
            {{}, sta::kResourceStatusAnswer, kSupervisor, sta::kResourceStatusFailures}),
    dwv_row(10, nullptr, dwv_get_monitor_health_af, dwv_text_answer,
            {{}, mon::kGetAnswer, kSupervisor, mon::kGetFailures}),
    dwv_row(11, get_set_monitor_health_af_input_data, dwv_set_monitor_health_af, nullptr,
            {mon::kSetRequest, {}, kSupervisor, mon::kSetFailures}, kChanges),
    dwv_row(12, get_resourcedata_input_data, dwv_get_resource_data, dwv_text_answer,
            {res::kGetRequest, res::kGetAnswer, kSupervisor, res::kGetFailures}),
    dwv_row(13, get_set_resourcedata_input_data, dwv_set_resource_data, nullptr,
            {res::kSetRequest, {}, kSupervisor, res::kSetFailures}, kChanges),
};

// The DN is limited to VRA_DN_SIZE - 1 characters, so it fits with its terminator in a VRA_DN_SIZE
// buffer.
constexpr Field kDwvIdentity[] = {field::text(comn_keys[comn_key::dn], VRA_DN_SIZE - 1)};
// The pre-check's failures (the service's configuration, the libraries),
// then the caller's authorisation.
constexpr Failure kDwvFailures[] = {
    {41351, cat::dwv_not_installed},
    {0, cat::failed_to_open},
    {41352, cat::dwv_not_configured},
    {41352, cat::dwv_no_configuration_status},
    {0, cat::dwv_no_configuration_status},
    {41353, cat::failed_to_load_dwv_libraries},
    {0, cat::failed_to_validate_credentials_or_authorize_user},
};

}  // namespace

// constinit requires constant initialisation, so the descriptor holds its values before any
// dynamic initialiser or Init reads it. The format strings take the key that failed to read (%s)
// and the unrecognised operation number (%d).
constinit const Sphere dwvlink_sphere = {
    .name = "dwvlink_sphere",
    .area = "cluster",
    .allocate = allocate_instance<DwvData>,
    .release = release_instance<DwvData>,
    .operations = kDwvOperations,
    .precheck = dwv_precheck,
    .read_identity = read_dwv_dn,
    .operation_failure = "Failed to extract/convert: '%s'",
    .complete = dwv_work_complete,
    .unknown_operation = "A request has been received for an unknown cluster operation: %d",
    .identity = kDwvIdentity,
    .failures = kDwvFailures,
};

// servers_sphere's descriptor and table, the readers of its word lists and
// its completion.
#include "catalogue.h"
#include "identity.h"
#include "keys.h"
#include "servers_sphere.h"

namespace {

// ---- the word lists ------------------------------------------------------------

inline constexpr NamedValue kRealTimeWords[] = {
    {kRtCpu, "cpu"},     {kRtStorage, "storage"},         {kRtRam, "ram"},     {kRtTasks, "tasks"},
    {kRtCpuUtilisation, "cpu-utilization"}, {kRtLoadAverages, "load-averages"}, {kRtUptime, "uptime"},
};
// Each word maps to one bit of its operation's enum, and the bits of the named words reach
// d->requested through read_word_list.
inline constexpr NamedValue kVraDataWords[] = {
    {kVraQlmResources, "qlm-resources-count"},
    {kVraCifsConnections, "cifs-connections-count"},
    {kVraVtxConnections, "vtx-connections-count"},
};
// Both actions may be named together; execute_action_on_server then restarts.
inline constexpr NamedValue kActionWords[] = {{kActionRestart, "restart"}, {kActionShutdown, "shutdown"}};

// An unknown word is refused with the word itself as args.
inline constexpr NameList kRealTimeList = {
    list_texts(kServersTexts, kServersUnreadable, cat::failed_to_get_array_length_of_requireddata,
               cat::failed_to_get_type_from_required_list),
    {SERVERS_ERR_RTDATA_WORD, cat::invalid_required_rtdata_specified, "Invalid required real-time data type specified"},
    kRealTimeWords,
    {SERVERS_ERR_NO_RTDATA, cat::no_rtdata_requested, "No real-time data is requested from the server", false},
    true,
};
// Built like kRealTimeList: the reader's texts and failure tags, the refusal of an unknown word,
// the words, and the refusal of an empty list.
inline constexpr NameList kVraDataList = {
    list_texts(kServersTexts, kServersUnreadable, cat::failed_to_get_array_length_of_requireddata,
               cat::failed_to_get_type_from_required_list),
    {SERVERS_ERR_VRADATA_WORD, cat::invalid_required_vradata_specified, "Invalid type of VRA data required is specified"},
    kVraDataWords,
    {SERVERS_ERR_NO_VRADATA, cat::no_vradata_requested, "No VRA data is requested from the server", false},
    true,
};
// The actions list uses its own tags for failing to read the array's length or one of its
// elements.
inline constexpr NameList kActionList = {
    list_texts(kServersTexts, kServersUnreadable, cat::failed_to_get_array_length_of_actions,
               cat::failed_to_get_action_from_actions_list),
    {SERVERS_ERR_ACTION_WORD, cat::invalid_action_specified, "Invalid type of action is specified"},
    kActionWords,
    {SERVERS_ERR_NO_ACTION, cat::no_action_requested, "No executable action on the server is requested", false},
    true,
};

// Shared by the three readers: on success the bits replace d->requested, narrowed to 32 bits, and
// every enum's bits lie in the low byte, so nothing is lost; on failure d->requested is not
// touched.
int read_word_list(napi_env env, napi_value request, InstanceData* base, const char* key, const NameList& list) {
  auto* d = static_cast<ServersData*>(base);
  uint64_t bits = 0;
  if (read_name_list(env, request, d, key, list, &bits) != 0) return -1;
  d->requested = static_cast<uint32_t>(bits);
  return 0;
}

int get_rtdata_input_data(napi_env env, napi_value request, InstanceData* d) {
  return read_word_list(env, request, d, servers_keys[servers_key::requiredData], kRealTimeList);
}
// Operations 102 and 103 read the same requiredData key against different word tables, so a word
// valid for one is refused by the other.
int get_vradata_input_data(napi_env env, napi_value request, InstanceData* d) {
  return read_word_list(env, request, d, servers_keys[servers_key::requiredData], kVraDataList);
}
int get_executeactions_data(napi_env env, napi_value request, InstanceData* d) {
  return read_word_list(env, request, d, servers_keys[servers_key::actions], kActionList);
}

// ---- descriptions -----------------------------------------------------------------

constexpr auto kSupervisor = Access::supervisor;

// The answer of 101 is one object of six texts, matching what
// servers_convert_configdetails_to_json writes.
constexpr Field kConfigurationFields[] = {
    field::text(servers_keys[servers_key::hostName]),   field::text(servers_keys[servers_key::domainName]),
    field::text(servers_keys[servers_key::osName]),     field::text(servers_keys[servers_key::osVersion]),
    field::text(servers_keys[servers_key::vraVersion]), field::text(servers_keys[servers_key::machineType]),
};
constexpr Field kConfigurationAnswer[] = {
    field::object(servers_keys[servers_key::configurationDetails], kConfigurationFields)};
// Opening a file fails with the system's code, reading it too; a file that
// lacks its data with the server's own.
constexpr Failure kConfigurationFailures[] = {
    {0, cat::failed_to_read_address_info},
    {0, cat::failed_to_open},
    {0, cat::failed_to_read},
    {SERVERS_ERR_NO_DATA_IN_FILE, cat::no_required_data_in_file},
};

// The six numbers written under cpu, including the frequency scaling, which is always 0.
constexpr Field kCpuFields[] = {
    field::number(servers_keys[servers_key::totalProcessors]),
    field::number(servers_keys[servers_key::threadsPerCore]),
    field::number(servers_keys[servers_key::coresPerSocket]),
    field::number(servers_keys[servers_key::frequencyScalingPercentage]),
    field::number(servers_keys[servers_key::minFrequencyInGHz]),
    field::number(servers_keys[servers_key::maxFrequencyInGHz]),
};
constexpr Field kRamFields[] = {
    field::number(servers_keys[servers_key::memoryUsedInBytes]),
    field::number(servers_keys[servers_key::memoryFreeInBytes]),
};
constexpr Field kStorageFields[] = {
    field::number(servers_keys[servers_key::diskSpaceUsedInBytes]),
    field::number(servers_keys[servers_key::diskSpaceFreeInBytes]),
    field::number(servers_keys[servers_key::swapSpaceUsedInBytes]),
    field::number(servers_keys[servers_key::swapSpaceFreeInBytes]),
};
constexpr Field kTaskFields[] = {
    field::number(servers_keys[servers_key::total]),    field::number(servers_keys[servers_key::running]),
    field::number(servers_keys[servers_key::sleeping]), field::number(servers_keys[servers_key::stopped]),
    field::number(servers_keys[servers_key::zombie]),
};
// Every part is optional because the answer writer adds each one only when its bit was requested;
// the load averages are an array of three numbers.
constexpr Field kRealTimeFields[] = {
    field::object(servers_keys[servers_key::cpu], kCpuFields, Need::optional),
    field::object(servers_keys[servers_key::ram], kRamFields, Need::optional),
    field::object(servers_keys[servers_key::storage], kStorageFields, Need::optional),
    field::object(servers_keys[servers_key::tasks], kTaskFields, Need::optional),
    field::number(servers_keys[servers_key::cpuUtilizationInPercentage], Need::optional),
    {.key = servers_keys[servers_key::loadAverages], .type = type::array, .need = Need::optional,
     .element = type::number},
    field::number(servers_keys[servers_key::uptimeSinceEpochInSeconds], Need::optional),
};
// field::flags ties the request key to kRealTimeWords, the same table read_word_list checks words
// against.
constexpr Field kRealTimeRequest[] = {field::flags(servers_keys[servers_key::requiredData], kRealTimeWords)};
constexpr Field kRealTimeAnswer[] = {field::object(servers_keys[servers_key::realTimeData], kRealTimeFields)};
// The failures 102 can answer with: the list reader's own, the empty request, then the
// collectors'. The two failed_to_read_sys_info entries differ by code: SERVERS_ERR_COLLECTOR from
// lscpu or the process table, the system's errno from sysinfo.
constexpr auto kRealTimeFailures = failure_list(
    list_failures(kRealTimeList), std::array{failure_of(kRealTimeList.empty)},
    std::to_array<Failure>({
        {SERVERS_ERR_COLLECTOR, cat::failed_to_read_sys_info},          // lscpu or the process table
        {0, cat::failed_to_read_sys_info},           // sysinfo
        {0, cat::failed_to_get_fs_stats},
        {0, cat::failed_to_open},                    // the processor counters
        {0, cat::failed_to_read_command_output},
        {SERVERS_ERR_COLLECTOR, cat::failed_to_read_command_output},    // a short counters line
    }));

// All three counts are optional, since servers_convert_vradata_to_json writes only the requested
// ones.
constexpr Field kVraDataFields[] = {
    field::number(servers_keys[servers_key::qlmResourcesCount], Need::optional),
    field::number(servers_keys[servers_key::cifsConnectionsCount], Need::optional),
    field::number(servers_keys[servers_key::vtxConnectionsCount], Need::optional),
};
constexpr Field kVraDataRequest[] = {field::flags(servers_keys[servers_key::requiredData], kVraDataWords)};
constexpr Field kVraDataAnswer[] = {field::object(servers_keys[servers_key::vraData], kVraDataFields)};
// The collectors' failures of 103 carry the libraries' codes, the cluster library's after
// conversion.
constexpr auto kVraDataFailures =
    failure_list(list_failures(kVraDataList), std::array{failure_of(kVraDataList.empty)},
                 std::to_array<Failure>({
                     {0, cat::failed_to_get_node_resources_count},  // the cluster SDK's result, converted
                     {0, cat::failed_to_get_cifs_connections_count},
                     {0, cat::failed_to_get_the_vtx_connections_count},
                 }));

constexpr Field kActionsRequest[] = {field::flags(servers_keys[servers_key::actions], kActionWords)};
// ExecuteActions can fail only in reading its list or allocating its record; a failed restart or
// shutdown is logged by the worker, not answered.
constexpr auto kActionsFailures =
    failure_list(list_failures(kActionList), std::array{failure_of(kActionList.empty)},
                 std::to_array<Failure>({{VRA_ERR_NO_MEMORY, cat::memory_allocation_failure}}));

// 101 has no request reader since it takes no input, and 104 has no answer writer and is marked as
// changing state; every row requires a supervisor.
constexpr Operation kServersOperations[] = {
    {101, "GetConfigurationDetails", nullptr, nullptr, servers_get_configuration_details,
     servers_convert_configdetails_to_json, {{}, kConfigurationAnswer, kSupervisor, kConfigurationFailures}},
    {102, "GetRealTimeData", nullptr, get_rtdata_input_data, servers_get_realtime_data,
     servers_convert_realtimedata_to_json, {kRealTimeRequest, kRealTimeAnswer, kSupervisor, kRealTimeFailures}},
    {103, "GetDataFromVRAServices", nullptr, get_vradata_input_data, servers_get_data_from_vra_services,
     servers_convert_vradata_to_json, {kVraDataRequest, kVraDataAnswer, kSupervisor, kVraDataFailures}},
    {104, "ExecuteActions", nullptr, get_executeactions_data, servers_execute_actions, nullptr,
     {kActionsRequest, {}, kSupervisor, kActionsFailures}, Effect::changes_state},
};

// ---- the sphere --------------------------------------------------------------------

int read_servers_dn(napi_env env, napi_value request, InstanceData* base) {
  // Reads the dn into d->dn, the identity each work function passes to work_for_supervisor.
  auto* d = static_cast<ServersData*>(base);
  return read_identity_key_as(env, request, d, get_dn_data, comn_keys[comn_key::dn], d->dn,
                              "Failed to extract/convert '%s'");
}

// The catalogue tag, then the envelope; an accepted action starts once the
// request has been answered.
void servers_work_complete(napi_env env, napi_status status, void* raw) {
  // The action is taken out of d before sphere_work_complete runs, so nothing after that call
  // reads d.
  std::unique_ptr<ServerAction> action;
  if (raw != nullptr) {
    ServersData* d = servers_of(raw);
    set_error_tag(d);
    // Only a request that ended with no error starts its action; any failure, including the
    // supervisor check, leaves d->action unstarted.
    if (d->error_code == 0) action = std::move(d->action);  // ExecuteActions' record, accepted
  }
  sphere_work_complete(env, status, raw);
  // The action starts after the answer, so the caller hears of success before the machine goes
  // down.
  if (action) start_server_action(env, std::move(action));
}

// The dn is a text of at most VRA_DN_SIZE - 1 characters, leaving room in d->dn for its
// terminator.
constexpr Field kServersIdentity[] = {field::text(comn_keys[comn_key::dn], VRA_DN_SIZE - 1)};
// The sphere-wide failure: validating credentials or authorising the user, answered with the
// system's or the identity layer's code.
constexpr Failure kServersFailures[] = {{0, cat::failed_to_validate_credentials_or_authorize_user}};

}  // namespace

// constinit makes the descriptor constant-initialised, so it is complete before any dynamic
// initialiser runs.
constinit const Sphere servers_sphere = {
    .name = "servers_sphere",
    .area = "servers",
    .allocate = allocate_instance<ServersData>,
    .release = release_instance<ServersData>,
    .operations = kServersOperations,
    .read_identity = read_servers_dn,
    .operation_failure = "Failed to extract/convert '%s'",
    .complete = servers_work_complete,
    .unknown_operation = "A request has been received for an unknown servers operation: %d",
    .identity = kServersIdentity,
    .failures = kServersFailures,
};

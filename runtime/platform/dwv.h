// The cluster pairing libraries: the support library libdwvlib.so (record
// allocation and release, texts of keys), the engine libdwveng.so (new keys)
// and the IPC client libdwvipc_client.so (request messages to the local
// pairing service). Shared by the add-on, which binds them by name, and the
// testbed's stand-ins and pairing service.
//
// Records and list entries are allocated zero-filled by the support library
// and released with its matching call. A release's `all` argument: 1 releases
// the record or entry with everything chained to it; 0 releases a single
// entry that is in no list (for the script parameters record: only the
// parameter list it holds, the record kept for the next script). A release
// of null does nothing.
//
// Some pointers sit at offsets that are not a multiple of 8: those fields are
// byte arrays, read and written with dwv_load/dwv_store (memcpy), never
// through a cast.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// A pointer at an offset of no alignment.
using dwv_pointer_field = uint8_t[8];

template <class T>
T* dwv_load(const dwv_pointer_field& field) {
  T* value;
  memcpy(&value, field, sizeof value);
  return value;
}
template <class T>
void dwv_store(dwv_pointer_field& field, T* value) {
  memcpy(field, &value, sizeof value);
}

constexpr size_t DWV_NAME_SIZE = 129;  // a cluster, peer, resource or node name with its terminator
constexpr size_t DWV_KEY_SIZE = 16;    // a transform's or script's key (a GUID)
// DWVLIB_GuidToString writes 36 characters and the terminator.
constexpr size_t DWV_KEY_TEXT_SIZE = 37;

// Cluster flags.
constexpr uint32_t DWV_CLUSTER_PAIRING = 0x1;
constexpr uint32_t DWV_CLUSTER_AUTO_FAILOVER = 0x10;

// A peer cluster (276 bytes).
struct dwv_peer {
  char name[DWV_NAME_SIZE];
  char address[139];
  dwv_pointer_field next;  // dwv_peer*
};
static_assert(sizeof(dwv_peer) == 276);
static_assert(offsetof(dwv_peer, address) == 129);
static_assert(offsetof(dwv_peer, next) == 268);

// An address transform; its three texts are allocated with DWVLIB_Alloc
// (a description may be null).
struct dwv_xform {
  char* search;
  char* replacement;
  char* description;
  uint32_t use_regex;  // nonzero: the search text is a regular expression
  uint8_t key[DWV_KEY_SIZE];
  dwv_pointer_field next;  // dwv_xform*
};
static_assert(offsetof(dwv_xform, replacement) == 8);
static_assert(offsetof(dwv_xform, description) == 16);
static_assert(offsetof(dwv_xform, use_regex) == 24);
static_assert(offsetof(dwv_xform, key) == 28);
static_assert(offsetof(dwv_xform, next) == 44);

// The cluster record (460 bytes): messages 0 and 1.
struct dwv_cluster_record {
  uint8_t reserved0[8];
  char name[DWV_NAME_SIZE];
  char dn[259];
  uint32_t flags;           // DWV_CLUSTER_*
  uint32_t revision;
  dwv_pointer_field peers;   // dwv_peer*
  dwv_pointer_field xforms;  // dwv_xform*
  uint8_t reserved1[40];
};
static_assert(sizeof(dwv_cluster_record) == 460);
static_assert(offsetof(dwv_cluster_record, name) == 8);
static_assert(offsetof(dwv_cluster_record, dn) == 137);
static_assert(offsetof(dwv_cluster_record, flags) == 396);
static_assert(offsetof(dwv_cluster_record, revision) == 400);
static_assert(offsetof(dwv_cluster_record, peers) == 404);
static_assert(offsetof(dwv_cluster_record, xforms) == 412);

// The migrate record (1040 bytes): message 2. Each name NUL-terminated.
struct dwv_migrate_record {
  uint8_t reserved0[8];
  char resource[DWV_NAME_SIZE];
  char source_cluster[DWV_NAME_SIZE];
  char target_cluster[DWV_NAME_SIZE];
  char preferred_node[DWV_NAME_SIZE];
  uint8_t reserved1[516];
};
static_assert(sizeof(dwv_migrate_record) == 1040);
static_assert(offsetof(dwv_migrate_record, resource) == 8);
static_assert(offsetof(dwv_migrate_record, source_cluster) == 137);
static_assert(offsetof(dwv_migrate_record, target_cluster) == 266);
static_assert(offsetof(dwv_migrate_record, preferred_node) == 395);

// Connection states (connections and peer status): 0 okay .. 5 unknown.
constexpr uint32_t DWV_CONNECTION_STATES = 6;

// A connection to a peer (528 bytes).
struct dwv_connection {
  char cluster[DWV_NAME_SIZE];
  char user[257];
  char address[130];  // IPv4 address text
  uint32_t state;
  dwv_connection* next;
};
static_assert(sizeof(dwv_connection) == 528);
static_assert(offsetof(dwv_connection, user) == 129);
static_assert(offsetof(dwv_connection, address) == 386);
static_assert(offsetof(dwv_connection, state) == 516);
static_assert(offsetof(dwv_connection, next) == 520);

// The peer connections record (16 bytes): message 5.
struct dwv_peer_connections_record {
  uint8_t reserved0[8];
  dwv_connection* connections;
};
static_assert(sizeof(dwv_peer_connections_record) == 16);
static_assert(offsetof(dwv_peer_connections_record, connections) == 8);

// A peer's status (164 bytes).
struct dwv_peer_status {
  char name[DWV_NAME_SIZE];
  uint8_t reserved0[3];
  uint32_t state;
  uint8_t reserved1[20];
  dwv_pointer_field next;  // dwv_peer_status*
};
static_assert(sizeof(dwv_peer_status) == 164);
static_assert(offsetof(dwv_peer_status, state) == 132);
static_assert(offsetof(dwv_peer_status, next) == 156);

// Resource status state: 1 secondary, any other value primary.
constexpr uint32_t DWV_RESOURCE_SECONDARY = 1;

// A paired resource's status (276 bytes).
struct dwv_resource_status {
  char name[DWV_NAME_SIZE];
  char location[131];
  uint32_t state;
  uint8_t reserved0[4];
  dwv_pointer_field next;  // dwv_resource_status*
};
static_assert(sizeof(dwv_resource_status) == 276);
static_assert(offsetof(dwv_resource_status, location) == 129);
static_assert(offsetof(dwv_resource_status, state) == 260);
static_assert(offsetof(dwv_resource_status, next) == 268);

// The status record (156 bytes): message 6.
struct dwv_status_record {
  uint8_t reserved0[8];
  char name[DWV_NAME_SIZE];
  uint8_t reserved1[3];
  dwv_pointer_field peers;      // dwv_peer_status*
  dwv_pointer_field resources;  // dwv_resource_status*
};
static_assert(sizeof(dwv_status_record) == 156);
static_assert(offsetof(dwv_status_record, name) == 8);
static_assert(offsetof(dwv_status_record, peers) == 140);
static_assert(offsetof(dwv_status_record, resources) == 148);

// Monitor flags: 0x1 enabled; the platform bits 0x2 (linux) and 0x4
// (quillan), both set for all.
constexpr uint32_t DWV_MONITOR_ENABLED = 0x1;
constexpr uint32_t DWV_MONITOR_LINUX = 0x2;
constexpr uint32_t DWV_MONITOR_QUILLAN = 0x4;
constexpr size_t DWV_MONITOR_CLUSTERS = 4;
// A monitor's optional parameter: a buffer of this size.
constexpr size_t DWV_OPTIONAL_PARAMETER_SIZE = 255;

// A health monitor (680 bytes).
struct dwv_monitor {
  uint32_t max_indication;
  uint32_t looks_alive;
  uint32_t is_alive;
  uint32_t flags;  // DWV_MONITOR_*
  char name[DWV_NAME_SIZE];
  char clusters[DWV_MONITOR_CLUSTERS][DWV_NAME_SIZE];
  uint8_t reserved0[3];
  char* optional_parameter;  // DWV_OPTIONAL_PARAMETER_SIZE bytes, or null
  dwv_monitor* next;
};
static_assert(sizeof(dwv_monitor) == 680);
static_assert(offsetof(dwv_monitor, looks_alive) == 4);
static_assert(offsetof(dwv_monitor, is_alive) == 8);
static_assert(offsetof(dwv_monitor, flags) == 12);
static_assert(offsetof(dwv_monitor, name) == 16);
static_assert(offsetof(dwv_monitor, clusters) == 145);
static_assert(offsetof(dwv_monitor, optional_parameter) == 664);
static_assert(offsetof(dwv_monitor, next) == 672);

// Rule types.
constexpr uint32_t DWV_RULE_CONNECTION = 0;
constexpr uint32_t DWV_RULE_INDICATION = 1;

// A failover rule (288 bytes).
struct dwv_rule {
  char cluster[DWV_NAME_SIZE];
  uint8_t reserved0[7];
  int32_t monitor_value;
  char monitor[DWV_NAME_SIZE];  // indication rules only
  uint8_t reserved1[3];
  uint32_t operation;  // 0 lt, 1 lteq, 2 gt, 3 gteq, 4 eq
  uint32_t type;       // DWV_RULE_*
  dwv_rule* next;
};
static_assert(sizeof(dwv_rule) == 288);
static_assert(offsetof(dwv_rule, monitor_value) == 136);
static_assert(offsetof(dwv_rule, monitor) == 140);
static_assert(offsetof(dwv_rule, operation) == 272);
static_assert(offsetof(dwv_rule, type) == 276);
static_assert(offsetof(dwv_rule, next) == 280);

// The monitor rule record (24 bytes): messages 3 and 4.
struct dwv_monitor_rule_record {
  uint8_t reserved0[8];
  dwv_monitor* monitors;
  dwv_rule* rules;
};
static_assert(sizeof(dwv_monitor_rule_record) == 24);
static_assert(offsetof(dwv_monitor_rule_record, monitors) == 8);
static_assert(offsetof(dwv_monitor_rule_record, rules) == 16);

// A preferred cluster of a resource (144 bytes): its name (at most 127
// characters) and its position in the request.
constexpr size_t DWV_PREFERRED_NAME_SIZE = 128;
struct dwv_preferred_cluster {
  char name[DWV_PREFERRED_NAME_SIZE];
  uint8_t reserved0[4];
  uint32_t position;
  dwv_preferred_cluster* next;
};
static_assert(sizeof(dwv_preferred_cluster) == 144);
static_assert(offsetof(dwv_preferred_cluster, position) == 132);
static_assert(offsetof(dwv_preferred_cluster, next) == 136);

// A script parameter (24 bytes): two texts of the support library.
struct dwv_nvpair {
  char* name;
  char* value;
  dwv_nvpair* next;
};
static_assert(sizeof(dwv_nvpair) == 24);

// Script flags.
constexpr uint32_t DWV_SCRIPT_CIM = 0x1;
constexpr uint32_t DWV_SCRIPT_SYNCHRONOUS = 0x2;
constexpr uint32_t DWV_SCRIPT_VERBOSE = 0x4;
constexpr uint32_t DWV_SCRIPT_SECURE = 1;

// A load or unload script (120 bytes); its texts are the support
// library's.
struct dwv_script {
  char* name;
  char* description;
  uint8_t key[DWV_KEY_SIZE];
  uint8_t reserved0[20];
  uint32_t flags;   // DWV_SCRIPT_*
  uint32_t secure;  // DWV_SCRIPT_SECURE: true
  dwv_pointer_field cimom_address;  // char*
  uint16_t cimom_port;
  uint8_t reserved1[2];
  char* cimom_namespace;
  char* cimom_user;
  char* cimom_password;
  dwv_nvpair* parameters;
  char* script;
  dwv_script* next;
};
static_assert(sizeof(dwv_script) == 120);
static_assert(offsetof(dwv_script, description) == 8);
static_assert(offsetof(dwv_script, key) == 16);
static_assert(offsetof(dwv_script, flags) == 52);
static_assert(offsetof(dwv_script, secure) == 56);
static_assert(offsetof(dwv_script, cimom_address) == 60);
static_assert(offsetof(dwv_script, cimom_port) == 68);
static_assert(offsetof(dwv_script, cimom_namespace) == 72);
static_assert(offsetof(dwv_script, cimom_user) == 80);
static_assert(offsetof(dwv_script, cimom_password) == 88);
static_assert(offsetof(dwv_script, parameters) == 96);
static_assert(offsetof(dwv_script, script) == 104);
static_assert(offsetof(dwv_script, next) == 112);

// Resource flags.
constexpr uint32_t DWV_RESOURCE_PAIRING = 0x1;

// The resource record (448 bytes): messages 7 and 12. Its replacement
// scripts are transforms (without keys).
struct dwv_resource_record {
  uint8_t reserved0[8];
  char name[DWV_NAME_SIZE];
  uint8_t reserved1[259];
  uint32_t flags;  // DWV_RESOURCE_*
  uint8_t reserved2[8];
  dwv_preferred_cluster* preferred;
  dwv_xform* replacement_scripts;
  dwv_script* load_scripts;
  dwv_script* unload_scripts;
  uint8_t reserved3[8];
};
static_assert(sizeof(dwv_resource_record) == 448);
static_assert(offsetof(dwv_resource_record, name) == 8);
static_assert(offsetof(dwv_resource_record, flags) == 396);
static_assert(offsetof(dwv_resource_record, preferred) == 408);
static_assert(offsetof(dwv_resource_record, replacement_scripts) == 416);
static_assert(offsetof(dwv_resource_record, load_scripts) == 424);
static_assert(offsetof(dwv_resource_record, unload_scripts) == 432);

// The script parameters record (276 bytes): messages 10 and 11, one script
// of one resource at a time.
struct dwv_script_params_record {
  uint8_t reserved0[8];
  char resource[DWV_NAME_SIZE];
  char script[DWV_NAME_SIZE];
  uint8_t reserved1[2];
  dwv_pointer_field parameters;  // dwv_nvpair*
};
static_assert(sizeof(dwv_script_params_record) == 276);
static_assert(offsetof(dwv_script_params_record, resource) == 8);
static_assert(offsetof(dwv_script_params_record, script) == 137);
static_assert(offsetof(dwv_script_params_record, parameters) == 268);

// Request messages to the pairing service: the type and the record it
// carries, which the service fills or applies.
enum : uint32_t {
  EMSG_GET_CLUSTER_INFO = 0,   // cluster record, filled
  EMSG_SET_CLUSTER_INFO = 1,   // cluster record, applied (flags and transforms)
  EMSG_MIGRATE_RESOURCE = 2,   // migrate record, applied
  EMSG_GET_MONITOR_RULES = 3,  // monitor rule record, filled
  EMSG_SET_MONITOR_RULES = 4,  // monitor rule record, applied (replaces the monitors and rules)
  EMSG_GET_CONNECTIONS = 5,    // peer connections record, filled
  EMSG_GET_STATUS = 6,         // status record, filled
  EMSG_GET_RESOURCE = 7,       // resource record named by its name, filled
  EMSG_GET_SCRIPT_PARAMS = 10,  // script parameters record: one script's parameters, filled
  EMSG_SET_SCRIPT_PARAMS = 11,  // script parameters record: one script's parameters, applied
  EMSG_SET_RESOURCE = 12,       // resource record, applied
};

// DWVIPC_SendEx's answer that counts as success besides 0.
constexpr int32_t DWVIPC_SENT = 1000;

// The support library's entry points, in the order the add-on binds them:
// X(result, name, parameters). The add-on calls only the allocation pairs
// and DWVLIB_GuidToString; the others are bound and never called.
//   DWVLIB_Alloc(size) / DWVLIB_Free(text): a text buffer of size bytes
//   DWVLIB_GuidToString(key, buffer, length): 0 once the key's text (36
//       characters and the terminator) is in buffer
#define DWVLIB_ENTRY_POINTS(X)                                                                  \
  X(int32_t, DWVLIB_Init, (...))                                                                \
  X(int32_t, DWVLIB_Deinit, (...))                                                              \
  X(int32_t, DWVLIB_InitRNG, (...))                                                             \
  X(int32_t, DWVLIB_DeinitRNG, (...))                                                           \
  X(int32_t, DWVLIB_DownGroup, (...))                                                           \
  X(int32_t, DWVLIB_DownUser, (...))                                                            \
  X(int32_t, DWVLIB_CheckRunning, (...))                                                        \
  X(int32_t, DWVLIB_CreatePidFile, (...))                                                       \
  X(int32_t, DWVLIB_RemovePidFile, (...))                                                       \
  X(int32_t, DWVLIB_GetStringSetting, (...))                                                    \
  X(int32_t, DWVLIB_GetUInt32Setting, (...))                                                    \
  X(int32_t, DWVLIB_GetLongSetting, (...))                                                      \
  X(int32_t, DWVLIB_TranslateStdError, (...))                                                   \
  X(int32_t, DWVLIB_CopyClusterStruct, (...))                                                   \
  X(int32_t, DWVLIB_CreateTempFile, (...))                                                      \
  X(int32_t, DWVLIB_CopyRuleIPCFromRuleStruct, (...))                                           \
  X(int32_t, DWVLIB_CopyRuleIPCToRuleStruct, (...))                                             \
  X(int32_t, DWVLIB_CopyResourceStruct, (...))                                                  \
  X(int32_t, DWVLIB_CopyRuleStruct, (...))                                                      \
  X(int32_t, DWVLIB_CopyRuleStructForIPC, (...))                                                \
  X(int32_t, DWVLIB_CopyMonitorStruct, (...))                                                   \
  X(int32_t, DWVLIB_CopyPeerStruct, (...))                                                      \
  X(int32_t, DWVLIB_CopyString, (...))                                                          \
  X(int32_t, DWVLIB_CopyXformStruct, (...))                                                     \
  X(int32_t, DWVLIB_CopyScriptParamStruct, (...))                                               \
  X(int32_t, DWVLIB_CopyNVPair, (...))                                                          \
  X(int32_t, DWVLIB_Random, (...))                                                              \
  X(int32_t, DWVLIB_GuidToString, (const uint8_t* key, char* buffer, uint32_t length))          \
  X(void*, DWVLIB_Alloc, (uint32_t size))                                                       \
  X(void, DWVLIB_Free, (void* text))                                                            \
  X(dwv_cluster_record*, DWVLIB_AllocCluster, (void))                                           \
  X(void, DWVLIB_FreeCluster, (dwv_cluster_record * record, int32_t all))                       \
  X(dwv_resource_record*, DWVLIB_AllocResource, (void))                                                        \
  X(void, DWVLIB_FreeResource, (dwv_resource_record * record, int32_t all))                                     \
  X(dwv_monitor*, DWVLIB_AllocMonitor, (void))                                                         \
  X(void, DWVLIB_FreeMonitor, (dwv_monitor * monitor, int32_t all))                                     \
  X(dwv_monitor_rule_record*, DWVLIB_AllocMonitorRule, (void))                                                     \
  X(void, DWVLIB_FreeMonitorRule, (dwv_monitor_rule_record * record, int32_t all))                                  \
  X(dwv_rule*, DWVLIB_AllocRuleForIPC, (void))                                                      \
  X(void, DWVLIB_FreeRuleForIPC, (dwv_rule * rule, int32_t all))                                     \
  X(dwv_script*, DWVLIB_AllocScriptData, (void))                                                      \
  X(void, DWVLIB_FreeScriptData, (dwv_script * script, int32_t all))                                   \
  X(dwv_nvpair*, DWVLIB_AllocNVPair, (void))                                                          \
  X(void, DWVLIB_FreeNVPair, (dwv_nvpair * pair, int32_t all))                                         \
  X(dwv_script_params_record*, DWVLIB_AllocNVPairForIPC, (void))                                                    \
  X(void, DWVLIB_FreeNVPairForIPC, (dwv_script_params_record * record, int32_t all))                                 \
  X(dwv_status_record*, DWVLIB_AllocStatus, (void))                                             \
  X(void, DWVLIB_FreeStatus, (dwv_status_record * record))                                      \
  X(dwv_xform*, DWVLIB_AllocXform, (void))                                                      \
  X(void, DWVLIB_FreeXform, (dwv_xform * xform, int32_t all))                                   \
  X(dwv_migrate_record*, DWVLIB_AllocMigrateData, (void))                                       \
  X(void, DWVLIB_FreeMigrateData, (dwv_migrate_record * record))                                \
  X(dwv_preferred_cluster*, DWVSDK_AllocResourcePeer, (void))                                                    \
  X(void, DWVLIB_FreeResourcePeer, (dwv_preferred_cluster * peer, int32_t all))                                   \
  X(dwv_peer_connections_record*, DWVSDK_AllocPeerConnections, (void))                          \
  X(void, DWVSDK_FreePeerConnections, (dwv_peer_connections_record * record, int32_t all))

// The engine: DWVENG_CreateGuid writes a new key into its 16 bytes.
#define DWVENG_ENTRY_POINTS(X) X(void, DWVENG_CreateGuid, (uint8_t * key))

// The IPC client: sends a request message with its record (and the lists
// the record points to) to the pairing service and takes the service's
// answer into the record, its lists allocated with the support library.
// 0 is success (DWVIPC_SendEx also answers DWVIPC_SENT); any other value is
// the request's failure. DWVIPC_SendEx's further arguments are passed as
// 0, 0, 0, -1.
#define DWVIPC_CLIENT_ENTRY_POINTS(X)                                                                   \
  X(int32_t, DWVIPC_Send, (uint32_t type, void* record, uint32_t size))                                 \
  X(int32_t, DWVIPC_SendEx, (uint32_t type, void* record, uint32_t size, uint32_t flags, uint32_t reserved, \
                             uint32_t context, int32_t timeout))

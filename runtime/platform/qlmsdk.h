// The cluster SDK libqlmsdk.so: entry points shared by the add-ons (which bind
// them by name) and the testbed's stand-in. Every call but QLM_GetPoolInfo takes
// first the address of the caller's process id (32-bit); every call returns a
// 32-bit code, 0 for success. Records returned through out-pointers are
// allocated by the SDK and released by the caller with free().
#pragma once

#include <cstddef>
#include <cstdint>

// QLM_NodeNumToName writes the node's name into a buffer of this size.
constexpr size_t QLM_NODE_NAME_SIZE = 256;
// QLM_FindResource answers this when the resource exists.
constexpr int32_t QLM_RESOURCE_FOUND = 13;

// The cluster SDK's pool record (792 bytes, zero-filled by the caller, who
// writes the pool name; QLM_GetPoolInfo fills the rest).
struct qlm_pool_record {
  uint8_t reserved0[644];
  char pool_name[128];  // at most 127 bytes
  char address[20];     // the pool resource's address text
};
static_assert(sizeof(qlm_pool_record) == 792);
static_assert(offsetof(qlm_pool_record, pool_name) == 644);
static_assert(offsetof(qlm_pool_record, address) == 772);

// A cluster resource as the SDK describes it (432 bytes): an element of
// QLM_GetResourcesInformation's array, and what QLM_FindResource fills.
struct qlm_resource_info_record {
  char name[129];
  char type[129];
  char address[18];  // IPv4 address text
  uint32_t lives;
  uint32_t state;
  uint8_t reserved0[4];
  char node[136];    // the node the resource runs on
  int64_t up_since;
};
static_assert(sizeof(qlm_resource_info_record) == 432);
static_assert(offsetof(qlm_resource_info_record, type) == 129);
static_assert(offsetof(qlm_resource_info_record, address) == 258);
static_assert(offsetof(qlm_resource_info_record, lives) == 276);
static_assert(offsetof(qlm_resource_info_record, state) == 280);
static_assert(offsetof(qlm_resource_info_record, reserved0) == 284);
static_assert(offsetof(qlm_resource_info_record, node) == 288);
static_assert(offsetof(qlm_resource_info_record, up_since) == 424);

// The basic configuration of the cluster (532 bytes), from
// QLM_GetBasicClusterConfiguration.
struct qlm_basic_config_record {
  char name[258];              // the cluster's name
  char master_node_name[258];
  uint32_t master_address;     // IPv4, network byte order
  uint8_t member_nodes;
  uint8_t nodes_joined;
  uint8_t resources_count;
  uint8_t reserved0;
  uint32_t epoch;
  uint32_t state;              // QLM_CLUSTER_RUNNING, any other value maintenance
};
static_assert(sizeof(qlm_basic_config_record) == 532);
static_assert(offsetof(qlm_basic_config_record, master_node_name) == 258);
static_assert(offsetof(qlm_basic_config_record, master_address) == 516);
static_assert(offsetof(qlm_basic_config_record, member_nodes) == 520);
static_assert(offsetof(qlm_basic_config_record, nodes_joined) == 521);
static_assert(offsetof(qlm_basic_config_record, resources_count) == 522);
static_assert(offsetof(qlm_basic_config_record, epoch) == 524);
static_assert(offsetof(qlm_basic_config_record, state) == 528);

constexpr uint32_t QLM_CLUSTER_RUNNING = 1;

// The cluster configuration page: what QLM_GetClusterConfigurationByType
// returns and QLM_SetClusterConfigurationByType takes. This is its fixed
// part; the variable area follows it (from offset 304) to the end of the
// page, which for a change is one system page, zero-filled. The three lists
// live in the variable area: a list's offset counts from the start of the
// variable area, and variable_in_use counts its bytes written. Numbers are
// in host byte order but for the address.
struct qlm_cluster_config_page {
  char name[260];               // the cluster's name
  uint32_t address;             // IPv4, network byte order
  uint16_t port;
  uint8_t email_count;          // notification e-mail entries
  uint8_t reserved0;
  uint16_t email_offset;
  uint8_t messages_type;        // QLM_MESSAGES_CRITICAL, otherwise verbose
  uint8_t xml_messages;         // QLM_XML_MESSAGES_ENABLED, otherwise disabled
  uint16_t quorum_timeout;
  uint8_t quorum_members;
  uint8_t member_nodes;
  uint8_t nodes_joined;         // filled by QLM_NumNodesJoined
  uint8_t max_slots;
  uint8_t reserved1[2];
  uint8_t priority_count;       // resources in the priority list
  uint8_t reserved2;
  uint16_t priority_offset;
  uint16_t heartbeat;
  uint16_t tolerance;
  uint16_t master_watchdog;
  uint16_t slave_watchdog;
  uint16_t max_retransmits;
  uint8_t rme_group_count;      // RME group entries
  uint8_t reserved3;
  uint16_t rme_group_offset;
  uint8_t reserved4[2];
  uint32_t variable_in_use;     // bytes of the variable area in use
};
static_assert(sizeof(qlm_cluster_config_page) == 304);
static_assert(offsetof(qlm_cluster_config_page, address) == 260);
static_assert(offsetof(qlm_cluster_config_page, port) == 264);
static_assert(offsetof(qlm_cluster_config_page, email_count) == 266);
static_assert(offsetof(qlm_cluster_config_page, email_offset) == 268);
static_assert(offsetof(qlm_cluster_config_page, messages_type) == 270);
static_assert(offsetof(qlm_cluster_config_page, xml_messages) == 271);
static_assert(offsetof(qlm_cluster_config_page, quorum_timeout) == 272);
static_assert(offsetof(qlm_cluster_config_page, quorum_members) == 274);
static_assert(offsetof(qlm_cluster_config_page, member_nodes) == 275);
static_assert(offsetof(qlm_cluster_config_page, nodes_joined) == 276);
static_assert(offsetof(qlm_cluster_config_page, max_slots) == 277);
static_assert(offsetof(qlm_cluster_config_page, priority_count) == 280);
static_assert(offsetof(qlm_cluster_config_page, priority_offset) == 282);
static_assert(offsetof(qlm_cluster_config_page, heartbeat) == 284);
static_assert(offsetof(qlm_cluster_config_page, tolerance) == 286);
static_assert(offsetof(qlm_cluster_config_page, master_watchdog) == 288);
static_assert(offsetof(qlm_cluster_config_page, slave_watchdog) == 290);
static_assert(offsetof(qlm_cluster_config_page, max_retransmits) == 292);
static_assert(offsetof(qlm_cluster_config_page, rme_group_count) == 294);
static_assert(offsetof(qlm_cluster_config_page, rme_group_offset) == 296);
static_assert(offsetof(qlm_cluster_config_page, variable_in_use) == 300);

// Where the variable area starts.
constexpr size_t QLM_PAGE_VARIABLE_AREA = sizeof(qlm_cluster_config_page);

constexpr uint8_t QLM_MESSAGES_CRITICAL = 1;
constexpr uint8_t QLM_XML_MESSAGES_ENABLED = 1;

// Entries of the variable area. Each starts with its total length (16-bit).
// An e-mail or priority entry: the length, then the text with its NUL
// (length = text length + 3). An RME group entry: the length, one byte of
// group bits, then the resource name with its NUL (length = name length + 4).
constexpr size_t QLM_TEXT_ENTRY_HEAD = 2;
constexpr size_t QLM_RME_GROUP_ENTRY_HEAD = 3;

// The RME group bits of an RME group entry.
constexpr uint8_t QLM_RME_GROUP_A = 0x1;
constexpr uint8_t QLM_RME_GROUP_B = 0x2;
constexpr uint8_t QLM_RME_GROUP_C = 0x4;
constexpr uint8_t QLM_RME_GROUP_D = 0x8;

// A resource's configuration: what QLM_GetResourceConfigurationByType
// returns, and what QLM_SetResourceConfigurationByType and
// QLM_CreateResource take. This is its fixed part; the variable area follows
// it (from offset 1016). A change's record is allocated zero-filled, one
// system page, and grows by whole pages. The node lists and the scripts
// live in the variable area; their offsets count from its start and
// variable_in_use counts its bytes written. A node entry: its total length
// (32-bit, name length + 5), then the name with its NUL. A script: its text
// with its NUL.
struct qlm_resource_config_record {
  uint64_t flags;                  // QLM_RESOURCE_* bits
  char name[257];                  // the resource's name
  uint8_t reserved0[131];
  char type[13];                   // the resource's type text (filled by the SDK)
  char pool_dn[257];               // the pool's distinguished name
  uint8_t reserved1;
  char virtual_server_name[257];
  uint8_t reserved2;
  char cifs_server_name[16];
  char ip_address[16];             // IPv4 address as text
  uint8_t reserved3[3];
  uint32_t polling_interval;       // seconds
  uint32_t max_failures;
  uint32_t failures_period;        // seconds
  uint8_t preferred_count;         // preferred node entries
  uint8_t reserved4[3];
  uint32_t preferred_offset;
  uint8_t unassigned_count;        // unassigned node entries
  uint8_t reserved5[3];
  uint32_t unassigned_offset;
  uint32_t load_script_offset;
  uint16_t load_script_timeout;    // seconds
  uint8_t reserved6[2];
  uint32_t unload_script_offset;
  uint16_t unload_script_timeout;
  uint8_t reserved7[2];
  uint32_t monitor_script_offset;
  uint16_t monitor_script_timeout;
  uint8_t reserved8[2];
  uint32_t variable_in_use;        // bytes of the variable area in use
};
static_assert(sizeof(qlm_resource_config_record) == 1016);
static_assert(offsetof(qlm_resource_config_record, name) == 8);
static_assert(offsetof(qlm_resource_config_record, type) == 396);
static_assert(offsetof(qlm_resource_config_record, pool_dn) == 409);
static_assert(offsetof(qlm_resource_config_record, virtual_server_name) == 667);
static_assert(offsetof(qlm_resource_config_record, cifs_server_name) == 925);
static_assert(offsetof(qlm_resource_config_record, ip_address) == 941);
static_assert(offsetof(qlm_resource_config_record, polling_interval) == 960);
static_assert(offsetof(qlm_resource_config_record, max_failures) == 964);
static_assert(offsetof(qlm_resource_config_record, failures_period) == 968);
static_assert(offsetof(qlm_resource_config_record, preferred_count) == 972);
static_assert(offsetof(qlm_resource_config_record, preferred_offset) == 976);
static_assert(offsetof(qlm_resource_config_record, unassigned_count) == 980);
static_assert(offsetof(qlm_resource_config_record, unassigned_offset) == 984);
static_assert(offsetof(qlm_resource_config_record, load_script_offset) == 988);
static_assert(offsetof(qlm_resource_config_record, load_script_timeout) == 992);
static_assert(offsetof(qlm_resource_config_record, unload_script_offset) == 996);
static_assert(offsetof(qlm_resource_config_record, unload_script_timeout) == 1000);
static_assert(offsetof(qlm_resource_config_record, monitor_script_offset) == 1004);
static_assert(offsetof(qlm_resource_config_record, monitor_script_timeout) == 1008);
static_assert(offsetof(qlm_resource_config_record, variable_in_use) == 1012);

// Where a resource configuration's variable area starts.
constexpr size_t QLM_RESCFG_VARIABLE_AREA = sizeof(qlm_resource_config_record);
// A node entry: its 32-bit length, then the name with its NUL.
constexpr size_t QLM_NODE_ENTRY_HEAD = 4;

// Flags of a resource configuration.
constexpr uint64_t QLM_RESOURCE_POOL = 0x1;        // the type of a creation
constexpr uint64_t QLM_RESOURCE_RESOURCE = 0x2;
constexpr uint64_t QLM_RESOURCE_TEMPLATE = 0x4;
constexpr uint64_t QLM_RESOURCE_ONLINE_AFTER_CREATION = 0x10;
constexpr uint64_t QLM_RESOURCE_VTX = 0x20;        // advertised protocols
constexpr uint64_t QLM_RESOURCE_CIFS = 0x40;
constexpr uint64_t QLM_RESOURCE_FOLLOWS_MASTER = 0x100;
constexpr uint64_t QLM_RESOURCE_IGNORE_QUORUM = 0x200;
constexpr uint64_t QLM_RESOURCE_FAILOVER_AUTO = 0x400;
constexpr uint64_t QLM_RESOURCE_FAILOVER_MANUAL = 0x800;
constexpr uint64_t QLM_RESOURCE_START_AUTO = 0x1000;
constexpr uint64_t QLM_RESOURCE_START_MANUAL = 0x2000;
constexpr uint64_t QLM_RESOURCE_FAILBACK_AUTO = 0x4000;
constexpr uint64_t QLM_RESOURCE_FAILBACK_MANUAL = 0x8000;
constexpr uint64_t QLM_RESOURCE_FAILBACK_DISABLE = 0x10000;
constexpr uint64_t QLM_RESOURCE_MONITORING = 0x20000;
constexpr uint64_t QLM_RESOURCE_FAILURE_COMATOSE = 0x40000;
constexpr uint64_t QLM_RESOURCE_FAILURE_MIGRATE = 0x80000;
constexpr uint64_t QLM_RESOURCE_FAILURE_REBOOT = 0x100000;
constexpr uint64_t QLM_RESOURCE_LOAD_SCRIPT = 0x1000000;
constexpr uint64_t QLM_RESOURCE_LOAD_TIMEOUT = 0x2000000;
constexpr uint64_t QLM_RESOURCE_UNLOAD_SCRIPT = 0x4000000;
constexpr uint64_t QLM_RESOURCE_UNLOAD_TIMEOUT = 0x8000000;
constexpr uint64_t QLM_RESOURCE_MONITOR_SCRIPT = 0x10000000;
constexpr uint64_t QLM_RESOURCE_MONITOR_TIMEOUT = 0x20000000;

// Sections of a resource's configuration: the type of
// QLM_GetResourceConfigurationByType and QLM_SetResourceConfigurationByType,
// and the section mask of QLM_CreateResource and of a whole change.
constexpr uint32_t QLM_SECTION_PROTOCOL = 0x1;
constexpr uint32_t QLM_SECTION_POLICY = 0x2;
constexpr uint32_t QLM_SECTION_MONITORING = 0x4;
constexpr uint32_t QLM_SECTION_PREFERRED_NODES = 0x8;
constexpr uint32_t QLM_SECTION_SCRIPTS = 0x10;
constexpr uint32_t QLM_SECTION_ALL = 0x1F;

// Actions of QLM_ExecuteResourceAction (one byte).
constexpr uint8_t QLM_ACTION_ONLINE = 0x1;
constexpr uint8_t QLM_ACTION_MIGRATE = 0x2;
constexpr uint8_t QLM_ACTION_OFFLINE = 0x4;
constexpr uint8_t QLM_ACTION_ALERT_PREFERRED_NODE = 0x10;
constexpr uint8_t QLM_ACTION_ALERT_CURRENT_NODE = 0x20;
constexpr uint8_t QLM_ACTION_ALERT_STATE = 0x30;

// The states of a resource (qlm_resource_info_record.state).
enum : uint32_t {
  QLM_STATE_OFFLINE = 1,
  QLM_STATE_COMATOSE = 2,
  QLM_STATE_LOADING = 3,
  QLM_STATE_UNLOADING = 4,
  QLM_STATE_ONLINE = 5,
  QLM_STATE_ALERT = 6,
  QLM_STATE_UNASSIGNED = 7,
  QLM_STATE_QUORUM_WAIT = 8,
  QLM_STATE_YQR_SYNC = 9,
};

// QLM_ListNodes fills this many slots; a free slot holds QLM_FREE_SLOT.
constexpr size_t QLM_NODE_SLOTS = 32;
constexpr uint32_t QLM_FREE_SLOT = 0xFFFFFFFF;

// ---- nodes, templates, the report and the event log ------------------------------

// A member node as QLM_ListNodesAndGetStatusFromSBD lists it (291 bytes).
struct qlm_node_status_entry {
  uint8_t number;
  char name[258];
  char address[16];  // IPv4 address text
  char status[16];
};
static_assert(sizeof(qlm_node_status_entry) == 291);
static_assert(offsetof(qlm_node_status_entry, name) == 1);
static_assert(offsetof(qlm_node_status_entry, address) == 259);
static_assert(offsetof(qlm_node_status_entry, status) == 275);

// The caller's area that QLM_ListNodesAndGetStatusFromSBD fills: a count,
// then up to QLM_NODE_SLOTS entries (a count above that is the SDK's fault).
struct qlm_node_list_area {
  uint8_t count;
  qlm_node_status_entry nodes[QLM_NODE_SLOTS];
};
static_assert(sizeof(qlm_node_list_area) == 1 + 32 * 291);

// A resource template, an element of QLM_ListTemplates's array (396 bytes).
struct qlm_template_record {
  char name[257];
  char type[131];
  int32_t created;   // time values
  int32_t modified;
};
static_assert(sizeof(qlm_template_record) == 396);
static_assert(offsetof(qlm_template_record, type) == 257);
static_assert(offsetof(qlm_template_record, created) == 388);
static_assert(offsetof(qlm_template_record, modified) == 392);

// The cluster report (QLM_RunReport): this fixed part, then the variable
// area (from QLM_REPORT_VARIABLE_AREA) holding the e-mail entries, the node
// entries and the resource entries; every offset of the report, those inside
// its resource entries included, counts from the start of the variable area.
// The record carries no size of its own: it is read within the bytes its
// allocation holds. Entries follow each other without alignment.
struct qlm_report_record {
  uint8_t reserved0[260];
  uint32_t epoch;
  uint8_t member_nodes;     // also the number of node entries
  uint8_t reserved1[3];
  uint32_t nodes_offset;
  uint8_t resources_count;  // also the number of resource entries
  uint8_t reserved2[3];
  uint32_t resources_offset;
  char name[128];           // the cluster's name
  char address[16];         // the cluster's IPv4 address text
  uint16_t port;
  uint16_t quorum_timeout;
  uint8_t quorum_members;
  uint8_t reserved3;
  uint8_t email_count;
  uint8_t reserved4;
  uint16_t email_offset;
  uint8_t messages_type;    // QLM_MESSAGES_CRITICAL, otherwise verbose
  uint8_t xml_messages;     // QLM_XML_MESSAGES_ENABLED, otherwise disabled
  uint8_t reserved5[4];
  uint16_t heartbeat;
  uint16_t tolerance;
  uint16_t master_watchdog;
  uint16_t slave_watchdog;
  uint16_t max_retransmits;
  uint8_t reserved6[14];
};
static_assert(sizeof(qlm_report_record) == 464);
static_assert(offsetof(qlm_report_record, epoch) == 260);
static_assert(offsetof(qlm_report_record, member_nodes) == 264);
static_assert(offsetof(qlm_report_record, nodes_offset) == 268);
static_assert(offsetof(qlm_report_record, resources_count) == 272);
static_assert(offsetof(qlm_report_record, resources_offset) == 276);
static_assert(offsetof(qlm_report_record, name) == 280);
static_assert(offsetof(qlm_report_record, address) == 408);
static_assert(offsetof(qlm_report_record, port) == 424);
static_assert(offsetof(qlm_report_record, quorum_timeout) == 426);
static_assert(offsetof(qlm_report_record, quorum_members) == 428);
static_assert(offsetof(qlm_report_record, email_count) == 430);
static_assert(offsetof(qlm_report_record, email_offset) == 432);
static_assert(offsetof(qlm_report_record, messages_type) == 434);
static_assert(offsetof(qlm_report_record, xml_messages) == 435);
static_assert(offsetof(qlm_report_record, heartbeat) == 440);
static_assert(offsetof(qlm_report_record, tolerance) == 442);
static_assert(offsetof(qlm_report_record, master_watchdog) == 444);
static_assert(offsetof(qlm_report_record, slave_watchdog) == 446);
static_assert(offsetof(qlm_report_record, max_retransmits) == 448);
constexpr size_t QLM_REPORT_VARIABLE_AREA = sizeof(qlm_report_record);

// A node of the report (419 bytes).
struct qlm_report_node_entry {
  uint8_t number;
  char name[128];
  char fqdn[258];
  char address[16];  // IPv4 address text
  char status[16];
};
static_assert(sizeof(qlm_report_node_entry) == 419);
static_assert(offsetof(qlm_report_node_entry, fqdn) == 129);
static_assert(offsetof(qlm_report_node_entry, address) == 387);
static_assert(offsetof(qlm_report_node_entry, status) == 403);

// A resource of the report (1176 bytes): its configuration (whose offsets
// count from the report's variable area), then its state.
struct qlm_report_resource_entry {
  qlm_resource_config_record config;
  char status[16];
  char node_name[129];
  uint8_t rme_groups;  // QLM_RME_GROUP_* bits
  uint8_t reserved0[2];
  int32_t lives;
  int64_t up_since;
};
static_assert(sizeof(qlm_report_resource_entry) == 1176);
static_assert(offsetof(qlm_report_resource_entry, status) == 1016);
static_assert(offsetof(qlm_report_resource_entry, node_name) == 1032);
static_assert(offsetof(qlm_report_resource_entry, rme_groups) == 1161);
static_assert(offsetof(qlm_report_resource_entry, lives) == 1164);
static_assert(offsetof(qlm_report_resource_entry, up_since) == 1168);
// The report's e-mail and preferred node entries: a 32-bit total length
// (text length + 5), then the text with its NUL.
constexpr size_t QLM_REPORT_TEXT_ENTRY_HEAD = 4;

// The filter of QLM_GetEventLogs (38152 bytes, zero-filled by the caller):
// this fixed part, then its variable area of name and word entries (a 32-bit
// total length, text length + 5, then the text with its NUL).
struct qlm_event_filter_record {
  uint32_t bits;              // QLM_EVENT_* severities and event types
  uint32_t ignore_count;      // entries to skip
  uint32_t node_count;
  uint32_t node_offset;
  uint32_t resource_count;
  uint32_t resource_offset;
  uint32_t word_count;        // description words
  uint32_t word_offset;
  char start[15];             // local time, "%Y%m%d%H%M%S" and a NUL
  char end[15];
  char cookie[64];            // the paging cookie of the previous page
  uint8_t reserved0[2];
  uint32_t return_count;      // entries to return
  uint32_t variable_in_use;   // bytes of the variable area in use
};
static_assert(sizeof(qlm_event_filter_record) == 136);
static_assert(offsetof(qlm_event_filter_record, start) == 32);
static_assert(offsetof(qlm_event_filter_record, end) == 47);
static_assert(offsetof(qlm_event_filter_record, cookie) == 62);
static_assert(offsetof(qlm_event_filter_record, return_count) == 128);
static_assert(offsetof(qlm_event_filter_record, variable_in_use) == 132);
constexpr size_t QLM_EVENT_FILTER_SIZE = 38152;
constexpr size_t QLM_EVENT_FILTER_VARIABLE_AREA = sizeof(qlm_event_filter_record);

constexpr uint32_t QLM_EVENT_ERROR = 0x1;      // severities
constexpr uint32_t QLM_EVENT_WARNING = 0x2;
constexpr uint32_t QLM_EVENT_NORMAL = 0x4;
constexpr uint32_t QLM_EVENT_FAILED = 0x10;    // event types
constexpr uint32_t QLM_EVENT_COMATOSE = 0x20;
constexpr uint32_t QLM_EVENT_QUORUM_WAIT = 0x40;
constexpr uint32_t QLM_EVENT_RUNNING = 0x80;

// The event log (QLM_GetEventLogs): this head, then `count` entries from
// QLM_EVENT_LOG_ENTRIES, each a qlm_event_log_entry head followed by its
// texts (the next entry starts text_length bytes after the head). The record
// carries no size of its own: it is read within the bytes its allocation
// holds. Entries follow each other without alignment.
struct qlm_event_log_record {
  uint32_t count;
  uint8_t reserved0[4];
  char cookie[64];  // the paging cookie of the next page
};
static_assert(sizeof(qlm_event_log_record) == 72);
static_assert(offsetof(qlm_event_log_record, cookie) == 8);
constexpr size_t QLM_EVENT_LOG_ENTRIES = sizeof(qlm_event_log_record);

struct qlm_event_log_entry {
  uint8_t severity;          // QLM_EVENT_* severity bits (the first set bit wins)
  uint8_t reserved0[7];
  int64_t time_stamp;
  uint16_t has_node;         // nonzero: node_offset names a text
  uint16_t has_resource;
  uint16_t has_description;
  uint8_t reserved1[2];
  uint32_t node_offset;      // relative to the texts
  uint32_t resource_offset;
  uint32_t description_offset;
  uint32_t text_length;      // bytes of texts after the head
};
static_assert(sizeof(qlm_event_log_entry) == 40);
static_assert(offsetof(qlm_event_log_entry, time_stamp) == 8);
static_assert(offsetof(qlm_event_log_entry, has_node) == 16);
static_assert(offsetof(qlm_event_log_entry, has_resource) == 18);
static_assert(offsetof(qlm_event_log_entry, has_description) == 20);
static_assert(offsetof(qlm_event_log_entry, node_offset) == 24);
static_assert(offsetof(qlm_event_log_entry, resource_offset) == 28);
static_assert(offsetof(qlm_event_log_entry, description_offset) == 32);
static_assert(offsetof(qlm_event_log_entry, text_length) == 36);

// Configuration types of QLM_GetClusterConfigurationByType.
constexpr uint32_t QLM_CONFIG_POLICIES = 0x1;
constexpr uint32_t QLM_CONFIG_PRIORITIES = 0x2;
constexpr uint32_t QLM_CONFIG_PROTOCOL = 0x4;
constexpr uint32_t QLM_CONFIG_RME_GROUPS = 0x8;

// Field mask of QLM_SetClusterConfigurationByType: the SDK applies exactly
// the fields and lists of the page whose bits are set.
constexpr uint32_t QLM_SET_ADDRESS = 0x1;
constexpr uint32_t QLM_SET_PORT = 0x2;
constexpr uint32_t QLM_SET_QUORUM_TIMEOUT = 0x4;
constexpr uint32_t QLM_SET_QUORUM_MEMBERS = 0x8;
constexpr uint32_t QLM_SET_EMAILS = 0x10;
constexpr uint32_t QLM_SET_MESSAGES_CRITICAL = 0x20;
constexpr uint32_t QLM_SET_MESSAGES_VERBOSE = 0x40;
constexpr uint32_t QLM_SET_XML_MESSAGES_ENABLE = 0x80;
constexpr uint32_t QLM_SET_XML_MESSAGES_DISABLE = 0x100;
constexpr uint32_t QLM_SET_PRIORITIES = 0x1000;
constexpr uint32_t QLM_SET_HEARTBEAT = 0x10000;
constexpr uint32_t QLM_SET_TOLERANCE = 0x20000;
constexpr uint32_t QLM_SET_MASTER_WATCHDOG = 0x40000;
constexpr uint32_t QLM_SET_SLAVE_WATCHDOG = 0x80000;
constexpr uint32_t QLM_SET_MAX_RETRANSMITS = 0x100000;
constexpr uint32_t QLM_SET_RME_GROUPS = 0x1000000;

// Entry points of libqlmsdk.so, in binding-table order: X(result, name, parameters).
// A parameter list of (...) stands for an entry point whose signature is fixed
// by the area that first calls it; until then it is bound but never called.
#define QLMSDK_ENTRY_POINTS(X) \
  X(int32_t, QLM_Register, (...)) \
  X(int32_t, QLM_Deregister, (...)) \
  X(int32_t, QLM_ResourceControl, (...)) \
  X(int32_t, QLM_Query_Epoch, (...)) \
  X(int32_t, QLM_Lock, (...)) \
  X(int32_t, QLM_TryLock, (...)) \
  X(int32_t, QLM_UnLock, (...)) \
  X(int32_t, QLM_NumPools, (...)) \
  X(int32_t, QLM_WherePools, (...)) \
  X(int32_t, QLM_WhatVolumes, (...)) \
  X(int32_t, QLM_NumVolumeObjects, (...)) \
  X(int32_t, QLM_WhereVolumeObjects, (...)) \
  X(int32_t, QLM_WhatVolumeObjects, (...)) \
  X(int32_t, QLM_ClusterIPAddress, (...)) \
  X(int32_t, QLM_ClusterIPAddressAndPort, (...)) \
  X(int32_t, QLM_NodeNumber, (int32_t* pid, uint32_t* node)) \
  X(int32_t, QLM_MyNodeIPAddress, (...)) \
  X(int32_t, QLM_MyNodeResourcesCount, (int32_t* pid, uint8_t* count)) \
  X(int32_t, QLM_ClusterName, (...)) \
  X(int32_t, QLM_NodeNumToName, (int32_t* pid, uint32_t node, char* name)) \
  X(int32_t, QLM_NumberResources, (int32_t* pid, uint32_t* count)) \
  X(int32_t, QLM_ListResources, (...)) \
  X(int32_t, QLM_ReadResource, (...)) \
  X(int32_t, QLM_ListNodes, (int32_t* pid, uint32_t* numbers, uint32_t* addresses)) \
  X(int32_t, QLM_FindResource, (int32_t* pid, const char* name, int32_t flag, void* record)) \
  X(int32_t, QLM_IsVirtualServer, (...)) \
  X(int32_t, QLM_FindVirtualServer, (...)) \
  X(int32_t, QLM_MaintenanceMode, (...)) \
  X(int32_t, QLM_Rebuild_Database, (...)) \
  X(int32_t, QLM_Rexec, (...)) \
  X(int32_t, QLM_ClusterDN, (...)) \
  X(int32_t, QLM_GetPoolInfo, (qlm_pool_record* record)) \
  X(int32_t, QLM_GetBasicClusterConfiguration, (int32_t* pid, qlm_basic_config_record** record)) \
  X(int32_t, QLM_GetClusterConfigurationByType, (int32_t* pid, uint32_t type, qlm_cluster_config_page** page)) \
  X(int32_t, QLM_SetClusterConfigurationByType, (int32_t* pid, uint32_t mask, qlm_cluster_config_page* page)) \
  X(int32_t, QLM_NumNodesJoined, (int32_t* pid, uint8_t* joined)) \
  X(int32_t, QLM_ListNodesAndGetStatusFromSBD, (int32_t* pid, qlm_node_list_area* area)) \
  X(int32_t, QLM_ExecuteResourceAction, (int32_t* pid, uint8_t action, const char* resource, const char* target_node)) \
  X(int32_t, QLM_GetResourcesInformation, (int32_t* pid, uint32_t* count, qlm_resource_info_record** records)) \
  X(int32_t, QLM_GetResourceConfigurationByType, (int32_t* pid, const char* resource, uint32_t type, qlm_resource_config_record** record)) \
  X(int32_t, QLM_SetResourceConfigurationByType, (int32_t* pid, uint32_t type, qlm_resource_config_record* record)) \
  X(int32_t, QLM_CreateResource, (int32_t* pid, uint32_t mask, qlm_resource_config_record* record)) \
  X(int32_t, QLM_ListTemplates, (int32_t* pid, uint32_t* count, qlm_template_record** templates)) \
  X(int32_t, QLM_AutoRepairCluster, (int32_t* pid)) \
  X(int32_t, QLM_RunReport, (int32_t* pid, qlm_report_record** report)) \
  X(int32_t, QLM_GetEventLogs, (int32_t* pid, qlm_event_filter_record* filter, qlm_event_log_record** logs))

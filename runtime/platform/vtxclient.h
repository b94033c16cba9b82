// The file-protocol client library libvtxclient.so.0 (linked): the
// file-protocol server's connections and settings. Shared by the add-ons and
// the testbed's stand-in.
#pragma once

#include <cstddef>
#include <cstdint>

// ---- the server configuration block ------------------------------------------------

constexpr size_t VTX_CODE_PAGE_SIZE = 64;   // the local code page's text
constexpr size_t VTX_SERVER_NAME_SIZE = 64;  // the server's name
constexpr size_t VTX_LOG_LEVEL_SIZE = 32;    // a log level's text

// What VtxlibGetServerConfig fills (552 bytes). Numbers are signed 64-bit;
// the reserved fields are not read.
struct vtx_server_config {
  int64_t max_cached_files_per_subdirectory;    // 0
  int64_t max_cached_files_per_volume;          // 8
  int64_t max_cached_subdirectories_per_volume;  // 16
  int64_t max_lazy_close_files;                 // 24
  int64_t log_cache_statistics;                 // 32
  int64_t log_memory_statistics;                // 40
  int64_t log_lock_statistics;                  // 48
  int64_t log_id_broker_errors;                 // 56
  int64_t oplock_support_level;                 // 64: 0 disable, 1 exclusive, 2 shared
  int64_t keep_deletor_ids;                     // 72
  int64_t cross_protocol_locks;                 // 80
  int64_t execute_attribute_support;            // 88
  int64_t sendfile_support;                     // 96
  int64_t reserved0[3];                         // 104
  int64_t first_watchdog_packet_interval;       // 128: 0 for none
  int64_t broadcast_switch;                     // 136: 0 broadcasts
  int64_t sync_trustees_at_volume_mount;        // 144
  int64_t warn_users_volume_full;               // 152
  int64_t warn_users_volume_low;                // 160
  int64_t low_volume_warning_threshold;         // 168
  int64_t low_volume_warning_reset_threshold;   // 176
  int64_t warn_users_volume_unavailable;        // 184
  int64_t commit_file;                          // 192
  int64_t reserved1[3];                         // 200
  int64_t auditing_support;                     // 224
  int64_t concurrent_async_requests;            // 232
  int64_t additional_ssg_threads;               // 240
  int64_t lock_range_mask;                      // 248
  int64_t tcp_keep_alive_interval;              // 256
  int64_t keep_alive_interval;                  // 264: -1 for none
  int64_t uid_update_enabled;                   // 272
  double uid_update_period;                     // 280
  int64_t log_object_history;                   // 288
  int64_t conn_buffer_pool_size;                // 296
  int64_t trustee_build_wait_time;              // 304
  int64_t cpu_affinity;                         // 312
  int64_t byte_range_lock_spin_time;            // 320
  char local_code_page[VTX_CODE_PAGE_SIZE];     // 328
  char server_name[VTX_SERVER_NAME_SIZE];       // 392
  char log_level_server[VTX_LOG_LEVEL_SIZE];    // 456
  char log_level_pvf[VTX_LOG_LEVEL_SIZE];       // 488
  char log_level_connection[VTX_LOG_LEVEL_SIZE];  // 520
};
static_assert(sizeof(vtx_server_config) == 552);
static_assert(offsetof(vtx_server_config, max_cached_files_per_subdirectory) == 0);
static_assert(offsetof(vtx_server_config, max_cached_files_per_volume) == 8);
static_assert(offsetof(vtx_server_config, max_cached_subdirectories_per_volume) == 16);
static_assert(offsetof(vtx_server_config, max_lazy_close_files) == 24);
static_assert(offsetof(vtx_server_config, log_cache_statistics) == 32);
static_assert(offsetof(vtx_server_config, log_memory_statistics) == 40);
static_assert(offsetof(vtx_server_config, log_lock_statistics) == 48);
static_assert(offsetof(vtx_server_config, log_id_broker_errors) == 56);
static_assert(offsetof(vtx_server_config, oplock_support_level) == 64);
static_assert(offsetof(vtx_server_config, keep_deletor_ids) == 72);
static_assert(offsetof(vtx_server_config, cross_protocol_locks) == 80);
static_assert(offsetof(vtx_server_config, execute_attribute_support) == 88);
static_assert(offsetof(vtx_server_config, sendfile_support) == 96);
static_assert(offsetof(vtx_server_config, first_watchdog_packet_interval) == 128);
static_assert(offsetof(vtx_server_config, broadcast_switch) == 136);
static_assert(offsetof(vtx_server_config, sync_trustees_at_volume_mount) == 144);
static_assert(offsetof(vtx_server_config, warn_users_volume_full) == 152);
static_assert(offsetof(vtx_server_config, warn_users_volume_low) == 160);
static_assert(offsetof(vtx_server_config, low_volume_warning_threshold) == 168);
static_assert(offsetof(vtx_server_config, low_volume_warning_reset_threshold) == 176);
static_assert(offsetof(vtx_server_config, warn_users_volume_unavailable) == 184);
static_assert(offsetof(vtx_server_config, commit_file) == 192);
static_assert(offsetof(vtx_server_config, auditing_support) == 224);
static_assert(offsetof(vtx_server_config, concurrent_async_requests) == 232);
static_assert(offsetof(vtx_server_config, additional_ssg_threads) == 240);
static_assert(offsetof(vtx_server_config, lock_range_mask) == 248);
static_assert(offsetof(vtx_server_config, tcp_keep_alive_interval) == 256);
static_assert(offsetof(vtx_server_config, keep_alive_interval) == 264);
static_assert(offsetof(vtx_server_config, uid_update_enabled) == 272);
static_assert(offsetof(vtx_server_config, uid_update_period) == 280);
static_assert(offsetof(vtx_server_config, log_object_history) == 288);
static_assert(offsetof(vtx_server_config, conn_buffer_pool_size) == 296);
static_assert(offsetof(vtx_server_config, trustee_build_wait_time) == 304);
static_assert(offsetof(vtx_server_config, cpu_affinity) == 312);
static_assert(offsetof(vtx_server_config, byte_range_lock_spin_time) == 320);
static_assert(offsetof(vtx_server_config, local_code_page) == 328);
static_assert(offsetof(vtx_server_config, server_name) == 392);
static_assert(offsetof(vtx_server_config, log_level_server) == 456);
static_assert(offsetof(vtx_server_config, log_level_pvf) == 488);
static_assert(offsetof(vtx_server_config, log_level_connection) == 520);

// ---- the security details ---------------------------------------------------------

constexpr size_t VTX_GRACE_TIME_SIZE = 256;  // a grace time's text ("" for none)

// Handed out by VtxlibGetSecurityDetails: the library's own record, which
// the caller never frees (and which a later change may rewrite).
struct vtx_security_details {
  uint32_t encryption_state;  // 0: DISABLED, ENABLED, ENFORCED, ENFORCEMENT_INPROGRESS
  uint32_t mfa_state;         // 4: No, Yes, ENFORCEMENT_INPROGRESS
  uint32_t cipher_strength;   // 8: LOW, MEDIUM, HIGH
  char encryption_grace_time[VTX_GRACE_TIME_SIZE];  // 12
  char mfa_grace_time[VTX_GRACE_TIME_SIZE];         // 268
};
static_assert(offsetof(vtx_security_details, mfa_state) == 4);
static_assert(offsetof(vtx_security_details, cipher_strength) == 8);
static_assert(offsetof(vtx_security_details, encryption_grace_time) == 12);
static_assert(offsetof(vtx_security_details, mfa_grace_time) == 268);
static_assert(sizeof(vtx_security_details) == 524);
// VtxlibGetSecurityDetails' second argument.
constexpr int32_t VTX_SECURITY_DETAILS = 1;

// ---- a setting to change -----------------------------------------------------------

constexpr size_t VTX_SETTING_NAME_SIZE = 65;    // the request key that made the item
constexpr size_t VTX_SETTING_VALUE_SIZE = 129;  // the value handed over: at most 127 characters
constexpr int VTX_SETTING_ITEMS = 50;           // the items of one request, allocated at once

// One setting of a change request and how applying it went (208 bytes).
struct vtx_setting_item {
  char name[VTX_SETTING_NAME_SIZE];    // 0
  char value[VTX_SETTING_VALUE_SIZE];  // 65
  int32_t number;                      // 196: the setting's number; 0 for one applied by its own call
  int32_t status;                      // 200: 0 applied, else the library's code or -1
  int32_t error_index;                 // 204: the catalogue row of a failed item
};
static_assert(sizeof(vtx_setting_item) == 208);
static_assert(offsetof(vtx_setting_item, value) == 65);
static_assert(offsetof(vtx_setting_item, number) == 196);
static_assert(offsetof(vtx_setting_item, status) == 200);
static_assert(offsetof(vtx_setting_item, error_index) == 204);

// Entry points of libvtxclient.so.0: X(result, name, parameters). Each
// returns 0 on success, else the library's own code.
#define VTXCLIENT_ENTRY_POINTS(X) \
  X(int32_t, VtxlibGetConnectionsCount, (uint32_t * count)) \
  X(int32_t, VtxlibGetServerConfig, (vtx_server_config * block)) \
  X(int32_t, VtxlibGetSecurityDetails, (vtx_security_details * *details, int32_t what)) \
  X(int32_t, VtxlibSetServerConfig, (int32_t number, const char* value)) \
  X(int32_t, VtxlibSetVtx2PvfLogLevel, (const char* level)) \
  X(int32_t, VtxlibSetVtxconLoglevel, (const char* level)) \
  X(int32_t, VtxlibChangeVtxServerEncryptSetting, (const char* encryption, uint32_t grace_time)) \
  X(int32_t, VtxlibChangeVtxServerMFASetting, (const char* mfa, uint32_t grace_time)) \
  X(int32_t, VtxlibChangeVtxServerCipherStrength, (const char* strength))

#define VRA_VTXCLIENT_DECLARE(result, name, params) extern "C" result name params;
VTXCLIENT_ENTRY_POINTS(VRA_VTXCLIENT_DECLARE)
#undef VRA_VTXCLIENT_DECLARE

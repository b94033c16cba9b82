// Layouts of the file-protocol client's records, checked against the
// documented offsets and sizes written here as literals.
#include <gtest/gtest.h>

#include <cstddef>

#include "platform/vtxclient.h"

// Compares one field's offset and names it as type.field on failure; size_t{offset} gives both
// sides the same unsigned type.
#define AT(type, field, offset) EXPECT_EQ(offsetof(type, field), size_t{offset}) << #type "." #field

// The server configuration block that VtxlibGetServerConfig fills.
TEST(VtxclientRecords, ServerConfig) {
  // The last field, log_level_connection, starts at 520 and is 32 bytes wide, so a size of 552
  // means nothing follows it.
  EXPECT_EQ(sizeof(vtx_server_config), 552u);
  // The counters and switches step by 8 bytes, matching the 8-byte width checked below for the
  // first of them.
  AT(vtx_server_config, max_cached_files_per_subdirectory, 0);
  AT(vtx_server_config, max_cached_files_per_volume, 8);
  AT(vtx_server_config, max_cached_subdirectories_per_volume, 16);
  AT(vtx_server_config, max_lazy_close_files, 24);
  AT(vtx_server_config, log_cache_statistics, 32);
  AT(vtx_server_config, log_memory_statistics, 40);
  AT(vtx_server_config, log_lock_statistics, 48);
  AT(vtx_server_config, log_id_broker_errors, 56);
  AT(vtx_server_config, oplock_support_level, 64);
  AT(vtx_server_config, keep_deletor_ids, 72);
  AT(vtx_server_config, cross_protocol_locks, 80);
  AT(vtx_server_config, execute_attribute_support, 88);
  AT(vtx_server_config, sendfile_support, 96);
  // reserved0 spans the 24 bytes up to 128, where the 8-byte steps resume.
  AT(vtx_server_config, reserved0, 104);
  AT(vtx_server_config, first_watchdog_packet_interval, 128);
  AT(vtx_server_config, broadcast_switch, 136);
  AT(vtx_server_config, sync_trustees_at_volume_mount, 144);
  AT(vtx_server_config, warn_users_volume_full, 152);
  AT(vtx_server_config, warn_users_volume_low, 160);
  AT(vtx_server_config, low_volume_warning_threshold, 168);
  AT(vtx_server_config, low_volume_warning_reset_threshold, 176);
  AT(vtx_server_config, warn_users_volume_unavailable, 184);
  AT(vtx_server_config, commit_file, 192);
  // Like reserved0, reserved1 covers 24 bytes, from 200 to 224.
  AT(vtx_server_config, reserved1, 200);
  AT(vtx_server_config, auditing_support, 224);
  AT(vtx_server_config, concurrent_async_requests, 232);
  AT(vtx_server_config, additional_ssg_threads, 240);
  AT(vtx_server_config, lock_range_mask, 248);
  AT(vtx_server_config, tcp_keep_alive_interval, 256);
  AT(vtx_server_config, keep_alive_interval, 264);
  AT(vtx_server_config, uid_update_enabled, 272);
  AT(vtx_server_config, uid_update_period, 280);
  AT(vtx_server_config, log_object_history, 288);
  AT(vtx_server_config, conn_buffer_pool_size, 296);
  AT(vtx_server_config, trustee_build_wait_time, 304);
  AT(vtx_server_config, cpu_affinity, 312);
  AT(vtx_server_config, byte_range_lock_spin_time, 320);
  // local_code_page takes 64 bytes from 328, so server_name starts at 392; also 64 bytes wide, it
  // ends at 456, where the three 32-byte log levels begin.
  AT(vtx_server_config, local_code_page, 328);
  AT(vtx_server_config, server_name, 392);
  AT(vtx_server_config, log_level_server, 456);
  AT(vtx_server_config, log_level_pvf, 488);
  AT(vtx_server_config, log_level_connection, 520);
  EXPECT_EQ(sizeof(vtx_server_config::max_cached_files_per_subdirectory), 8u);
  EXPECT_EQ(sizeof(vtx_server_config::uid_update_period), 8u);
  EXPECT_EQ(sizeof(vtx_server_config::local_code_page), 64u);
  EXPECT_EQ(sizeof(vtx_server_config::server_name), 64u);
  EXPECT_EQ(sizeof(vtx_server_config::log_level_server), 32u);
  EXPECT_EQ(sizeof(vtx_server_config::log_level_pvf), 32u);
  EXPECT_EQ(sizeof(vtx_server_config::log_level_connection), 32u);
}

// The record VtxlibGetSecurityDetails hands out.
TEST(VtxclientRecords, SecurityDetails) {
  // The fields add up to 4 + 4 + 4 + 256 + 256 = 524 with no gap, and a size that is not a
  // multiple of 8 shows the record aligns to at most 4 bytes.
  EXPECT_EQ(sizeof(vtx_security_details), 524u);
  AT(vtx_security_details, encryption_state, 0);
  AT(vtx_security_details, mfa_state, 4);
  AT(vtx_security_details, cipher_strength, 8);
  AT(vtx_security_details, encryption_grace_time, 12);
  AT(vtx_security_details, mfa_grace_time, 268);
  EXPECT_EQ(sizeof(vtx_security_details::encryption_state), 4u);
  EXPECT_EQ(sizeof(vtx_security_details::encryption_grace_time), 256u);
  EXPECT_EQ(sizeof(vtx_security_details::mfa_grace_time), 256u);
}

// One setting of a change request.
TEST(VtxclientRecords, SettingItem) {
  EXPECT_EQ(sizeof(vtx_setting_item), 208u);
  AT(vtx_setting_item, name, 0);
  // name is 65 bytes long, so value follows immediately at 65 with no alignment gap.
  AT(vtx_setting_item, value, 65);
  // value ends at 65 + 129 = 194, and number starts two bytes later, at 196.
  AT(vtx_setting_item, number, 196);
  AT(vtx_setting_item, status, 200);
  // The 208-byte size leaves four bytes for error_index at 204.
  AT(vtx_setting_item, error_index, 204);
  EXPECT_EQ(sizeof(vtx_setting_item::name), 65u);
  EXPECT_EQ(sizeof(vtx_setting_item::value), 129u);
}

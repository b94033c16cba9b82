// Layouts of the volume manager's records, checked against the documented
// offsets and sizes written here as literals.
#include <gtest/gtest.h>

#include <cstddef>

#include "platform/hrpt.h"
#include "platform/qlmsdk.h"

// Stringizes type and field into the failure message, and size_t{offset} gives the literal the
// same unsigned type offsetof yields.
#define AT(type, field, offset) EXPECT_EQ(offsetof(type, field), size_t{offset}) << #type "." #field

TEST(HrptRecords, Device) {
  EXPECT_EQ(sizeof(hrpt_device_record), 320u);
  AT(hrpt_device_record, name, 0);
  // The 64-byte name ends at 64, and the 128-byte path ends at 192, where the sizes begin.
  AT(hrpt_device_record, path, 64);
  AT(hrpt_device_record, size, 192);
  AT(hrpt_device_record, native_size, 200);
  AT(hrpt_device_record, free_size, 208);
  AT(hrpt_device_record, used_size, 216);
  // Four 8-byte sizes fill 192 to 224, so flags follows with no gap.
  AT(hrpt_device_record, flags, 224);
  AT(hrpt_device_record, major, 228);
  AT(hrpt_device_record, minor, 232);
  AT(hrpt_device_record, sectors, 236);
  // The 2-byte sectors field ends at 238, and the span from heads to raid_type is four bytes.
  AT(hrpt_device_record, heads, 238);
  AT(hrpt_device_record, raid_type, 242);
  AT(hrpt_device_record, segments, 243);
  AT(hrpt_device_record, loaded_segments, 244);
  AT(hrpt_device_record, old_segments, 245);
  AT(hrpt_device_record, raid_flags, 246);
  AT(hrpt_device_record, restripe_percent, 247);
  // The four one-byte fields from raid_type to restripe_percent run 242 to 247, and group_sync
  // takes 248 to 256.
  AT(hrpt_device_record, group_sync, 248);
  AT(hrpt_device_record, missing_segments, 256);
  AT(hrpt_device_record, element_size, 264);
  AT(hrpt_device_record, stripe_size, 272);
  AT(hrpt_device_record, member_map, 276);
  AT(hrpt_device_record, inactive_map, 280);
  AT(hrpt_device_record, sync_map, 284);
  // The 16-byte guid ends at 304, where the two sector sizes take four bytes each.
  AT(hrpt_device_record, guid, 288);
  AT(hrpt_device_record, logical_sector_size, 304);
  AT(hrpt_device_record, physical_sector_size, 308);
  // Provisioning starts at 312 and the record is 320 bytes, leaving eight bytes for provisioning
  // and any tail padding.
  AT(hrpt_device_record, provisioning, 312);
  EXPECT_EQ(sizeof(hrpt_device_record::name), 64u);
  EXPECT_EQ(sizeof(hrpt_device_record::path), 128u);
  EXPECT_EQ(sizeof(hrpt_device_record::sectors), 2u);
  EXPECT_EQ(sizeof(hrpt_device_record::raid_type), 1u);
  EXPECT_EQ(sizeof(hrpt_device_record::guid), 16u);
}

// One partition record serves the partition listing, the partition
// information and the partitions of a device.
TEST(HrptRecords, Partition) {
  EXPECT_EQ(sizeof(hrpt_partition_record), 456u);
  AT(hrpt_partition_record, name, 0);
  // The three 64-byte names and the 64-byte raid_name run back to back from 0 to 256.
  AT(hrpt_partition_record, device_name, 64);
  AT(hrpt_partition_record, pool_name, 128);
  AT(hrpt_partition_record, raid_name, 192);
  AT(hrpt_partition_record, label, 256);
  // The 128-byte label ends at 384, and the 16-byte guid ends at 400, where type begins.
  AT(hrpt_partition_record, guid, 384);
  AT(hrpt_partition_record, type, 400);
  AT(hrpt_partition_record, flags, 404);
  AT(hrpt_partition_record, start, 408);
  AT(hrpt_partition_record, size, 416);
  // Size starts at 416 but major at 432, a 16-byte span.
  AT(hrpt_partition_record, major, 432);
  AT(hrpt_partition_record, minor, 436);
  AT(hrpt_partition_record, shared, 440);
  // Shared and restripe_percent are one byte each at 440 and 441, and logical_sector_size starts
  // at 444.
  AT(hrpt_partition_record, restripe_percent, 441);
  AT(hrpt_partition_record, logical_sector_size, 444);
  // The one-byte provisioning at 448 leaves the record's last eight bytes to padding up to 456.
  AT(hrpt_partition_record, provisioning, 448);
  EXPECT_EQ(sizeof(hrpt_partition_record::name), 64u);
  EXPECT_EQ(sizeof(hrpt_partition_record::raid_name), 64u);
  EXPECT_EQ(sizeof(hrpt_partition_record::label), 128u);
  EXPECT_EQ(sizeof(hrpt_partition_record::guid), 16u);
  EXPECT_EQ(sizeof(hrpt_partition_record::shared), 1u);
  EXPECT_EQ(sizeof(hrpt_partition_record::provisioning), 1u);
}

// The plain pool record: from the pool information, the pools of a device,
// and the first part of each pool metadata record.
TEST(HrptRecords, Pool) {
  EXPECT_EQ(sizeof(hrpt_pool_record), 400u);
  AT(hrpt_pool_record, name, 0);
  AT(hrpt_pool_record, mount_point, 64);
  // Name 64 and mount_point 128 bytes end at 192; origin_name runs to 256.
  AT(hrpt_pool_record, origin_name, 192);
  AT(hrpt_pool_record, total_space, 256);
  AT(hrpt_pool_record, free_space, 264);
  AT(hrpt_pool_record, used_space, 272);
  AT(hrpt_pool_record, purgeable_space, 280);
  AT(hrpt_pool_record, creation_time, 288);
  // Six 8-byte values fill 256 to 304, so flags starts right after them.
  AT(hrpt_pool_record, last_updated, 296);
  AT(hrpt_pool_record, flags, 304);
  AT(hrpt_pool_record, state, 308);
  AT(hrpt_pool_record, block_size, 312);
  AT(hrpt_pool_record, sector_size, 316);
  // The 16-byte guid ends at 336, where major begins.
  AT(hrpt_pool_record, guid, 320);
  AT(hrpt_pool_record, major, 336);
  AT(hrpt_pool_record, minor, 340);
  AT(hrpt_pool_record, volume_count, 344);
  AT(hrpt_pool_record, segment_count, 348);
  AT(hrpt_pool_record, percent_full, 352);
  AT(hrpt_pool_record, list_count, 356);
  // discard_supported is eight bytes wide, which is why scsi_lba_supported starts at 368 and not
  // 364.
  AT(hrpt_pool_record, discard_supported, 360);
  AT(hrpt_pool_record, scsi_lba_supported, 368);
  AT(hrpt_pool_record, segments, 376);
  AT(hrpt_pool_record, snapshot_count, 384);
  // Three 8-byte spans from segments end exactly at the record's 400 bytes.
  AT(hrpt_pool_record, snapshots, 392);
  EXPECT_EQ(sizeof(hrpt_pool_record::mount_point), 128u);
  EXPECT_EQ(sizeof(hrpt_pool_record::free_space), 8u);
  EXPECT_EQ(sizeof(hrpt_pool_record::discard_supported), 8u);
  EXPECT_EQ(sizeof(hrpt_pool_record::guid), 16u);
  EXPECT_EQ(sizeof(hrpt_pool_segment), 152u);
  AT(hrpt_pool_segment, partition_name, 0);
  EXPECT_EQ(sizeof(hrpt_pool_snapshot_name), 132u);
}

TEST(HrptRecords, PoolMetadata) {
  EXPECT_EQ(sizeof(hrpt_pool_metadata_record), 464u);
  AT(hrpt_pool_metadata_record, pool, 0);
  // The embedded pool record fills 0 to 400, so partitions follows it directly.
  AT(hrpt_pool_metadata_record, partitions, 400);
  AT(hrpt_pool_metadata_record, partition_count, 408);
  AT(hrpt_pool_metadata_record, devices, 416);
  // partition_count is four bytes at 408 and devices starts at 416, a four-byte gap; device_count,
  // by contrast, is eight bytes.
  AT(hrpt_pool_metadata_record, device_count, 424);
  AT(hrpt_pool_metadata_record, deleted_volume_count, 432);
  // The 24-byte media_type from 440 ends at 464, the whole record's size.
  AT(hrpt_pool_metadata_record, media_type, 440);
  EXPECT_EQ(sizeof(hrpt_pool_metadata_record::partition_count), 4u);
  EXPECT_EQ(sizeof(hrpt_pool_metadata_record::device_count), 8u);
  EXPECT_EQ(sizeof(hrpt_pool_metadata_record::media_type), 24u);
}

TEST(HrptRecords, PoolDevice) {
  EXPECT_EQ(sizeof(hrpt_pool_device_record), 104u);
  AT(hrpt_pool_device_record, name, 0);
  AT(hrpt_pool_device_record, size, 64);
  AT(hrpt_pool_device_record, free_size, 72);
  AT(hrpt_pool_device_record, pool_size, 80);
  // The name ends at 64 and three 8-byte sizes end at 88, yet logical_sector_size sits at 92.
  AT(hrpt_pool_device_record, logical_sector_size, 92);
  // The physical sector size at 96 leaves eight bytes to the record's 104.
  AT(hrpt_pool_device_record, physical_sector_size, 96);
}

TEST(HrptRecords, DeletedVolume) {
  EXPECT_EQ(sizeof(hrpt_deleted_volume_record), 216u);
  AT(hrpt_deleted_volume_record, reference_name, 0);
  AT(hrpt_deleted_volume_record, name, 64);
  AT(hrpt_deleted_volume_record, pool_name, 128);
  AT(hrpt_deleted_volume_record, delete_time, 192);
  // Delete and purge times are 8 bytes each, and state runs 212 to 216, the end of the record.
  AT(hrpt_deleted_volume_record, purge_time, 200);
  AT(hrpt_deleted_volume_record, state, 212);
  EXPECT_EQ(sizeof(hrpt_deleted_volume_record::state), 4u);
}

TEST(HrptRecords, ClusterPoolNames) {
  EXPECT_EQ(sizeof(hrpt_cluster_pool_record), 1008u);
  AT(hrpt_cluster_pool_record, pool_name, 0);
  AT(hrpt_cluster_pool_record, yqr_name, 64);
  // The yqr_name span from 64 to 320 is 256 bytes.
  AT(hrpt_cluster_pool_record, virtual_server_name, 320);
  AT(hrpt_cluster_pool_record, cifs_virtual_server_name, 448);
  // The 128-byte virtual server name ends at 448 and the 20-byte CIFS name at 468, where
  // ip_address starts.
  AT(hrpt_cluster_pool_record, ip_address, 468);
  // ip_address ends at 488, and flags sits in the record's last four bytes, 1004 to 1008.
  AT(hrpt_cluster_pool_record, flags, 1004);
  EXPECT_EQ(sizeof(hrpt_cluster_pool_record::virtual_server_name), 128u);
  EXPECT_EQ(sizeof(hrpt_cluster_pool_record::cifs_virtual_server_name), 20u);
  // A new pool's cluster options: an IP text of at most 19 bytes.
  EXPECT_EQ(sizeof(hrpt_cluster_pool_record::ip_address), 20u);
  // A pool's cluster status is read into 32 bytes.
  EXPECT_EQ(HRPT_CLUSTER_STATUS_SIZE, 32u);
}

TEST(HrptRecords, MoveInfo) {
  EXPECT_EQ(sizeof(hrpt_move_info_record), 328u);
  AT(hrpt_move_info_record, reference_name, 0);
  AT(hrpt_move_info_record, pool_name, 64);
  AT(hrpt_move_info_record, source, 128);
  AT(hrpt_move_info_record, target, 192);
  AT(hrpt_move_info_record, size, 256);
  AT(hrpt_move_info_record, total_blocks, 264);
  AT(hrpt_move_info_record, done_blocks, 272);
  AT(hrpt_move_info_record, major, 280);
  AT(hrpt_move_info_record, minor, 284);
  AT(hrpt_move_info_record, percent, 288);
  // One percent byte at 288 puts the two 16-byte statuses at 289 and 305, ending at 321 of 328
  // bytes.
  AT(hrpt_move_info_record, source_status, 289);
  AT(hrpt_move_info_record, target_status, 305);
  EXPECT_EQ(sizeof(hrpt_move_info_record::percent), 1u);
  EXPECT_EQ(sizeof(hrpt_move_info_record::source_status), 16u);
  EXPECT_EQ(sizeof(hrpt_move_info_record::target_status), 16u);
}

// The AD domain record of GetADDomainDetails and PoolADJoin.
TEST(HrptRecords, ADDomain) {
  EXPECT_EQ(sizeof(hrpt_ad_domain_record), 768u);
  // Four text fields of 128, 128, 256 and 256 bytes add up to exactly 768, with no padding.
  AT(hrpt_ad_domain_record, domain, 0);
  AT(hrpt_ad_domain_record, netbios_name, 128);
  AT(hrpt_ad_domain_record, container, 256);
  AT(hrpt_ad_domain_record, description, 512);
  EXPECT_EQ(sizeof(hrpt_ad_domain_record::domain), 128u);
  EXPECT_EQ(sizeof(hrpt_ad_domain_record::netbios_name), 128u);
  EXPECT_EQ(sizeof(hrpt_ad_domain_record::container), 256u);
  EXPECT_EQ(sizeof(hrpt_ad_domain_record::description), 256u);
}

TEST(HrptRecords, Snapshot) {
  EXPECT_EQ(sizeof(hrpt_snapshot_record), 360u);
  AT(hrpt_snapshot_record, name, 0);
  AT(hrpt_snapshot_record, pool_name, 64);
  AT(hrpt_snapshot_record, partition_name, 128);
  AT(hrpt_snapshot_record, mount_point, 192);
  // The 64-byte mount_point ends at 256, but pool_size starts at 320.
  AT(hrpt_snapshot_record, pool_size, 320);
  AT(hrpt_snapshot_record, partition_size, 328);
  AT(hrpt_snapshot_record, chunk_size, 336);
  AT(hrpt_snapshot_record, percent_full, 340);
  AT(hrpt_snapshot_record, major, 344);
  AT(hrpt_snapshot_record, minor, 348);
  // flags ends at 356, four bytes short of the record's 360.
  AT(hrpt_snapshot_record, flags, 352);
  EXPECT_EQ(sizeof(hrpt_snapshot_record::mount_point), 64u);
  EXPECT_EQ(sizeof(hrpt_snapshot_record::pool_size), 8u);
  EXPECT_EQ(sizeof(hrpt_snapshot_record::flags), 4u);
}

// The RAID member and RAID records. The RAID record repeats the device
// record's first 316 bytes; its counts sit where the device record is padded.
TEST(HrptRecords, RaidMember) {
  EXPECT_EQ(sizeof(hrpt_raid_member_record), 232u);
  AT(hrpt_raid_member_record, partition_name, 0);
  AT(hrpt_raid_member_record, device_name, 64);
  AT(hrpt_raid_member_record, pool_name, 128);
  AT(hrpt_raid_member_record, start, 192);
  AT(hrpt_raid_member_record, size, 200);
  AT(hrpt_raid_member_record, type, 208);
  AT(hrpt_raid_member_record, flags, 212);
  // restripe_percent is one byte at 220 and logical_sector_size starts at 224; provisioning at 228
  // is one byte in a 232-byte record.
  AT(hrpt_raid_member_record, restripe_percent, 220);
  AT(hrpt_raid_member_record, logical_sector_size, 224);
  AT(hrpt_raid_member_record, provisioning, 228);
  EXPECT_EQ(sizeof(hrpt_raid_member_record::pool_name), 64u);
  EXPECT_EQ(sizeof(hrpt_raid_member_record::restripe_percent), 1u);
  EXPECT_EQ(sizeof(hrpt_raid_member_record::provisioning), 1u);
}

TEST(HrptRecords, Raid) {
  EXPECT_EQ(sizeof(hrpt_raid_record), 344u);
  AT(hrpt_raid_record, name, 0);
  AT(hrpt_raid_record, path, 64);
  AT(hrpt_raid_record, size, 192);
  AT(hrpt_raid_record, native_size, 200);
  AT(hrpt_raid_record, free_size, 208);
  AT(hrpt_raid_record, used_size, 216);
  AT(hrpt_raid_record, flags, 224);
  AT(hrpt_raid_record, major, 228);
  AT(hrpt_raid_record, minor, 232);
  AT(hrpt_raid_record, sectors, 236);
  AT(hrpt_raid_record, heads, 238);
  AT(hrpt_raid_record, raid_type, 242);
  AT(hrpt_raid_record, segments, 243);
  AT(hrpt_raid_record, loaded_segments, 244);
  AT(hrpt_raid_record, old_segments, 245);
  AT(hrpt_raid_record, raid_flags, 246);
  AT(hrpt_raid_record, restripe_percent, 247);
  AT(hrpt_raid_record, group_sync, 248);
  AT(hrpt_raid_record, missing_segments, 256);
  AT(hrpt_raid_record, element_size, 264);
  AT(hrpt_raid_record, stripe_size, 272);
  AT(hrpt_raid_record, member_map, 276);
  AT(hrpt_raid_record, inactive_map, 280);
  AT(hrpt_raid_record, sync_map, 284);
  AT(hrpt_raid_record, guid, 288);
  AT(hrpt_raid_record, logical_sector_size, 304);
  AT(hrpt_raid_record, physical_sector_size, 308);
  AT(hrpt_raid_record, provisioning, 312);
  // The counts start at 316, right after the shared layout up to provisioning.
  AT(hrpt_raid_record, member_count, 316);
  AT(hrpt_raid_record, pool_count, 320);
  AT(hrpt_raid_record, members, 328);
  // The record ends at 344, so pools spans eight bytes from 336.
  AT(hrpt_raid_record, pools, 336);
  EXPECT_EQ(sizeof(hrpt_raid_record::member_count), 4u);
  EXPECT_EQ(sizeof(hrpt_raid_record::stripe_size), 4u);
  // sizeof of the dereferenced field is computed without evaluating the temporary; 400 and 232
  // equal the pool and RAID member record sizes checked above.
  EXPECT_EQ(sizeof(*hrpt_raid_record{}.pools), 400u);
  EXPECT_EQ(sizeof(*hrpt_raid_record{}.members), 232u);
}

TEST(QlmRecords, Pool) {
  EXPECT_EQ(sizeof(qlm_pool_record), 792u);
  AT(qlm_pool_record, pool_name, 644);
  EXPECT_EQ(sizeof(qlm_pool_record::pool_name), 128u);
  // The 128-byte pool_name from 644 ends at 772, where address begins, leaving 20 bytes to the
  // record's 792.
  AT(qlm_pool_record, address, 772);
}

TEST(HrptRecords, Volume) {
  EXPECT_EQ(sizeof(hrpt_volume_record), 504u);
  AT(hrpt_volume_record, name, 0);
  AT(hrpt_volume_record, pool_name, 64);
  AT(hrpt_volume_record, mount_point, 128);
  AT(hrpt_volume_record, free_size, 256);
  AT(hrpt_volume_record, used_size, 264);
  AT(hrpt_volume_record, purgeable_size, 272);
  AT(hrpt_volume_record, quota, 280);
  AT(hrpt_volume_record, total_size, 288);
  AT(hrpt_volume_record, create_time, 296);
  AT(hrpt_volume_record, modify_time, 304);
  AT(hrpt_volume_record, archive_time, 312);
  AT(hrpt_volume_record, access_time, 320);
  AT(hrpt_volume_record, objects, 328);
  AT(hrpt_volume_record, files, 336);
  AT(hrpt_volume_record, compressed_files, 344);
  AT(hrpt_volume_record, compress_deleted_files, 352);
  AT(hrpt_volume_record, uncompressed_files, 360);
  AT(hrpt_volume_record, precompressed_size, 368);
  AT(hrpt_volume_record, compressed_size, 376);
  // compressed_size ends at 384, but attributes starts at 392.
  AT(hrpt_volume_record, attributes, 392);
  AT(hrpt_volume_record, state, 400);
  AT(hrpt_volume_record, flags, 404);
  AT(hrpt_volume_record, name_spaces, 408);
  AT(hrpt_volume_record, name_space, 412);
  AT(hrpt_volume_record, block_size, 416);
  AT(hrpt_volume_record, shred_count, 420);
  AT(hrpt_volume_record, read_ahead, 424);
  AT(hrpt_volume_record, auth_model_id, 428);
  // The 16-byte volume_id ends at 448, while encryption_type starts at 464.
  AT(hrpt_volume_record, volume_id, 432);
  AT(hrpt_volume_record, encryption_type, 464);
  AT(hrpt_volume_record, non_purgeable_size, 472);
  // encryption_type and non_purgeable_size are 8 bytes each, and the 20-byte server_address from
  // 480 ends at 500, four bytes before the record's 504.
  AT(hrpt_volume_record, server_address, 480);
  EXPECT_EQ(sizeof(hrpt_volume_record::mount_point), 128u);
  EXPECT_EQ(sizeof(hrpt_volume_record::free_size), 8u);
  EXPECT_EQ(sizeof(hrpt_volume_record::attributes), 8u);
  EXPECT_EQ(sizeof(hrpt_volume_record::state), 4u);
  EXPECT_EQ(sizeof(hrpt_volume_record::volume_id), 16u);
  EXPECT_EQ(sizeof(hrpt_volume_record::encryption_type), 8u);
  EXPECT_EQ(sizeof(hrpt_volume_record::server_address), 20u);
}

TEST(HrptRecords, CompressionStats) {
  // Six 4-byte counters back to back fill the 24 bytes exactly.
  EXPECT_EQ(sizeof(hrpt_compression_stats), 24u);
  AT(hrpt_compression_stats, last_ratio, 0);
  AT(hrpt_compression_stats, average_ratio, 4);
  AT(hrpt_compression_stats, queued_compressions, 8);
  AT(hrpt_compression_stats, queued_background_compressions, 12);
  AT(hrpt_compression_stats, used_compressions, 16);
  AT(hrpt_compression_stats, used_decompressions, 20);
}

// The pair list's header holds the array and its count.
TEST(HrptRecords, MrqPairs) {
  EXPECT_EQ(sizeof(hrpt_mrq_pair), 512u);
  AT(hrpt_mrq_pair, primary_volume, 0);
  AT(hrpt_mrq_pair, shadow_volume, 64);
  // shadow_volume starts at 64 and primary_pool at 384, a 320-byte span.
  AT(hrpt_mrq_pair, primary_pool, 384);
  AT(hrpt_mrq_pair, shadow_pool, 448);
  // The 64-byte shadow_pool from 448 ends at the pair's 512 bytes.
  EXPECT_EQ(sizeof(hrpt_mrq_pair::shadow_pool), 64u);
  AT(hrpt_mrq_pair_list, pairs, 0);
  // pairs spans eight bytes from 0, and the 4-byte count follows at 8.
  AT(hrpt_mrq_pair_list, count, 8);
  EXPECT_EQ(sizeof(hrpt_mrq_pair_list::count), 4u);
}

TEST(QlmRecords, ResourceInfo) {
  EXPECT_EQ(sizeof(qlm_resource_info_record), 432u);
  AT(qlm_resource_info_record, name, 0);
  // The 129-byte name puts type at the odd offset 129, and the span from type to address is also
  // 129 bytes.
  AT(qlm_resource_info_record, type, 129);
  AT(qlm_resource_info_record, address, 258);
  // address spans 18 bytes from 258; lives starts at 276 and state at 280.
  AT(qlm_resource_info_record, lives, 276);
  AT(qlm_resource_info_record, state, 280);
  AT(qlm_resource_info_record, node, 288);
  // The 136-byte node ends at 424, so up_since takes the last 8 of 432 bytes.
  AT(qlm_resource_info_record, up_since, 424);
  EXPECT_EQ(sizeof(qlm_resource_info_record::name), 129u);
  EXPECT_EQ(sizeof(qlm_resource_info_record::node), 136u);
}

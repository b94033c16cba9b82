// Layouts of the volume manager's records, checked against the documented
// offsets and sizes written here as literals.
#include <gtest/gtest.h>

#include <cstddef>

#include "platform/hrpt.h"
#include "platform/qlmsdk.h"

#define AT(type, field, offset) EXPECT_EQ(offsetof(type, field), size_t{offset}) << #type "." #field

TEST(HrptRecords, Device) {
  EXPECT_EQ(sizeof(hrpt_device_record), 320u);
  AT(hrpt_device_record, name, 0);
  AT(hrpt_device_record, path, 64);
  AT(hrpt_device_record, size, 192);
  AT(hrpt_device_record, native_size, 200);
  AT(hrpt_device_record, free_size, 208);
  AT(hrpt_device_record, used_size, 216);
  AT(hrpt_device_record, flags, 224);
  AT(hrpt_device_record, major, 228);
  AT(hrpt_device_record, minor, 232);
  AT(hrpt_device_record, sectors, 236);
  AT(hrpt_device_record, heads, 238);
  AT(hrpt_device_record, raid_type, 242);
  AT(hrpt_device_record, segments, 243);
  AT(hrpt_device_record, loaded_segments, 244);
  AT(hrpt_device_record, old_segments, 245);
  AT(hrpt_device_record, raid_flags, 246);
  AT(hrpt_device_record, restripe_percent, 247);
  AT(hrpt_device_record, group_sync, 248);
  AT(hrpt_device_record, missing_segments, 256);
  AT(hrpt_device_record, element_size, 264);
  AT(hrpt_device_record, stripe_size, 272);
  AT(hrpt_device_record, member_map, 276);
  AT(hrpt_device_record, inactive_map, 280);
  AT(hrpt_device_record, sync_map, 284);
  AT(hrpt_device_record, guid, 288);
  AT(hrpt_device_record, logical_sector_size, 304);
  AT(hrpt_device_record, physical_sector_size, 308);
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
  AT(hrpt_partition_record, device_name, 64);
  AT(hrpt_partition_record, pool_name, 128);
  AT(hrpt_partition_record, raid_name, 192);
  AT(hrpt_partition_record, label, 256);
  AT(hrpt_partition_record, guid, 384);
  AT(hrpt_partition_record, type, 400);
  AT(hrpt_partition_record, flags, 404);
  AT(hrpt_partition_record, start, 408);
  AT(hrpt_partition_record, size, 416);
  AT(hrpt_partition_record, major, 432);
  AT(hrpt_partition_record, minor, 436);
  AT(hrpt_partition_record, shared, 440);
  AT(hrpt_partition_record, restripe_percent, 441);
  AT(hrpt_partition_record, logical_sector_size, 444);
  AT(hrpt_partition_record, provisioning, 448);
  EXPECT_EQ(sizeof(hrpt_partition_record::name), 64u);
  EXPECT_EQ(sizeof(hrpt_partition_record::raid_name), 64u);
  EXPECT_EQ(sizeof(hrpt_partition_record::label), 128u);
  EXPECT_EQ(sizeof(hrpt_partition_record::guid), 16u);
  EXPECT_EQ(sizeof(hrpt_partition_record::shared), 1u);
  EXPECT_EQ(sizeof(hrpt_partition_record::provisioning), 1u);
}

TEST(HrptRecords, DevicePool) {
  EXPECT_EQ(sizeof(hrpt_device_pool_record), 400u);
  AT(hrpt_device_pool_record, name, 0);
  AT(hrpt_device_pool_record, size, 256);
  AT(hrpt_device_pool_record, flags, 304);
  AT(hrpt_device_pool_record, sector_size, 316);
}

TEST(HrptRecords, Snapshot) {
  EXPECT_EQ(sizeof(hrpt_snapshot_record), 360u);
  AT(hrpt_snapshot_record, name, 0);
  AT(hrpt_snapshot_record, pool_name, 64);
  AT(hrpt_snapshot_record, partition_name, 128);
  AT(hrpt_snapshot_record, mount_point, 192);
  AT(hrpt_snapshot_record, pool_size, 320);
  AT(hrpt_snapshot_record, partition_size, 328);
  AT(hrpt_snapshot_record, chunk_size, 336);
  AT(hrpt_snapshot_record, percent_full, 340);
  AT(hrpt_snapshot_record, major, 344);
  AT(hrpt_snapshot_record, minor, 348);
  AT(hrpt_snapshot_record, flags, 352);
  EXPECT_EQ(sizeof(hrpt_snapshot_record::mount_point), 64u);
  EXPECT_EQ(sizeof(hrpt_snapshot_record::pool_size), 8u);
  EXPECT_EQ(sizeof(hrpt_snapshot_record::flags), 4u);
}

TEST(QlmRecords, Pool) {
  EXPECT_EQ(sizeof(qlm_pool_record), 792u);
  AT(qlm_pool_record, pool_name, 644);
  EXPECT_EQ(sizeof(qlm_pool_record::pool_name), 128u);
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
  AT(hrpt_volume_record, attributes, 392);
  AT(hrpt_volume_record, state, 400);
  AT(hrpt_volume_record, flags, 404);
  AT(hrpt_volume_record, name_spaces, 408);
  AT(hrpt_volume_record, name_space, 412);
  AT(hrpt_volume_record, block_size, 416);
  AT(hrpt_volume_record, shred_count, 420);
  AT(hrpt_volume_record, read_ahead, 424);
  AT(hrpt_volume_record, auth_model_id, 428);
  AT(hrpt_volume_record, volume_id, 432);
  AT(hrpt_volume_record, encryption_type, 464);
  AT(hrpt_volume_record, non_purgeable_size, 472);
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
  AT(hrpt_mrq_pair, primary_pool, 384);
  AT(hrpt_mrq_pair, shadow_pool, 448);
  EXPECT_EQ(sizeof(hrpt_mrq_pair::shadow_pool), 64u);
  AT(hrpt_mrq_pair_list, pairs, 0);
  AT(hrpt_mrq_pair_list, count, 8);
  EXPECT_EQ(sizeof(hrpt_mrq_pair_list::count), 4u);
}

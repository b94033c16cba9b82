// The volume-manager library libhrpt.so: entry points and constants shared by
// the add-ons (which bind them by name) and the testbed's stand-in.
#pragma once

#include <cstddef>
#include <cstdint>

// HRPT_Lock mode taken around every volume-manager operation.
constexpr uint32_t HRPT_LOCK_MODE = 0x10000022;

// HRPT_Open(0, &handle): the handle is opaque to the add-ons.
using hrpt_handle_t = uint64_t;

// Object names in the records: at most 63 bytes and a terminator.
constexpr size_t HRPT_NAME_SIZE = 64;

// A device, from HRPT_GetDeviceListAndMetadata (array) and HRPT_GetDeviceInfo
// (one record, whose name the caller sets). Sizes count logical sectors.
struct hrpt_device_record {
  char name[64];
  char path[128];
  uint64_t size;
  uint64_t native_size;
  uint64_t free_size;
  uint64_t used_size;
  uint32_t flags;  // device flags
  uint32_t major;
  uint32_t minor;
  uint16_t sectors;  // per track
  uint16_t heads;
  uint8_t reserved0[2];
  uint8_t raid_type;  // 0 RAID0, 1 RAID1 (mirror), 5 RAID5
  uint8_t segments;
  uint8_t loaded_segments;
  uint8_t old_segments;
  uint8_t raid_flags;
  uint8_t restripe_percent;
  uint8_t group_sync;
  uint8_t reserved1[7];
  uint32_t missing_segments;
  uint8_t reserved2[4];
  uint64_t element_size;
  uint32_t stripe_size;  // in 512-byte units
  uint32_t member_map;
  uint32_t inactive_map;
  uint32_t sync_map;
  uint8_t guid[16];
  uint32_t logical_sector_size;
  uint32_t physical_sector_size;
  uint8_t provisioning;  // 0 thick, 2 thin, any other value a RAID device
  uint8_t reserved3[7];
};
static_assert(sizeof(hrpt_device_record) == 320);
static_assert(offsetof(hrpt_device_record, path) == 64);
static_assert(offsetof(hrpt_device_record, size) == 192);
static_assert(offsetof(hrpt_device_record, native_size) == 200);
static_assert(offsetof(hrpt_device_record, free_size) == 208);
static_assert(offsetof(hrpt_device_record, used_size) == 216);
static_assert(offsetof(hrpt_device_record, flags) == 224);
static_assert(offsetof(hrpt_device_record, major) == 228);
static_assert(offsetof(hrpt_device_record, minor) == 232);
static_assert(offsetof(hrpt_device_record, sectors) == 236);
static_assert(offsetof(hrpt_device_record, heads) == 238);
static_assert(offsetof(hrpt_device_record, raid_type) == 242);
static_assert(offsetof(hrpt_device_record, segments) == 243);
static_assert(offsetof(hrpt_device_record, loaded_segments) == 244);
static_assert(offsetof(hrpt_device_record, old_segments) == 245);
static_assert(offsetof(hrpt_device_record, raid_flags) == 246);
static_assert(offsetof(hrpt_device_record, restripe_percent) == 247);
static_assert(offsetof(hrpt_device_record, group_sync) == 248);
static_assert(offsetof(hrpt_device_record, missing_segments) == 256);
static_assert(offsetof(hrpt_device_record, element_size) == 264);
static_assert(offsetof(hrpt_device_record, stripe_size) == 272);
static_assert(offsetof(hrpt_device_record, member_map) == 276);
static_assert(offsetof(hrpt_device_record, inactive_map) == 280);
static_assert(offsetof(hrpt_device_record, sync_map) == 284);
static_assert(offsetof(hrpt_device_record, guid) == 288);
static_assert(offsetof(hrpt_device_record, logical_sector_size) == 304);
static_assert(offsetof(hrpt_device_record, physical_sector_size) == 308);
static_assert(offsetof(hrpt_device_record, provisioning) == 312);

// A partition, from HRPT_GetPartitionListAndMetadata and
// HRPT_GetDevicePartitionListV2 (arrays) and HRPT_GetPartitionInfo (one
// record, whose name the caller sets). Sizes count logical sectors.
struct hrpt_partition_record {
  char name[64];
  char device_name[64];
  char pool_name[64];
  char raid_name[64];  // empty when the partition is no RAID member
  char label[128];
  uint8_t guid[16];    // raw 16-byte UUID
  uint32_t type;       // partition type code
  uint32_t flags;      // partition flags
  uint64_t start;
  uint64_t size;       // in logical sectors
  uint8_t reserved0[8];
  uint32_t major;
  uint32_t minor;
  uint8_t shared;      // non-zero: shared
  uint8_t restripe_percent;
  uint8_t reserved1[2];
  uint32_t logical_sector_size;
  uint8_t provisioning;  // non-zero: thin
  uint8_t reserved2[7];
};
static_assert(sizeof(hrpt_partition_record) == 456);
static_assert(offsetof(hrpt_partition_record, device_name) == 64);
static_assert(offsetof(hrpt_partition_record, pool_name) == 128);
static_assert(offsetof(hrpt_partition_record, raid_name) == 192);
static_assert(offsetof(hrpt_partition_record, label) == 256);
static_assert(offsetof(hrpt_partition_record, guid) == 384);
static_assert(offsetof(hrpt_partition_record, type) == 400);
static_assert(offsetof(hrpt_partition_record, flags) == 404);
static_assert(offsetof(hrpt_partition_record, start) == 408);
static_assert(offsetof(hrpt_partition_record, size) == 416);
static_assert(offsetof(hrpt_partition_record, reserved0) == 424);
static_assert(offsetof(hrpt_partition_record, major) == 432);
static_assert(offsetof(hrpt_partition_record, minor) == 436);
static_assert(offsetof(hrpt_partition_record, shared) == 440);
static_assert(offsetof(hrpt_partition_record, restripe_percent) == 441);
static_assert(offsetof(hrpt_partition_record, reserved1) == 442);
static_assert(offsetof(hrpt_partition_record, logical_sector_size) == 444);
static_assert(offsetof(hrpt_partition_record, provisioning) == 448);
static_assert(offsetof(hrpt_partition_record, reserved2) == 449);

// A partition label: at most 127 bytes and a terminator.
constexpr size_t HRPT_LABEL_SIZE = sizeof(hrpt_partition_record::label);
static_assert(HRPT_LABEL_SIZE == 128);

// One segment of a pool, an entry of the pool record's segment list: the
// partition it lies on, then what only the library reads.
struct hrpt_pool_segment {
  char partition_name[64];
  uint8_t reserved0[88];
};
static_assert(sizeof(hrpt_pool_segment) == 152);

// One entry of the pool record's snapshot names: a terminated name.
struct hrpt_pool_snapshot_name {
  char name[132];
};
static_assert(sizeof(hrpt_pool_snapshot_name) == 132);

// A pool: from HRPT_GetPoolInfo (one record, whose name the caller sets) and
// HRPT_GetDevicePoolsV2 (array), and the first part of the pool metadata
// record. The two lists are allocated by the library, which fills them only
// at the detail levels that ask for them, and released with free().
struct hrpt_pool_record {
  char name[64];
  char mount_point[128];
  char origin_name[64];
  uint64_t total_space;
  int64_t free_space;
  uint64_t used_space;
  uint64_t purgeable_space;
  uint64_t creation_time;
  uint64_t last_updated;
  uint32_t flags;  // pool flags
  uint32_t state;  // 2 deactive, 3 maintenance, 6 active
  uint32_t block_size;
  uint32_t sector_size;
  uint8_t guid[16];  // raw 16-byte UUID
  uint32_t major;
  uint32_t minor;
  uint32_t volume_count;
  uint32_t segment_count;
  uint32_t percent_full;
  uint32_t list_count;
  uint8_t discard_supported[8];   // non-zero: yes
  uint8_t scsi_lba_supported[8];  // non-zero: yes
  hrpt_pool_segment* segments;    // segment_count entries
  uint32_t snapshot_count;
  uint8_t reserved0[4];
  hrpt_pool_snapshot_name* snapshots;  // snapshot_count entries
};
static_assert(sizeof(hrpt_pool_record) == 400);
static_assert(offsetof(hrpt_pool_record, mount_point) == 64);
static_assert(offsetof(hrpt_pool_record, origin_name) == 192);
static_assert(offsetof(hrpt_pool_record, total_space) == 256);
static_assert(offsetof(hrpt_pool_record, free_space) == 264);
static_assert(offsetof(hrpt_pool_record, used_space) == 272);
static_assert(offsetof(hrpt_pool_record, purgeable_space) == 280);
static_assert(offsetof(hrpt_pool_record, creation_time) == 288);
static_assert(offsetof(hrpt_pool_record, last_updated) == 296);
static_assert(offsetof(hrpt_pool_record, flags) == 304);
static_assert(offsetof(hrpt_pool_record, state) == 308);
static_assert(offsetof(hrpt_pool_record, block_size) == 312);
static_assert(offsetof(hrpt_pool_record, sector_size) == 316);
static_assert(offsetof(hrpt_pool_record, guid) == 320);
static_assert(offsetof(hrpt_pool_record, major) == 336);
static_assert(offsetof(hrpt_pool_record, minor) == 340);
static_assert(offsetof(hrpt_pool_record, volume_count) == 344);
static_assert(offsetof(hrpt_pool_record, segment_count) == 348);
static_assert(offsetof(hrpt_pool_record, percent_full) == 352);
static_assert(offsetof(hrpt_pool_record, list_count) == 356);
static_assert(offsetof(hrpt_pool_record, discard_supported) == 360);
static_assert(offsetof(hrpt_pool_record, scsi_lba_supported) == 368);
static_assert(offsetof(hrpt_pool_record, segments) == 376);
static_assert(offsetof(hrpt_pool_record, snapshot_count) == 384);
static_assert(offsetof(hrpt_pool_record, reserved0) == 388);
static_assert(offsetof(hrpt_pool_record, snapshots) == 392);

// HRPT_GetPoolInfo's detail levels: the plain record, and the record with its
// segment and snapshot lists.
constexpr uint32_t HRPT_POOL_PLAIN = 0;
constexpr uint32_t HRPT_POOL_WITH_LISTS = 3;

// The media type field of the pool metadata record holds at most 23 bytes;
// HRPT_GetPoolExtMetadata writes up to HRPT_MEDIA_TYPE_SIZE bytes.
constexpr size_t HRPT_MEDIA_TYPE_SIZE = 32;
constexpr size_t HRPT_LSS_TYPE_SIZE = 12;

// A pool with its segments' partitions and its devices: an element of
// HRPT_GetPoolListAndMetadata's array (the library fills the four lists), or
// the one record FetchPoolInfo builds. Each list is released with free(),
// then the record or the array.
struct hrpt_pool_metadata_record {
  hrpt_pool_record pool;
  hrpt_partition_record* partitions;
  int32_t partition_count;
  uint8_t reserved0[4];
  hrpt_device_record* devices;
  int64_t device_count;
  int64_t deleted_volume_count;
  char media_type[24];
};
static_assert(sizeof(hrpt_pool_metadata_record) == 464);
static_assert(offsetof(hrpt_pool_metadata_record, partitions) == 400);
static_assert(offsetof(hrpt_pool_metadata_record, partition_count) == 408);
static_assert(offsetof(hrpt_pool_metadata_record, reserved0) == 412);
static_assert(offsetof(hrpt_pool_metadata_record, devices) == 416);
static_assert(offsetof(hrpt_pool_metadata_record, device_count) == 424);
static_assert(offsetof(hrpt_pool_metadata_record, deleted_volume_count) == 432);
static_assert(offsetof(hrpt_pool_metadata_record, media_type) == 440);

// A device of a pool, from HRPT_GetPoolDeviceList(V2) (arrays). Sizes count
// logical sectors.
struct hrpt_pool_device_record {
  char name[64];
  uint64_t size;
  uint64_t free_size;
  uint64_t pool_size;
  uint8_t reserved0[4];
  uint32_t logical_sector_size;
  uint32_t physical_sector_size;
  uint8_t reserved1[4];
};
static_assert(sizeof(hrpt_pool_device_record) == 104);
static_assert(offsetof(hrpt_pool_device_record, size) == 64);
static_assert(offsetof(hrpt_pool_device_record, free_size) == 72);
static_assert(offsetof(hrpt_pool_device_record, pool_size) == 80);
static_assert(offsetof(hrpt_pool_device_record, reserved0) == 88);
static_assert(offsetof(hrpt_pool_device_record, logical_sector_size) == 92);
static_assert(offsetof(hrpt_pool_device_record, physical_sector_size) == 96);
static_assert(offsetof(hrpt_pool_device_record, reserved1) == 100);

// A deleted volume of a pool, from HRPT_GetDeletedVolumesOnPool (array).
struct hrpt_deleted_volume_record {
  char reference_name[64];
  char name[64];
  char pool_name[64];
  uint64_t delete_time;
  uint64_t purge_time;
  uint8_t reserved0[4];
  uint32_t state;  // 1 salvageable ... 8 salvage error
};
static_assert(sizeof(hrpt_deleted_volume_record) == 216);
static_assert(offsetof(hrpt_deleted_volume_record, name) == 64);
static_assert(offsetof(hrpt_deleted_volume_record, pool_name) == 128);
static_assert(offsetof(hrpt_deleted_volume_record, delete_time) == 192);
static_assert(offsetof(hrpt_deleted_volume_record, purge_time) == 200);
static_assert(offsetof(hrpt_deleted_volume_record, reserved0) == 208);
static_assert(offsetof(hrpt_deleted_volume_record, state) == 212);

// A pool's cluster names, from HRPT_GetClusterPoolNames (zero-filled, the
// pool name preset); the same record carries a new pool's cluster options.
struct hrpt_cluster_pool_record {
  char pool_name[64];
  char yqr_name[256];
  char virtual_server_name[128];
  char cifs_virtual_server_name[20];
  char ip_address[20];
  uint8_t reserved0[516];
  uint32_t flags;
};
static_assert(sizeof(hrpt_cluster_pool_record) == 1008);
static_assert(offsetof(hrpt_cluster_pool_record, yqr_name) == 64);
static_assert(offsetof(hrpt_cluster_pool_record, virtual_server_name) == 320);
static_assert(offsetof(hrpt_cluster_pool_record, cifs_virtual_server_name) == 448);
static_assert(offsetof(hrpt_cluster_pool_record, ip_address) == 468);
static_assert(offsetof(hrpt_cluster_pool_record, reserved0) == 488);
static_assert(offsetof(hrpt_cluster_pool_record, flags) == 1004);

// A pool move's progress, from HRPT_GetMoveInfo (zero-filled, the pool name
// preset in its first field).
struct hrpt_move_info_record {
  char reference_name[64];
  char pool_name[64];
  char source[64];
  char target[64];
  uint64_t size;
  uint64_t total_blocks;
  uint64_t done_blocks;
  uint32_t major;
  uint32_t minor;
  uint8_t percent;
  char source_status[16];
  char target_status[16];
  uint8_t reserved0[7];
};
static_assert(sizeof(hrpt_move_info_record) == 328);
static_assert(offsetof(hrpt_move_info_record, pool_name) == 64);
static_assert(offsetof(hrpt_move_info_record, source) == 128);
static_assert(offsetof(hrpt_move_info_record, target) == 192);
static_assert(offsetof(hrpt_move_info_record, size) == 256);
static_assert(offsetof(hrpt_move_info_record, total_blocks) == 264);
static_assert(offsetof(hrpt_move_info_record, done_blocks) == 272);
static_assert(offsetof(hrpt_move_info_record, major) == 280);
static_assert(offsetof(hrpt_move_info_record, minor) == 284);
static_assert(offsetof(hrpt_move_info_record, percent) == 288);
static_assert(offsetof(hrpt_move_info_record, source_status) == 289);
static_assert(offsetof(hrpt_move_info_record, target_status) == 305);
static_assert(offsetof(hrpt_move_info_record, reserved0) == 321);

// A pool snapshot, from HRPT_GetSnapshotListAndMetadata (array). Sizes
// count 512-byte sectors.
struct hrpt_snapshot_record {
  char name[64];
  char pool_name[64];
  char partition_name[64];
  char mount_point[64];
  uint8_t reserved0[64];
  uint64_t pool_size;
  uint64_t partition_size;
  uint32_t chunk_size;
  uint32_t percent_full;
  uint32_t major;
  uint32_t minor;
  uint32_t flags;  // snapshot flags
  uint8_t reserved1[4];
};
static_assert(sizeof(hrpt_snapshot_record) == 360);
static_assert(offsetof(hrpt_snapshot_record, pool_name) == 64);
static_assert(offsetof(hrpt_snapshot_record, partition_name) == 128);
static_assert(offsetof(hrpt_snapshot_record, mount_point) == 192);
static_assert(offsetof(hrpt_snapshot_record, reserved0) == 256);
static_assert(offsetof(hrpt_snapshot_record, pool_size) == 320);
static_assert(offsetof(hrpt_snapshot_record, partition_size) == 328);
static_assert(offsetof(hrpt_snapshot_record, chunk_size) == 336);
static_assert(offsetof(hrpt_snapshot_record, percent_full) == 340);
static_assert(offsetof(hrpt_snapshot_record, major) == 344);
static_assert(offsetof(hrpt_snapshot_record, minor) == 348);
static_assert(offsetof(hrpt_snapshot_record, flags) == 352);
static_assert(offsetof(hrpt_snapshot_record, reserved1) == 356);

// HRPT_PartTypeToString writes into a buffer of this size.
constexpr size_t HRPT_PART_TYPE_SIZE = 64;

// ---- volumes ---------------------------------------------------------------

// A volume, from HRPT_GetVolumeListAndMetadataOnServer and ...OnPool (arrays)
// and HRPT_GetVolumeInfo (one zero-filled record whose name the caller sets).
struct hrpt_volume_record {
  char name[64];
  char pool_name[64];
  char mount_point[128];
  int64_t free_size;
  uint64_t used_size;
  uint64_t purgeable_size;
  uint64_t quota;  // HRPT_VOLUME_QUOTA_UNLIMITED: no quota
  uint64_t total_size;
  int64_t create_time;
  int64_t modify_time;
  int64_t archive_time;
  int64_t access_time;
  uint64_t objects;
  uint64_t files;
  uint64_t compressed_files;
  uint64_t compress_deleted_files;
  uint64_t uncompressed_files;
  uint64_t precompressed_size;  // of the compressed files, before compression
  uint64_t compressed_size;
  uint8_t reserved0[8];
  uint64_t attributes;  // volume attribute bits
  uint32_t state;       // 2 deactive, 3 maintenance, 6 active
  uint32_t flags;       // HRPT_VOLUME_SHARED, ...
  uint32_t name_spaces;  // supported name spaces (bits)
  uint32_t name_space;   // 0 DOS, 1 MAC, 2 UNIX, 4 LONG
  uint32_t block_size;
  uint32_t shred_count;
  uint32_t read_ahead;
  uint32_t auth_model_id;
  uint8_t volume_id[16];  // raw GUID
  uint8_t reserved1[16];
  uint64_t encryption_type;  // meaningful with HRPT_VOLUME_ENCRYPTED
  uint64_t non_purgeable_size;
  char server_address[20];  // address text of a shared volume's server
  uint8_t reserved2[4];
};
static_assert(sizeof(hrpt_volume_record) == 504);
static_assert(offsetof(hrpt_volume_record, pool_name) == 64);
static_assert(offsetof(hrpt_volume_record, mount_point) == 128);
static_assert(offsetof(hrpt_volume_record, free_size) == 256);
static_assert(offsetof(hrpt_volume_record, used_size) == 264);
static_assert(offsetof(hrpt_volume_record, purgeable_size) == 272);
static_assert(offsetof(hrpt_volume_record, quota) == 280);
static_assert(offsetof(hrpt_volume_record, total_size) == 288);
static_assert(offsetof(hrpt_volume_record, create_time) == 296);
static_assert(offsetof(hrpt_volume_record, modify_time) == 304);
static_assert(offsetof(hrpt_volume_record, archive_time) == 312);
static_assert(offsetof(hrpt_volume_record, access_time) == 320);
static_assert(offsetof(hrpt_volume_record, objects) == 328);
static_assert(offsetof(hrpt_volume_record, files) == 336);
static_assert(offsetof(hrpt_volume_record, compressed_files) == 344);
static_assert(offsetof(hrpt_volume_record, compress_deleted_files) == 352);
static_assert(offsetof(hrpt_volume_record, uncompressed_files) == 360);
static_assert(offsetof(hrpt_volume_record, precompressed_size) == 368);
static_assert(offsetof(hrpt_volume_record, compressed_size) == 376);
static_assert(offsetof(hrpt_volume_record, reserved0) == 384);
static_assert(offsetof(hrpt_volume_record, attributes) == 392);
static_assert(offsetof(hrpt_volume_record, state) == 400);
static_assert(offsetof(hrpt_volume_record, flags) == 404);
static_assert(offsetof(hrpt_volume_record, name_spaces) == 408);
static_assert(offsetof(hrpt_volume_record, name_space) == 412);
static_assert(offsetof(hrpt_volume_record, block_size) == 416);
static_assert(offsetof(hrpt_volume_record, shred_count) == 420);
static_assert(offsetof(hrpt_volume_record, read_ahead) == 424);
static_assert(offsetof(hrpt_volume_record, auth_model_id) == 428);
static_assert(offsetof(hrpt_volume_record, volume_id) == 432);
static_assert(offsetof(hrpt_volume_record, reserved1) == 448);
static_assert(offsetof(hrpt_volume_record, encryption_type) == 464);
static_assert(offsetof(hrpt_volume_record, non_purgeable_size) == 472);
static_assert(offsetof(hrpt_volume_record, server_address) == 480);
static_assert(offsetof(hrpt_volume_record, reserved2) == 500);

constexpr uint64_t HRPT_VOLUME_QUOTA_UNLIMITED = 0x7ffffffffffff000;
// Volume flags.
enum : uint32_t {
  HRPT_VOLUME_SHARED = 0x2,
  HRPT_VOLUME_MOUNTED = 0x4,
  HRPT_VOLUME_NO_MOUNT_POINT_RENAME = 0x8,
  HRPT_VOLUME_AD_ENABLED = 0x1000,
};
// Volume attribute bits read apart from the named ones.
enum : uint64_t {
  HRPT_VOLUME_COMPRESSION = 0x8,
  HRPT_VOLUME_BACKUP_OFF = 0x400000,
  HRPT_VOLUME_ENCRYPTED = 0x80000000,
};

// The volume manager's compression statistics, from HRPT_GetCompressionStats
// (a zero-filled record; no name).
struct hrpt_compression_stats {
  uint32_t last_ratio;
  uint32_t average_ratio;
  uint32_t queued_compressions;
  uint32_t queued_background_compressions;
  uint32_t used_compressions;
  uint32_t used_decompressions;
};
static_assert(sizeof(hrpt_compression_stats) == 24);
static_assert(offsetof(hrpt_compression_stats, average_ratio) == 4);
static_assert(offsetof(hrpt_compression_stats, queued_compressions) == 8);
static_assert(offsetof(hrpt_compression_stats, queued_background_compressions) == 12);
static_assert(offsetof(hrpt_compression_stats, used_compressions) == 16);
static_assert(offsetof(hrpt_compression_stats, used_decompressions) == 20);

// A shadow (MRQ) volume pair.
struct hrpt_mrq_pair {
  char primary_volume[64];
  char shadow_volume[64];
  uint8_t reserved0[256];
  char primary_pool[64];
  char shadow_pool[64];
};
static_assert(sizeof(hrpt_mrq_pair) == 512);
static_assert(offsetof(hrpt_mrq_pair, shadow_volume) == 64);
static_assert(offsetof(hrpt_mrq_pair, reserved0) == 128);
static_assert(offsetof(hrpt_mrq_pair, primary_pool) == 384);
static_assert(offsetof(hrpt_mrq_pair, shadow_pool) == 448);

// HRPT_GetMRQVolumePairList's answer: the header and its array are both
// allocated by the library and freed by the caller, the array first.
struct hrpt_mrq_pair_list {
  hrpt_mrq_pair* pairs;
  uint32_t count;
  uint8_t reserved0[4];
};
static_assert(sizeof(hrpt_mrq_pair_list) == 16);
static_assert(offsetof(hrpt_mrq_pair_list, count) == 8);
static_assert(offsetof(hrpt_mrq_pair_list, reserved0) == 12);

// HRPT_GetVolumeInfo's answer for a volume it does not know.
constexpr int32_t HRPT_ERR_NO_SUCH_VOLUME = 20407;
// HRPT_GetMRQVolumePairList's answer when there is no pair.
constexpr int32_t HRPT_ERR_NO_MRQ_PAIRS = 23398;

// Entry points of libhrpt.so, in binding-table order: X(result, name, parameters).
// A parameter list of (...) stands for an entry point whose signature is fixed
// by the area that first calls it; until then it is bound but never called.
#define HRPT_ENTRY_POINTS(X) \
  X(int32_t, HRPT_Open, (int32_t flags, void* handle)) \
  X(int32_t, HRPT_Close, (void)) \
  X(int32_t, HRPT_Lock, (uint32_t mode)) \
  X(int32_t, HRPT_Unlock, (...)) \
  X(int32_t, HRPT_Refresh, (...)) \
  X(int32_t, HRPT_RepairFromFile, (...)) \
  X(int32_t, HRPT_GetUserSupervisorPrivilegeData, (uint32_t* uid, int32_t* privilege)) \
  X(int32_t, HRPT_InitializeDisk, (const char* name, int32_t gpt, uint32_t options)) \
  X(int32_t, HRPT_InitializeDiskGPT, (...)) \
  X(int32_t, HRPT_SetDiskShared, (const char* name, uint32_t shared)) \
  X(int32_t, HRPT_GetDeviceList, (...)) \
  X(int32_t, HRPT_GetDeviceInfo, (hrpt_device_record* record)) \
  X(int32_t, HRPT_GetSectorSize, (const char* name, uint32_t* sector_size)) \
  X(int32_t, HRPT_GetDeviceListAndMetadata, (hrpt_device_record** list, int32_t* count, uint32_t mask)) \
  X(int32_t, HRPT_ValidateDevice, (...)) \
  X(int32_t, HRPT_GetDevicePartitionList, (...)) \
  X(int32_t, HRPT_GetDevicePartitionListV2, (const char* name, hrpt_partition_record** list, int32_t* count)) \
  X(int32_t, HRPT_GetDevicePools, (...)) \
  X(int32_t, HRPT_GetDevicePoolsV2, (const char* name, hrpt_pool_record** list, int32_t* count)) \
  X(int32_t, HRPT_CreatePartition, (...)) \
  X(int32_t, HRPT_ExpandPartition, (const char* name, uint64_t sectors, uint32_t options)) \
  X(int32_t, HRPT_DeletePartition, (const char* name, uint32_t options)) \
  X(int32_t, HRPT_ModifyLabel, (const char* name, const char* label, uint32_t options)) \
  X(int32_t, HRPT_GetPartitionList, (...)) \
  X(int32_t, HRPT_GetPartitionInfo, (hrpt_partition_record* record)) \
  X(int32_t, HRPT_GetPartitionListAndMetadata, (hrpt_partition_record** list, int32_t* count, uint32_t filter, uint32_t options)) \
  X(int32_t, HRPT_EnableCacheToPool, (...)) \
  X(int32_t, HRPT_DisableCacheFromPool, (...)) \
  X(int32_t, HRPT_SyncPoolCache, (...)) \
  X(int32_t, HRPT_CreatePoolWithPartition, (...)) \
  X(int32_t, HRPT_CreatePool, (...)) \
  X(int32_t, HRPT_DeletePool, (...)) \
  X(int32_t, HRPT_ExpandPoolWithPartition, (...)) \
  X(int32_t, HRPT_ExpandPool, (...)) \
  X(int32_t, HRPT_RenamePool, (...)) \
  X(int32_t, HRPT_MountPool, (...)) \
  X(int32_t, HRPT_DismountAllVolumesFromPool, (...)) \
  X(int32_t, HRPT_UnmountPool, (...)) \
  X(int32_t, HRPT_UnmountCacheEnabledPool, (...)) \
  X(int32_t, HRPT_GetPoolList, (...)) \
  X(int32_t, HRPT_GetNextPoolName, (...)) \
  X(int32_t, HRPT_GetPoolInfo, (hrpt_pool_record* record, uint32_t level)) \
  X(int32_t, HRPT_GetPoolState, (...)) \
  X(int32_t, HRPT_GetFstrimState, (const char* pool, uint64_t* running, uint32_t* finished_time, uint64_t* bytes_trimmed, uint32_t options)) \
  X(int32_t, HRPT_ChangePoolState, (...)) \
  X(int32_t, HRPT_IsPoolNameAcceptable, (...)) \
  X(int32_t, HRPT_GetPoolDeviceList, (const char* pool, hrpt_pool_device_record** list, int32_t* count)) \
  X(int32_t, HRPT_GetVolumesOnPool, (const char* pool, void** list, int32_t* count, uint32_t kind)) \
  X(int32_t, HRPT_MovePool, (...)) \
  X(int32_t, HRPT_DeleteMovePool, (...)) \
  X(int32_t, HRPT_GetMoveList, (...)) \
  X(int32_t, HRPT_GetMoveInfo, (hrpt_move_info_record* record)) \
  X(int32_t, HRPT_GetPoolSnapshotFlags, (...)) \
  X(int32_t, HRPT_GetGroupInfo, (...)) \
  X(int32_t, HRPT_FstrimPool, (...)) \
  X(int32_t, HRPT_UpgradePoolMediaFormat, (...)) \
  X(int32_t, HRPT_ModifyPoolAutoDiscard, (...)) \
  X(int32_t, HRPT_GetPoolListAndMetadata, (hrpt_pool_metadata_record** list, int32_t* count)) \
  X(int32_t, HRPT_CreatePoolV2, (...)) \
  X(int32_t, HRPT_ExpandPoolV2, (...)) \
  X(int32_t, HRPT_ModifyPoolWaterMark, (...)) \
  X(int32_t, HRPT_GetPoolExtMetadata, (const char* pool, int64_t* high_water_mark, int64_t* low_water_mark, char* media_type, char* lss_type, uint32_t* last_rebuild_time)) \
  X(int32_t, HRPT_UpgradePoolMediaFormatV2, (...)) \
  X(int32_t, HRPT_GetDeletedVolumesOnPool, (const char* pool, hrpt_deleted_volume_record** list, int32_t* count)) \
  X(int32_t, HRPT_PoolADJoin, (...)) \
  X(int32_t, HRPT_MovePoolV2, (...)) \
  X(int32_t, HRPT_GetPoolDeviceListV2, (const char* pool, hrpt_pool_device_record** list, int32_t* count)) \
  X(int32_t, HRPT_GetPoolAutoDiscardState, (const char* pool, uint32_t* enabled)) \
  X(int32_t, HRPT_IsPoolReadyForADJoin, (const char* pool, uint32_t* readiness, const char* resource, uint32_t options)) \
  X(int32_t, HRPT_CreateVolume, (...)) \
  X(int32_t, HRPT_CreateVolume2, (...)) \
  X(int32_t, HRPT_DeleteVolume, (...)) \
  X(int32_t, HRPT_RenameVolume, (...)) \
  X(int32_t, HRPT_GetVolumeList, (...)) \
  X(int32_t, HRPT_GetVolumeInfo, (hrpt_volume_record* record)) \
  X(int32_t, HRPT_GetVolumeState, (const char* volume, uint32_t* state)) \
  X(int32_t, HRPT_GetDeletedVolumeInfo, (...)) \
  X(int32_t, HRPT_DeletedVolumeAction, (...)) \
  X(int32_t, HRPT_GetVolumeHostPool, (...)) \
  X(int32_t, HRPT_ChangeVolumeInfo, (...)) \
  X(int32_t, HRPT_ChangeVolumeState, (...)) \
  X(int32_t, HRPT_GetCompressionStats, (hrpt_compression_stats* stats)) \
  X(int32_t, HRPT_nameStringToID, (...)) \
  X(int32_t, HRPT_GetVolumeListAndMetadataOnServer, (hrpt_volume_record** list, int32_t* count)) \
  X(int32_t, HRPT_GetVolumeListAndMetadataOnPool, (hrpt_volume_record** list, const char* pool, int32_t* count)) \
  X(int32_t, HRPT_DeletedVolumeActionV2, (...)) \
  X(int32_t, HRPT_GetMRQVolumePairList, (const char* pool, hrpt_mrq_pair_list** list)) \
  X(int32_t, HRPT_CreateLinuxVolume, (...)) \
  X(int32_t, HRPT_DeleteLinuxVolume, (...)) \
  X(int32_t, HRPT_GetLinuxVolumeList, (...)) \
  X(int32_t, HRPT_GetLinuxVolumeFSTypes, (...)) \
  X(int32_t, HRPT_ChangeLinuxMount, (...)) \
  X(int32_t, HRPT_ChangeLinuxState, (...)) \
  X(int32_t, HRPT_ValidateMountpoint, (...)) \
  X(int32_t, HRPT_CreateVSSD, (...)) \
  X(int32_t, HRPT_DeleteVSSD, (...)) \
  X(int32_t, HRPT_ExpandVSSD, (...)) \
  X(int32_t, HRPT_RenameVSSD, (...)) \
  X(int32_t, HRPT_GetVssdPartitionList, (...)) \
  X(int32_t, CheckListForDuplicateDevice, (...)) \
  X(int32_t, HRPT_CreateRaid, (...)) \
  X(int32_t, HRPT_CreateRaidWithPartition, (...)) \
  X(int32_t, HRPT_DeleteRaid, (...)) \
  X(int32_t, HRPT_DeleteRaidV2, (...)) \
  X(int32_t, HRPT_ExpandRaid, (...)) \
  X(int32_t, HRPT_ValidateDeviceAndExpandRaid, (...)) \
  X(int32_t, HRPT_RemoveRaidPartition, (...)) \
  X(int32_t, HRPT_GetRaidPartitionList, (...)) \
  X(int32_t, HRPT_RestripeRaid, (...)) \
  X(int32_t, HRPT_RenameRaid, (...)) \
  X(int32_t, HRPT_RemoveMirror, (...)) \
  X(int32_t, HRPT_RaidCommand, (...)) \
  X(int32_t, HRPT_GetRaidInfoWithPoolandPartList, (...)) \
  X(int32_t, HRPT_GetRaidListWithPoolandPartList, (...)) \
  X(int32_t, HRPT_GetPoolsOnRaid, (...)) \
  X(int32_t, HRPT_AddPoolToYQR, (...)) \
  X(int32_t, HRPT_RemovePoolFromYQR, (...)) \
  X(int32_t, HRPT_GetPoolYQRName, (...)) \
  X(int32_t, HRPT_GetPoolYQRObject, (...)) \
  X(int32_t, HRPT_RenamePoolYQRObject, (...)) \
  X(int32_t, HRPT_GetServerNameFromYQR, (...)) \
  X(int32_t, HRPT_GetVolumeYQRName, (...)) \
  X(int32_t, HRPT_AddVolumeToYQR, (...)) \
  X(int32_t, HRPT_GetVTXServerName, (...)) \
  X(int32_t, HRPT_UpdatePoolYQR, (...)) \
  X(int32_t, HRPT_UpdateVolumeYQR, (...)) \
  X(int32_t, HRPT_RemoveVolumeFromYQR, (...)) \
  X(int32_t, HRPT_RemoveVolumeFromVLDB, (...)) \
  X(int32_t, IPCGetMRQPairList, (...)) \
  X(int32_t, HRPT_CreateSnapshot, (...)) \
  X(int32_t, HRPT_CreateSnapshotWithPartition, (...)) \
  X(int32_t, HRPT_DeleteSnapshot, (const char* name)) \
  X(int32_t, HRPT_GetSnapshotList, (...)) \
  X(int32_t, HRPT_GetSnapshotInfo, (...)) \
  X(int32_t, HRPT_ChangeSnapshotState, (const char* name, int32_t state, uint32_t options)) \
  X(int32_t, HRPT_GetSnapshotListAndMetadata, (hrpt_snapshot_record** list, const char* pool, int32_t* count)) \
  X(int32_t, HRPT_CreateSnapshotV2, (const char* pool, const char* name, const char* device, uint64_t sectors, const char* partition, uint32_t options)) \
  X(int32_t, HRPT_GetClusterName, (...)) \
  X(int32_t, HRPT_GetClusterPoolNames, (hrpt_cluster_pool_record* record)) \
  X(int32_t, HRPT_GetClusterPoolStatus, (...)) \
  X(int32_t, HRPT_IsClusterEnabled, (...)) \
  X(int32_t, HRPT_ClusterEnablePool, (...)) \
  X(int32_t, HRPT_ClusterEnableVolume, (...)) \
  X(int32_t, HRPT_MRQEnableClusterVolume, (...)) \
  X(int32_t, HRPT_MRQDisableClusterVolume, (...)) \
  X(int32_t, HRPT_ModifyResourceScriptsForMRQ, (...)) \
  X(int32_t, HRPT_InitializeSBDPartition, (...)) \
  X(int32_t, HRPT_SetClusterResource, (...)) \
  X(int32_t, HRPT_CheckVolumeId, (...)) \
  X(int32_t, HRPT_SafeToUpgradePVFMedia, (...)) \
  X(int32_t, HRPT_RenameResource, (...)) \
  X(int32_t, HRPT_GetResourceProtocolInfo, (...)) \
  X(int32_t, HRPT_GetDeviceMapperMajorNumber, (uint32_t* major)) \
  X(int32_t, HRPT_ProcessADUtil, (...)) \
  X(int32_t, HRPT_PerformKinit, (...)) \
  X(int32_t, HRPT_GetADDomainDetails, (...)) \
  X(int32_t, HRPT_GetDefaultDC, (...)) \
  X(int32_t, HRPT_JoinServerToAD, (const char* user, const char* password, const char* domain, const char* container, const char* dns_address, int32_t use_precreated_object, int32_t generate_uids, uint32_t first_uid, uint32_t last_uid, const char* supervisor_group)) \
  X(int32_t, HRPT_PartTypeToString, (uint32_t type, char* text)) \
  X(int32_t, HRPT_ValidateObjectName, (...)) \
  X(int32_t, HRPT_GetPoolType, (...)) \
  X(int32_t, HRPT_IsPoolCacheEnabled, (...)) \
  X(int32_t, execute_command_with_result, (...))

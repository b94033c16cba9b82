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

// A pool's cluster status text ("offline", "running", "not found", ...), as
// HRPT_GetClusterPoolStatus writes it: at most this many bytes.
constexpr size_t HRPT_CLUSTER_STATUS_SIZE = 32;
// HRPT_CreatePoolV2's option: create the pool on shared devices as local.
constexpr uint32_t HRPT_CREATE_POOL_SHARE_OVERRIDE = 0x10000000;

// A pool's AD domain: what HRPT_GetADDomainDetails fills (domain and NetBIOS
// name) and what HRPT_PoolADJoin is given. Zero-filled; each field a text of
// at most its size less one.
struct hrpt_ad_domain_record {
  char domain[128];
  char netbios_name[128];
  char container[256];
  char description[256];
};
static_assert(sizeof(hrpt_ad_domain_record) == 768);
static_assert(offsetof(hrpt_ad_domain_record, domain) == 0);
static_assert(offsetof(hrpt_ad_domain_record, netbios_name) == 128);
static_assert(offsetof(hrpt_ad_domain_record, container) == 256);
static_assert(offsetof(hrpt_ad_domain_record, description) == 512);

// HRPT_GetDefaultDC writes the default domain controller's host name into a
// buffer of this size.
constexpr size_t HRPT_DC_NAME_SIZE = 1024;
// HRPT_UpgradePoolMediaFormatV2's media types and modes.
enum : int32_t {
  HRPT_MEDIA_HL = 0,
  HRPT_MEDIA_AD = 1,
  HRPT_MEDIA_TRUSTEE_INDEX = 2,
  HRPT_MEDIA_AES = 3,
};
enum : int32_t {
  HRPT_UPGRADE_PLAIN = 0,
  HRPT_UPGRADE_FORCE_ODD = 1,   // forced, for the types "ad" and "aes"
  HRPT_UPGRADE_FORCE_EVEN = 2,  // forced, for the types "hl" and "trusteeindex"
};
// HRPT_DeletedVolumeActionV2's actions.
enum : int32_t {
  HRPT_DELETED_VOLUME_SALVAGE = 0,
  HRPT_DELETED_VOLUME_PAUSE = 1,
  HRPT_DELETED_VOLUME_CONTINUE = 2,
  HRPT_DELETED_VOLUME_PURGE = 3,
};
// HRPT_ModifyPoolAutoDiscard's value that turns automatic discard on (0: off).
constexpr uint32_t HRPT_POOL_AUTO_DISCARD_ON = 0x40;
// HRPT_PoolADJoin's option: join with the pre-created computer object.
constexpr uint32_t HRPT_AD_JOIN_PRECREATED_OBJECT = 0x20;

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

// A member of a RAID device, in the arrays exchanged with
// HRPT_CreateRaidWithPartition, HRPT_ValidateDeviceAndExpandRaid and
// HRPT_GetRaidPartitionList, and those a RAID record points to. A request
// fills only the device name (member devices) or the partition name (the
// partition a RAID is created on) of zero-filled records. Sizes count
// logical sectors.
struct hrpt_raid_member_record {
  char partition_name[64];
  char device_name[64];
  char pool_name[64];
  uint64_t start;
  uint64_t size;
  uint32_t type;   // partition type code
  uint32_t flags;  // partition flags
  uint8_t reserved0[4];
  uint8_t restripe_percent;
  uint8_t reserved1[3];
  uint32_t logical_sector_size;
  uint8_t provisioning;  // non-zero: thin
  uint8_t reserved2[3];
};
static_assert(sizeof(hrpt_raid_member_record) == 232);
static_assert(offsetof(hrpt_raid_member_record, device_name) == 64);
static_assert(offsetof(hrpt_raid_member_record, pool_name) == 128);
static_assert(offsetof(hrpt_raid_member_record, start) == 192);
static_assert(offsetof(hrpt_raid_member_record, size) == 200);
static_assert(offsetof(hrpt_raid_member_record, type) == 208);
static_assert(offsetof(hrpt_raid_member_record, flags) == 212);
static_assert(offsetof(hrpt_raid_member_record, reserved0) == 216);
static_assert(offsetof(hrpt_raid_member_record, restripe_percent) == 220);
static_assert(offsetof(hrpt_raid_member_record, reserved1) == 221);
static_assert(offsetof(hrpt_raid_member_record, logical_sector_size) == 224);
static_assert(offsetof(hrpt_raid_member_record, provisioning) == 228);
static_assert(offsetof(hrpt_raid_member_record, reserved2) == 229);

// A RAID device, from HRPT_GetRaidListWithPoolandPartList (array) and
// HRPT_GetRaidInfoWithPoolandPartList (one zero-filled record, whose name the
// caller sets). Its first 316 bytes are those of the device record, field for
// field; the member and pool counts follow at once, where the device record
// has its padding, so it is not a device record with a tail. The library
// allocates the two arrays; each is released with free(), then the record or
// the array of records.
struct hrpt_raid_record {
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
  uint32_t missing_segments;  // 0xFFFFFFFF: none known
  uint8_t reserved2[4];
  uint64_t element_size;
  uint32_t stripe_size;  // in 512-byte units
  uint32_t member_map;
  uint32_t inactive_map;
  uint32_t sync_map;
  uint8_t guid[16];
  uint32_t logical_sector_size;
  uint32_t physical_sector_size;
  uint8_t provisioning;
  uint8_t reserved3[3];
  int32_t member_count;
  int32_t pool_count;
  uint8_t reserved4[4];
  hrpt_raid_member_record* members;  // member_count records
  hrpt_pool_record* pools;           // pool_count plain pool records
};
static_assert(sizeof(hrpt_raid_record) == 344);
static_assert(offsetof(hrpt_raid_record, path) == 64);
static_assert(offsetof(hrpt_raid_record, size) == 192);
static_assert(offsetof(hrpt_raid_record, native_size) == 200);
static_assert(offsetof(hrpt_raid_record, free_size) == 208);
static_assert(offsetof(hrpt_raid_record, used_size) == 216);
static_assert(offsetof(hrpt_raid_record, flags) == 224);
static_assert(offsetof(hrpt_raid_record, major) == 228);
static_assert(offsetof(hrpt_raid_record, minor) == 232);
static_assert(offsetof(hrpt_raid_record, sectors) == 236);
static_assert(offsetof(hrpt_raid_record, heads) == 238);
static_assert(offsetof(hrpt_raid_record, reserved0) == 240);
static_assert(offsetof(hrpt_raid_record, raid_type) == 242);
static_assert(offsetof(hrpt_raid_record, segments) == 243);
static_assert(offsetof(hrpt_raid_record, loaded_segments) == 244);
static_assert(offsetof(hrpt_raid_record, old_segments) == 245);
static_assert(offsetof(hrpt_raid_record, raid_flags) == 246);
static_assert(offsetof(hrpt_raid_record, restripe_percent) == 247);
static_assert(offsetof(hrpt_raid_record, group_sync) == 248);
static_assert(offsetof(hrpt_raid_record, reserved1) == 249);
static_assert(offsetof(hrpt_raid_record, missing_segments) == 256);
static_assert(offsetof(hrpt_raid_record, reserved2) == 260);
static_assert(offsetof(hrpt_raid_record, element_size) == 264);
static_assert(offsetof(hrpt_raid_record, stripe_size) == 272);
static_assert(offsetof(hrpt_raid_record, member_map) == 276);
static_assert(offsetof(hrpt_raid_record, inactive_map) == 280);
static_assert(offsetof(hrpt_raid_record, sync_map) == 284);
static_assert(offsetof(hrpt_raid_record, guid) == 288);
static_assert(offsetof(hrpt_raid_record, logical_sector_size) == 304);
static_assert(offsetof(hrpt_raid_record, physical_sector_size) == 308);
static_assert(offsetof(hrpt_raid_record, provisioning) == 312);
static_assert(offsetof(hrpt_raid_record, reserved3) == 313);
static_assert(offsetof(hrpt_raid_record, member_count) == 316);
static_assert(offsetof(hrpt_raid_record, pool_count) == 320);
static_assert(offsetof(hrpt_raid_record, reserved4) == 324);
static_assert(offsetof(hrpt_raid_record, members) == 328);
static_assert(offsetof(hrpt_raid_record, pools) == 336);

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

// The settings of a volume being created (HRPT_CreateVolume2) or updated.
// Zero-filled: a created volume takes the library's defaults except ADEnable.
struct hrpt_volume_settings {
  uint32_t reserved0;
  uint32_t create_flags;  // 0; also passed on its own
  uint32_t update_mask;   // HRPT_VOLUME_UPDATE_* of the settings named; 0 on create
  uint8_t ad_enable;      // each of these: 0 or 1
  uint8_t backup;
  uint8_t compression;
  uint8_t data_shred;
  uint8_t dir_quota;
  uint8_t mfl;
  uint8_t salvage;
  uint8_t userspace_restriction;
  uint8_t migration;
  uint8_t allow_mount_point_rename;
  uint32_t shred_count;
  uint32_t name_space;
  uint32_t read_ahead;
  int64_t quota;
  char mount_point[256];
};
static_assert(offsetof(hrpt_volume_settings, create_flags) == 4);
static_assert(offsetof(hrpt_volume_settings, update_mask) == 8);
static_assert(offsetof(hrpt_volume_settings, ad_enable) == 12);
static_assert(offsetof(hrpt_volume_settings, allow_mount_point_rename) == 21);
static_assert(offsetof(hrpt_volume_settings, shred_count) == 24);
static_assert(offsetof(hrpt_volume_settings, name_space) == 28);
static_assert(offsetof(hrpt_volume_settings, read_ahead) == 32);
static_assert(offsetof(hrpt_volume_settings, quota) == 40);
static_assert(offsetof(hrpt_volume_settings, mount_point) == 48);
static_assert(sizeof(hrpt_volume_settings) == 304);

// Update-mask bits: the optional settings an update names. Shred count,
// mount point and quota have none.
enum : uint32_t {
  HRPT_VOLUME_UPDATE_AD_ENABLE = 0x1,
  HRPT_VOLUME_UPDATE_BACKUP = 0x2,
  HRPT_VOLUME_UPDATE_COMPRESSION = 0x4,
  HRPT_VOLUME_UPDATE_DATA_SHRED = 0x8,
  HRPT_VOLUME_UPDATE_DIR_QUOTA = 0x10,
  HRPT_VOLUME_UPDATE_MFL = 0x20,
  HRPT_VOLUME_UPDATE_SALVAGE = 0x40,
  HRPT_VOLUME_UPDATE_USERSPACE_RESTRICTION = 0x80,
  HRPT_VOLUME_UPDATE_MIGRATION = 0x100,
  HRPT_VOLUME_UPDATE_ALLOW_MOUNT_POINT_RENAME = 0x200,
  HRPT_VOLUME_UPDATE_NAME_SPACE = 0x400,
  HRPT_VOLUME_UPDATE_READ_AHEAD = 0x800,
};

// Volume attribute bits an update changes.
enum : uint64_t {
  HRPT_VOLUME_SALVAGE = 0x1,
  HRPT_VOLUME_USERSPACE_RESTRICTION = 0x2,
  HRPT_VOLUME_MFL = 0x800000,
  HRPT_VOLUME_DIR_QUOTA = 0x1000000,
  HRPT_VOLUME_DATA_SHRED = 0x2000000,
  HRPT_VOLUME_MIGRATION = 0x10000000,
  HRPT_VOLUME_AD_ENABLE = 0x400000000,
};

// HRPT_ChangeVolumeState's states.
enum : int32_t {
  HRPT_VOLUME_MOUNT = 1,
  HRPT_VOLUME_UNMOUNT = 2,
  HRPT_VOLUME_ACTIVATE = 3,
  HRPT_VOLUME_DEACTIVATE = 4,
};
// HRPT_GetVolumeState's state of an active volume.
constexpr uint32_t HRPT_VOLUME_STATE_ACTIVE = 6;

// HRPT_GetVolumeYQRName and HRPT_GetPoolYQRName write the object name into a
// buffer of this size; HRPT_UpdateVolumeYQR and HRPT_UpdatePoolYQR their
// message on failure into one of the second.
constexpr size_t HRPT_YQR_NAME_SIZE = 256;
constexpr size_t HRPT_YQR_MESSAGE_SIZE = 128;

// A volume's password is at most 16 bytes.
constexpr size_t HRPT_VOLUME_PASSWORD_SIZE = 17;

// An encrypted volume's password was missing or wrong.
constexpr int32_t HRPT_ERR_INVALID_VOLUME_PASSWORD = 20799;
// HRPT_GetVolumeYQRName's (and HRPT_GetPoolYQRName's) answer for a volume
// (a pool) without a directory object.
constexpr int32_t HRPT_ERR_YQR_OBJECT_NOT_FOUND = 23391;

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
  X(int32_t, HRPT_DeletePool, (const char* pool, uint32_t options)) \
  X(int32_t, HRPT_ExpandPoolWithPartition, (...)) \
  X(int32_t, HRPT_ExpandPool, (...)) \
  X(int32_t, HRPT_RenamePool, (const char* pool, const char* new_name, uint32_t options, uint32_t flags)) \
  X(int32_t, HRPT_MountPool, (...)) \
  X(int32_t, HRPT_DismountAllVolumesFromPool, (const char* pool)) \
  X(int32_t, HRPT_UnmountPool, (...)) \
  X(int32_t, HRPT_UnmountCacheEnabledPool, (...)) \
  X(int32_t, HRPT_GetPoolList, (...)) \
  X(int32_t, HRPT_GetNextPoolName, (...)) \
  X(int32_t, HRPT_GetPoolInfo, (hrpt_pool_record* record, uint32_t level)) \
  X(int32_t, HRPT_GetPoolState, (...)) \
  X(int32_t, HRPT_GetFstrimState, (const char* pool, uint64_t* running, uint32_t* finished_time, uint64_t* bytes_trimmed, uint32_t options)) \
  X(int32_t, HRPT_ChangePoolState, (const char* pool, uint32_t state, uint32_t options)) \
  X(int32_t, HRPT_IsPoolNameAcceptable, (...)) \
  X(int32_t, HRPT_GetPoolDeviceList, (const char* pool, hrpt_pool_device_record** list, int32_t* count)) \
  X(int32_t, HRPT_GetVolumesOnPool, (const char* pool, void** list, int32_t* count, uint32_t kind)) \
  X(int32_t, HRPT_MovePool, (...)) \
  X(int32_t, HRPT_DeleteMovePool, (const char* pool, uint32_t options)) \
  X(int32_t, HRPT_GetMoveList, (...)) \
  X(int32_t, HRPT_GetMoveInfo, (hrpt_move_info_record* record)) \
  X(int32_t, HRPT_GetPoolSnapshotFlags, (...)) \
  X(int32_t, HRPT_GetGroupInfo, (...)) \
  X(int32_t, HRPT_FstrimPool, (const char* pool, uint32_t start, uint32_t length, uint64_t* bytes_trimmed, uint32_t wait, uint32_t options)) \
  X(int32_t, HRPT_UpgradePoolMediaFormat, (...)) \
  X(int32_t, HRPT_ModifyPoolAutoDiscard, (const char* pool, uint32_t value)) \
  X(int32_t, HRPT_GetPoolListAndMetadata, (hrpt_pool_metadata_record** list, int32_t* count)) \
  X(int32_t, HRPT_CreatePoolV2, (const char* pool, const hrpt_pool_device_record* devices, int32_t count, const hrpt_cluster_pool_record* cluster, uint32_t options, const char* partition)) \
  X(int32_t, HRPT_ExpandPoolV2, (const char* pool, const hrpt_pool_device_record* devices, int32_t count, const char* partition)) \
  X(int32_t, HRPT_ModifyPoolWaterMark, (const char* pool, uint32_t high, const char* value)) \
  X(int32_t, HRPT_GetPoolExtMetadata, (const char* pool, int64_t* high_water_mark, int64_t* low_water_mark, char* media_type, char* lss_type, uint32_t* last_rebuild_time)) \
  X(int32_t, HRPT_UpgradePoolMediaFormatV2, (const char* pool, int32_t mode, int32_t media_type)) \
  X(int32_t, HRPT_GetDeletedVolumesOnPool, (const char* pool, hrpt_deleted_volume_record** list, int32_t* count)) \
  X(int32_t, HRPT_PoolADJoin, (const char* pool, const char* domain, const char* netbios_name, const char* container, const char* description, uint32_t options)) \
  X(int32_t, HRPT_MovePoolV2, (const char* pool, const hrpt_pool_device_record* devices, int32_t count)) \
  X(int32_t, HRPT_GetPoolDeviceListV2, (const char* pool, hrpt_pool_device_record** list, int32_t* count)) \
  X(int32_t, HRPT_GetPoolAutoDiscardState, (const char* pool, uint32_t* enabled)) \
  X(int32_t, HRPT_IsPoolReadyForADJoin, (const char* pool, uint32_t* readiness, const char* resource, uint32_t options)) \
  X(int32_t, HRPT_CreateVolume, (...)) \
  X(int32_t, HRPT_CreateVolume2, (const char* name, const char* pool, const char* password, const char* keytype, uint32_t create_flags, uint32_t ad_enable, hrpt_volume_settings* settings)) \
  X(int32_t, HRPT_DeleteVolume, (const char* name)) \
  X(int32_t, HRPT_RenameVolume, (const char* name, const char* new_name, const char* password)) \
  X(int32_t, HRPT_GetVolumeList, (...)) \
  X(int32_t, HRPT_GetVolumeInfo, (hrpt_volume_record* record)) \
  X(int32_t, HRPT_GetVolumeState, (const char* volume, uint32_t* state)) \
  X(int32_t, HRPT_GetDeletedVolumeInfo, (...)) \
  X(int32_t, HRPT_DeletedVolumeAction, (...)) \
  X(int32_t, HRPT_GetVolumeHostPool, (...)) \
  X(int32_t, HRPT_ChangeVolumeInfo, (hrpt_volume_record* record, uint32_t options)) \
  X(int32_t, HRPT_ChangeVolumeState, (const char* name, int32_t state, const char* password)) \
  X(int32_t, HRPT_GetCompressionStats, (hrpt_compression_stats* stats)) \
  X(int32_t, HRPT_nameStringToID, (...)) \
  X(int32_t, HRPT_GetVolumeListAndMetadataOnServer, (hrpt_volume_record** list, int32_t* count)) \
  X(int32_t, HRPT_GetVolumeListAndMetadataOnPool, (hrpt_volume_record** list, const char* pool, int32_t* count)) \
  X(int32_t, HRPT_DeletedVolumeActionV2, (const char* volume, const char* new_name, int32_t action)) \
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
  X(int32_t, HRPT_CreateRaidWithPartition, (const char* name, int32_t raid_type, uint32_t stripe_size, uint64_t sectors, uint32_t partition_type, hrpt_raid_member_record* partition, int32_t partition_given, hrpt_raid_member_record* members, int32_t count)) \
  X(int32_t, HRPT_DeleteRaid, (...)) \
  X(int32_t, HRPT_DeleteRaidV2, (const char* name)) \
  X(int32_t, HRPT_ExpandRaid, (...)) \
  X(int32_t, HRPT_ValidateDeviceAndExpandRaid, (const char* name, hrpt_raid_member_record* members, int32_t count)) \
  X(int32_t, HRPT_RemoveRaidPartition, (...)) \
  X(int32_t, HRPT_GetRaidPartitionList, (const char* name, hrpt_raid_member_record** list, int32_t* count)) \
  X(int32_t, HRPT_RestripeRaid, (const char* name)) \
  X(int32_t, HRPT_RenameRaid, (const char* name, const char* new_name)) \
  X(int32_t, HRPT_RemoveMirror, (...)) \
  X(int32_t, HRPT_RaidCommand, (const char* name, int32_t command)) \
  X(int32_t, HRPT_GetRaidInfoWithPoolandPartList, (hrpt_raid_record* record)) \
  X(int32_t, HRPT_GetRaidListWithPoolandPartList, (hrpt_raid_record** list, int32_t* count)) \
  X(int32_t, HRPT_GetPoolsOnRaid, (const char* name, hrpt_pool_record** list, int32_t* count)) \
  X(int32_t, HRPT_AddPoolToYQR, (...)) \
  X(int32_t, HRPT_RemovePoolFromYQR, (...)) \
  X(int32_t, HRPT_GetPoolYQRName, (const char* pool, char* object_name)) \
  X(int32_t, HRPT_GetPoolYQRObject, (...)) \
  X(int32_t, HRPT_RenamePoolYQRObject, (...)) \
  X(int32_t, HRPT_GetServerNameFromYQR, (...)) \
  X(int32_t, HRPT_GetVolumeYQRName, (const char* name, char* object_name)) \
  X(int32_t, HRPT_AddVolumeToYQR, (...)) \
  X(int32_t, HRPT_GetVTXServerName, (...)) \
  X(int32_t, HRPT_UpdatePoolYQR, (const char* pool, const char* object_name, uint32_t update, char* message)) \
  X(int32_t, HRPT_UpdateVolumeYQR, (const char* name, const char* object_name, uint32_t replace, char* message)) \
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
  X(int32_t, HRPT_GetClusterPoolStatus, (const char* pool, char* status, uint32_t options)) \
  X(int32_t, HRPT_IsClusterEnabled, (...)) \
  X(int32_t, HRPT_ClusterEnablePool, (...)) \
  X(int32_t, HRPT_ClusterEnableVolume, (...)) \
  X(int32_t, HRPT_MRQEnableClusterVolume, (...)) \
  X(int32_t, HRPT_MRQDisableClusterVolume, (...)) \
  X(int32_t, HRPT_ModifyResourceScriptsForMRQ, (...)) \
  X(int32_t, HRPT_InitializeSBDPartition, (...)) \
  X(int32_t, HRPT_SetClusterResource, (const char* resource, const char* state, const char* node)) \
  X(int32_t, HRPT_CheckVolumeId, (...)) \
  X(int32_t, HRPT_SafeToUpgradePVFMedia, (...)) \
  X(int32_t, HRPT_RenameResource, (const char* resource, const char* new_name)) \
  X(int32_t, HRPT_GetResourceProtocolInfo, (...)) \
  X(int32_t, HRPT_GetDeviceMapperMajorNumber, (uint32_t* major)) \
  X(int32_t, HRPT_ProcessADUtil, (...)) \
  X(int32_t, HRPT_PerformKinit, (const char* user, const char* password)) \
  X(int32_t, HRPT_GetADDomainDetails, (const char* pool, char* domain, char* netbios_name)) \
  X(int32_t, HRPT_GetDefaultDC, (char* name)) \
  X(int32_t, HRPT_JoinServerToAD, (const char* user, const char* password, const char* domain, const char* container, const char* dns_address, int32_t use_precreated_object, int32_t generate_uids, uint32_t first_uid, uint32_t last_uid, const char* supervisor_group)) \
  X(int32_t, HRPT_PartTypeToString, (uint32_t type, char* text)) \
  X(int32_t, HRPT_ValidateObjectName, (...)) \
  X(int32_t, HRPT_GetPoolType, (...)) \
  X(int32_t, HRPT_IsPoolCacheEnabled, (...)) \
  X(int32_t, execute_command_with_result, (...))

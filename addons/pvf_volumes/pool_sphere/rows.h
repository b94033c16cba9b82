// pvf_pool_sphere: the server's PVF pools (operations 101 to 125). The
// sphere's table (sphere.cpp) names the rows of three files:
//   - listing.cpp: the listing, one pool's full information, its cluster
//     names, its extended metadata, its deleted volumes, the progress of its
//     move, its trim state, its devices and its readiness for joining an AD
//     domain; with the readers of a pool the other files share;
//   - changes.cpp: creating, deleting, activating and deactivating, growing,
//     renaming and moving a pool. A shared pool is a cluster resource
//     "<POOL>_SERVER", which goes offline before the pool is deleted or
//     renamed and comes back online under the new name after a rename;
//   - settings.cpp: the settings (watermark, trim, media format, automatic
//     discard), the action on a deleted volume, the pool's directory (YQR)
//     object, and the AD domain: a login test, the domain details and
//     joining a pool.
// Here: the sphere's record, what more than one of the files reads, writes
// or answers, and the row functions the table names.
#pragma once

#include <node_api.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "cluster.h"
#include "convert.h"
#include "json_text.h"
#include "keys.h"
#include "names.h"
#include "owned.h"
#include "platform/hrpt.h"
#include "reader.h"
#include "storage_frame.h"
#include "text.h"

// The state the volume manager gives an active pool.
constexpr uint32_t kStateActive = 6;

// A pool's trim state as answered (fstrimState): running or not, and after a
// move also not known, or not applicable to a pool that cannot discard. The
// values index the table.
enum : uint64_t { kTrimNotRunning, kTrimRunning, kTrimNotKnown, kTrimNotApplicable };
inline constexpr NamedValue kFstrimStates[] = {
    {kTrimNotRunning, "Not running"}, {kTrimRunning, "Running"}, {kTrimNotKnown, "Not known"},
    {kTrimNotApplicable, "Not applicable"}};

// The operations that read `poolName` themselves word its two failures
// their own way; a missing name gets no args.
constexpr ReaderTexts kPoolNameTexts = {"The data received doesn't contain %s", "Failed to extract/convert '%s'", false};
// A new pool's name and the space it is made of or grows by, quoted also
// when missing.
constexpr ReaderTexts kQuotedTexts = {"The data received doesn't contain '%s'", "Failed to extract/convert '%s'", false};

// Options of a pool change, as read from the request.
enum : uint64_t {
  kOptionPartition = 0x1,       // a partition given instead of devices
  kOptionCluster = 0x2,         // cluster options given
  kOptionForce = 0x4,           // force (UpgradePoolMedia, UpdatePoolYQR)
  kOptionHighWaterMark = 0x8,   // highWaterMarkFlag: the high watermark is set, else the low one
  kOptionFetchContainer = 0x10, // fetchContainer: answer the server's AD container too
  kOptionPrecreated = 0x20,     // usePrecreatedObject
  kOptionAutoDiscard = 0x40,    // autoDiscard on
  kOptionEnableCluster = 0x80,  // enableCluster
  kOptionShareOverride = 0x100, // shareOverride
};

// A password held for the library: wiped when the request ends.
template <size_t N>
struct Secret {
  char text[N];
  ~Secret() { explicit_bzero(text, sizeof text); }
};

// ---- records the library fills ------------------------------------------------

// The lists a pool record points to, which the library allocates.
inline void free_pool_lists(hrpt_pool_record& r) {
  free(r.segments);
  free(r.snapshots);
  r.segments = nullptr;
  r.snapshots = nullptr;
}

// Pool metadata records (the library's list, or the one record
// FetchPoolInfo builds), owned with everything they point to: each record's
// four lists are freed, then the records.
inline void free_metadata_lists(hrpt_pool_metadata_record& r) {
  free_pool_lists(r.pool);
  free(r.partitions);
  free(r.devices);
}
using PoolMetadata = OwnedRecords<hrpt_pool_metadata_record, free_metadata_lists>;

// A plain pool record read for a check, its lists (if the library gave any)
// freed with it.
struct PlainPool {
  hrpt_pool_record record{};
  explicit PlainPool(const char* name) { copy_text(record.name, name); }
  PlainPool(const PlainPool&) = delete;
  PlainPool& operator=(const PlainPool&) = delete;
  ~PlainPool() { free_pool_lists(record); }
};

struct PoolData : StorageData {
  int32_t count;
  uint8_t partialData;  // FetchPoolInfo could not read some part of the pool
  uint8_t autoDiscardEnabled;
  PoolMetadata pools;   // FetchPoolsOnServer's list, or FetchPoolInfo's one record
  JsonText answer;      // their data keys, written by the work
  hrpt_cluster_pool_record clusterNames;
  Owned<hrpt_pool_device_record> poolDevices;
  Owned<hrpt_deleted_volume_record> deletedVolumes;
  uint64_t fstrimRunning;
  uint32_t finishedTime;
  uint64_t bytesTrimmed;
  int64_t highWaterMark;
  int64_t lowWaterMark;
  char mediaType[HRPT_MEDIA_TYPE_SIZE];
  char lssType[HRPT_LSS_TYPE_SIZE];
  uint32_t lastRebuildTime;
  char clusterNode[QLM_NODE_NAME_SIZE];  // a shared active pool's node
  hrpt_move_info_record moveInfo;
  uint32_t adReadiness;
  char poolName[HRPT_NAME_SIZE];
  char volumeName[HRPT_NAME_SIZE];
  // Lifecycle changes; count is the number of entries in deviceList.
  char newPoolName[HRPT_NAME_SIZE];
  char partition[HRPT_NAME_SIZE];
  uint64_t options;
  uint64_t state;
  Owned<hrpt_pool_device_record> deviceList;  // only name and size in 512-byte sectors filled
  hrpt_cluster_pool_record clusterOptions;
  char moveFstrimState[16];
  // Settings, directory objects and the AD domain (options above).
  char watermarkValue[25];
  int32_t upgradeMediaType;  // HRPT_MEDIA_*
  char newVolumeName[HRPT_NAME_SIZE];
  int32_t action;            // HRPT_DELETED_VOLUME_*
  char userName[256];
  Secret<128> password;      // passed to the library only
  char dcAddress[VRA_IPV4_TEXT_SIZE];
  Owned<hrpt_ad_domain_record> adRecord;
};

inline PoolData* pool_of(void* raw) { return instance_of<PoolData>(raw); }

inline const char* pool_name_key() { return pool_keys[pool_key::poolName]; }

// ---- what the rows of more than one file share (listing.cpp) ------------------

// `poolName` in this sphere's own wording.
int get_inline_pool_name_data(napi_env env, napi_value request, InstanceData* base);
// `poolName` in the storage spheres' standard wording.
int get_pool_name_data(napi_env env, napi_value request, InstanceData* base);
// The pool's name under `poolName`.
void pool_name_answer(napi_env env, InstanceData* base, napi_value result);

// Reads the plain pool record under the lock already held; false after
// recording the failure with the given description.
bool read_plain_pool(PoolData* d, PlainPool& pool, const char* description, int index = cat::failed_to_get_pool_info);
// Under the lock: the pool is read, and has a move going on (else
// VRA_ERR_NO_MOVE).
constexpr int VRA_ERR_NO_MOVE = 40204;
bool pool_has_move(PoolData* d);
// Finds the cluster resource of a pool, under its own name "<POOL>_SERVER"
// (into resource, upper-cased by the lookup, so that the pool name keeps its
// letters), and with node also the node this server is. False after
// recording the failure (row 102).
bool find_pool_resource(PoolData* d, const char* pool, char (&resource)[QLM_RESOURCE_NAME_SIZE], char* node);

// ---- the rows: readers, work functions and answers ---------------------------

// Listing and information (listing.cpp).
int get_pool_list_data(napi_env env, napi_value request, InstanceData* base);
int get_cluster_pool_name_data(napi_env env, napi_value request, InstanceData* base);
void get_pool_list(napi_env env, void* raw);
void get_pool_info(napi_env env, void* raw);
void get_cluster_pool_name(napi_env env, void* raw);
void get_pool_ext_metadata(napi_env env, void* raw);
void get_deleted_volumes_on_pool(napi_env env, void* raw);
void get_pool_move_info(napi_env env, void* raw);
void get_pool_fstrim_state(napi_env env, void* raw);
void get_pool_device_list(napi_env env, void* raw);
void check_pool_for_ad_join(napi_env env, void* raw);
void text_answer(napi_env env, InstanceData* base, napi_value result);
void cluster_names_answer(napi_env env, InstanceData* base, napi_value result);
void ext_metadata_answer(napi_env env, InstanceData* base, napi_value result);
void deleted_volumes_answer(napi_env env, InstanceData* base, napi_value result);
void move_info_answer(napi_env env, InstanceData* base, napi_value result);
void fstrim_state_answer(napi_env env, InstanceData* base, napi_value result);
void pool_devices_answer(napi_env env, InstanceData* base, napi_value result);
void ad_readiness_answer(napi_env env, InstanceData* base, napi_value result);

// Lifecycle changes (changes.cpp).
int get_create_pool_data(napi_env env, napi_value request, InstanceData* base);
int get_change_pool_size_data(napi_env env, napi_value request, InstanceData* base);
int get_move_pool_data(napi_env env, napi_value request, InstanceData* base);
int get_change_pool_state_data(napi_env env, napi_value request, InstanceData* base);
int get_rename_pool_data(napi_env env, napi_value request, InstanceData* base);
void create_pool(napi_env env, void* raw);
void change_pool_size(napi_env env, void* raw);
void move_pool(napi_env env, void* raw);
void change_pool_state(napi_env env, void* raw);
void delete_pool(napi_env env, void* raw);
void rename_pool(napi_env env, void* raw);
void finalize_pool_move(napi_env env, void* raw);
void pool_state_answer(napi_env env, InstanceData* base, napi_value result);
void renamed_answer(napi_env env, InstanceData* base, napi_value result);
void move_finalized_answer(napi_env env, InstanceData* base, napi_value result);

// Settings, directory objects and the AD domain (settings.cpp).
int get_pool_watermark_set_data(napi_env env, napi_value request, InstanceData* base);
int get_upgrade_pool_media_data(napi_env env, napi_value request, InstanceData* base);
int get_deleted_volume_action_data(napi_env env, napi_value request, InstanceData* base);
int get_update_pool_yqr_data(napi_env env, napi_value request, InstanceData* base);
int get_test_ad_connection_data(napi_env env, napi_value request, InstanceData* base);
int get_ad_domain_details_data(napi_env env, napi_value request, InstanceData* base);
int get_pool_join_ad_data(napi_env env, napi_value request, InstanceData* base);
int get_modify_pool_autodiscard_data(napi_env env, napi_value request, InstanceData* base);
void set_pool_watermark(napi_env env, void* raw);
void pool_fstrim(napi_env env, void* raw);
void upgrade_pool_media(napi_env env, void* raw);
void deleted_volume_action(napi_env env, void* raw);
void update_pool_yqr(napi_env env, void* raw);
void test_ad_connection(napi_env env, void* raw);
void get_ad_domain_details(napi_env env, void* raw);
void pool_ad_join(napi_env env, void* raw);
void modify_pool_autodiscard(napi_env env, void* raw);
void trimmed_answer(napi_env env, InstanceData* base, napi_value result);
void media_type_answer(napi_env env, InstanceData* base, napi_value result);
void upgraded_answer(napi_env env, InstanceData* base, napi_value result);
void deleted_volume_answer(napi_env env, InstanceData* base, napi_value result);
void ad_domain_answer(napi_env env, InstanceData* base, napi_value result);
void autodiscard_answer(napi_env env, InstanceData* base, napi_value result);

// ---- descriptions: each next to its reader or writer -----------------------------
// The sphere's table (sphere.cpp) gives each row its request and answer keys
// and its failures from these arrays. Sizes are stated, so that the table's
// spans are constant; a definition of another size does not compile.

// Listing and information (listing.cpp).
extern const Field kPoolListRequest[1];
extern const Field kPoolListAnswer[1];
extern const Field kPoolInfoAnswer[2];
extern const Field kClusterNamesAnswer[4];
extern const Field kExtMetadataAnswer[7];
extern const Field kDeletedVolumesAnswer[2];
extern const Field kMoveInfoAnswer[12];
extern const Field kFstrimStateAnswer[5];
extern const Field kPoolDevicesAnswer[2];
extern const Field kADReadinessAnswer[10];
extern const Failure kPoolListFailures[2];
extern const Failure kPoolInfoFailures[2];
extern const Failure kClusterNamesFailures[1];
extern const Failure kExtMetadataFailures[3];
extern const Failure kDeletedVolumesFailures[1];
extern const Failure kMoveInfoFailures[3];
extern const Failure kFstrimStateFailures[2];
extern const Failure kPoolDevicesFailures[1];
extern const Failure kADReadinessFailures[3];

// Lifecycle changes (changes.cpp).
extern const Field kCreatePoolRequest[5];
extern const Field kChangePoolSizeRequest[3];
extern const Field kMovePoolRequest[2];
extern const Field kChangePoolStateRequest[2];
extern const Field kRenamePoolRequest[2];
extern const Field kPoolStateAnswer[2];
extern const Field kRenamedAnswer[2];
extern const Field kMoveFinalizedAnswer[2];
extern const std::array<Failure, 10> kCreatePoolFailures;
extern const std::array<Failure, 9> kChangePoolSizeFailures;
extern const std::array<Failure, 7> kMovePoolFailures;
extern const Failure kChangePoolStateFailures[3];
extern const Failure kDeletePoolFailures[8];
extern const Failure kRenamePoolFailures[13];
extern const Failure kFinalizeMoveFailures[5];

// Settings, directory objects and the AD domain (settings.cpp).
extern const Field kWatermarkRequest[3];
extern const Field kUpgradeMediaRequest[3];
extern const Field kDeletedVolumeActionRequest[3];
extern const Field kUpdateYQRRequest[2];
extern const Field kTestADRequest[2];
extern const Field kADDetailsRequest[2];
extern const Field kADJoinRequest[6];
extern const Field kAutoDiscardRequest[2];
extern const Field kTrimmedAnswer[2];
extern const Field kUpgradedAnswer[2];
extern const Field kDeletedVolumeAnswer[1];
extern const Field kADDomainAnswer[5];
extern const Field kAutoDiscardAnswer[2];
extern const Failure kWatermarkFailures[1];
extern const Failure kFstrimFailures[1];
extern const Failure kUpgradeMediaFailures[2];
extern const Failure kDeletedVolumeActionFailures[2];
extern const Failure kUpdateYQRFailures[5];
extern const Failure kTestADFailures[1];
extern const Failure kADDetailsFailures[5];
extern const Failure kADJoinFailures[2];
extern const Failure kAutoDiscardFailures[1];

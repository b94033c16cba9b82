// pvf_pool_sphere: the server's PVF pools (operations 101 to 125). Built so
// far: the listing, one pool's full information, its cluster names, its
// extended metadata, its deleted volumes, the progress of its move, its trim
// state, its devices and its readiness for joining an AD domain.
#include <unistd.h>
#include <uuid/uuid.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "cluster.h"
#include "device.h"
#include "flags.h"
#include "json.h"
#include "keys.h"
#include "log.h"
#include "owned.h"
#include "partition.h"
#include "reader.h"
#include "spheres.h"
#include "storage_frame.h"
#include "text.h"

namespace {

// Answer keys that no key table holds.
constexpr const char* kPoolKey = "pool";
constexpr const char* kPartialDataKey = "partialData";
constexpr const char* kMountpointKey = "mountpoint";
constexpr const char* kOriginNameKey = "originName";
constexpr const char* kTotalSpaceKey = "totalSpace";
constexpr const char* kFreeSpaceKey = "freeSpace";
constexpr const char* kUsedSpaceKey = "usedSpace";
constexpr const char* kPurgeableSpaceKey = "purgeableSpace";
constexpr const char* kCreationTimeKey = "creationTime";
constexpr const char* kLastUpdatedKey = "lastUpdated";
constexpr const char* kBlockSizeKey = "blockSize";
constexpr const char* kNumberOfVolumesKey = "numberOfVolumes";
constexpr const char* kPercentFullKey = "percentFull";
constexpr const char* kListCountKey = "listCount";
constexpr const char* kNumberOfSnapshotsKey = "numberOfSnapshots";
constexpr const char* kSnapshotsKey = "snapshots";
constexpr const char* kNumberOfDeletedVolumesKey = "numberOfDeletedVolumes";
constexpr const char* kNumberOfDevicesKey = "numberOfDevices";
constexpr const char* kDiscardSupportedKey = "discardSupported";
constexpr const char* kScsiLbaSupportedKey = "scsiLbaSupported";
constexpr const char* kYqrNameKey = "yqrName";
constexpr const char* kLowWaterMarkKey = "lowWaterMark";
constexpr const char* kHighWaterMarkKey = "highWaterMark";
constexpr const char* kLssTypeKey = "LSSType";
constexpr const char* kLastRebuildTimeKey = "lastRebuildTime";
constexpr const char* kClusterNodeKey = "ClusterNode";
constexpr const char* kVolumeReferenceNameKey = "volumeReferenceName";
constexpr const char* kDeleteTimeKey = "deleteTime";
constexpr const char* kPurgeTimeKey = "purgeTime";

// This is the state code pool_state answers as "Active". get_pool_info and get_pool_ext_metadata
// compare against it.
constexpr uint32_t kStateActive = 6;
constexpr uint32_t kDeletedVolumes = 1;  // HRPT_GetVolumesOnPool: the pool's deleted volumes
// The code HRPT_GetDeletedVolumesOnPool returns when no volume is found.
// get_deleted_volumes_on_pool turns it into success.
constexpr int32_t ZERR_VOLUME_NOT_FOUND = 20801;
enum : int {
  // The failure code get_pool_move_info sets when the pool carries no POOL_MOVE flag.
  VRA_ERR_NO_MOVE = 40204,
};
enum : int {
  kIndexMemory = 7,            // @@memory-allocation-failure
  kIndexPoolList = 96,         // @@failed-to-get-the-list-of-pools
  kIndexPoolInfo = 97,         // @@failed-to-get-pool-info
  kIndexClusterNames = 98,     // @@failed-to-get-the-cluster-pool-name
  kIndexResource = 102,        // @@failed-to-find-resource-for-pool
  kIndexExtMetadata = 110,     // @@failed-to-get-pool-extended-metadata
  kIndexNode = 111,            // @@failed-to-get-node-information
  kIndexDeletedVolumes = 126,  // @@failed-to-get-deleted-volumes-on-pool
  kIndexMoveInfo = 136,        // @@failed-to-get-the-pool-move-info
  kIndexNoMove = 137,          // @@pool-does-not-have-any-move
  kIndexFstrim = 140,          // @@failed-to-get-pool-fstrim-state
  kIndexAutoDiscard = 141,     // @@failed-to-get-pool-auto-discard-state
  kIndexPoolDevices = 142,     // @@failed-to-get-pool-device-list
  kIndexADReadiness = 143,     // @@failed-to-check-if-pool-is-ready-for-ad-join
};
// The cluster lookups write their message with this bound.
constexpr size_t kMessageBound = 128;

// The operations that read `poolName` themselves word its two failures
// their own way; a missing name gets no args.
constexpr ReaderTexts kPoolNameTexts = {"The data received doesn't contain %s", "Failed to extract/convert '%s'", false};

// ---- records the library fills ------------------------------------------------

// The lists a pool record points to, which the library allocates.
void free_pool_lists(hrpt_pool_record& r) {
  // Both lists are freed, then their pointers are cleared, so calling this twice on the same
  // record frees nothing twice.
  free(r.segments);
  free(r.snapshots);
  r.segments = nullptr;
  r.snapshots = nullptr;
}

// Pool metadata records (the library's list, or the one record
// FetchPoolInfo builds), owned with everything they point to: each record's
// four lists are freed, then the records.
class PoolMetadata {
 public:
  PoolMetadata() = default;
  // Copying is removed so exactly one owner frees the records.
  PoolMetadata(const PoolMetadata&) = delete;
  PoolMetadata& operator=(const PoolMetadata&) = delete;
  // Destruction goes through reset, which frees every record's lists and then the array.
  ~PoolMetadata() { reset(nullptr, 0); }

  // Frees the records held now, including each one's pool lists, partitions and devices, then
  // takes ownership of the new array. A null array stores 0 and a negative count stores 0, so
  // count() never claims records get() lacks: reset(list, -1) gives count 0.
  void reset(hrpt_pool_metadata_record* records, int32_t count) {
    // The loop uses the old count_ before it is replaced.
    for (int32_t i = 0; records_ != nullptr && i < count_; ++i) {
      free_pool_lists(records_[i].pool);
      free(records_[i].partitions);
      free(records_[i].devices);
    }
    free(records_);
    records_ = records;
    count_ = records != nullptr ? std::max(count, 0) : 0;
  }
  hrpt_pool_metadata_record* get() const { return records_; }
  int32_t count() const { return count_; }

 private:
  hrpt_pool_metadata_record* records_ = nullptr;
  int32_t count_ = 0;
};

// A plain pool record read for a check, its lists (if the library gave any)
// freed with it.
struct PlainPool {
  // Value-initialised so the list pointers start null and the destructor frees only what the
  // library set.
  hrpt_pool_record record{};
  // HRPT_GetPoolInfo reads the pool name from the record, so the name is set at construction.
  explicit PlainPool(const char* name) { copy_text(record.name, name); }
  PlainPool(const PlainPool&) = delete;
  PlainPool& operator=(const PlainPool&) = delete;
  ~PlainPool() { free_pool_lists(record); }
};

// Holds per-request state for every pool operation. Readers fill poolName, work functions fill the
// outputs, and answer functions read them.
struct PoolData : StorageData {
  // The length of whichever list the operation fills: deleted volumes or pool devices.
  int32_t count;
  uint8_t partialData;  // FetchPoolInfo could not read some part of the pool
  uint8_t autoDiscardEnabled;
  PoolMetadata pools;   // FetchPoolsOnServer's list, or FetchPoolInfo's one record
  hrpt_cluster_pool_record clusterNames;
  // These two lists are owned here and freed with the request.
  Owned<hrpt_pool_device_record> poolDevices;
  Owned<hrpt_deleted_volume_record> deletedVolumes;
  // fstrimRunning, finishedTime and bytesTrimmed are written by HRPT_GetFstrimState for
  // fstrim_state_answer.
  uint64_t fstrimRunning;
  uint32_t finishedTime;
  uint64_t bytesTrimmed;
  // The water marks, media type, LSS type and rebuild time are written by HRPT_GetPoolExtMetadata
  // for ext_metadata_answer.
  int64_t highWaterMark;
  int64_t lowWaterMark;
  char mediaType[HRPT_MEDIA_TYPE_SIZE];
  char lssType[HRPT_LSS_TYPE_SIZE];
  uint32_t lastRebuildTime;
  char clusterNode[QLM_NODE_NAME_SIZE];  // a shared active pool's node
  hrpt_move_info_record moveInfo;
  // A bit word from HRPT_IsPoolReadyForADJoin, decoded by kReadiness.
  uint32_t adReadiness;
  char poolName[HRPT_NAME_SIZE];
  char volumeName[HRPT_NAME_SIZE];
};

// Recovers the request's PoolData from the pointer N-API passes to the callbacks.
PoolData* pool_of(void* raw) { return instance_of<PoolData>(raw); }

// ---- readers ---------------------------------------------------------------

const char* pool_name_key() { return pool_keys[pool_key::poolName]; }

int get_pool_list_data(napi_env env, napi_value request, InstanceData* base) {
  // Only the DN is read, because the listing is authorised by it rather than by a pool.
  return read_storage_dn(env, request, static_cast<PoolData*>(base));
}

// `poolName` in this sphere's own wording.
int get_inline_pool_name_data(napi_env env, napi_value request, InstanceData* base) {
  auto* d = static_cast<PoolData*>(base);
  // A negative result from read_name_key becomes 1, so callers see nonzero on failure and 0 on
  // success.
  return read_name_key(env, request, d, pool_name_key(), Presence::required, d->poolName, sizeof d->poolName,
                       kPoolNameTexts) < 0;
}

// `poolName` in the storage spheres' standard wording.
int get_pool_name_data(napi_env env, napi_value request, InstanceData* base) {
  auto* d = static_cast<PoolData*>(base);
  return read_object_name(env, request, d, pool_name_key(), d->poolName);
}

int get_cluster_pool_name_data(napi_env env, napi_value request, InstanceData* base) {
  auto* d = static_cast<PoolData*>(base);
  // HRPT_GetClusterPoolNames finds the pool by the record's pool_name, so it is preset here.
  if (get_inline_pool_name_data(env, request, d)) return -1;
  copy_text(d->clusterNames.pool_name, d->poolName);
  return 0;
}

// ---- work functions ----------------------------------------------------------

constexpr CallFailure kPoolInfoFailure[] = {{0, kIndexPoolInfo}};

void get_pool_list(napi_env, void* raw) {
  PoolData* d = pool_of(raw);
  // Every record, and the lists each one points to, moves into d->pools even when rc reports a
  // failure.
  storage_work(d, Authorise::by_dn, kIndexPoolList, "on server", STORAGE_ENTRY(HRPT_GetPoolListAndMetadata), [&] {
    hrpt_pool_metadata_record* list = nullptr;
    int32_t count = 0;
    const int32_t rc = HRPT_GetPoolListAndMetadata(&list, &count);
    d->pools.reset(list, count);
    return rc;
  });
}

void allocation_failed(PoolData* d) {
  // set_failure fills d->description, and the log line repeats it.
  set_failure(d, VRA_ERR_NO_MEMORY, kIndexMemory, "", "Failed to allocate memory");
  VRA_LOG_ERROR("%s", d->description);
}

// An active pool's media type and number of deleted volumes; a failure only
// leaves the answer partial.
void read_active_pool_details(PoolData* d, hrpt_pool_metadata_record& m) {
  // The library writes up to HRPT_MEDIA_TYPE_SIZE bytes; the record's own
  // field keeps what fits.
  char media_type[HRPT_MEDIA_TYPE_SIZE + 1] = {};
  // A missing entry point counts as a failure with VRA_ERR_LIBRARY. That marks the answer partial;
  // it does not fail the request.
  int32_t rc = HRPT_GetPoolExtMetadata == nullptr
                   ? VRA_ERR_LIBRARY
                   : HRPT_GetPoolExtMetadata(d->poolName, &d->highWaterMark, &d->lowWaterMark, media_type,
                                             d->lssType, &d->lastRebuildTime);
  if (rc == 0) {
    copy_text(m.media_type, media_type);
  } else {
    // partialData is only ever set, never cleared, so any single failed detail marks the whole
    // answer partial.
    d->partialData = 1;
    VRA_LOG_ERROR("Failed to get media type for %s due to error %d", d->poolName, rc);
  }

  void* volumes = nullptr;
  int32_t count = 0;
  // The call lists the deleted volumes, but only their count is kept.
  rc = HRPT_GetVolumesOnPool == nullptr ? VRA_ERR_LIBRARY
                                        : HRPT_GetVolumesOnPool(d->poolName, &volumes, &count, kDeletedVolumes);
  free(volumes);  // only the count is answered
  if (rc == 0) {
    // On failure deleted_volume_count keeps the zero calloc gave the record.
    m.deleted_volume_count = count;
  } else {
    d->partialData = 1;
    VRA_LOG_ERROR("Failed to get deleted volumes of %s due to error %d", d->poolName, rc);
  }
}

// The pool's devices, each read whole; a device that cannot be read leaves
// the answer partial. False when the request fails.
bool read_pool_devices(PoolData* d, hrpt_pool_metadata_record& m) {
  Owned<hrpt_pool_device_record> list;
  int32_t count = 0;
  // This runs under the lock get_pool_info already holds. A failed device list fails the whole
  // request.
  if (!storage_call(d, Locking::held, kPoolInfoFailure, d->poolName, STORAGE_ENTRY(HRPT_GetPoolDeviceList), [&] {
        hrpt_pool_device_record* raw = nullptr;
        const int32_t rc = HRPT_GetPoolDeviceList(d->poolName, &raw, &count);
        list.reset(raw);
        return rc;
      }))
    return false;
  // No devices is success, with m.devices left null and device_count at 0.
  if (count <= 0 || list == nullptr) return true;
  // calloc zeroes every record, so only the copied name is set when HRPT_GetDeviceInfo fills in
  // the rest.
  auto* devices = static_cast<hrpt_device_record*>(calloc(count, sizeof(hrpt_device_record)));
  if (devices == nullptr) {
    allocation_failed(d);
    return false;
  }
  // The array is attached before the loop, so it is freed with the metadata record however many
  // devices read.
  m.devices = devices;
  m.device_count = count;
  for (int32_t i = 0; i < count; ++i) {
    memcpy(devices[i].name, list.get()[i].name, sizeof devices[i].name);
    const int32_t rc = HRPT_GetDeviceInfo == nullptr ? VRA_ERR_LIBRARY : HRPT_GetDeviceInfo(&devices[i]);
    if (rc == 0) continue;
    d->partialData = 1;
    VRA_LOG_ERROR("Failed to get device info of %s due to error %d", list.get()[i].name, rc);
  }
  return true;
}

// The partition of each segment; one that cannot be read leaves the answer
// partial.
void read_segment_partitions(PoolData* d, hrpt_pool_metadata_record& m) {
  const uint32_t segments = m.pool.segment_count;
  if (segments == 0) return;
  // partition_count is an int32_t, so a count above INT32_MAX is refused like a missing list and
  // only marks the answer partial.
  if (m.pool.segments == nullptr || segments > INT32_MAX) {
    d->partialData = 1;
    VRA_LOG_ERROR("No segment list for the %u segments of %s", segments, d->poolName);
    return;
  }
  auto* partitions = static_cast<hrpt_partition_record*>(calloc(segments, sizeof(hrpt_partition_record)));
  // Running out of memory here fails the request, unlike a partition that cannot be read.
  if (partitions == nullptr) return allocation_failed(d);
  m.partitions = partitions;
  m.partition_count = static_cast<int32_t>(segments);
  // Each segment's partition name drives one HRPT_GetPartitionInfo call: three segments give three
  // calls and three records in m.partitions.
  for (uint32_t i = 0; i < segments; ++i) {
    memcpy(partitions[i].name, m.pool.segments[i].partition_name, sizeof partitions[i].name);
    const int32_t rc = HRPT_GetPartitionInfo == nullptr ? VRA_ERR_LIBRARY : HRPT_GetPartitionInfo(&partitions[i]);
    if (rc == 0) continue;
    d->partialData = 1;
    VRA_LOG_ERROR("Failed to get partition info of segment %u of %s due to error %d", i, d->poolName, rc);
  }
}

// One pool with its lists, its devices and its segments' partitions, read
// under one lock; what cannot be read of the details leaves the answer
// partial.
void get_pool_info(napi_env, void* raw) {
  PoolData* d = pool_of(raw);
  FsUidScope fsuid;
  // Authorisation by GUID comes first, so a refused request allocates nothing.
  if (!storage_authorise(d, Authorise::by_guid, fsuid)) return;
  // The record is zeroed and handed to d->pools before it is filled, so its lists, devices and
  // partitions are freed with the request on any early return.
  auto* record = static_cast<hrpt_pool_metadata_record*>(calloc(1, sizeof(hrpt_pool_metadata_record)));
  if (record == nullptr) return allocation_failed(d);
  d->pools.reset(record, 1);
  copy_text(record->pool.name, d->poolName);
  storage_locked(d, [&] {
    // Only this call can fail the request. Every later step merely marks the answer partial.
    if (!storage_call(d, Locking::held, kPoolInfoFailure, d->poolName, STORAGE_ENTRY(HRPT_GetPoolInfo),
                      [&] { return HRPT_GetPoolInfo(&record->pool, HRPT_POOL_WITH_LISTS); }))
      return;
    // Media type and deleted-volume count are read only for an active pool.
    if (record->pool.state == kStateActive) read_active_pool_details(d, *record);
    // Segment partitions are read only when the device list call succeeded.
    if (read_pool_devices(d, *record)) read_segment_partitions(d, *record);
  });
}

void get_cluster_pool_name(napi_env, void* raw) {
  PoolData* d = pool_of(raw);
  storage_work(d, Authorise::by_guid, kIndexClusterNames, d->poolName, STORAGE_ENTRY(HRPT_GetClusterPoolNames),
               [&] { return HRPT_GetClusterPoolNames(&d->clusterNames); });
}

// Reads the plain pool record under the lock already held; false after
// recording the failure with the given description.
bool read_plain_pool(PoolData* d, PlainPool& pool, const char* description) {
  // The caller's description goes into the failure row, so each operation words its own pool-info
  // failure.
  const CallFailure failure[] = {{0, kIndexPoolInfo, description}};
  return storage_call(d, Locking::held, failure, d->poolName, STORAGE_ENTRY(HRPT_GetPoolInfo),
                      [&] { return HRPT_GetPoolInfo(&pool.record, HRPT_POOL_PLAIN); });
}

// A cluster lookup's failure: its code, with its message as description.
void cluster_lookup_failed(PoolData* d, int code, int index, const char* message) {
  // The message is passed as a "%s" argument, so text from the cluster lookup is never read as a
  // format.
  set_failure(d, code, index, "", "%s", message);
}

// The water marks, media and rebuild time; for a shared active pool also the
// node this server is in the cluster.
void get_pool_ext_metadata(napi_env, void* raw) {
  PoolData* d = pool_of(raw);
  FsUidScope fsuid;
  if (!storage_authorise(d, Authorise::by_guid, fsuid)) return;
  storage_locked(d, [&] {
    PlainPool pool(d->poolName);
    if (!read_plain_pool(d, pool, "Failed to get pool information")) return;
    // Only a pool that is both shared and active looks up this server's node. Otherwise
    // clusterNode stays empty and ext_metadata_answer writes "Not Available".
    if ((pool.record.flags & POOL_SHARED) && pool.record.state == kStateActive) {
      // The byte past the bound stays zero, so a message written to its full bound remains
      // terminated.
      char message[kMessageBound + 1] = {};
      // A nonzero lookup result fails the request with the lookup's own code and message, before
      // any metadata call.
      if (int rc = get_current_node_info(getpid(), d->clusterNode, message, kMessageBound))
        return cluster_lookup_failed(d, rc, kIndexNode, message);
    }
    const CallFailure failure[] = {{0, kIndexExtMetadata}};
    // The extended metadata is written straight into d's fields for ext_metadata_answer.
    storage_call(d, Locking::held, failure, d->poolName, STORAGE_ENTRY(HRPT_GetPoolExtMetadata), [&] {
      return HRPT_GetPoolExtMetadata(d->poolName, &d->highWaterMark, &d->lowWaterMark, d->mediaType, d->lssType,
                                     &d->lastRebuildTime);
    });
  });
}

// A pool without deleted volumes is answered with an empty list.
void get_deleted_volumes_on_pool(napi_env, void* raw) {
  PoolData* d = pool_of(raw);
  storage_work(d, Authorise::by_guid, kIndexDeletedVolumes, d->poolName, STORAGE_ENTRY(HRPT_GetDeletedVolumesOnPool),
               [&] {
                 hrpt_deleted_volume_record* list = nullptr;
                 int32_t count = 0;
                 const int32_t rc = HRPT_GetDeletedVolumesOnPool(d->poolName, &list, &count);
                 // The list is taken before rc is inspected, so it is released whatever the call
                 // returned.
                 d->deletedVolumes.reset(list);
                 // Not-found becomes success here, before count is written.
                 if (rc == ZERR_VOLUME_NOT_FOUND) return 0;
                 d->count = count;
                 return rc;
               });
}

void get_pool_move_info(napi_env, void* raw) {
  PoolData* d = pool_of(raw);
  FsUidScope fsuid;
  if (!storage_authorise(d, Authorise::by_guid, fsuid)) return;
  storage_locked(d, [&] {
    PlainPool pool(d->poolName);
    if (!read_plain_pool(d, pool, "Unable to get pool info.")) return;
    // A pool with no move fails with VRA_ERR_NO_MOVE, and HRPT_GetMoveInfo is never called.
    if (!(pool.record.flags & POOL_MOVE)) {
      set_failure(d, VRA_ERR_NO_MOVE, kIndexNoMove, "", "Pool does not have any move");
      VRA_LOG_ERROR("%s: %s", d->description, d->poolName);
      return;
    }
    // reference_name is filled before the record is handed to HRPT_GetMoveInfo.
    copy_text(d->moveInfo.reference_name, d->poolName);
    const CallFailure failure[] = {{0, kIndexMoveInfo}};
    storage_call(d, Locking::held, failure, d->poolName, STORAGE_ENTRY(HRPT_GetMoveInfo),
                 [&] { return HRPT_GetMoveInfo(&d->moveInfo); });
  });
}

void get_pool_fstrim_state(napi_env, void* raw) {
  PoolData* d = pool_of(raw);
  FsUidScope fsuid;
  if (!storage_authorise(d, Authorise::by_guid, fsuid)) return;
  constexpr CallFailure kFstrimFailure[] = {{0, kIndexFstrim, "Failed to get pool fstrim state information"}};
  constexpr CallFailure kAutoDiscardFailure[] = {{0, kIndexAutoDiscard, "Failed to get auto discard enabled status"}};
  storage_locked(d, [&] {
    // If fstrim fails, the work ends there. The auto-discard state is read only after fstrim
    // succeeds.
    if (!storage_call(d, Locking::held, kFstrimFailure, d->poolName, STORAGE_ENTRY(HRPT_GetFstrimState), [&] {
          return HRPT_GetFstrimState(d->poolName, &d->fstrimRunning, &d->finishedTime, &d->bytesTrimmed, 0);
        }))
      return;
    storage_call(d, Locking::held, kAutoDiscardFailure, d->poolName, STORAGE_ENTRY(HRPT_GetPoolAutoDiscardState), [&] {
      uint32_t enabled = 0;
      const int32_t rc = HRPT_GetPoolAutoDiscardState(d->poolName, &enabled);
      // Any nonzero state is stored as 1: 2 becomes 1.
      d->autoDiscardEnabled = enabled != 0 ? 1 : 0;
      return rc;
    });
  });
}

void get_pool_device_list(napi_env, void* raw) {
  PoolData* d = pool_of(raw);
  storage_work(d, Authorise::by_guid, kIndexPoolDevices, d->poolName, STORAGE_ENTRY(HRPT_GetPoolDeviceListV2), [&] {
    hrpt_pool_device_record* list = nullptr;
    // The count goes straight into d->count, which pool_devices_answer uses as the list length.
    const int32_t rc = HRPT_GetPoolDeviceListV2(d->poolName, &list, &d->count);
    d->poolDevices.reset(list);
    return rc;
  });
}

// The pool's cluster resource is looked up before the lock is taken, under
// its own name "<POOL>_SERVER", so that the lookup's upper-casing stays out
// of the pool name.
void check_pool_for_ad_join(napi_env, void* raw) {
  PoolData* d = pool_of(raw);
  FsUidScope fsuid;
  if (!storage_authorise(d, Authorise::by_guid, fsuid)) return;
  char resource[QLM_RESOURCE_NAME_SIZE];
  // make_pool_resource_name fails when the resource name would not fit QLM_RESOURCE_NAME_SIZE. The
  // request then fails with VRA_ERR_BAD_VALUE.
  if (!make_pool_resource_name(d->poolName, resource)) {
    set_failure(d, VRA_ERR_BAD_VALUE, kIndexResource, "", "Failed to find resource for pool");
    VRA_LOG_ERROR("%s %s: its resource name would be longer than %zu bytes", d->description, d->poolName,
                  QLM_RESOURCE_NAME_SIZE - 1);
    return;
  }
  qlm_resource_info_record found{};
  char message[kMessageBound + 1] = {};
  // A nonzero lookup result fails the request with that code and message, and the readiness call
  // is skipped.
  if (int rc = get_cluster_resource_and_node_info(resource, &found, nullptr, message, kMessageBound))
    return cluster_lookup_failed(d, rc, kIndexResource, message);
  const CallFailure failure[] = {{0, kIndexADReadiness}};
  // Locking::locked lets storage_call take the lock itself. The other operations call with
  // Locking::held inside storage_locked.
  storage_call(d, Locking::locked, failure, d->poolName, STORAGE_ENTRY(HRPT_IsPoolReadyForADJoin),
               [&] { return HRPT_IsPoolReadyForADJoin(d->poolName, &d->adReadiness, resource, 0); });
}

// ---- answers -------------------------------------------------------------------

const char* pool_state(uint32_t state) {
  // 6 gives "Active", 2 "Deactive" and 3 "Maintenance"; any other code, such as 0, gives
  // "Unknown".
  switch (state) {
    case 6: return "Active";
    case 2: return "Deactive";
    case 3: return "Maintenance";
    default: return "Unknown";
  }
}

const char* yes_no(const uint8_t (&field)[8]) {
  // The answer is "Yes" when any of the 8 bytes is nonzero, otherwise "No".
  return std::any_of(std::begin(field), std::end(field), [](uint8_t b) { return b != 0; }) ? "Yes" : "No";
}

// Clamps to the range 0 to INT32_MAX: -3 becomes 0 and 5000000000 becomes 2147483647.
int32_t as_count(int64_t n) { return static_cast<int32_t>(std::clamp<int64_t>(n, 0, INT32_MAX)); }

void add_snapshot_names(napi_env env, napi_value o, const hrpt_pool_record& r) {
  napi_value array;
  if (napi_create_array(env, &array) != napi_ok) {
    VRA_LOG_ERROR("Failed to create array to store %s", kSnapshotsKey);
    return;
  }
  // A null snapshot list writes an empty array even when snapshot_count is set.
  for (uint32_t i = 0; r.snapshots != nullptr && i < r.snapshot_count; ++i) {
    // The buffer is one byte longer than the field and zeroed, so a name that fills the field
    // still ends.
    char name[sizeof r.snapshots[i].name + 1] = {};
    memcpy(name, r.snapshots[i].name, sizeof r.snapshots[i].name);
    add_string_to_array(env, name, i, array);
  }
  if (napi_set_named_property(env, o, kSnapshotsKey, array) != napi_ok) VRA_LOG_ERROR("Failed to set %s", kSnapshotsKey);
}

// Writes one pool object. It is used for each listed record and for FetchPoolInfo's single record.
void pool_list_json(napi_env env, napi_value o, const hrpt_pool_metadata_record& m) {
  const hrpt_pool_record& r = m.pool;
  create_field_utf8(env, o, pool_name_key(), r.name);
  create_field_utf8(env, o, kMountpointKey, r.mount_point);
  create_field_utf8(env, o, kOriginNameKey, r.origin_name);
  create_uint64_to_string_utf8(env, o, kTotalSpaceKey, r.total_space);
  create_int64(env, o, kFreeSpaceKey, r.free_space);
  create_uint64_to_string_utf8(env, o, kUsedSpaceKey, r.used_space);
  create_uint64_to_string_utf8(env, o, kPurgeableSpaceKey, r.purgeable_space);
  create_uint64_to_string_utf8(env, o, kCreationTimeKey, r.creation_time);
  create_uint64_to_string_utf8(env, o, kLastUpdatedKey, r.last_updated);
  add_pool_flags_to_json(env, o, r.flags);
  create_string_utf8(env, o, pool_keys[pool_key::state], pool_state(r.state));
  create_uint32(env, o, kBlockSizeKey, r.block_size);
  create_uint32(env, o, pool_keys[pool_key::sectorSize], r.sector_size);
  create_uint32(env, o, pool_keys[pool_key::major], r.major);
  create_uint32(env, o, pool_keys[pool_key::minor], r.minor);
  create_uint32(env, o, kNumberOfVolumesKey, r.volume_count);
  create_uint32(env, o, raid_keys[raid_key::numberOfSegments], r.segment_count);
  add_records_to_json(env, o, partition_keys[partition_key::partitions], m.partitions, m.partition_count,
                      partition_info_json);
  create_uint32(env, o, kPercentFullKey, r.percent_full);
  create_uint32(env, o, kListCountKey, r.list_count);
  create_uint32(env, o, kNumberOfSnapshotsKey, r.snapshot_count);
  // The snapshots array appears only when the pool reports snapshots.
  if (r.snapshot_count != 0) add_snapshot_names(env, o, r);
  create_int64(env, o, kNumberOfDeletedVolumesKey, m.deleted_volume_count);
  create_int64(env, o, kNumberOfDevicesKey, m.device_count);
  // The devices array appears only for a positive count. as_count bounds its length to an int32_t.
  if (m.device_count > 0)
    add_records_to_json(env, o, pool_keys[pool_key::devices], m.devices, as_count(m.device_count), device_list_json);
  create_string_utf8(env, o, kDiscardSupportedKey, yes_no(r.discard_supported));
  create_string_utf8(env, o, kScsiLbaSupportedKey, yes_no(r.scsi_lba_supported));
  char guid[37] = {};
  uuid_unparse(r.guid, guid);
  create_string_utf8(env, o, comn_keys[comn_key::guid], guid);
  create_field_utf8(env, o, pool_keys[pool_key::mediaType], m.media_type);
}

// Snapshot pools are listed only while mounted.
bool listed(const hrpt_pool_metadata_record& m) {
  // Example: a snapshot pool without POOL_MOUNTED is skipped, while every pool that is not a
  // snapshot is listed.
  return !(m.pool.flags & POOL_SNAPSHOT) || (m.pool.flags & POOL_MOUNTED);
}

void pools_answer(napi_env env, InstanceData* base, napi_value result) {
  auto* d = static_cast<PoolData*>(base);
  // listed is passed as the filter, so skipped pools are left out of the pools array.
  add_records_to_json(env, result, pool_keys[pool_key::pools], d->pools.get(), d->pools.count(), pool_list_json,
                      listed);
}

void pool_info_answer(napi_env env, InstanceData* base, napi_value result) {
  auto* d = static_cast<PoolData*>(base);
  // partialData is written before the pool object, even if that object cannot be built.
  if (d->partialData) create_string_utf8(env, result, kPartialDataKey, "yes");
  napi_value o;
  // A null record, left when allocation failed, answers without the pool key.
  if (d->pools.get() == nullptr || napi_create_object(env, &o) != napi_ok) {
    VRA_LOG_ERROR("Failed to create object to store pool info");
    return;
  }
  pool_list_json(env, o, *d->pools.get());
  if (napi_set_named_property(env, result, kPoolKey, o) != napi_ok) VRA_LOG_ERROR("Failed to set pool info");
}

void pool_name_answer(napi_env env, InstanceData* base, napi_value result) {
  create_string_utf8(env, result, pool_name_key(), static_cast<PoolData*>(base)->poolName);
}

void cluster_names_answer(napi_env env, InstanceData* base, napi_value result) {
  const hrpt_cluster_pool_record& r = static_cast<PoolData*>(base)->clusterNames;
  create_field_utf8(env, result, pool_name_key(), r.pool_name);
  create_field_utf8(env, result, kYqrNameKey, r.yqr_name);
  create_field_utf8(env, result, comn_keys[comn_key::virtualServerName], r.virtual_server_name);
  create_field_utf8(env, result, pool_keys[pool_key::cifsVirtualServerName], r.cifs_virtual_server_name);
}

void ext_metadata_answer(napi_env env, InstanceData* base, napi_value result) {
  auto* d = static_cast<PoolData*>(base);
  pool_name_answer(env, d, result);
  create_int64(env, result, kLowWaterMarkKey, d->lowWaterMark);
  create_int64(env, result, kHighWaterMarkKey, d->highWaterMark);
  create_field_utf8(env, result, pool_keys[pool_key::mediaType], d->mediaType);
  create_field_utf8(env, result, kLssTypeKey, d->lssType);
  create_uint32_to_string_utf8(env, result, kLastRebuildTimeKey, d->lastRebuildTime);
  // An empty node name, as left for any pool that is not shared and active, is answered as "Not
  // Available".
  if (d->clusterNode[0] == '\0') create_string_utf8(env, result, kClusterNodeKey, "Not Available");
  else create_field_utf8(env, result, kClusterNodeKey, d->clusterNode);
}

const char* deleted_volume_state(uint32_t state) {
  static constexpr const char* kStates[] = {"salvageable", "auto purging paused", "purging", "purging paused",
                                            "salvaging",   "salvaged",            "purge error", "salvage error"};
  // Codes start at 1: 1 gives "salvageable" and 8 gives "salvage error", while 0 or 9 give
  // "unknown".
  return state >= 1 && state <= std::size(kStates) ? kStates[state - 1] : "unknown";
}

void deleted_volume_json(napi_env env, napi_value o, const hrpt_deleted_volume_record& r) {
  create_field_utf8(env, o, comn_keys[comn_key::volumeName], r.name);
  create_field_utf8(env, o, kVolumeReferenceNameKey, r.reference_name);
  create_field_utf8(env, o, pool_name_key(), r.pool_name);
  create_uint64_to_string_utf8(env, o, kDeleteTimeKey, r.delete_time);
  create_uint64_to_string_utf8(env, o, kPurgeTimeKey, r.purge_time);
  create_string_utf8(env, o, pool_keys[pool_key::state], deleted_volume_state(r.state));
}

void deleted_volumes_answer(napi_env env, InstanceData* base, napi_value result) {
  auto* d = static_cast<PoolData*>(base);
  pool_name_answer(env, d, result);
  add_records_to_json(env, result, pool_keys[pool_key::volumes], d->deletedVolumes.get(), d->count,
                      deleted_volume_json);
}

void move_info_answer(napi_env env, InstanceData* base, napi_value result) {
  const hrpt_move_info_record& r = static_cast<PoolData*>(base)->moveInfo;
  create_field_utf8(env, result, pool_keys[pool_key::poolReferenceName], r.reference_name);
  create_field_utf8(env, result, pool_name_key(), r.pool_name);
  create_field_utf8(env, result, pool_keys[pool_key::from], r.source);
  create_field_utf8(env, result, pool_keys[pool_key::to], r.target);
  create_uint64_to_string_utf8(env, result, pool_keys[pool_key::size], r.size);
  create_uint64_to_string_utf8(env, result, pool_keys[pool_key::totalBlocks], r.total_blocks);
  create_uint64_to_string_utf8(env, result, pool_keys[pool_key::doneBlocks], r.done_blocks);
  create_uint32(env, result, pool_keys[pool_key::major], r.major);
  create_uint32(env, result, pool_keys[pool_key::minor], r.minor);
  create_uint32(env, result, pool_keys[pool_key::percent], r.percent);
  create_field_utf8(env, result, pool_keys[pool_key::fromStatus], r.source_status);
  create_field_utf8(env, result, pool_keys[pool_key::toStatus], r.target_status);
}

void fstrim_state_answer(napi_env env, InstanceData* base, napi_value result) {
  auto* d = static_cast<PoolData*>(base);
  pool_name_answer(env, d, result);
  create_string_utf8(env, result, pool_keys[pool_key::autoDiscardStatus], d->autoDiscardEnabled ? "yes" : "no");
  create_uint64_to_string_utf8(env, result, pool_keys[pool_key::bytesTrimmed], d->bytesTrimmed);
  create_uint32_to_string_utf8(env, result, pool_keys[pool_key::finishedTime], d->finishedTime);
  create_string_utf8(env, result, pool_keys[pool_key::fstrimState], d->fstrimRunning ? "Running" : "Not running");
}

void pool_device_json(napi_env env, napi_value o, const hrpt_pool_device_record& r) {
  // Widened to 64 bits so that sector counts multiply into bytes: 1000 sectors of 4096 bytes
  // answer as "4096000".
  const uint64_t sector = r.logical_sector_size;
  create_field_utf8(env, o, pool_keys[pool_key::deviceName], r.name);
  create_uint64_to_string_utf8(env, o, pool_keys[pool_key::size], r.size * sector);
  create_uint64_to_string_utf8(env, o, pool_keys[pool_key::freeSize], r.free_size * sector);
  create_uint64_to_string_utf8(env, o, pool_keys[pool_key::poolSize], r.pool_size * sector);
  create_uint32(env, o, pool_keys[pool_key::logicalSectorSize], r.logical_sector_size);
  create_uint32(env, o, pool_keys[pool_key::physicalSectorSize], r.physical_sector_size);
}

void pool_devices_answer(napi_env env, InstanceData* base, napi_value result) {
  auto* d = static_cast<PoolData*>(base);
  pool_name_answer(env, d, result);
  add_records_to_json(env, result, pool_keys[pool_key::devices], d->poolDevices.get(), d->count, pool_device_json);
}

// The readiness bits, in answer order.
struct ReadinessBit {
  int key;  // pool_keys position
  uint32_t bit;
};
// Table order is answer order, not bit order, so 0x80 comes second. Example: adReadiness 0x3
// answers "yes" for serverJoinedToAD and poolActive and "no" for all the others.
constexpr ReadinessBit kReadiness[] = {
    {pool_key::serverJoinedToAD, 0x1},   {pool_key::clusterServiceRunning, 0x80}, {pool_key::poolActive, 0x2},
    {pool_key::poolShared, 0x4},         {pool_key::volumes, 0x8},                {pool_key::mountedVolume, 0x10},
    {pool_key::ADEnabled, 0x20},         {pool_key::CIFSServiceRunning, 0x40},    {pool_key::CIFSProtocolEnabled, 0x100},
};

void ad_readiness_answer(napi_env env, InstanceData* base, napi_value result) {
  auto* d = static_cast<PoolData*>(base);
  pool_name_answer(env, d, result);
  for (const ReadinessBit& row : kReadiness)
    create_string_utf8(env, result, pool_keys[row.key], (d->adReadiness & row.bit) ? "yes" : "no");
}

// A failed answer names the pool, then the volume, it was about.
void pool_failure_keys(napi_env env, InstanceData* base, napi_value result) {
  auto* d = static_cast<PoolData*>(base);
  // Each key is written only if its name was set.
  if (d->poolName[0] != '\0') pool_name_answer(env, d, result);
  if (d->volumeName[0] != '\0') create_string_utf8(env, result, comn_keys[comn_key::volumeName], d->volumeName);
}

// Readers differ by wording. Operations 102, 108 and 112 use this sphere's own failure texts and
// 120 to 125 the standard ones. 103 also presets the cluster record.
constexpr Operation kPoolOperations[] = {
    {101, "FetchPoolsOnServer", "worker to list pools", get_pool_list_data, get_pool_list, pools_answer},
    {102, "FetchPoolInfo", nullptr, get_inline_pool_name_data, get_pool_info, pool_info_answer},
    {103, "FetchClusterPoolName", "worker to get cluster pool name", get_cluster_pool_name_data,
     get_cluster_pool_name, cluster_names_answer},
    {108, "GetPoolExtMetadata", nullptr, get_inline_pool_name_data, get_pool_ext_metadata, ext_metadata_answer},
    {112, "FetchDeletedVolumesOnPool", nullptr, get_inline_pool_name_data, get_deleted_volumes_on_pool,
     deleted_volumes_answer},
    {120, "GetPoolMoveInfo", nullptr, get_pool_name_data, get_pool_move_info, move_info_answer},
    {122, "PoolFstrimState", nullptr, get_pool_name_data, get_pool_fstrim_state, fstrim_state_answer},
    {124, "FetchPoolDeviceList", nullptr, get_pool_name_data, get_pool_device_list, pool_devices_answer},
    {125, "CheckPoolForADJoin", nullptr, get_pool_name_data, check_pool_for_ad_join, ad_readiness_answer},
};

void pool_work_complete_ext(napi_env env, napi_status status, void* raw) {
  // All the completion work is done by the shared sphere completion.
  sphere_work_complete_ext(env, status, raw);
}

// Ties PoolData, the operation table, the storage precheck and GUID identity together with this
// sphere's texts for an unreadable or unknown operation.
constexpr Sphere kPoolSphere = {
    .name = "pvf_pool_sphere",
    .area = "pool",
    .allocate = allocate_instance<PoolData>,
    .release = release_instance<PoolData>,
    .operations = kPoolOperations,
    .precheck = storage_precheck,
    .read_identity = read_storage_guid,
    .operation_failure = "Failed to extract/convert 'operation. Retry.'",
    .complete = pool_work_complete_ext,
    .failure_keys = pool_failure_keys,
    .unknown_operation = "A request has been received for an unknown operation.",
};

}  // namespace

// The N-API entry point: each call runs its request through kPoolSphere.
napi_value pvf_pool_sphere(napi_env env, napi_callback_info info) { return run_sphere(env, info, kPoolSphere); }

// pvf_pool_sphere's listing and information (rows.h): the listing, one
// pool's full information, its cluster names, its extended metadata, its
// deleted volumes, the progress of its move, its trim state, its devices and
// its readiness for joining an AD domain; with the readers of a pool the
// other files share.
#include <unistd.h>
#include <uuid/uuid.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <span>

#include "cluster.h"
#include "device_sphere.h"
#include "json.h"
#include "keys.h"
#include "log.h"
#include "names.h"
#include "owned.h"
#include "partition_sphere.h"
#include "rows.h"
#include "storage_flags.h"
#include "text.h"

namespace {

// HRPT_GetVolumesOnPool takes this as its last argument; read_active_pool_details keeps only the
// count that comes back and frees the list at once.
constexpr uint32_t kDeletedVolumes = 1;  // HRPT_GetVolumesOnPool: the pool's deleted volumes
// get_deleted_volumes_on_pool turns this return into success and returns before setting d->count,
// so a pool without deleted volumes is answered with whatever count d held.
constexpr int32_t ZERR_VOLUME_NOT_FOUND = 20801;
// The cluster lookups write their message with this bound.
constexpr size_t kMessageBound = 128;

// Words of the answers, by the value each stands for: yes or no (the
// readiness bits, the automatic discard, partial data) and, capitalised,
// whether a pool supports discarding and SCSI LBA.
constexpr NamedValue kYesNo[] = {{0, "no"}, {1, "yes"}};
// Both yes_no and the descriptions below use this table, so the words written for discardSupported
// and scsiLbaSupported are the same words the description accepts.
constexpr NamedValue kSupported[] = {{0, "No"}, {1, "Yes"}};
// A deleted volume's states; the last row names every other state.
constexpr NamedValue kDeletedVolumeStates[] = {
    {1, "salvageable"}, {2, "auto purging paused"}, {3, "purging"},     {4, "purging paused"}, {5, "salvaging"},
    {6, "salvaged"},    {7, "purge error"},         {8, "salvage error"}, {0, "unknown"}};

}  // namespace

// ---- readers ---------------------------------------------------------------

int get_pool_list_data(napi_env env, napi_value request, InstanceData* base) {
  // The listing is authorised by this DN (get_pool_list uses Authorise::by_dn), not by a pool's
  // GUID, so no pool name is read here.
  return read_storage_dn(env, request, static_cast<PoolData*>(base));
}

// Maps read_name_key's result to 1 when it is negative and 0 otherwise, so a caller tests for any
// nonzero value.
int get_inline_pool_name_data(napi_env env, napi_value request, InstanceData* base) {
  auto* d = static_cast<PoolData*>(base);
  // Presence::required makes a missing pool name a request failure; the name lands in d->poolName,
  // bounded by the buffer's size.
  return read_name_key(env, request, d, pool_name_key(), Presence::required, d->poolName, sizeof d->poolName,
                       kPoolNameTexts) < 0;
}

int get_pool_name_data(napi_env env, napi_value request, InstanceData* base) {
  auto* d = static_cast<PoolData*>(base);
  // Returns read_object_name's result unchanged; the pool name is written to d->poolName like the
  // inline reader's.
  return read_object_name(env, request, d, pool_name_key(), d->poolName);
}

int get_cluster_pool_name_data(napi_env env, napi_value request, InstanceData* base) {
  auto* d = static_cast<PoolData*>(base);
  // Any nonzero result from the inline reader is a failure; this reader then answers -1.
  if (get_inline_pool_name_data(env, request, d)) return -1;
  // HRPT_GetClusterPoolNames fills clusterNames, and the pool name must already be in that record,
  // so it is copied in here before the work runs.
  copy_text(d->clusterNames.pool_name, d->poolName);
  return 0;
}

// ---- work functions ----------------------------------------------------------

namespace {

// The storage calls in read_pool_devices and get_pool_info report their failures with this
// category.
constexpr CallFailure kPoolInfoFailure[] = {{0, cat::failed_to_get_pool_info}};

// Answer texts, written by the works below.
void write_pools_text(PoolData* d);
// Declared here because the works below call them and the definitions sit with the other answer
// code further down.
void write_pool_text(PoolData* d);

// No room to hold a pool's details: the request fails.
constexpr Refusal kNoRoomForDetails = {VRA_ERR_NO_MEMORY, cat::memory_allocation_failure, "Failed to allocate memory",
                                       false};

// An active pool's media type and number of deleted volumes; a failure only
// leaves the answer partial.
void read_active_pool_details(PoolData* d, hrpt_pool_metadata_record& m) {
  // The library writes up to HRPT_MEDIA_TYPE_SIZE bytes; the record's own
  // field keeps what fits.
  char media_type[HRPT_MEDIA_TYPE_SIZE + 1] = {};
  // A library entry point that was never resolved counts as VRA_ERR_LIBRARY, so it goes down the
  // same partial path as a call that failed. The water marks, LSS type and rebuild time land in d,
  // but this answer only uses the media type.
  int32_t rc = HRPT_GetPoolExtMetadata == nullptr
                   ? VRA_ERR_LIBRARY
                   : HRPT_GetPoolExtMetadata(d->poolName, &d->highWaterMark, &d->lowWaterMark, media_type,
                                             d->lssType, &d->lastRebuildTime);
  if (rc == 0) {
    // The buffer is one byte longer than the library's limit and starts zeroed, so the text copied
    // into the record always ends in a NUL.
    copy_text(m.media_type, media_type);
  } else {
    // The pool itself was read, so this does not fail the request; write_pool_text adds
    // partialData "yes" instead.
    d->partialData = 1;
    VRA_LOG_ERROR("Failed to get media type for %s due to error %d", d->poolName, rc);
  }

  void* volumes = nullptr;
  int32_t count = 0;
  rc = HRPT_GetVolumesOnPool == nullptr ? VRA_ERR_LIBRARY
                                        : HRPT_GetVolumesOnPool(d->poolName, &volumes, &count, kDeletedVolumes);
  // Freed whatever rc is; when the library left the pointer null, free does nothing.
  free(volumes);  // only the count is answered
  if (rc == 0) {
    // The record keeps the count as written; pool_text writes it with create_int64.
    m.deleted_volume_count = count;
  } else {
    d->partialData = 1;
    VRA_LOG_ERROR("Failed to get deleted volumes of %s due to error %d", d->poolName, rc);
  }
}

// The pool's devices, each read whole; a device that cannot be read leaves
// the answer partial. False when the request fails.
bool read_pool_devices(PoolData* d, hrpt_pool_metadata_record& m) {
  // Owned releases the library's list on every return below, including the early ones.
  Owned<hrpt_pool_device_record> list;
  int32_t count = 0;
  // Locking::held because get_pool_info's storage_work already holds the lock. The lambda takes
  // ownership before returning rc, so a list handed back with a failure is still released.
  if (!storage_call(d, Locking::held, kPoolInfoFailure, d->poolName, STORAGE_ENTRY(HRPT_GetPoolDeviceList), [&] {
        hrpt_pool_device_record* raw = nullptr;
        const int32_t rc = HRPT_GetPoolDeviceList(d->poolName, &raw, &count);
        list.reset(raw);
        return rc;
      }))
    return false;
  // An empty device list is not an error: device_count stays 0, and pool_text writes
  // numberOfDevices 0 and leaves out the devices key.
  if (count <= 0 || list == nullptr) return true;
  // calloc zeroes every record, so a device whose lookup fails is answered with empty fields
  // instead of stray bytes.
  auto* devices = static_cast<hrpt_device_record*>(calloc(count, sizeof(hrpt_device_record)));
  if (devices == nullptr) {
    refuse(d, kNoRoomForDetails, "");
    return false;
  }
  // The array is attached to the record before any lookup, so device_count stays equal to count
  // even when some lookups fail.
  m.devices = devices;
  m.device_count = count;
  for (int32_t i = 0; i < count; ++i) {
    memcpy(devices[i].name, list.get()[i].name, sizeof devices[i].name);
    // HRPT_GetDeviceInfo fills the rest of each record from the name copied in on the line above;
    // a failure only marks the answer partial, and the loop goes on.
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
  // A pool without segments writes an empty partitions list and does not count as partial.
  if (segments == 0) return;
  // partition_count is int32_t, so a segment count above INT32_MAX cannot be stored and is treated
  // like a missing list.
  if (m.pool.segments == nullptr || segments > INT32_MAX) {
    d->partialData = 1;
    VRA_LOG_ERROR("No segment list for the %u segments of %s", segments, d->poolName);
    return;
  }
  auto* partitions = static_cast<hrpt_partition_record*>(calloc(segments, sizeof(hrpt_partition_record)));
  if (partitions == nullptr) {
    // The refusal sets the request's error, so get_pool_info skips write_pool_text.
    refuse(d, kNoRoomForDetails, "");
    return;
  }
  m.partitions = partitions;
  // The earlier check guarantees this cast keeps the value.
  m.partition_count = static_cast<int32_t>(segments);
  for (uint32_t i = 0; i < segments; ++i) {
    // Each partition is named after its segment's partition_name; HRPT_GetPartitionInfo then fills
    // the rest of the record.
    memcpy(partitions[i].name, m.pool.segments[i].partition_name, sizeof partitions[i].name);
    const int32_t rc = HRPT_GetPartitionInfo == nullptr ? VRA_ERR_LIBRARY : HRPT_GetPartitionInfo(&partitions[i]);
    if (rc == 0) continue;
    d->partialData = 1;
    VRA_LOG_ERROR("Failed to get partition info of segment %u of %s due to error %d", i, d->poolName, rc);
  }
}

}  // namespace

void get_pool_list(napi_env, void* raw) {
  PoolData* d = pool_of(raw);
  storage_work(d, Authorise::by_dn, cat::failed_to_get_the_list_of_pools, "on server",
               STORAGE_ENTRY(HRPT_GetPoolListAndMetadata), [&] {
                 hrpt_pool_metadata_record* list = nullptr;
                 int32_t count = 0;
                 const int32_t rc = HRPT_GetPoolListAndMetadata(&list, &count);
                 // d->pools takes both the list and its count, whatever rc is, so the list is
                 // released with d and write_pools_text walks exactly count records.
                 d->pools.reset(list, count);
                 return rc;
               });
  // The answer text is written only when the work succeeded. Otherwise the failure stays in d and
  // answer stays unwritten.
  if (d->error_code == 0) write_pools_text(d);
}

// One pool with its lists, its devices and its segments' partitions, read
// under one lock; what cannot be read of the details leaves the answer
// partial.
void get_pool_info(napi_env, void* raw) {
  PoolData* d = pool_of(raw);
  storage_work(d, Authorise::by_guid, [&] {
    // One zeroed record holds the pool, its details and the pointers to the device and partition
    // arrays that the readers below attach.
    auto* record = static_cast<hrpt_pool_metadata_record*>(calloc(1, sizeof(hrpt_pool_metadata_record)));
    if (record == nullptr) {
      refuse(d, kNoRoomForDetails, "");
      return;
    }
    // Handed to d->pools before anything else, so the record is owned even when a later step
    // returns early. write_pool_text reads it back through d->pools.get().
    d->pools.reset(record, 1);
    // HRPT_GetPoolInfo finds the pool by the name already in the record; HRPT_POOL_WITH_LISTS also
    // asks for its lists, such as segments and snapshots.
    copy_text(record->pool.name, d->poolName);
    if (!storage_call(d, Locking::held, kPoolInfoFailure, d->poolName, STORAGE_ENTRY(HRPT_GetPoolInfo),
                      [&] { return HRPT_GetPoolInfo(&record->pool, HRPT_POOL_WITH_LISTS); }))
      return;
    // Media type and deleted volume count are read only for an active pool. For any other state
    // they keep the zeroes calloc left.
    if (record->pool.state == kStateActive) read_active_pool_details(d, *record);
    // Segment partitions are read only when read_pool_devices returns true; false means the
    // request already failed.
    if (read_pool_devices(d, *record)) read_segment_partitions(d, *record);
  });
  if (d->error_code == 0) write_pool_text(d);
}

void get_cluster_pool_name(napi_env, void* raw) {
  PoolData* d = pool_of(raw);
  // d->clusterNames.pool_name was filled by get_cluster_pool_name_data; the same record receives
  // the names the answer writes.
  storage_work(d, Authorise::by_guid, cat::failed_to_get_the_cluster_pool_name, d->poolName,
               STORAGE_ENTRY(HRPT_GetClusterPoolNames), [&] { return HRPT_GetClusterPoolNames(&d->clusterNames); });
}

bool read_plain_pool(PoolData* d, PlainPool& pool, const char* description, int index) {
  // The failure row carries the caller's description and index, so each caller reports its own
  // message when the plain read fails.
  const CallFailure failure[] = {{0, index, description}};
  // HRPT_POOL_PLAIN reads the pool without its lists, which is all that the flags and state checks
  // of the callers need.
  return storage_call(d, Locking::held, failure, d->poolName, STORAGE_ENTRY(HRPT_GetPoolInfo),
                      [&] { return HRPT_GetPoolInfo(&pool.record, HRPT_POOL_PLAIN); });
}

// False both when the pool cannot be read and when it has no move, and in both cases d already
// holds the failure, so callers only return.
bool pool_has_move(PoolData* d) {
  PlainPool pool(d->poolName);
  if (!read_plain_pool(d, pool, "Unable to get pool info.")) return false;
  if (pool.record.flags & POOL_MOVE) return true;
  // A pool without POOL_MOVE fails with VRA_ERR_NO_MOVE; kMoveInfoFailures maps it to
  // pool_does_not_have_any_move.
  set_failure(d, VRA_ERR_NO_MOVE, cat::pool_does_not_have_any_move, "", "Pool does not have any move");
  VRA_LOG_ERROR("%s: %s", d->description, d->poolName);
  return false;
}

// The water marks, media and rebuild time; for a shared active pool also the
// node this server is in the cluster.
void get_pool_ext_metadata(napi_env, void* raw) {
  PoolData* d = pool_of(raw);
  storage_work(d, Authorise::by_guid, [&] {
    PlainPool pool(d->poolName);
    if (!read_plain_pool(d, pool, "Failed to get pool information")) return;
    // The cluster node is looked up only for a shared pool that is active. Otherwise clusterNode
    // stays as it was, and ext_metadata_answer answers "Not Available" when it is empty.
    if ((pool.record.flags & POOL_SHARED) && pool.record.state == kStateActive) {
      // The buffer has one byte beyond the bound the lookup is given, and starts zeroed, so the
      // message always ends in a NUL.
      char message[kMessageBound + 1] = {};
      // A nonzero rc becomes the request's error code, with the lookup's own message, and the
      // metadata call is skipped.
      if (int rc = get_current_node_info(getpid(), d->clusterNode, message, kMessageBound))
        return set_failure(d, rc, cat::failed_to_get_node_information, "", "%s", message);
    }
    const CallFailure failure[] = {{0, cat::failed_to_get_pool_extended_metadata}};
    // Unlike read_active_pool_details, this writes the media type straight into d->mediaType,
    // which ext_metadata_answer then answers.
    storage_call(d, Locking::held, failure, d->poolName, STORAGE_ENTRY(HRPT_GetPoolExtMetadata), [&] {
      return HRPT_GetPoolExtMetadata(d->poolName, &d->highWaterMark, &d->lowWaterMark, d->mediaType, d->lssType,
                                     &d->lastRebuildTime);
    });
  });
}

// A pool without deleted volumes is answered with an empty list.
void get_deleted_volumes_on_pool(napi_env, void* raw) {
  PoolData* d = pool_of(raw);
  storage_work(d, Authorise::by_guid, cat::failed_to_get_deleted_volumes_on_pool, d->poolName,
               STORAGE_ENTRY(HRPT_GetDeletedVolumesOnPool), [&] {
                 hrpt_deleted_volume_record* list = nullptr;
                 int32_t count = 0;
                 const int32_t rc = HRPT_GetDeletedVolumesOnPool(d->poolName, &list, &count);
                 // The list is owned before rc is looked at, so it is released even on failure.
                 d->deletedVolumes.reset(list);
                 if (rc == ZERR_VOLUME_NOT_FOUND) return 0;
                 // Set only when the call did not return ZERR_VOLUME_NOT_FOUND;
                 // deleted_volumes_answer walks this many records.
                 d->count = count;
                 return rc;
               });
}

void get_pool_move_info(napi_env, void* raw) {
  PoolData* d = pool_of(raw);
  storage_work(d, Authorise::by_guid, [&] {
    // Without a move, or when the pool cannot be read, the move info is not asked for;
    // pool_has_move already set the failure.
    if (!pool_has_move(d)) return;
    // HRPT_GetMoveInfo finds the move by the reference name copied in here and fills the rest of
    // moveInfo.
    copy_text(d->moveInfo.reference_name, d->poolName);
    const CallFailure failure[] = {{0, cat::failed_to_get_the_pool_move_info}};
    storage_call(d, Locking::held, failure, d->poolName, STORAGE_ENTRY(HRPT_GetMoveInfo),
                 [&] { return HRPT_GetMoveInfo(&d->moveInfo); });
  });
}

void get_pool_fstrim_state(napi_env, void* raw) {
  PoolData* d = pool_of(raw);
  constexpr CallFailure kFstrimFailure[] = {
      {0, cat::failed_to_get_pool_fstrim_state, "Failed to get pool fstrim state information"}};
  constexpr CallFailure kAutoDiscardFailure[] = {
      {0, cat::failed_to_get_pool_auto_discard_state, "Failed to get auto discard enabled status"}};
  storage_work(d, Authorise::by_guid, [&] {
    // The fstrim state is read first; when it fails, the auto discard state is not read, and the
    // answer is not built.
    if (!storage_call(d, Locking::held, kFstrimFailure, d->poolName, STORAGE_ENTRY(HRPT_GetFstrimState), [&] {
          return HRPT_GetFstrimState(d->poolName, &d->fstrimRunning, &d->finishedTime, &d->bytesTrimmed, 0);
        }))
      return;
    storage_call(d, Locking::held, kAutoDiscardFailure, d->poolName, STORAGE_ENTRY(HRPT_GetPoolAutoDiscardState), [&] {
      uint32_t enabled = 0;
      const int32_t rc = HRPT_GetPoolAutoDiscardState(d->poolName, &enabled);
      // Any nonzero value the library writes becomes 1, and d takes the value even when rc is a
      // failure.
      d->autoDiscardEnabled = enabled != 0 ? 1 : 0;
      return rc;
    });
  });
}

void get_pool_device_list(napi_env, void* raw) {
  PoolData* d = pool_of(raw);
  storage_work(d, Authorise::by_guid, cat::failed_to_get_pool_device_list, d->poolName,
               STORAGE_ENTRY(HRPT_GetPoolDeviceListV2), [&] {
                 hrpt_pool_device_record* list = nullptr;
                 // The count goes straight into d->count, which pool_devices_answer uses to walk
                 // the list; the list is owned by d->poolDevices whatever rc is.
                 const int32_t rc = HRPT_GetPoolDeviceListV2(d->poolName, &list, &d->count);
                 d->poolDevices.reset(list);
                 return rc;
               });
}

bool find_pool_resource(PoolData* d, const char* pool, char (&resource)[QLM_RESOURCE_NAME_SIZE], char* node) {
  // The resource name is built from the pool name. A name that would not fit the fixed buffer
  // fails with VRA_ERR_BAD_VALUE, and the log gives the largest length that fits.
  if (!make_pool_resource_name(pool, resource)) {
    set_failure(d, VRA_ERR_BAD_VALUE, cat::failed_to_find_resource_for_pool, "", "Failed to find resource for pool");
    VRA_LOG_ERROR("%s %s: its resource name would be longer than %zu bytes", d->description, pool,
                  QLM_RESOURCE_NAME_SIZE - 1);
    return false;
  }
  // The resource record the lookup fills is not used afterwards; only the resource name and, when
  // node is not null, the node are kept.
  qlm_resource_info_record found{};
  char message[kMessageBound + 1] = {};
  // A nonzero rc becomes the request's error with the lookup's message; kADReadinessFailures maps
  // it to failed_to_find_resource_for_pool.
  if (int rc = get_cluster_resource_and_node_info(resource, &found, node, message, kMessageBound)) {
    set_failure(d, rc, cat::failed_to_find_resource_for_pool, "", "%s", message);
    return false;
  }
  return true;
}

// The pool's cluster resource is looked up before the lock is taken.
void check_pool_for_ad_join(napi_env, void* raw) {
  PoolData* d = pool_of(raw);
  // The work runs without the lock, so the cluster lookup in find_pool_resource happens outside
  // it.
  storage_work_unlocked(d, Authorise::by_guid, [&] {
    char resource[QLM_RESOURCE_NAME_SIZE];
    if (!find_pool_resource(d, d->poolName, resource, nullptr)) return;
    const CallFailure failure[] = {{0, cat::failed_to_check_if_pool_is_ready_for_ad_join}};
    // Locking::locked has this call take the lock itself. The resource name found above goes to
    // the readiness check, and the result bits land in d->adReadiness.
    storage_call(d, Locking::locked, failure, d->poolName, STORAGE_ENTRY(HRPT_IsPoolReadyForADJoin),
                 [&] { return HRPT_IsPoolReadyForADJoin(d->poolName, &d->adReadiness, resource, 0); });
  });
}

// ---- answers -------------------------------------------------------------------

namespace {

const char* yes_no(const uint8_t (&field)[8]) {
  // The field is eight bytes, and any nonzero byte answers "Yes". For example, {0,0,0,1,0,0,0,0}
  // gives "Yes", and all zeroes give "No".
  return kSupported[std::any_of(std::begin(field), std::end(field), [](uint8_t b) { return b != 0; }) ? 1 : 0].name;
}

// Clamps to the int32_t range that add_records_to_json takes. For example, -3 becomes 0 and
// 5000000000 becomes INT32_MAX.
int32_t as_count(int64_t n) { return static_cast<int32_t>(std::clamp<int64_t>(n, 0, INT32_MAX)); }

void add_snapshot_names(JsonText& o, const hrpt_pool_record& r) {
  o.begin_array(pool_keys[pool_key::snapshots]);
  // A null snapshots pointer ends the loop at once, even with a nonzero count. strnlen keeps each
  // name within its field when it has no NUL.
  for (uint32_t i = 0; r.snapshots != nullptr && i < r.snapshot_count; ++i)
    o.string(nullptr, r.snapshots[i].name, strnlen(r.snapshots[i].name, sizeof r.snapshots[i].name));
  o.end_array();
}

// A pool's keys, written by the work.
void pool_text(JsonText& o, const hrpt_pool_metadata_record& m) {
  const hrpt_pool_record& r = m.pool;
  // The keys are written in the same order as kPoolRecord lists them, and each kind (text or
  // number) must match its field there.
  create_field_utf8(o, pool_name_key(), r.name);
  create_field_utf8(o, pool_keys[pool_key::mountpoint], r.mount_point);
  create_field_utf8(o, pool_keys[pool_key::originName], r.origin_name);
  create_uint64_to_string_utf8(o, pool_keys[pool_key::totalSpace], r.total_space);
  // Free space is the only space written as a number rather than as text, matching field::number
  // in kPoolRecord.
  create_int64(o, pool_keys[pool_key::freeSpace], r.free_space);
  create_uint64_to_string_utf8(o, pool_keys[pool_key::usedSpace], r.used_space);
  create_uint64_to_string_utf8(o, pool_keys[pool_key::purgeableSpace], r.purgeable_space);
  create_uint64_to_string_utf8(o, pool_keys[pool_key::creationTime], r.creation_time);
  create_uint64_to_string_utf8(o, pool_keys[pool_key::lastUpdated], r.last_updated);
  add_pool_flags_to_json(o, r.flags);
  create_string_utf8(o, pool_keys[pool_key::state], storage_state_name(r.state));
  create_uint32(o, pool_keys[pool_key::blockSize], r.block_size);
  create_uint32(o, pool_keys[pool_key::sectorSize], r.sector_size);
  create_uint32(o, pool_keys[pool_key::major], r.major);
  create_uint32(o, pool_keys[pool_key::minor], r.minor);
  create_uint32(o, pool_keys[pool_key::numberOfVolumes], r.volume_count);
  create_uint32(o, raid_keys[raid_key::numberOfSegments], r.segment_count);
  // Partitions are always written, even as an empty list when partition_count is 0; the filter
  // keeps every record.
  add_records_to_json(o, partition_keys[partition_key::partitions], m.partitions, m.partition_count,
                      partition_info_text, [](const hrpt_partition_record&) { return true; });
  create_uint32(o, pool_keys[pool_key::percentFull], r.percent_full);
  create_uint32(o, pool_keys[pool_key::listCount], r.list_count);
  create_uint32(o, pool_keys[pool_key::numberOfSnapshots], r.snapshot_count);
  // The snapshots key is left out when there are none, which is why kPoolRecord marks it
  // Need::optional.
  if (r.snapshot_count != 0) add_snapshot_names(o, r);
  create_int64(o, pool_keys[pool_key::numberOfDeletedVolumes], m.deleted_volume_count);
  create_int64(o, pool_keys[pool_key::numberOfDevices], m.device_count);
  // Devices are written only when there are some. as_count keeps the count within int32_t,
  // although numberOfDevices above is written unclamped.
  if (m.device_count > 0)
    add_records_to_json(o, pool_keys[pool_key::devices], m.devices, as_count(m.device_count), device_list_text,
                        [](const hrpt_device_record&) { return true; });
  create_string_utf8(o, pool_keys[pool_key::discardSupported], yes_no(r.discard_supported));
  create_string_utf8(o, pool_keys[pool_key::scsiLbaSupported], yes_no(r.scsi_lba_supported));
  // uuid_unparse writes 36 characters plus a NUL, which fills these 37 bytes.
  char guid[37] = {};
  uuid_unparse(r.guid, guid);
  create_field_utf8(o, comn_keys[comn_key::guid], guid);
  create_field_utf8(o, pool_keys[pool_key::mediaType], m.media_type);
}

// Snapshot pools are listed only while mounted.
bool listed(const hrpt_pool_metadata_record& m) {
  // A pool that is not a snapshot is always listed; a snapshot pool is listed only when
  // POOL_MOUNTED is also set.
  return !(m.pool.flags & POOL_SNAPSHOT) || (m.pool.flags & POOL_MOUNTED);
}

void write_pools_text(PoolData* d) {
  write_answer_text(d, d->answer, [&](JsonText& out) {
    // listed filters the records, so the pools array can hold fewer entries than d->pools.count().
    add_records_to_json(out, pool_keys[pool_key::pools], d->pools.get(), d->pools.count(), pool_text, listed);
  });
}

// partialData first, then the pool.
void write_pool_text(PoolData* d) {
  write_answer_text(d, d->answer, [&](JsonText& out) {
    // The key appears only when some detail failed, and always with "yes". kPoolInfoAnswer allows
    // that one word and marks the key optional.
    if (d->partialData) create_string_utf8(out, pool_keys[pool_key::partialData], kYesNo[1].name);
    out.begin_object(partition_keys[partition_key::pool]);
    // get_pool_info always stored exactly one record in d->pools before this runs.
    pool_text(out, *d->pools.get());
    out.end_object();
  });
}

const char* deleted_volume_state(uint32_t state) {
  const std::span<const NamedValue> states(kDeletedVolumeStates);
  // Only the rows before the last are searched, and anything not found gets the last row's name.
  // For example, state 3 gives "purging", while 0 or 9 give "unknown".
  const char* name = name_of_value(states.first(states.size() - 1), state);
  return name != nullptr ? name : states.back().name;
}

// Writes the same keys, in the same order, as kDeletedVolumeRecord describes.
void deleted_volume_json(napi_env env, napi_value o, const hrpt_deleted_volume_record& r) {
  create_field_utf8(env, o, comn_keys[comn_key::volumeName], r.name);
  create_field_utf8(env, o, pool_keys[pool_key::volumeReferenceName], r.reference_name);
  create_field_utf8(env, o, pool_name_key(), r.pool_name);
  create_uint64_to_string_utf8(env, o, pool_keys[pool_key::deleteTime], r.delete_time);
  create_uint64_to_string_utf8(env, o, pool_keys[pool_key::purgeTime], r.purge_time);
  create_string_utf8(env, o, pool_keys[pool_key::state], deleted_volume_state(r.state));
}

void pool_device_json(napi_env env, napi_value o, const hrpt_pool_device_record& r) {
  const uint64_t sector = r.logical_sector_size;
  create_field_utf8(env, o, pool_keys[pool_key::deviceName], r.name);
  // The sizes come in logical sectors and are answered in bytes: sector is widened to uint64_t
  // first. For example, 2048 sectors of 512 bytes give 1048576.
  create_uint64_to_string_utf8(env, o, pool_keys[pool_key::size], r.size * sector);
  create_uint64_to_string_utf8(env, o, pool_keys[pool_key::freeSize], r.free_size * sector);
  create_uint64_to_string_utf8(env, o, pool_keys[pool_key::poolSize], r.pool_size * sector);
  create_uint32(env, o, pool_keys[pool_key::logicalSectorSize], r.logical_sector_size);
  create_uint32(env, o, pool_keys[pool_key::physicalSectorSize], r.physical_sector_size);
}

// The readiness bits, in answer order.
struct ReadinessBit {
  // Holds the position inside pool_keys, so the answer and kADReadinessAnswer can both look up the
  // same key.
  int key;  // pool_keys position
  uint32_t bit;
};
// Rows are in answer order, not bit order, so 0x80 comes second. For example, adReadiness 0x3
// answers yes for serverJoinedToAD and poolActive, and no for the rest.
constexpr ReadinessBit kReadiness[] = {
    {pool_key::serverJoinedToAD, 0x1},   {pool_key::clusterServiceRunning, 0x80}, {pool_key::poolActive, 0x2},
    {pool_key::poolShared, 0x4},         {pool_key::volumes, 0x8},                {pool_key::mountedVolume, 0x10},
    {pool_key::ADEnabled, 0x20},         {pool_key::CIFSServiceRunning, 0x40},    {pool_key::CIFSProtocolEnabled, 0x100},
};

}  // namespace

// Listing and pool information: the keys their work wrote.
void text_answer(napi_env env, InstanceData* base, napi_value result) {
  // The listing and the pool information both answer with the JSON text their work wrote into
  // d->answer.
  set_keys_from_json_text(env, result, static_cast<PoolData*>(base)->answer);
}

void pool_name_answer(napi_env env, InstanceData* base, napi_value result) {
  // The other answers start with this, so poolName is their first key.
  create_field_utf8(env, result, pool_name_key(), static_cast<PoolData*>(base)->poolName);
}

void cluster_names_answer(napi_env env, InstanceData* base, napi_value result) {
  const hrpt_cluster_pool_record& r = static_cast<PoolData*>(base)->clusterNames;
  create_field_utf8(env, result, pool_name_key(), r.pool_name);
  create_field_utf8(env, result, pool_keys[pool_key::yqrName], r.yqr_name);
  create_field_utf8(env, result, comn_keys[comn_key::virtualServerName], r.virtual_server_name);
  create_field_utf8(env, result, pool_keys[pool_key::cifsVirtualServerName], r.cifs_virtual_server_name);
}

void ext_metadata_answer(napi_env env, InstanceData* base, napi_value result) {
  auto* d = static_cast<PoolData*>(base);
  pool_name_answer(env, d, result);
  create_int64(env, result, pool_keys[pool_key::lowWaterMark], d->lowWaterMark);
  create_int64(env, result, pool_keys[pool_key::highWaterMark], d->highWaterMark);
  create_field_utf8(env, result, pool_keys[pool_key::mediaType], d->mediaType);
  create_field_utf8(env, result, pool_keys[pool_key::LSSType], d->lssType);
  create_uint32_to_string_utf8(env, result, pool_keys[pool_key::lastRebuildTime], d->lastRebuildTime);
  // An empty clusterNode means no node was looked up or found, and it is answered as "Not
  // Available".
  if (d->clusterNode[0] == '\0') create_string_utf8(env, result, pool_keys[pool_key::ClusterNode], "Not Available");
  else create_field_utf8(env, result, pool_keys[pool_key::ClusterNode], d->clusterNode);
}

void deleted_volumes_answer(napi_env env, InstanceData* base, napi_value result) {
  auto* d = static_cast<PoolData*>(base);
  pool_name_answer(env, d, result);
  // d->count limits the records walked; with ZERR_VOLUME_NOT_FOUND it keeps the value it had
  // before the work.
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
  // autoDiscardEnabled indexes kYesNo, so only 0 or 1 is used, whatever the field holds.
  create_string_utf8(env, result, pool_keys[pool_key::autoDiscardStatus], kYesNo[d->autoDiscardEnabled ? 1 : 0].name);
  create_uint64_to_string_utf8(env, result, pool_keys[pool_key::bytesTrimmed], d->bytesTrimmed);
  create_uint32_to_string_utf8(env, result, pool_keys[pool_key::finishedTime], d->finishedTime);
  // Only the first two rows of kFstrimStates can be answered, the same two that kFstrimStateAnswer
  // allows.
  create_string_utf8(env, result, pool_keys[pool_key::fstrimState], kFstrimStates[d->fstrimRunning ? kTrimRunning : kTrimNotRunning].name);
}

void pool_devices_answer(napi_env env, InstanceData* base, napi_value result) {
  auto* d = static_cast<PoolData*>(base);
  pool_name_answer(env, d, result);
  add_records_to_json(env, result, pool_keys[pool_key::devices], d->poolDevices.get(), d->count, pool_device_json);
}

void ad_readiness_answer(napi_env env, InstanceData* base, napi_value result) {
  auto* d = static_cast<PoolData*>(base);
  pool_name_answer(env, d, result);
  // One word per row of kReadiness, in that table's order. A bit that is set answers "yes".
  for (const ReadinessBit& row : kReadiness)
    create_string_utf8(env, result, pool_keys[row.key], kYesNo[(d->adReadiness & row.bit) ? 1 : 0].name);
}

// ---- descriptions ----------------------------------------------------------------

namespace {

// A pool as pool_text writes it.
constexpr Field kPoolRecord[] = {
    field::text(pool_keys[pool_key::poolName]),
    field::text(pool_keys[pool_key::mountpoint]),
    field::text(pool_keys[pool_key::originName]),
    field::text(pool_keys[pool_key::totalSpace]),
    field::number(pool_keys[pool_key::freeSpace]),
    field::text(pool_keys[pool_key::usedSpace]),
    field::text(pool_keys[pool_key::purgeableSpace]),
    field::text(pool_keys[pool_key::creationTime]),
    field::text(pool_keys[pool_key::lastUpdated]),
    field::flags(comn_keys[comn_key::flags], pool_flag),
    field::word(pool_keys[pool_key::state], storage_states),
    field::number(pool_keys[pool_key::blockSize]),
    field::number(pool_keys[pool_key::sectorSize]),
    field::number(pool_keys[pool_key::major]),
    field::number(pool_keys[pool_key::minor]),
    field::number(pool_keys[pool_key::numberOfVolumes]),
    field::number(raid_keys[raid_key::numberOfSegments]),
    field::objects(partition_keys[partition_key::partitions], partition_record),
    field::number(pool_keys[pool_key::percentFull]),
    field::number(pool_keys[pool_key::listCount]),
    field::number(pool_keys[pool_key::numberOfSnapshots]),
    field::texts(pool_keys[pool_key::snapshots], Need::optional),
    field::number(pool_keys[pool_key::numberOfDeletedVolumes]),
    field::number(pool_keys[pool_key::numberOfDevices]),
    field::objects(pool_keys[pool_key::devices], device_record, Need::optional),
    field::word(pool_keys[pool_key::discardSupported], kSupported),
    field::word(pool_keys[pool_key::scsiLbaSupported], kSupported),
    field::text(comn_keys[comn_key::guid]),
    field::text(pool_keys[pool_key::mediaType]),
};
// A deleted volume as deleted_volume_json writes it.
constexpr Field kDeletedVolumeRecord[] = {
    field::text(comn_keys[comn_key::volumeName]),
    field::text(pool_keys[pool_key::volumeReferenceName]),
    field::text(pool_keys[pool_key::poolName]),
    field::text(pool_keys[pool_key::deleteTime]),
    field::text(pool_keys[pool_key::purgeTime]),
    field::word(pool_keys[pool_key::state], kDeletedVolumeStates),
};
// A device of the pool as pool_device_json writes it.
constexpr Field kPoolDeviceRecord[] = {
    field::text(pool_keys[pool_key::deviceName]),
    field::text(pool_keys[pool_key::size]),
    field::text(pool_keys[pool_key::freeSize]),
    field::text(pool_keys[pool_key::poolSize]),
    field::number(pool_keys[pool_key::logicalSectorSize]),
    field::number(pool_keys[pool_key::physicalSectorSize]),
};

}  // namespace

// The listing request holds only the storage DN that get_pool_list_data reads.
constexpr Field kPoolListRequest[] = {kStorageDn};
constexpr Field kPoolListAnswer[] = {field::objects(pool_keys[pool_key::pools], kPoolRecord)};
// The partialData word is limited to kYesNo's "yes" row and is optional, matching write_pool_text.
constexpr Field kPoolInfoAnswer[] = {
    field::word(pool_keys[pool_key::partialData], {&kYesNo[1], 1}, Need::optional),
    field::object(partition_keys[partition_key::pool], kPoolRecord),
};
constexpr Field kClusterNamesAnswer[] = {
    field::text(pool_keys[pool_key::poolName]),
    field::text(pool_keys[pool_key::yqrName]),
    field::text(comn_keys[comn_key::virtualServerName]),
    field::text(pool_keys[pool_key::cifsVirtualServerName]),
};
constexpr Field kExtMetadataAnswer[] = {
    field::text(pool_keys[pool_key::poolName]),
    field::number(pool_keys[pool_key::lowWaterMark]),
    field::number(pool_keys[pool_key::highWaterMark]),
    field::text(pool_keys[pool_key::mediaType]),
    field::text(pool_keys[pool_key::LSSType]),
    field::text(pool_keys[pool_key::lastRebuildTime]),
    field::text(pool_keys[pool_key::ClusterNode]),
};
constexpr Field kDeletedVolumesAnswer[] = {
    field::text(pool_keys[pool_key::poolName]),
    field::objects(pool_keys[pool_key::volumes], kDeletedVolumeRecord),
};
constexpr Field kMoveInfoAnswer[] = {
    field::text(pool_keys[pool_key::poolReferenceName]),
    field::text(pool_keys[pool_key::poolName]),
    field::text(pool_keys[pool_key::from]),
    field::text(pool_keys[pool_key::to]),
    field::text(pool_keys[pool_key::size]),
    field::text(pool_keys[pool_key::totalBlocks]),
    field::text(pool_keys[pool_key::doneBlocks]),
    field::number(pool_keys[pool_key::major]),
    field::number(pool_keys[pool_key::minor]),
    field::number(pool_keys[pool_key::percent]),
    field::text(pool_keys[pool_key::fromStatus]),
    field::text(pool_keys[pool_key::toStatus]),
};
constexpr Field kFstrimStateAnswer[] = {
    field::text(pool_keys[pool_key::poolName]),
    field::word(pool_keys[pool_key::autoDiscardStatus], kYesNo),
    field::text(pool_keys[pool_key::bytesTrimmed]),
    field::text(pool_keys[pool_key::finishedTime]),
    field::word(pool_keys[pool_key::fstrimState], {kFstrimStates, 2}),
};
constexpr Field kPoolDevicesAnswer[] = {
    field::text(pool_keys[pool_key::poolName]),
    field::objects(pool_keys[pool_key::devices], kPoolDeviceRecord),
};
// The pool's name, then one yes or no per readiness bit.
constexpr Field kADReadinessAnswer[] = {
    field::text(pool_keys[pool_key::poolName]),
    field::word(pool_keys[kReadiness[0].key], kYesNo),
    field::word(pool_keys[kReadiness[1].key], kYesNo),
    field::word(pool_keys[kReadiness[2].key], kYesNo),
    field::word(pool_keys[kReadiness[3].key], kYesNo),
    field::word(pool_keys[kReadiness[4].key], kYesNo),
    field::word(pool_keys[kReadiness[5].key], kYesNo),
    field::word(pool_keys[kReadiness[6].key], kYesNo),
    field::word(pool_keys[kReadiness[7].key], kYesNo),
    field::word(pool_keys[kReadiness[8].key], kYesNo),
};
// Fails the build unless there is one word per readiness bit plus the pool name.
static_assert(std::size(kADReadinessAnswer) == 1 + std::size(kReadiness));

// The categories get_pool_list's work can report, with out-of-memory given its own category.
constexpr Failure kPoolListFailures[] = {{0, cat::failed_to_get_the_list_of_pools},
                                         {VRA_ERR_NO_MEMORY, cat::memory_allocation_failure}};
constexpr Failure kPoolInfoFailures[] = {{VRA_ERR_NO_MEMORY, cat::memory_allocation_failure},
                                         {0, cat::failed_to_get_pool_info}};
constexpr Failure kClusterNamesFailures[] = {{0, cat::failed_to_get_the_cluster_pool_name}};
// get_pool_ext_metadata can fail in the plain pool read, the node lookup or the metadata call, and
// each has its own category.
constexpr Failure kExtMetadataFailures[] = {{0, cat::failed_to_get_pool_info},
                                            {0, cat::failed_to_get_node_information},
                                            {0, cat::failed_to_get_pool_extended_metadata}};
constexpr Failure kDeletedVolumesFailures[] = {{0, cat::failed_to_get_deleted_volumes_on_pool}};
// VRA_ERR_NO_MOVE comes from pool_has_move when the pool has no move; the other two rows cover the
// plain read and the move info call.
constexpr Failure kMoveInfoFailures[] = {{0, cat::failed_to_get_pool_info},
                                         {VRA_ERR_NO_MOVE, cat::pool_does_not_have_any_move},
                                         {0, cat::failed_to_get_the_pool_move_info}};
constexpr Failure kFstrimStateFailures[] = {{0, cat::failed_to_get_pool_fstrim_state},
                                            {0, cat::failed_to_get_pool_auto_discard_state}};
constexpr Failure kPoolDevicesFailures[] = {{0, cat::failed_to_get_pool_device_list}};
// VRA_ERR_BAD_VALUE is the name-too-long case of find_pool_resource, and the lookup's own rc falls
// under the same category.
constexpr Failure kADReadinessFailures[] = {{VRA_ERR_BAD_VALUE, cat::failed_to_find_resource_for_pool},
                                            {0, cat::failed_to_find_resource_for_pool},
                                            {0, cat::failed_to_check_if_pool_is_ready_for_ad_join}};

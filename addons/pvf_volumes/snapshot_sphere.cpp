// pvf_snapshot_sphere: the point-in-time snapshots of pools (operations 301
// to 305): listing on the server or on one pool, creating, deleting, and
// bringing them online or offline.

#include <cstring>
#include <initializer_list>

#include "cluster.h"
#include "json.h"
#include "keys.h"
#include "log.h"
#include "owned.h"
#include "reader.h"
#include "sphere_exports.h"
#include "storage_flags.h"
#include "storage_frame.h"
#include "text.h"

namespace {

// Request statuses and listed statuses share these two values, so kStatuses and kListedStatuses
// differ only in how the names are worded; ChangeSnapshotStatus passes the chosen value to
// HRPT_ChangeSnapshotState unchanged.
enum : int32_t { kOnline = 1, kOffline = 2 };
// The statuses a request may ask for, named as the answer names them too.
constexpr NamedValue kStatuses[] = {{kOnline, "online"}, {kOffline, "offline"}};
// A listed snapshot's status (whether it is mounted) and its state.
constexpr NamedValue kListedStatuses[] = {{kOnline, "Online"}, {kOffline, "Offline"}};
// The enumerators double as indexes into kSnapshotStates, so its rows must stay in this order:
// snapshot_state reads kSnapshotStates[kStateActive].name directly instead of searching.
enum : uint32_t { kStateInactive, kStateActive, kStateDisabled };
constexpr NamedValue kSnapshotStates[] = {
    {kStateInactive, "Inactive"}, {kStateActive, "Active"}, {kStateDisabled, "Disabled/Full"}};
// Failure code used when the requested status matches no row of kStatuses; kStatusFailures lists
// it so the operation description matches what get_change_snapshot_status_data can record.
enum : int { VRA_ERR_SNAPSHOT_STATUS = 40400 };
// Size of the stack buffer the requested status word is read into before it is matched against
// kStatuses.
constexpr size_t kStatusTextSize = 32;

// This sphere words the reader failures its own way.
constexpr ReaderTexts kSnapshotTexts = {"The data received doesn't contain %s", "Failed to extract/convert '%s'"};
// Same wording as kSnapshotTexts except that the key is quoted in the missing-key text; only the
// size reader of CreateSnapshot uses it.
constexpr ReaderTexts kQuotedTexts = {"The data received doesn't contain '%s'", "Failed to extract/convert '%s'"};
// A size on a device, refused without args.
constexpr SizeTexts kSizeTexts = {
    .not_a_number = {VRA_ERR_INVALID_NUMBER, cat::received_invalid_data_for, "%.0sFailed to convert the size - %s",
                     false},
    .out_of_range = {VRA_ERR_OUT_OF_RANGE, cat::received_invalid_data_for, "%.0sReceived size(%s) is out of range.",
                     false},
    .negative = {VRA_ERR_INVALID_NUMBER, cat::received_invalid_data_for, "%.0sReceived size(%s) is negative", false},
    .too_small = kSizeTooSmall,
};

// Per-request state shared by all five operations. The readers fill the request fields, the work
// function fills count, dmMajor and snapshots, and the answer functions read them back. Each
// reader sets only the fields its own operation uses.
struct SnapshotData : StorageData {
  // Number of records HRPT_GetSnapshotListAndMetadata reports in snapshots; add_records_to_json
  // walks this many.
  int32_t count;
  int32_t status;    // ChangeSnapshotStatus: kOnline or kOffline
  uint32_t dmMajor;  // the device mapper's major number, read before listing
  // 1 when CreateSnapshot targets a partition and 0 for a device; it chooses which argument set
  // create_snapshot passes.
  uint8_t usePartition;
  uint64_t size;     // CreateSnapshot on a device: 512-byte sectors
  char poolName[HRPT_NAME_SIZE];
  char snapshotName[HRPT_NAME_SIZE];
  char partition[HRPT_NAME_SIZE];
  char device[HRPT_NAME_SIZE];
  // Takes the list from the listing call whatever that call returns, so ownership of any list it
  // hands back moves here.
  Owned<hrpt_snapshot_record> snapshots;
};

// Recovers the SnapshotData from the opaque pointer the work functions receive.
SnapshotData* snapshot_of(void* raw) { return instance_of<SnapshotData>(raw); }

// ---- readers ---------------------------------------------------------------

// A required name read whole into its field, or refused.
template <size_t N>
int read_name(napi_env env, napi_value request, SnapshotData* d, const char* key, char (&field)[N]) {
  // A negative result from read_name_key becomes 1 and any other result becomes 0, so callers can
  // chain readers with || and stop at the first refusal.
  return read_name_key(env, request, d, key, Presence::required, field, N, kSnapshotTexts) < 0;
}

// FetchSnapshotsOnServer reads only the storage DN and leaves poolName untouched;
// get_snapshot_list takes an empty poolName as the whole server.
int get_snapshot_list_data(napi_env env, napi_value request, InstanceData* base) {
  return read_storage_dn(env, request, static_cast<SnapshotData*>(base));
}

int get_pool_snapshot_list_data(napi_env env, napi_value request, InstanceData* base) {
  auto* d = static_cast<SnapshotData*>(base);
  // If the DN is refused, the pool name is not read.
  if (read_storage_dn(env, request, d)) return -1;
  return read_name(env, request, d, snapshot_keys[snapshot_key::poolName], d->poolName);
}

// Serves DeleteSnapshot, which needs only the snapshot's name.
int get_snapshot_name_data(napi_env env, napi_value request, InstanceData* base) {
  auto* d = static_cast<SnapshotData*>(base);
  return read_name(env, request, d, snapshot_keys[snapshot_key::snapshotName], d->snapshotName);
}

// The snapshot is stored either in a partition (any size is ignored) or in a
// new area of a device, of the size given.
int get_create_snapshot_data(napi_env env, napi_value request, InstanceData* base) {
  auto* d = static_cast<SnapshotData*>(base);
  const char* name_key = snapshot_keys[snapshot_key::snapshotName];
  const char* pool_key = snapshot_keys[snapshot_key::poolName];
  const char* partition_key = snapshot_keys[snapshot_key::partition];
  const char* device_key = snapshot_keys[snapshot_key::device];
  // require_keys runs before either name is read, and each later step runs only if the one before
  // it succeeded.
  if (require_keys(env, request, d, {name_key, pool_key}, kSnapshotTexts) ||
      read_name(env, request, d, name_key, d->snapshotName) || read_name(env, request, d, pool_key, d->poolName))
    return -1;
  // Exactly one of device and partition may be present. {partition: "p1"} takes the partition path
  // and ignores any size, {device: "sdb", size: ...} takes the device path, and having both or
  // neither is refused with a separate code for each case.
  const bool has_device = validate_key(env, request, device_key, true);
  const bool has_partition = validate_key(env, request, partition_key, true);
  if (has_device && has_partition)
    return record_failure(d, VRA_ERR_BAD_VALUE, cat::either_partition_or_device_should_be_used_to_create_snapshot, "",
                          "Either partition or device should be used to create snapshot");
  if (!has_device && !has_partition)
    return record_failure(d, VRA_ERR_MISSING, cat::data_received_does_not_contain_partition_devices, "",
                          "The data received does not contain partition/device information to create snapshot");
  if (has_partition) {
    if (read_name(env, request, d, partition_key, d->partition)) return -1;
    d->usePartition = 1;
    return 0;
  }
  // On the device path the size is required. read_size_key stores it in d->size and words a
  // non-number, out-of-range or negative size with kSizeTexts.
  if (read_name(env, request, d, device_key, d->device) ||
      read_size_key(env, request, d, snapshot_keys[snapshot_key::size], kQuotedTexts, kSizeTexts, &d->size))
    return -1;
  d->usePartition = 0;
  return 0;
}

int get_change_snapshot_status_data(napi_env env, napi_value request, InstanceData* base) {
  auto* d = static_cast<SnapshotData*>(base);
  const char* name_key = snapshot_keys[snapshot_key::snapshotName];
  const char* status_key = snapshot_keys[snapshot_key::snapshotStatus];
  // Zero-filled buffer that lives only for this call; only the matched numeric value is kept, in
  // d->status.
  char status[kStatusTextSize] = {};
  if (require_keys(env, request, d, {name_key, status_key}, kSnapshotTexts) ||
      read_name(env, request, d, name_key, d->snapshotName) ||
      read_request_key(
          env, request, d, status_key, Presence::required,
          [&] { return get_named_property_to_string(env, request, status_key, status, sizeof status); },
          kSnapshotTexts) < 0)
    return -1;
  // Matches the text against kStatuses, so "offline" gives kOffline (2). A word with no match is
  // refused with VRA_ERR_SNAPSHOT_STATUS, and the failure text quotes it.
  const NamedValue* row = find_named_value(kStatuses, status);
  if (row == nullptr)
    return record_failure(d, VRA_ERR_SNAPSHOT_STATUS, cat::received_invalid_snapshot_status_in_the_request, "",
                          "Received invalid snapshot status %s in the request", status);
  d->status = static_cast<int32_t>(row->value);
  return 0;
}

// ---- work functions ----------------------------------------------------------

constexpr CallFailure kMapperFailure[] = {{0, cat::failed_to_get_device_mapper_information}};
// Each table gives the failure category its storage call reports; kListFailures repeats both of
// them for the operation description.
constexpr CallFailure kListFailure[] = {{0, cat::failed_to_get_list_of_snapshots}};

// The device mapper's major number is read before the lock is taken: the
// listing tells the snapshots on it from the others.
void get_snapshot_list(napi_env, void* raw) {
  SnapshotData* d = snapshot_of(raw);
  // An empty pool name (operation 301) becomes a null pool, which asks the listing call for every
  // snapshot; failures then name "on server" instead of a pool.
  const char* pool = d->poolName[0] != '\0' ? d->poolName : nullptr;
  const char* object = pool != nullptr ? pool : "on server";
  storage_work_unlocked(d, Authorise::by_dn, [&] {
    // When storage_call reports a failure here, the listing is skipped, since snapshot_state
    // cannot classify records without the major number.
    if (!storage_call(d, Locking::unlocked, kMapperFailure, object, STORAGE_ENTRY(HRPT_GetDeviceMapperMajorNumber),
                      [&] { return HRPT_GetDeviceMapperMajorNumber(&d->dmMajor); }))
      return;
    // The list and its count go straight into the instance for snapshots_answer, which runs after
    // the work finishes.
    storage_call(d, Locking::locked, kListFailure, object, STORAGE_ENTRY(HRPT_GetSnapshotListAndMetadata), [&] {
      hrpt_snapshot_record* list = nullptr;
      const int32_t rc = HRPT_GetSnapshotListAndMetadata(&list, pool, &d->count);
      d->snapshots.reset(list);
      return rc;
    });
  });
}

// Only one argument set is used: a partition name with no device and size 0, or a device and its
// size with no partition.
void create_snapshot(napi_env, void* raw) {
  SnapshotData* d = snapshot_of(raw);
  storage_work(d, Authorise::by_guid, cat::failed_to_create_snapshot, d->snapshotName,
               STORAGE_ENTRY(HRPT_CreateSnapshotV2), [&] {
                 return d->usePartition
                            ? HRPT_CreateSnapshotV2(d->poolName, d->snapshotName, nullptr, 0, d->partition, 0)
                            : HRPT_CreateSnapshotV2(d->poolName, d->snapshotName, d->device, d->size, nullptr, 0);
               });
}

// Authorised by GUID like the other operations that change state, whereas the two listings
// authorise by DN.
void delete_snapshot(napi_env, void* raw) {
  SnapshotData* d = snapshot_of(raw);
  storage_work(d, Authorise::by_guid, cat::failed_to_delete_snapshot, d->snapshotName,
               STORAGE_ENTRY(HRPT_DeleteSnapshot), [&] { return HRPT_DeleteSnapshot(d->snapshotName); });
}

// d->status holds kOnline or kOffline, as validated by get_change_snapshot_status_data.
void change_snapshot_status(napi_env, void* raw) {
  SnapshotData* d = snapshot_of(raw);
  storage_work(d, Authorise::by_guid, cat::failed_to_change_snapshot_status, d->snapshotName,
               STORAGE_ENTRY(HRPT_ChangeSnapshotState),
               [&] { return HRPT_ChangeSnapshotState(d->snapshotName, d->status, 0); });
}

// ---- answers -------------------------------------------------------------------

// A snapshot not on the device mapper is inactive.
const char* snapshot_state(const hrpt_snapshot_record& r, uint32_t dm_major) {
  // The major number is compared first. A record whose major differs from dm_major is "Inactive"
  // whatever its flags. With a matching major, flags containing 0x10 give "Active" and flags
  // without it give "Disabled/Full".
  if (r.major != dm_major) return kSnapshotStates[kStateInactive].name;
  return kSnapshotStates[(r.flags & SNAPSHOT_VALID) ? kStateActive : kStateDisabled].name;
}

// Writes one listed record. The status comes from the SNAPSHOT_MOUNTED bit, the state comes from
// snapshot_state, and the whole flag word is also spelled out under flags.
void snapshot_info_json(napi_env env, napi_value o, const hrpt_snapshot_record& r, uint32_t dm_major) {
  create_field_utf8(env, o, snapshot_keys[snapshot_key::snapshotName], r.name);
  create_field_utf8(env, o, snapshot_keys[snapshot_key::poolName], r.pool_name);
  create_field_utf8(env, o, snapshot_keys[snapshot_key::partition], r.partition_name);
  create_field_utf8(env, o, snapshot_keys[snapshot_key::mountpoint], r.mount_point);
  // Sizes counted in 512-byte units become byte counts sent as decimal strings, so 2048 becomes
  // "1048576".
  create_uint64_to_string_utf8(env, o, pool_keys[pool_key::poolSize], r.pool_size * 512);
  create_uint64_to_string_utf8(env, o, snapshot_keys[snapshot_key::partitionSize], r.partition_size * 512);
  create_uint32(env, o, snapshot_keys[snapshot_key::chunkSize], r.chunk_size);
  create_uint32(env, o, snapshot_keys[snapshot_key::percentFull], r.percent_full);
  create_uint32(env, o, pool_keys[pool_key::major], r.major);
  create_uint32(env, o, pool_keys[pool_key::minor], r.minor);
  create_string_utf8(env, o, snapshot_keys[snapshot_key::snapshotStatus],
                     name_of_value(kListedStatuses, (r.flags & SNAPSHOT_MOUNTED) ? kOnline : kOffline));
  create_string_utf8(env, o, snapshot_keys[snapshot_key::snapshotState], snapshot_state(r, dm_major));
  add_snapshot_flags_to_json(env, o, r.flags);
}

// Writes d->count records from the owned list under snapshots and passes each one the major number
// read before the listing.
void snapshots_answer(napi_env env, InstanceData* base, napi_value result) {
  auto* d = static_cast<SnapshotData*>(base);
  add_records_to_json(env, result, snapshot_keys[snapshot_key::snapshots], d->snapshots.get(), d->count,
                      [&](napi_env e, napi_value o, const hrpt_snapshot_record& r) {
                        snapshot_info_json(e, o, r, d->dmMajor);
                      });
}

void pool_name_answer(napi_env env, InstanceData* base, napi_value result) {
  create_field_utf8(env, result, snapshot_keys[snapshot_key::poolName], static_cast<SnapshotData*>(base)->poolName);
}

void snapshot_name_answer(napi_env env, InstanceData* base, napi_value result) {
  create_field_utf8(env, result, snapshot_keys[snapshot_key::snapshotName],
                     static_cast<SnapshotData*>(base)->snapshotName);
}

// Answer of FetchSnapshotsOnPool: the pool named in the request, then that pool's snapshots.
void pool_snapshots_answer(napi_env env, InstanceData* base, napi_value result) {
  pool_name_answer(env, base, result);
  snapshots_answer(env, base, result);
}

void created_answer(napi_env env, InstanceData* base, napi_value result) {
  snapshot_name_answer(env, base, result);
  pool_name_answer(env, base, result);
}

// Echoes the status using the lowercase request word from kStatuses, not the capitalised listing
// word.
void status_answer(napi_env env, InstanceData* base, napi_value result) {
  snapshot_name_answer(env, base, result);
  create_string_utf8(env, result, snapshot_keys[snapshot_key::snapshotStatus],
                     name_of_value(kStatuses, static_cast<SnapshotData*>(base)->status));
}

// A failed answer names the pool and the snapshot it was about.
void snapshot_failure_keys(napi_env env, InstanceData* base, napi_value result) {
  auto* d = static_cast<SnapshotData*>(base);
  // Empty names are left out, so a failure that happens before a name is read adds nothing for it;
  // kSnapshotFailureKeys marks both fields optional to match.
  if (d->poolName[0] != '\0') pool_name_answer(env, d, result);
  if (d->snapshotName[0] != '\0') snapshot_name_answer(env, d, result);
}

// ---- descriptions ----------------------------------------------------------------

// A snapshot as snapshot_info_json writes it.
constexpr Field kSnapshotRecord[] = {
    field::text(snapshot_keys[snapshot_key::snapshotName]),
    field::text(snapshot_keys[snapshot_key::poolName]),
    field::text(snapshot_keys[snapshot_key::partition]),
    field::text(snapshot_keys[snapshot_key::mountpoint]),
    field::text(pool_keys[pool_key::poolSize]),
    field::text(snapshot_keys[snapshot_key::partitionSize]),
    field::number(snapshot_keys[snapshot_key::chunkSize]),
    field::number(snapshot_keys[snapshot_key::percentFull]),
    field::number(pool_keys[pool_key::major]),
    field::number(pool_keys[pool_key::minor]),
    field::word(snapshot_keys[snapshot_key::snapshotStatus], kListedStatuses),
    field::word(snapshot_keys[snapshot_key::snapshotState], kSnapshotStates),
    field::flags(comn_keys[comn_key::flags], snapshot_flag),
};

// These descriptions mirror what the readers read and the answer functions write, so a change on
// one side needs the same change on the other.
constexpr Field kListRequest[] = {kStorageDn};
constexpr Field kPoolListRequest[] = {kStorageDn, object_name(snapshot_keys[snapshot_key::poolName])};
constexpr Field kSnapshotName[] = {object_name(snapshot_keys[snapshot_key::snapshotName])};
// On a partition, or on a device with a size (required then).
constexpr Field kCreateRequest[] = {
    object_name(snapshot_keys[snapshot_key::snapshotName]),
    object_name(snapshot_keys[snapshot_key::poolName]),
    field::optional(object_name(snapshot_keys[snapshot_key::partition])),
    field::optional(object_name(snapshot_keys[snapshot_key::device])),
    field::text(snapshot_keys[snapshot_key::size], VRA_SIZE_TEXT_SIZE - 1, Need::optional),
};
constexpr Field kStatusRequest[] = {
    object_name(snapshot_keys[snapshot_key::snapshotName]),
    field::word(snapshot_keys[snapshot_key::snapshotStatus], kStatuses),
};

constexpr Field kListAnswer[] = {field::objects(snapshot_keys[snapshot_key::snapshots], kSnapshotRecord)};
constexpr Field kPoolListAnswer[] = {
    field::text(snapshot_keys[snapshot_key::poolName]),
    field::objects(snapshot_keys[snapshot_key::snapshots], kSnapshotRecord),
};
constexpr Field kCreatedAnswer[] = {
    field::text(snapshot_keys[snapshot_key::snapshotName]),
    field::text(snapshot_keys[snapshot_key::poolName]),
};
constexpr Field kStatusAnswer[] = {
    field::text(snapshot_keys[snapshot_key::snapshotName]),
    field::word(snapshot_keys[snapshot_key::snapshotStatus], kStatuses),
};
constexpr Field kSnapshotFailureKeys[] = {
    field::text(snapshot_keys[snapshot_key::poolName], Need::optional),
    field::text(snapshot_keys[snapshot_key::snapshotName], Need::optional),
};

// For each operation, these tables list every code and category its reader and work function can
// record; rows with code 0 carry the categories the storage calls report.
constexpr Failure kListFailures[] = {
    {0, cat::failed_to_get_device_mapper_information},
    {0, cat::failed_to_get_list_of_snapshots},
};
// Covers the partition-or-device choice, the size refusals worded by kSizeTexts, the too-small
// size, and the creation call itself.
constexpr Failure kCreateFailures[] = {
    {VRA_ERR_BAD_VALUE, cat::either_partition_or_device_should_be_used_to_create_snapshot},
    {VRA_ERR_MISSING, cat::data_received_does_not_contain_partition_devices},
    {VRA_ERR_INVALID_NUMBER, cat::received_invalid_data_for},
    {VRA_ERR_OUT_OF_RANGE, cat::received_invalid_data_for},
    {ZERR_HRPT_SIZE_TOO_SMALL, cat::size_received_is_lesser_than_the_minimum_required_size},
    {0, cat::failed_to_create_snapshot},
};
constexpr Failure kDeleteFailures[] = {{0, cat::failed_to_delete_snapshot}};
// Covers the unmatched status word and the status-change call.
constexpr Failure kStatusFailures[] = {
    {VRA_ERR_SNAPSHOT_STATUS, cat::received_invalid_snapshot_status_in_the_request},
    {0, cat::failed_to_change_snapshot_status},
};

constexpr auto kSupervisor = Access::supervisor;

// Both listings share get_snapshot_list and differ only in reader and answer. DeleteSnapshot's
// answer description {kCreatedAnswer, 1} takes just the first row of kCreatedAnswer, the snapshot
// name that snapshot_name_answer writes.
constexpr Operation kSnapshotOperations[] = {
    {301, "FetchSnapshotsOnServer", nullptr, get_snapshot_list_data, get_snapshot_list, snapshots_answer,
     {kListRequest, kListAnswer, kSupervisor, kListFailures}},
    {302, "FetchSnapshotsOnPool", nullptr, get_pool_snapshot_list_data, get_snapshot_list, pool_snapshots_answer,
     {kPoolListRequest, kPoolListAnswer, kSupervisor, kListFailures}},
    // A snapshot stored on a device needs at least 50 MiB.
    {303, "CreateSnapshot", nullptr, get_create_snapshot_data, create_snapshot, created_answer,
     {kCreateRequest, kCreatedAnswer, kSupervisor, kCreateFailures}, Effect::changes_state, nullptr,
     sectors_of_mib(50)},
    {304, "DeleteSnapshot", nullptr, get_snapshot_name_data, delete_snapshot, snapshot_name_answer,
     {kSnapshotName, {kCreatedAnswer, 1}, kSupervisor, kDeleteFailures}, Effect::changes_state},
    {305, "ChangeSnapshotStatus", nullptr, get_change_snapshot_status_data, change_snapshot_status, status_answer,
     {kStatusRequest, kStatusAnswer, kSupervisor, kStatusFailures}, Effect::changes_state},
};

// Forwards to the shared sphere completion without adding anything of its own.
void snapshot_work_complete_ext(napi_env env, napi_status status, void* raw) {
  sphere_work_complete_ext(env, status, raw);
}


}  // namespace

// Each request gets a SnapshotData from allocate_instance and is freed by release_instance.
// Operations are dispatched from kSnapshotOperations after storage_precheck and read_storage_guid.
// Failure answers add the names written by snapshot_failure_keys, which kSnapshotFailureKeys
// describes.
constinit const Sphere pvf_snapshot_sphere = {
    .name = "pvf_snapshot_sphere",
    .area = "snapshot",
    .allocate = allocate_instance<SnapshotData>,
    .release = release_instance<SnapshotData>,
    .operations = kSnapshotOperations,
    .precheck = storage_precheck,
    .read_identity = read_storage_guid,
    .operation_failure = "Failed to extract/convert 'operation. Retry.'",
    .complete = snapshot_work_complete_ext,
    .failure_keys = snapshot_failure_keys,
    .unknown_operation = "A request has been received for an unknown operation.",
    .identity = kStorageIdentity,
    .failures = kStorageFailures,
    .failure_fields = kSnapshotFailureKeys,
};

// pvf_pool_sphere: the server's PVF pools (operations 101 to 125): the
// listing, one pool's full information, its cluster names, its extended
// metadata, its deleted volumes, the progress of its move, its trim state,
// its devices and its readiness for joining an AD domain; the changes:
// creating, deleting, activating and deactivating, growing, renaming and
// moving a pool. A shared pool is a cluster resource "<POOL>_SERVER", which
// goes offline before the pool is deleted or renamed and comes back online
// under the new name after a rename. And the settings (watermark, trim,
// media format, automatic discard), the action on a deleted volume, the
// pool's directory (YQR) object, and the AD domain: a login test, the domain
// details and joining a pool.
#include <glob.h>
#include <strings.h>
#include <unistd.h>
#include <uuid/uuid.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <thread>

#include "cluster.h"
#include "convert.h"
#include "device_sphere.h"
#include "json.h"
#include "keys.h"
#include "log.h"
#include "owned.h"
#include "parsers/pvfad.h"
#include "partition_sphere.h"
#include "reader.h"
#include "sphere_exports.h"
#include "storage_flags.h"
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
constexpr const char* kPoolStateKey = "poolState";

constexpr uint32_t kStateActive = 6;
constexpr uint32_t kDeletedVolumes = 1;  // HRPT_GetVolumesOnPool: the pool's deleted volumes
constexpr int32_t ZERR_VOLUME_NOT_FOUND = 20801;
enum : int {
  VRA_ERR_INVALID_POOL_STATE = 40200,
  VRA_ERR_NO_MOVE = 40204,
  VRA_ERR_MOVE_IN_PROGRESS = 40205,
  VRA_ERR_POOL_STATUS = 40206,  // the volume manager could not read a shared pool's cluster status
  VRA_ERR_RESOURCE_NOT_FOUND = 40611,
  VRA_ERR_IPV4 = 40029,
};
constexpr int32_t ZERR_HRPT_OBJECT_EXISTS = 23337;
constexpr int32_t ZERR_HRPT_POOL_NOT_ACTIVE = 23357;
enum : int {
  VRA_ERR_DC_ADDRESS = 40028,  // the domain controller's address could not be found
  VRA_ERR_DELETED_VOLUME_ACTION = 40201,
  VRA_ERR_MEDIA_TYPE = 40202,
  VRA_ERR_AD_CONTEXT = 40203,      // the server's AD container could not be read
  VRA_ERR_AD_CREDENTIALS = 40907,  // AD_Util: Invalid Credentials
};
// The cluster lookups write their message with this bound.
constexpr size_t kMessageBound = 128;

// The operations that read `poolName` themselves word its two failures
// their own way; a missing name gets no args.
constexpr ReaderTexts kPoolNameTexts = {"The data received doesn't contain %s", "Failed to extract/convert '%s'", false};
// A new pool's name and the space it is made of or grows by, quoted also
// when missing.
constexpr ReaderTexts kQuotedTexts = {"The data received doesn't contain '%s'", "Failed to extract/convert '%s'", false};
// The device list and the keys of its entries.
constexpr ReaderTexts kDeviceListTexts = {"The data received doesn't contain %s", "Failed to extract/convert %s", false};
// SetPoolWatermark's keys; the pool's name is missed in its own lower case.
constexpr ReaderTexts kWatermarkTexts = {"JS input does not contain %s", "Failed to extract/convert '%s'", false};
constexpr ReaderTexts kWatermarkPoolTexts = {"JS input does not contain poolname", "Failed to extract/convert '%s'",
                                             false};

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
// Flags of the cluster pool record a new pool's cluster options fill.
enum : uint32_t {
  kClusterCifsName = 0x2,  // a CIFS virtual server name is given
  kClusterEnable = 0x20,   // enable the cluster resource
};
constexpr uint32_t kStateDeactive = 2;
constexpr uint32_t kStateMaintenance = 3;
// HRPT_ChangePoolState's last argument around a rename.
constexpr uint32_t kStateForRename = 1;
// A cluster status is polled this many times, a second apart.
constexpr int kStatusPolls = 60;

// A password held for the library: wiped when the request ends.
template <size_t N>
struct Secret {
  char text[N];
  ~Secret() { explicit_bzero(text, sizeof text); }
};

// ---- records the library fills ------------------------------------------------

// The lists a pool record points to, which the library allocates.
void free_pool_lists(hrpt_pool_record& r) {
  free(r.segments);
  free(r.snapshots);
  r.segments = nullptr;
  r.snapshots = nullptr;
}

// Pool metadata records (the library's list, or the one record
// FetchPoolInfo builds), owned with everything they point to: each record's
// four lists are freed, then the records.
void free_metadata_lists(hrpt_pool_metadata_record& r) {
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

PoolData* pool_of(void* raw) { return instance_of<PoolData>(raw); }

// ---- readers ---------------------------------------------------------------

const char* pool_name_key() { return pool_keys[pool_key::poolName]; }

int get_pool_list_data(napi_env env, napi_value request, InstanceData* base) {
  return read_storage_dn(env, request, static_cast<PoolData*>(base));
}

// `poolName` in this sphere's own wording.
int get_inline_pool_name_data(napi_env env, napi_value request, InstanceData* base) {
  auto* d = static_cast<PoolData*>(base);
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
  if (get_inline_pool_name_data(env, request, d)) return -1;
  copy_text(d->clusterNames.pool_name, d->poolName);
  return 0;
}

// The device list's array and its entries' sizes, refused without args.
constexpr ArrayTexts kDeviceArrayTexts = {
    .reader = kDeviceListTexts,
    .unreadable = {VRA_CODE_OF_STATUS, cat::failed_to_extract_convert, "Failed to extract/convert %s"},
    .length = {VRA_CODE_OF_STATUS, cat::failed_to_get_array_length_of_devices, "%.0sFailed to get devices array length",
               false},
    .element = {VRA_CODE_OF_STATUS, cat::failed_to_get_device_info_from_device_list,
                "%.0sFailed to get device info from device list", false},
};
constexpr SizeTexts kDeviceSizeTexts = {
    .not_a_number = {VRA_ERR_INVALID_NUMBER, cat::invalid_size_received, "%.0sFailed to convert the size - %s", false},
    .out_of_range = {VRA_ERR_OUT_OF_RANGE, cat::invalid_size_received, "%.0sReceived size(%s) is out of range.", false},
    .negative = {VRA_ERR_INVALID_NUMBER, cat::invalid_size_received, "%.0sReceived size(%s) is negative", false},
    .too_small = kSizeTooSmall,
};

// `devices`: an array of {deviceName, size}, into deviceList (an empty
// array gives count 0); each size at least the operation's minimum.
int read_device_entries(napi_env env, napi_value request, PoolData* d) {
  const char* key = pool_keys[pool_key::devices];
  napi_value devices;
  uint32_t length = 0;
  if (read_request_array(env, request, d, key, Presence::required, kDeviceArrayTexts, &devices, &length) < 0) return -1;
  if (length == 0) return 0;
  auto* entries = length <= INT32_MAX
                      ? static_cast<hrpt_pool_device_record*>(calloc(length, sizeof(hrpt_pool_device_record)))
                      : nullptr;
  if (entries == nullptr)
    return record_failure(d, VRA_ERR_NO_MEMORY, cat::memory_allocation_failure, "",
                          "Failed to allocate memory to store device list");
  d->deviceList.reset(entries);
  if (read_array_elements(env, d, key, devices, length, kDeviceArrayTexts, [&](uint32_t i, napi_value device) {
        hrpt_pool_device_record& entry = entries[i];
        return read_name_key(env, device, d, pool_keys[pool_key::deviceName], Presence::required, entry.name,
                             sizeof entry.name, kDeviceListTexts) < 0 ||
                       read_size_key(env, device, d, pool_keys[pool_key::size], kDeviceListTexts, kDeviceSizeTexts,
                                     &entry.size) != 0
                   ? -1
                   : 0;
      }) != 0)
    return -1;
  d->count = static_cast<int32_t>(length);
  return 0;
}

// The device list of CreatePool, ChangePoolSize and MovePool; on any failure
// the list is freed.
int get_device_list_info_from_request(napi_env env, napi_value request, PoolData* d) {
  if (read_device_entries(env, request, d) == 0) return 0;
  d->deviceList.reset();
  d->count = 0;
  return -1;
}

// How CreatePool and ChangePoolSize word a request that names both kinds of
// space or neither.
struct SpaceTexts {
  Refusal both;
  Refusal neither;
  bool share_override;  // whether `shareOverride` goes with `devices`
};
constexpr SpaceTexts kCreateSpace = {
    {VRA_ERR_BAD_VALUE, cat::either_partition_or_devices_should_be_used_to_create_pool,
     "Either partition or devices should be used to create pool", false},
    {VRA_ERR_MISSING, cat::data_received_does_not_contain_partition_devices,
     "The data received does not contain partition/devices information to create pool", false},
    true};
constexpr SpaceTexts kResizeSpace = {
    {VRA_ERR_BAD_VALUE, cat::either_partition_or_devices_should_be_used_to_change_pool_size,
     "Either partition or devices should be used to change pool size", false},
    {VRA_ERR_MISSING, cat::data_received_does_not_contain_partition_devices,
     "The data received does not contain partition/devices information to change pool size", false},
    false};

// `poolName`, then exactly one of `devices` (with, for a new pool, the
// optional `shareOverride`) and `partition`.
int get_pool_space_data(napi_env env, napi_value request, PoolData* d, const SpaceTexts& texts) {
  if (read_name_key(env, request, d, pool_name_key(), Presence::required, d->poolName, sizeof d->poolName,
                    kQuotedTexts) < 0)
    return -1;
  const char* partition = pool_keys[pool_key::partition];
  const bool has_devices = validate_key(env, request, pool_keys[pool_key::devices], false);
  const bool has_partition = validate_key(env, request, partition, false);
  if (has_devices && has_partition) return refuse(d, texts.both, partition);
  if (!has_devices && !has_partition) return refuse(d, texts.neither, partition);
  if (has_partition) {
    if (read_name_key(env, request, d, partition, Presence::required, d->partition, sizeof d->partition,
                      kQuotedTexts) < 0)
      return -1;
    d->options |= kOptionPartition;
    d->count = 0;
    return 0;
  }
  if (texts.share_override) {
    bool share_override = false;
    if (read_typed_key(env, request, d, pool_keys[pool_key::shareOverride], Presence::optional, &share_override,
                       kPoolNameTexts) < 0)
      return -1;
    if (share_override) d->options |= kOptionShareOverride;
  }
  return get_device_list_info_from_request(env, request, d);
}

// An object-valued key; 40002 for a value that is no object.
int get_named_property_to_object(napi_env env, napi_value object, const char* key, napi_value* out) {
  napi_valuetype type;
  if (napi_get_named_property(env, object, key, out) != napi_ok || napi_typeof(env, *out, &type) != napi_ok) {
    clear_pending_exception(env);
    return VRA_ERR_FETCH;
  }
  if (type == napi_object) return 0;
  VRA_LOG_ERROR("Unknown type of value received (%s).", key);
  return VRA_ERR_FETCH;
}

// `clusterOptions` of a new pool, into the cluster pool record; not read
// when shareOverride makes the pool local.
int get_cluster_options_data(napi_env env, napi_value request, PoolData* d) {
  const char* key = pool_keys[pool_key::clusterOptions];
  if ((d->options & kOptionShareOverride) || !validate_key(env, request, key, false)) return 0;
  napi_value options;
  if (read_request_key(env, request, d, key, Presence::required,
                       [&] { return get_named_property_to_object(env, request, key, &options); }, kPoolNameTexts) < 0)
    return -1;
  const char* enable_key = pool_keys[pool_key::enableCluster];
  const char* server_key = comn_keys[comn_key::virtualServerName];
  if (require_keys(env, options, d, {enable_key, server_key}, kPoolNameTexts)) return -1;
  hrpt_cluster_pool_record& r = d->clusterOptions;
  bool enable = false;
  if (read_typed_key(env, options, d, enable_key, Presence::required, &enable, kPoolNameTexts) < 0) return -1;
  if (enable) d->options |= kOptionEnableCluster;
  const int has_ip = read_name_key(env, options, d, pool_keys[pool_key::ip], Presence::optional, r.ip_address,
                                   sizeof r.ip_address, kPoolNameTexts);
  if (has_ip < 0) return -1;
  if (has_ip > 0 && !validate_ipv4(r.ip_address))
    return record_failure(d, VRA_ERR_IPV4, cat::invalid_ip_received, "", "Invalid IP received");
  if (has_ip == 0 && enable)
    return record_failure(d, VRA_ERR_MISSING, cat::data_received_does_not_contain, "", "JS input does not contain ip");
  if (read_name_key(env, options, d, server_key, Presence::required, r.virtual_server_name,
                    sizeof r.virtual_server_name, kPoolNameTexts) < 0 ||
      read_name_key(env, options, d, pool_keys[pool_key::cifsVirtualServerName], Presence::optional,
                    r.cifs_virtual_server_name, sizeof r.cifs_virtual_server_name, kPoolNameTexts) < 0)
    return -1;
  d->options |= kOptionCluster;
  return 0;
}

int get_create_pool_data(napi_env env, napi_value request, InstanceData* base) {
  auto* d = static_cast<PoolData*>(base);
  if (get_pool_space_data(env, request, d, kCreateSpace) || get_cluster_options_data(env, request, d)) {
    d->deviceList.reset();
    return -1;
  }
  return 0;
}

int get_change_pool_size_data(napi_env env, napi_value request, InstanceData* base) {
  return get_pool_space_data(env, request, static_cast<PoolData*>(base), kResizeSpace);
}

int get_move_pool_data(napi_env env, napi_value request, InstanceData* base) {
  auto* d = static_cast<PoolData*>(base);
  return get_pool_name_data(env, request, d) || get_device_list_info_from_request(env, request, d) ? -1 : 0;
}

// `state`, one of three words in any letter case.
int get_change_pool_state_data(napi_env env, napi_value request, InstanceData* base) {
  auto* d = static_cast<PoolData*>(base);
  const char* key = pool_keys[pool_key::state];
  char word[32] = {};
  if (read_name_key(env, request, d, pool_name_key(), Presence::required, d->poolName, sizeof d->poolName,
                    kPoolNameTexts) < 0 ||
      read_request_key(env, request, d, key, Presence::required,
                       [&] { return get_named_property_to_string(env, request, key, word, sizeof word); },
                       kPoolNameTexts) < 0)
    return -1;
  static constexpr NamedValue kStateWords[] = {
      {kStateActive, "activate"}, {kStateDeactive, "deactivate"}, {kStateMaintenance, "maintenance"}};
  if (const NamedValue* row = find_named_value(kStateWords, word)) {
    d->state = row->value;
    return 0;
  }
  return record_failure(d, VRA_ERR_INVALID_POOL_STATE, cat::received_invalid_pool_state_in_the_request, "",
                        "Received invalid pool state %s in the request", word);
}

int get_rename_pool_data(napi_env env, napi_value request, InstanceData* base) {
  auto* d = static_cast<PoolData*>(base);
  return read_name_key(env, request, d, pool_keys[pool_key::poolCurrentName], Presence::required, d->poolName,
                       sizeof d->poolName, kPoolNameTexts) < 0 ||
                 read_name_key(env, request, d, pool_keys[pool_key::poolNewName], Presence::required,
                               d->newPoolName, sizeof d->newPoolName, kPoolNameTexts) < 0
             ? -1
             : 0;
}

// ---- readers: settings, directory objects and the AD domain -------------------

// A boolean key setting an option when true. A present value of another
// type is refused (40008), never taken as false: "true" must not turn a
// setting off.
int read_option(napi_env env, napi_value request, PoolData* d, const char* key, Presence presence, uint64_t option,
                const ReaderTexts& texts = kReaderTexts) {
  bool value = false;
  const int rc = read_request_key(env, request, d, key, presence, [&] {
    return get_named_property_to_bool(env, request, key, &value, Strictness::strict);
  }, texts);
  if (rc > 0 && value) d->options |= option;
  return rc < 0 ? -1 : 0;
}

// A word compared with a fixed set (a longer text is no word of the set).
int read_word(napi_env env, napi_value request, PoolData* d, const char* key, char (&word)[32],
              const ReaderTexts& texts) {
  return read_request_key(env, request, d, key, Presence::unchecked,
                          [&] { return get_named_property_to_string(env, request, key, word, sizeof word); },
                          texts) < 0;
}

// `poolName`, `highWaterMarkFlag` and `watermarkValue` (at most 24 bytes).
int get_pool_watermark_set_data(napi_env env, napi_value request, InstanceData* base) {
  auto* d = static_cast<PoolData*>(base);
  const char* value_key = pool_keys[pool_key::watermarkValue];
  return read_name_key(env, request, d, pool_name_key(), Presence::required, d->poolName, sizeof d->poolName,
                       kWatermarkPoolTexts) < 0 ||
                 read_option(env, request, d, pool_keys[pool_key::highWaterMarkFlag], Presence::required,
                             kOptionHighWaterMark, kWatermarkTexts) ||
                 read_name_key(env, request, d, value_key, Presence::required, d->watermarkValue,
                               sizeof d->watermarkValue, kWatermarkTexts) < 0
             ? -1
             : 0;
}

// The media types, by the words a request names them with (in any letter
// case), and as answered.
constexpr NamedValue kMediaTypeWords[] = {
    {HRPT_MEDIA_HL, "hl"}, {HRPT_MEDIA_AD, "ad"}, {HRPT_MEDIA_TRUSTEE_INDEX, "trusteeindex"}, {HRPT_MEDIA_AES, "aes"}};
constexpr NamedValue kMediaTypeNames[] = {
    {HRPT_MEDIA_HL, "hl"}, {HRPT_MEDIA_AD, "ad"}, {HRPT_MEDIA_TRUSTEE_INDEX, "trustee index"}, {HRPT_MEDIA_AES, "aes"}};

const char* media_type_name(int32_t type) {
  const char* name = name_of_value(kMediaTypeNames, type);
  return name != nullptr ? name : "unknown";
}

// `poolName`, `mediaType` (one of four words) and `force`, all looked for
// before any is read.
int get_upgrade_pool_media_data(napi_env env, napi_value request, InstanceData* base) {
  auto* d = static_cast<PoolData*>(base);
  const char* type_key = pool_keys[pool_key::mediaType];
  const char* force_key = pool_keys[pool_key::force];
  char word[32] = {};
  if (require_keys(env, request, d, {pool_name_key(), type_key, force_key}, kPoolNameTexts) ||
      read_name_key(env, request, d, pool_name_key(), Presence::unchecked, d->poolName, sizeof d->poolName,
                    kPoolNameTexts) < 0 ||
      read_word(env, request, d, type_key, word, kPoolNameTexts) ||
      read_option(env, request, d, force_key, Presence::unchecked, kOptionForce, kPoolNameTexts))
    return -1;
  if (const NamedValue* row = find_named_value(kMediaTypeWords, word)) {
    d->upgradeMediaType = static_cast<int32_t>(row->value);
    return 0;
  }
  set_failure(d, VRA_ERR_MEDIA_TYPE, cat::received_invalid_pool_media_type_in_the_request, "",
              "Received invalid pool media type in the request");
  VRA_LOG_ERROR("%s: %s", d->description, word);
  return -1;
}

// `volumeName` and `action` (one of four words), looked for before either is
// read; a salvaged volume's `newVolumeName`.
int get_deleted_volume_action_data(napi_env env, napi_value request, InstanceData* base) {
  auto* d = static_cast<PoolData*>(base);
  const char* volume_key = comn_keys[comn_key::volumeName];
  const char* action_key = comn_keys[comn_key::action];
  char word[32] = {};
  if (require_keys(env, request, d, {volume_key, action_key}, kPoolNameTexts) ||
      read_name_key(env, request, d, volume_key, Presence::unchecked, d->volumeName, sizeof d->volumeName,
                    kPoolNameTexts) < 0 ||
      read_word(env, request, d, action_key, word, kPoolNameTexts))
    return -1;
  static constexpr NamedValue kActions[] = {{HRPT_DELETED_VOLUME_SALVAGE, "salvage"},
                                            {HRPT_DELETED_VOLUME_PAUSE, "pause"},
                                            {HRPT_DELETED_VOLUME_CONTINUE, "continue"},
                                            {HRPT_DELETED_VOLUME_PURGE, "purge"}};
  const NamedValue* found = find_named_value(kActions, word);
  if (found == nullptr) {
    return record_failure(d, VRA_ERR_DELETED_VOLUME_ACTION, cat::received_invalid_deleted_volume_action_in_the_request,
                          "", "Received invalid action %s for deleted volume in the request", word);
  }
  d->action = static_cast<int32_t>(found->value);
  if (d->action != HRPT_DELETED_VOLUME_SALVAGE) return 0;
  return read_name_key(env, request, d, pool_keys[pool_key::newVolumeName], Presence::required, d->newVolumeName,
                       sizeof d->newVolumeName, kQuotedTexts) < 0;
}

// UpdatePoolYQR: `poolName` and `force`.
int get_update_pool_yqr_data(napi_env env, napi_value request, InstanceData* base) {
  auto* d = static_cast<PoolData*>(base);
  return get_pool_name_data(env, request, d) ||
         read_option(env, request, d, pool_keys[pool_key::force], Presence::required, kOptionForce);
}

// `userName` (at most 255 bytes) and `password` (at most 127), never cut.
int get_test_ad_connection_data(napi_env env, napi_value request, InstanceData* base) {
  auto* d = static_cast<PoolData*>(base);
  return read_name_key(env, request, d, comn_keys[comn_key::userName], Presence::required, d->userName,
                       sizeof d->userName) < 0 ||
                 read_name_key(env, request, d, comn_keys[comn_key::password], Presence::required, d->password.text,
                               sizeof d->password.text) < 0
             ? -1
             : 0;
}

int get_ad_domain_details_data(napi_env env, napi_value request, InstanceData* base) {
  auto* d = static_cast<PoolData*>(base);
  return get_pool_name_data(env, request, d) ||
         read_option(env, request, d, pool_keys[pool_key::fetchContainer], Presence::required, kOptionFetchContainer);
}

// The five required keys are looked for first; then the AD domain record is
// made and filled: the pool's name, the domain, the container, the NetBIOS
// name and the optional description, none of them cut.
int get_pool_join_ad_data(napi_env env, napi_value request, InstanceData* base) {
  auto* d = static_cast<PoolData*>(base);
  const char* domain_key = pool_keys[pool_key::domain];
  const char* netbios_key = pool_keys[pool_key::netBIOS];
  const char* container_key = pool_keys[pool_key::container];
  const char* precreated_key = pool_keys[pool_key::usePrecreatedObject];
  if (require_keys(env, request, d, {pool_name_key(), domain_key, netbios_key, container_key, precreated_key},
                   kReaderTexts))
    return -1;
  auto* record = static_cast<hrpt_ad_domain_record*>(calloc(1, sizeof(hrpt_ad_domain_record)));
  if (record == nullptr) {
    return record_failure(d, VRA_ERR_NO_MEMORY, cat::memory_allocation_failure, "",
                          "Failed to allocate memory to store pool info for joining to ad domain");
  }
  d->adRecord.reset(record);
  return read_name_key(env, request, d, pool_name_key(), Presence::unchecked, d->poolName, sizeof d->poolName) < 0 ||
                 read_name_key(env, request, d, domain_key, Presence::unchecked, record->domain,
                               sizeof record->domain) < 0 ||
                 read_name_key(env, request, d, container_key, Presence::unchecked, record->container,
                               sizeof record->container) < 0 ||
                 read_name_key(env, request, d, netbios_key, Presence::unchecked, record->netbios_name,
                               sizeof record->netbios_name) < 0 ||
                 read_name_key(env, request, d, comn_keys[comn_key::description], Presence::optional,
                               record->description, sizeof record->description) < 0 ||
                 read_option(env, request, d, precreated_key, Presence::unchecked, kOptionPrecreated)
             ? -1
             : 0;
}

int get_modify_pool_autodiscard_data(napi_env env, napi_value request, InstanceData* base) {
  auto* d = static_cast<PoolData*>(base);
  return get_pool_name_data(env, request, d) ||
         read_option(env, request, d, pool_keys[pool_key::autoDiscard], Presence::required, kOptionAutoDiscard);
}

// ---- work functions ----------------------------------------------------------

constexpr CallFailure kPoolInfoFailure[] = {{0, cat::failed_to_get_pool_info}};

// Answer texts, written by the works below.
void write_pools_text(PoolData* d);
void write_pool_text(PoolData* d);

void get_pool_list(napi_env, void* raw) {
  PoolData* d = pool_of(raw);
  storage_work(d, Authorise::by_dn, cat::failed_to_get_the_list_of_pools, "on server",
               STORAGE_ENTRY(HRPT_GetPoolListAndMetadata), [&] {
                 hrpt_pool_metadata_record* list = nullptr;
                 int32_t count = 0;
                 const int32_t rc = HRPT_GetPoolListAndMetadata(&list, &count);
                 d->pools.reset(list, count);
                 return rc;
               });
  if (d->error_code == 0) write_pools_text(d);
}

// No room to hold a pool's details: the request fails.
constexpr Refusal kNoRoomForDetails = {VRA_ERR_NO_MEMORY, cat::memory_allocation_failure, "Failed to allocate memory",
                                       false};

// An active pool's media type and number of deleted volumes; a failure only
// leaves the answer partial.
void read_active_pool_details(PoolData* d, hrpt_pool_metadata_record& m) {
  // The library writes up to HRPT_MEDIA_TYPE_SIZE bytes; the record's own
  // field keeps what fits.
  char media_type[HRPT_MEDIA_TYPE_SIZE + 1] = {};
  int32_t rc = HRPT_GetPoolExtMetadata == nullptr
                   ? VRA_ERR_LIBRARY
                   : HRPT_GetPoolExtMetadata(d->poolName, &d->highWaterMark, &d->lowWaterMark, media_type,
                                             d->lssType, &d->lastRebuildTime);
  if (rc == 0) {
    copy_text(m.media_type, media_type);
  } else {
    d->partialData = 1;
    VRA_LOG_ERROR("Failed to get media type for %s due to error %d", d->poolName, rc);
  }

  void* volumes = nullptr;
  int32_t count = 0;
  rc = HRPT_GetVolumesOnPool == nullptr ? VRA_ERR_LIBRARY
                                        : HRPT_GetVolumesOnPool(d->poolName, &volumes, &count, kDeletedVolumes);
  free(volumes);  // only the count is answered
  if (rc == 0) {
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
  if (!storage_call(d, Locking::held, kPoolInfoFailure, d->poolName, STORAGE_ENTRY(HRPT_GetPoolDeviceList), [&] {
        hrpt_pool_device_record* raw = nullptr;
        const int32_t rc = HRPT_GetPoolDeviceList(d->poolName, &raw, &count);
        list.reset(raw);
        return rc;
      }))
    return false;
  if (count <= 0 || list == nullptr) return true;
  auto* devices = static_cast<hrpt_device_record*>(calloc(count, sizeof(hrpt_device_record)));
  if (devices == nullptr) {
    refuse(d, kNoRoomForDetails, "");
    return false;
  }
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
  if (m.pool.segments == nullptr || segments > INT32_MAX) {
    d->partialData = 1;
    VRA_LOG_ERROR("No segment list for the %u segments of %s", segments, d->poolName);
    return;
  }
  auto* partitions = static_cast<hrpt_partition_record*>(calloc(segments, sizeof(hrpt_partition_record)));
  if (partitions == nullptr) {
    refuse(d, kNoRoomForDetails, "");
    return;
  }
  m.partitions = partitions;
  m.partition_count = static_cast<int32_t>(segments);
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
  storage_work(d, Authorise::by_guid, [&] {
    auto* record = static_cast<hrpt_pool_metadata_record*>(calloc(1, sizeof(hrpt_pool_metadata_record)));
    if (record == nullptr) {
      refuse(d, kNoRoomForDetails, "");
      return;
    }
    d->pools.reset(record, 1);
    copy_text(record->pool.name, d->poolName);
    if (!storage_call(d, Locking::held, kPoolInfoFailure, d->poolName, STORAGE_ENTRY(HRPT_GetPoolInfo),
                      [&] { return HRPT_GetPoolInfo(&record->pool, HRPT_POOL_WITH_LISTS); }))
      return;
    if (record->pool.state == kStateActive) read_active_pool_details(d, *record);
    if (read_pool_devices(d, *record)) read_segment_partitions(d, *record);
  });
  if (d->error_code == 0) write_pool_text(d);
}

void get_cluster_pool_name(napi_env, void* raw) {
  PoolData* d = pool_of(raw);
  storage_work(d, Authorise::by_guid, cat::failed_to_get_the_cluster_pool_name, d->poolName,
               STORAGE_ENTRY(HRPT_GetClusterPoolNames), [&] { return HRPT_GetClusterPoolNames(&d->clusterNames); });
}

// Reads the plain pool record under the lock already held; false after
// recording the failure with the given description.
bool read_plain_pool(PoolData* d, PlainPool& pool, const char* description, int index = cat::failed_to_get_pool_info) {
  const CallFailure failure[] = {{0, index, description}};
  return storage_call(d, Locking::held, failure, d->poolName, STORAGE_ENTRY(HRPT_GetPoolInfo),
                      [&] { return HRPT_GetPoolInfo(&pool.record, HRPT_POOL_PLAIN); });
}

// Under the lock: the pool is read, and has a move going on (else 40204).
bool pool_has_move(PoolData* d) {
  PlainPool pool(d->poolName);
  if (!read_plain_pool(d, pool, "Unable to get pool info.")) return false;
  if (pool.record.flags & POOL_MOVE) return true;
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
    if ((pool.record.flags & POOL_SHARED) && pool.record.state == kStateActive) {
      char message[kMessageBound + 1] = {};
      if (int rc = get_current_node_info(getpid(), d->clusterNode, message, kMessageBound))
        return set_failure(d, rc, cat::failed_to_get_node_information, "", "%s", message);
    }
    const CallFailure failure[] = {{0, cat::failed_to_get_pool_extended_metadata}};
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
                 d->deletedVolumes.reset(list);
                 if (rc == ZERR_VOLUME_NOT_FOUND) return 0;
                 d->count = count;
                 return rc;
               });
}

void get_pool_move_info(napi_env, void* raw) {
  PoolData* d = pool_of(raw);
  storage_work(d, Authorise::by_guid, [&] {
    if (!pool_has_move(d)) return;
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
    if (!storage_call(d, Locking::held, kFstrimFailure, d->poolName, STORAGE_ENTRY(HRPT_GetFstrimState), [&] {
          return HRPT_GetFstrimState(d->poolName, &d->fstrimRunning, &d->finishedTime, &d->bytesTrimmed, 0);
        }))
      return;
    storage_call(d, Locking::held, kAutoDiscardFailure, d->poolName, STORAGE_ENTRY(HRPT_GetPoolAutoDiscardState), [&] {
      uint32_t enabled = 0;
      const int32_t rc = HRPT_GetPoolAutoDiscardState(d->poolName, &enabled);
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
                 const int32_t rc = HRPT_GetPoolDeviceListV2(d->poolName, &list, &d->count);
                 d->poolDevices.reset(list);
                 return rc;
               });
}

// Finds the cluster resource of a pool, under its own name "<POOL>_SERVER"
// (into resource, upper-cased by the lookup, so that the pool name keeps its
// letters), and with node also the node this server is. False after
// recording the failure (row 102).
bool find_pool_resource(PoolData* d, const char* pool, char (&resource)[QLM_RESOURCE_NAME_SIZE], char* node) {
  if (!make_pool_resource_name(pool, resource)) {
    set_failure(d, VRA_ERR_BAD_VALUE, cat::failed_to_find_resource_for_pool, "", "Failed to find resource for pool");
    VRA_LOG_ERROR("%s %s: its resource name would be longer than %zu bytes", d->description, pool,
                  QLM_RESOURCE_NAME_SIZE - 1);
    return false;
  }
  qlm_resource_info_record found{};
  char message[kMessageBound + 1] = {};
  if (int rc = get_cluster_resource_and_node_info(resource, &found, node, message, kMessageBound)) {
    set_failure(d, rc, cat::failed_to_find_resource_for_pool, "", "%s", message);
    return false;
  }
  return true;
}

// The pool's cluster resource is looked up before the lock is taken.
void check_pool_for_ad_join(napi_env, void* raw) {
  PoolData* d = pool_of(raw);
  storage_work_unlocked(d, Authorise::by_guid, [&] {
    char resource[QLM_RESOURCE_NAME_SIZE];
    if (!find_pool_resource(d, d->poolName, resource, nullptr)) return;
    const CallFailure failure[] = {{0, cat::failed_to_check_if_pool_is_ready_for_ad_join}};
    storage_call(d, Locking::locked, failure, d->poolName, STORAGE_ENTRY(HRPT_IsPoolReadyForADJoin),
                 [&] { return HRPT_IsPoolReadyForADJoin(d->poolName, &d->adReadiness, resource, 0); });
  });
}

// ---- lifecycle changes -----------------------------------------------------------

void create_pool(napi_env, void* raw) {
  PoolData* d = pool_of(raw);
  storage_work(d, Authorise::by_guid, cat::failed_to_create_pool, d->poolName, STORAGE_ENTRY(HRPT_CreatePoolV2), [&] {
    const hrpt_cluster_pool_record* cluster = nullptr;
    if (d->options & kOptionCluster) {
      if (d->clusterOptions.cifs_virtual_server_name[0] != '\0') d->clusterOptions.flags |= kClusterCifsName;
      if (d->options & kOptionEnableCluster) d->clusterOptions.flags |= kClusterEnable;
      cluster = &d->clusterOptions;
    }
    const bool on_partition = d->options & kOptionPartition;
    const uint32_t options = (d->options & kOptionShareOverride) ? HRPT_CREATE_POOL_SHARE_OVERRIDE : 0;
    return HRPT_CreatePoolV2(d->poolName, on_partition ? nullptr : d->deviceList.get(), on_partition ? 0 : d->count,
                             cluster, options, on_partition ? d->partition : nullptr);
  });
}

void change_pool_size(napi_env, void* raw) {
  PoolData* d = pool_of(raw);
  storage_work(d, Authorise::by_guid, cat::failed_to_change_pool_size, d->poolName, STORAGE_ENTRY(HRPT_ExpandPoolV2),
               [&] {
                 const bool on_partition = d->options & kOptionPartition;
                 return HRPT_ExpandPoolV2(d->poolName, on_partition ? nullptr : d->deviceList.get(),
                                          on_partition ? 0 : d->count, on_partition ? d->partition : nullptr);
               });
}

void move_pool(napi_env, void* raw) {
  PoolData* d = pool_of(raw);
  const CallFailure failure[] = {{0, cat::failed_to_move_pool, "Failed to move pool"}};
  storage_work(d, Authorise::by_guid, failure, d->poolName, STORAGE_ENTRY(HRPT_MovePoolV2),
               [&] { return HRPT_MovePoolV2(d->poolName, d->deviceList.get(), d->count); });
}

// Volumes are dismounted before a pool leaves the active state.
void change_pool_state(napi_env, void* raw) {
  PoolData* d = pool_of(raw);
  const uint32_t state = static_cast<uint32_t>(d->state);
  storage_work(d, Authorise::by_guid, [&] {
    const CallFailure dismount[] = {{0, cat::failed_to_dismount_volumes_for_deactivating_pool}};
    if (state != kStateActive &&
        !storage_call(d, Locking::held, dismount, d->poolName, STORAGE_ENTRY(HRPT_DismountAllVolumesFromPool),
                      [&] { return HRPT_DismountAllVolumesFromPool(d->poolName); }))
      return;
    const CallFailure change[] = {{0, cat::failed_to_change_pool_state}};
    storage_call(d, Locking::held, change, d->poolName, STORAGE_ENTRY(HRPT_ChangePoolState),
                 [&] { return HRPT_ChangePoolState(d->poolName, state, 0); });
  });
}

// Whether the pool is shared, from its plain record (row 100).
bool is_shared_pool(PoolData* d, bool* shared) {
  PlainPool pool(d->poolName);
  if (!read_plain_pool(d, pool, "Failed to check if the pool is shared or not.",
                       cat::failed_to_check_if_the_pool_is_shared_or_not))
    return false;
  *shared = (pool.record.flags & POOL_SHARED) != 0;
  return true;
}

// A pool's cluster status as the volume manager words it, whole and
// terminated.
struct ClusterStatus {
  char text[HRPT_CLUSTER_STATUS_SIZE + 1] = {};
  bool is(const char* word) const { return strcasecmp(text, word) == 0; }
};

// Asks the volume manager for a pool's cluster status; its result.
int32_t query_cluster_status(const char* pool, ClusterStatus& status) {
  memset(status.text, 0, sizeof status.text);
  return HRPT_GetClusterPoolStatus(pool, status.text, 0);
}

// Waits for a pool's cluster resource to report the wanted status: up to
// kStatusPolls queries, a second apart. False after recording the failure:
// the query's result, 40611 when the resource is not found, 40602 when the
// status never came.
bool wait_for_resource_status(PoolData* d, const char* pool, const char* wanted, int index,
                              const char* description) {
  int32_t code = VRA_ERR_CLUSTER;
  for (int poll = 0; poll < kStatusPolls; ++poll) {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    ClusterStatus status;
    const int32_t rc = HRPT_GetClusterPoolStatus == nullptr ? VRA_ERR_LIBRARY : query_cluster_status(pool, status);
    if (rc != 0) {
      code = rc;
      break;
    }
    if (status.is("not found")) {
      code = VRA_ERR_RESOURCE_NOT_FOUND;
      break;
    }
    if (status.is(wanted)) return true;
  }
  set_failure(d, code, index, "", "%s", description);
  VRA_LOG_ERROR("%s %s due to error %d", description, pool, code);
  return false;
}

// Asks the cluster to bring a resource to a state ("offline", or "online" on
// a node).
bool set_cluster_resource(PoolData* d, Locking locking, const char* resource, const char* state, const char* node,
                          int index, const char* description) {
  const CallFailure failure[] = {{0, index, description}};
  return storage_call(d, locking, failure, resource, STORAGE_ENTRY(HRPT_SetClusterResource),
                      [&] { return HRPT_SetClusterResource(resource, state, node); });
}

// How DeletePool and RenamePool word a resource that does not go offline.
struct OfflineTexts {
  const char* set;
  const char* wait;
};
constexpr OfflineTexts kDeleteOffline = {"Failed to set pool resource to offline state",
                                         "Pool resource failed to go to offline state"};
constexpr OfflineTexts kRenameOffline = {"Failed to set cluster resource to offline state",
                                         "Cluster resource failed to go to offline state"};

bool take_resource_offline(PoolData* d, Locking locking, const char* resource, const OfflineTexts& texts) {
  return set_cluster_resource(d, locking, resource, "offline", nullptr,
                              cat::failed_to_set_pool_resource_to_offline_state, texts.set) &&
         wait_for_resource_status(d, d->poolName, "offline", cat::pool_resource_failed_to_go_to_offline_state,
                                  texts.wait);
}

// A shared pool's resource goes offline first; a pool the cluster does not
// know is deleted as a local one. The lock is held throughout, the waits
// included, so that nothing else changes the pool meanwhile.
void delete_pool(napi_env, void* raw) {
  PoolData* d = pool_of(raw);
  storage_work(d, Authorise::by_guid, [&] {
    bool shared = false;
    if (!is_shared_pool(d, &shared)) return;
    if (shared) {
      ClusterStatus status;
      const CallFailure failures[] = {
          {2, cat::failed_to_get_shared_pool_status_for_deletion, nullptr, VRA_ERR_POOL_STATUS},
          {0, cat::failed_to_get_shared_pool_status_for_deletion}};
      if (!storage_call(d, Locking::held, failures, d->poolName, STORAGE_ENTRY(HRPT_GetClusterPoolStatus),
                        [&] { return query_cluster_status(d->poolName, status); }))
        return;
      if (status.is("not found")) {
        VRA_LOG_INFO("No cluster resource for the shared pool %s: deleted as a local pool", d->poolName);
      } else if (!status.is("offline")) {
        char resource[QLM_RESOURCE_NAME_SIZE];
        if (!find_pool_resource(d, d->poolName, resource, nullptr) ||
            !take_resource_offline(d, Locking::held, resource, kDeleteOffline))
          return;
      }
    }
    const CallFailure failure[] = {{0, cat::failed_to_delete_pool}};
    storage_call(d, Locking::held, failure, d->poolName, STORAGE_ENTRY(HRPT_DeletePool),
                 [&] { return HRPT_DeletePool(d->poolName, 0); });
  });
}

// After a failed rename a shared pool is left deactivated, its volumes
// dismounted, as its resource is offline; the rename's failure stays the
// answer and what these calls answer is logged.
void leave_deactivated(PoolData* d) {
  int32_t rc = HRPT_DismountAllVolumesFromPool == nullptr ? VRA_ERR_LIBRARY
                                                          : HRPT_DismountAllVolumesFromPool(d->poolName);
  if (rc != 0) VRA_LOG_ERROR("Failed to dismount volumes of %s after a failed rename due to error %d", d->poolName, rc);
  rc = HRPT_ChangePoolState == nullptr ? VRA_ERR_LIBRARY
                                       : HRPT_ChangePoolState(d->poolName, kStateDeactive, kStateForRename);
  if (rc != 0) VRA_LOG_ERROR("Failed to deactivate %s after a failed rename due to error %d", d->poolName, rc);
}

// Before a shared pool is renamed: the new resource name must fit whole (a
// cut name would name another resource), and the pool's resource, found
// under its cluster status, goes offline. Outside the lock; false after
// recording the failure.
bool take_renamed_pool_offline(PoolData* d, char (&resource)[QLM_RESOURCE_NAME_SIZE],
                               char (&renamed)[QLM_RESOURCE_NAME_SIZE]) {
  if (!make_pool_resource_name(d->newPoolName, renamed)) {
    set_failure(d, VRA_ERR_BAD_VALUE, cat::failed_to_rename_resource, "", "Failed to rename resource");
    VRA_LOG_ERROR("%s %s: the resource name of %s would be longer than %zu bytes", d->description, d->poolName,
                  d->newPoolName, QLM_RESOURCE_NAME_SIZE - 1);
    return false;
  }
  ClusterStatus status;
  const CallFailure failure[] = {{0, cat::failed_to_get_cluster_resource_status_for_renaming_pool,
                                  "Failed to get cluster resource status for renaming pool"}};
  if (!storage_call(d, Locking::unlocked, failure, d->poolName, STORAGE_ENTRY(HRPT_GetClusterPoolStatus),
                    [&] { return query_cluster_status(d->poolName, status); }))
    return false;
  if (status.is("not found")) {
    set_failure(d, VRA_ERR_RESOURCE_NOT_FOUND, cat::cluster_resource_not_found, "", "Resource not found");
    VRA_LOG_ERROR("%s for %s", d->description, d->poolName);
    return false;
  }
  if (!find_pool_resource(d, d->poolName, resource, nullptr)) return false;
  return status.is("offline") || take_resource_offline(d, Locking::unlocked, resource, kRenameOffline);
}

// The pool is activated for the rename and renamed, under one lock; a shared
// pool that could not be renamed is left deactivated. True when renamed.
bool rename_pool_locked(PoolData* d, bool shared) {
  bool done = false;
  storage_locked(d, [&] {
    const CallFailure activate[] = {{0, cat::failed_to_change_pool_state_to_active_for}};
    if (!storage_call(d, Locking::held, activate, d->poolName, STORAGE_ENTRY(HRPT_ChangePoolState),
                      [&] { return HRPT_ChangePoolState(d->poolName, kStateActive, kStateForRename); })) {
      copy_text(d->args, HRPT_NAME_SIZE, d->poolName);
      return;
    }
    const CallFailure rename[] = {{0, cat::failed_to_rename_pool, "Failed to rename pool"}};
    done = storage_call(d, Locking::held, rename, d->poolName, STORAGE_ENTRY(HRPT_RenamePool),
                        [&] { return HRPT_RenamePool(d->poolName, d->newPoolName, 0, 0); });
    if (!done && shared) leave_deactivated(d);
  });
  return done;
}

// After a shared pool's rename, outside the lock: its resource takes the new
// name and comes online on this node.
void bring_renamed_pool_online(PoolData* d, char (&resource)[QLM_RESOURCE_NAME_SIZE],
                               const char (&renamed)[QLM_RESOURCE_NAME_SIZE]) {
  const CallFailure failure[] = {{0, cat::failed_to_rename_resource, "Failed to rename resource"}};
  if (!storage_call(d, Locking::unlocked, failure, resource, STORAGE_ENTRY(HRPT_RenameResource),
                    [&] { return HRPT_RenameResource(resource, renamed); })) {
    if (d->error_code >= 1 && d->error_code <= 30) d->error_code = convert_clstr_code_to_napi_code(d->error_code);
    return;
  }
  char node[QLM_NODE_NAME_SIZE] = {};
  if (find_pool_resource(d, d->newPoolName, resource, node) &&
      set_cluster_resource(d, Locking::unlocked, resource, "online", node,
                           cat::failed_to_set_cluster_resource_to_online_state,
                           "Failed to set cluster resource to online state"))
    wait_for_resource_status(d, d->newPoolName, "running", cat::pool_resource_failed_to_go_to_online_state,
                             "Cluster resource failed to go to online state after pool rename");
}

// The rename runs in two locked sections; a shared pool's cluster steps run
// outside the lock: before, its resource goes offline; after, it is renamed
// "<NEW>_SERVER" and brought online on this node.
void rename_pool(napi_env, void* raw) {
  PoolData* d = pool_of(raw);
  storage_work_unlocked(d, Authorise::by_guid, [&] {
    bool shared = false;
    if (!storage_locked(d, [&] { is_shared_pool(d, &shared); }) || d->error_code != 0) return;
    char resource[QLM_RESOURCE_NAME_SIZE] = {};
    char renamed[QLM_RESOURCE_NAME_SIZE] = {};
    if (shared && !take_renamed_pool_offline(d, resource, renamed)) return;
    if (rename_pool_locked(d, shared) && shared) bring_renamed_pool_online(d, resource, renamed);
  });
}

// The trim state of a pool whose move has just ended. The move cannot be
// undone by then: what cannot be read is logged and answered "Not known".
void read_moved_pool_trim_state(PoolData* d) {
  PlainPool pool(d->poolName);
  int32_t rc = HRPT_GetPoolInfo == nullptr ? VRA_ERR_LIBRARY : HRPT_GetPoolInfo(&pool.record, HRPT_POOL_PLAIN);
  if (rc != 0) {
    VRA_LOG_ERROR("Unable to get pool info. %s due to error %d", d->poolName, rc);
    copy_text(d->moveFstrimState, "Not known");
    return;
  }
  const uint8_t(&discard)[8] = pool.record.discard_supported;
  if (std::all_of(std::begin(discard), std::end(discard), [](uint8_t b) { return b == 0; })) {
    copy_text(d->moveFstrimState, "Not applicable");
    return;
  }
  rc = HRPT_GetFstrimState == nullptr
           ? VRA_ERR_LIBRARY
           : HRPT_GetFstrimState(d->poolName, &d->fstrimRunning, &d->finishedTime, &d->bytesTrimmed, 0);
  if (rc != 0) {
    VRA_LOG_ERROR("Failed to get pool fstrim state %s due to error %d", d->poolName, rc);
    copy_text(d->moveFstrimState, "Not known");
    return;
  }
  copy_text(d->moveFstrimState, d->fstrimRunning ? "Running" : "Not running");
}

// Ends a pool's move once its copy is complete.
void finalize_pool_move(napi_env, void* raw) {
  PoolData* d = pool_of(raw);
  storage_work(d, Authorise::by_guid, [&] {
    if (!pool_has_move(d)) return;
    copy_text(d->moveInfo.reference_name, d->poolName);
    const CallFailure info[] = {{0, cat::failed_to_get_the_pool_move_info, "Failed to get the pool move info"}};
    if (!storage_call(d, Locking::held, info, d->poolName, STORAGE_ENTRY(HRPT_GetMoveInfo),
                      [&] { return HRPT_GetMoveInfo(&d->moveInfo); }))
      return;
    const hrpt_move_info_record& move = d->moveInfo;
    const bool copied = move.done_blocks == move.total_blocks &&
                        strncmp(move.target_status, "Active", sizeof move.target_status) == 0;
    if (!copied) {
      set_failure(d, VRA_ERR_MOVE_IN_PROGRESS, cat::pool_move_is_in_progress, "", "Pool move is in progress");
      VRA_LOG_ERROR("%s: %s", d->description, d->poolName);
      return;
    }
    const CallFailure finalize[] = {{0, cat::unable_to_finailze_pool_move, "Unable to finailze pool move."}};
    if (!storage_call(d, Locking::held, finalize, d->poolName, STORAGE_ENTRY(HRPT_DeleteMovePool),
                      [&] { return HRPT_DeleteMovePool(d->poolName, 0); }))
      return;
    read_moved_pool_trim_state(d);
  });
}

// ---- settings, directory objects and the AD domain ------------------------------

void set_pool_watermark(napi_env, void* raw) {
  PoolData* d = pool_of(raw);
  const uint32_t high = (d->options & kOptionHighWaterMark) ? 1 : 0;
  storage_work(d, Authorise::by_guid, cat::failed_to_set_pool_watermark, d->poolName,
               STORAGE_ENTRY(HRPT_ModifyPoolWaterMark),
               [&] { return HRPT_ModifyPoolWaterMark(d->poolName, high, d->watermarkValue); });
}

void pool_fstrim(napi_env, void* raw) {
  PoolData* d = pool_of(raw);
  storage_work(d, Authorise::by_guid, cat::failed_to_perform_pool_fstrim, d->poolName, STORAGE_ENTRY(HRPT_FstrimPool),
               [&] { return HRPT_FstrimPool(d->poolName, 0, 0, &d->bytesTrimmed, 1, 0); });
}

// Forced, the mode follows the media type: one for the odd types ("ad",
// "aes"), another for the even ones ("hl", "trusteeindex").
void upgrade_pool_media(napi_env, void* raw) {
  PoolData* d = pool_of(raw);
  const int32_t type = d->upgradeMediaType;
  const int32_t mode = !(d->options & kOptionForce) ? HRPT_UPGRADE_PLAIN
                       : (type % 2) != 0            ? HRPT_UPGRADE_FORCE_ODD
                                                    : HRPT_UPGRADE_FORCE_EVEN;
  storage_work(d, Authorise::by_guid, cat::failed_to_upgrade_pool_media, d->poolName,
               STORAGE_ENTRY(HRPT_UpgradePoolMediaFormatV2),
               [&] { return HRPT_UpgradePoolMediaFormatV2(d->poolName, mode, type); });
}

void deleted_volume_action(napi_env, void* raw) {
  PoolData* d = pool_of(raw);
  storage_work(d, Authorise::by_guid, cat::failed_to_perform_deleted_volume_action, d->volumeName,
               STORAGE_ENTRY(HRPT_DeletedVolumeActionV2),
               [&] { return HRPT_DeletedVolumeActionV2(d->volumeName, d->newVolumeName, d->action); });
}

// A pool's directory object: its failures name no object.
constexpr DirectoryObject kPoolDirectoryObject = {
    &HRPT_GetPoolYQRName,
    "HRPT_GetPoolYQRName",
    &HRPT_UpdatePoolYQR,
    "HRPT_UpdatePoolYQR",
    {0, cat::unable_to_fetch_yqr_object, "Unable to fetch YQR object"},
    {0, cat::failed_to_update_pool_yqr_object},
    [](StorageData* d, const char* pool, const char* object) {
      set_failure(d, ZERR_HRPT_OBJECT_EXISTS, cat::yqr_already_contains_an_object_name, "",
                  "YQR already contains an object name.");
      VRA_LOG_ERROR("%s %s: %s", d->description, pool, object);
    },
};

// Under the lock: the pool is read, and is active (else 23357).
bool pool_is_active(PoolData* d) {
  PlainPool pool(d->poolName);
  if (!read_plain_pool(d, pool, "Unable to get pool info.")) return false;
  if (pool.record.state == kStateActive) return true;
  set_failure(d, ZERR_HRPT_POOL_NOT_ACTIVE, cat::pool_not_in_active_state, "", "Pool not in active state.");
  VRA_LOG_ERROR("%s %s", d->description, d->poolName);
  return false;
}

// UpdatePoolYQR: an active pool gets a directory object, or with `force` has
// its object replaced; the library's message tells why an update failed.
void update_pool_yqr(napi_env, void* raw) {
  PoolData* d = pool_of(raw);
  storage_work(d, Authorise::by_guid, [&] {
    if (pool_is_active(d)) update_directory_object(d, kPoolDirectoryObject, d->poolName, d->options & kOptionForce);
  });
}

// Any failed login reads as invalid credentials, whatever the library says.
// The password goes to the library and nowhere else.
void test_ad_connection(napi_env, void* raw) {
  PoolData* d = pool_of(raw);
  const CallFailure failure[] = {
      {0, cat::failed_to_test_ad_connection, "Failed to test AD connection", VRA_ERR_AD_CREDENTIALS}};
  storage_work(d, Authorise::by_guid, failure, d->userName, STORAGE_ENTRY(HRPT_PerformKinit),
               [&] { return HRPT_PerformKinit(d->userName, d->password.text); });
}

// The AD utility's results (2 to 255) and the codes and descriptions they
// are answered with; any other result of that range is unknown.
struct ADUtilResult {
  int32_t result;
  int32_t code;
  const char* description;
};
constexpr ADUtilResult kADUtilResults[] = {
    {2, 40901, "AD_Util: Context input is empty"},
    {3, 40902, "AD_Util: ldap search failed"},
    {4, 40903, "AD_Util: Context does not exist"},
    {5, 40904, "AD_Util: Invalid Value"},
    {6, 40905, "AD_Util: Pre-created object does not exist"},
    {7, 40906, "AD_Util: Already Joined to Domain"},
    {8, 40907, "AD_Util: Invalid Credentials"},
    {9, 40908, "AD_Util: Multiple activity selected"},
    {10, 40909, "AD_Util: Cluster resource DN is not provided"},
    {11, 40910, "AD_Util: Cluster resource DN is invalid"},
    {12, 40911, "AD_Util: Cluster node is not joined to domain"},
    {13, 40912, "AD_Util: CIFS conf file is not available"},
    {14, 40913, "AD_Util: Duplicate computer name"},
    {15, 40914, "AD_Util: Container conflict"},
    {16, 40915, "AD_Util: CIFS is not enabled for resource"},
    {17, 40916, "AD_Util: No volumes in resource"},
    {18, 40917, "AD_Util: Failed to find Domain controller"},
    {19, 40918, "AD_Util: No sufficient rights"},
    {20, 40919, "AD_Util: Computer object does not exist"},
    {21, 40920, "AD_Util: Reverse lookup failed"},
    {22, 40921, "AD_Util: Domain name is not provided"},
    {23, 40922, "AD_Util: Pool DN resolve failed"},
    {24, 40923, "AD_Util: Cluster resource is not joined to domain"},
    {255, 40924, "AD_Util: Init is not performed"},
};
constexpr ADUtilResult kADUtilUnknown = {0, 40900, "AD_Util: Unknown error"};

// A failed AD utility call (the operation's row already recorded): a result
// from 2 to 255 is answered with its code and description; any other keeps
// the library's number and the operation's description.
void convert_ad_util_code_to_napi_code(PoolData* d) {
  const int32_t result = d->error_code;
  if (result < 2 || result > 255) return;
  const ADUtilResult* row = &kADUtilUnknown;
  for (const ADUtilResult& r : kADUtilResults)
    if (r.result == result) row = &r;
  set_failure(d, row->code, d->error_index, "", "%s", row->description);
}

// An AD utility call under the lock: on failure the operation's row, and the
// result converted when the call itself failed.
template <class Call>
bool ad_util_call(PoolData* d, Locking locking, int index, const char* description, bool entry_bound,
                  const char* entry, Call&& call) {
  const CallFailure failure[] = {{0, index, description}};
  if (storage_call(d, locking, failure, d->poolName, entry_bound, entry, call)) return true;
  if (d->error_index == index) convert_ad_util_code_to_napi_code(d);
  return false;
}

// The server's AD container: the value of the first line "CONFIG_PVFAD_CONTEXT="
// of the first file (in name order) matching /etc/sysconfig/tarvik/pvfad*, its
// line end and one pair of surrounding double quotes taken off. A value that
// would not fit (at most size - 1 bytes) is refused, never cut. 0 or -1.
constexpr const char* kPvfadPattern = "/etc/sysconfig/tarvik/pvfad*";

int get_server_ad_container(char* container, size_t size) {
  std::string path;
  glob_t found{};
  if (glob(kPvfadPattern, GLOB_NOSORT, nullptr, &found) == 0)
    for (size_t i = 0; i < found.gl_pathc; ++i)
      if (path.empty() || strcmp(found.gl_pathv[i], path.c_str()) < 0) path = found.gl_pathv[i];
  globfree(&found);
  if (path.empty()) {
    VRA_LOG_ERROR("No pvfad config file (%s) to get server container information", kPvfadPattern);
    return -1;
  }
  FILE* file = fopen(path.c_str(), "re");
  if (file == nullptr) {
    VRA_LOG_ERROR("Failed to open pvfad config file to get server container information due to error %d", errno);
    return -1;
  }
  const int result = read_pvfad_context(file, path.c_str(), container, size);
  fclose(file);
  return result;
}

// Under the lock: the default domain controller and its address, then the
// pool's domain and NetBIOS name.
void read_domain_details(PoolData* d, hrpt_ad_domain_record& record) {
  // The library writes up to HRPT_DC_NAME_SIZE bytes; the name stays terminated.
  char controller[HRPT_DC_NAME_SIZE + 1] = {};
  const CallFailure dc[] = {
      {0, cat::failed_to_get_domain_controller_information, "Failed to get domain controller information"}};
  if (!storage_call(d, Locking::held, dc, d->poolName, STORAGE_ENTRY(HRPT_GetDefaultDC),
                    [&] { return HRPT_GetDefaultDC(controller); }))
    return;
  if (hostname_to_ip(controller, d->dcAddress) != 0) {
    set_failure(d, VRA_ERR_DC_ADDRESS, cat::failed_to_get_domain_controller_ip_information, "",
                "Failed to get domain controller IP information");
    VRA_LOG_ERROR("%s: %s", d->description, controller);
    return;
  }
  ad_util_call(d, Locking::held, cat::failed_to_get_domain_details, "Failed to get domain details",
               STORAGE_ENTRY(HRPT_GetADDomainDetails),
               [&] { return HRPT_GetADDomainDetails(d->poolName, record.domain, record.netbios_name); });
}

// The domain details and, asked for, the server's AD container, read from
// its file before the lock is taken.
void get_ad_domain_details(napi_env, void* raw) {
  PoolData* d = pool_of(raw);
  storage_work_unlocked(d, Authorise::by_guid, [&] {
    auto* record = static_cast<hrpt_ad_domain_record*>(calloc(1, sizeof(hrpt_ad_domain_record)));
    if (record == nullptr) {
      record_failure(d, VRA_ERR_NO_MEMORY, cat::memory_allocation_failure, "",
                     "Failed to allocate memory for storing domain details");
      return;
    }
    d->adRecord.reset(record);
    if ((d->options & kOptionFetchContainer) && get_server_ad_container(record->container, sizeof record->container)) {
      record_failure(d, VRA_ERR_AD_CONTEXT, cat::failed_to_get_server_ad_context, "",
                     "Failed to get server AD context");
      return;
    }
    storage_locked(d, [&] { read_domain_details(d, *record); });
  });
}

void pool_ad_join(napi_env, void* raw) {
  PoolData* d = pool_of(raw);
  const hrpt_ad_domain_record& r = *d->adRecord;
  const uint32_t options = (d->options & kOptionPrecreated) ? HRPT_AD_JOIN_PRECREATED_OBJECT : 0;
  storage_work_unlocked(d, Authorise::by_guid, [&] {
    ad_util_call(d, Locking::locked, cat::failed_to_join_pool_to_ad, "Failed to join pool to AD",
                 STORAGE_ENTRY(HRPT_PoolADJoin), [&] {
                   return HRPT_PoolADJoin(d->poolName, r.domain, r.netbios_name, r.container,
                                          r.description[0] != '\0' ? r.description : nullptr, options);
                 });
  });
}

void modify_pool_autodiscard(napi_env, void* raw) {
  PoolData* d = pool_of(raw);
  const uint32_t value = (d->options & kOptionAutoDiscard) ? HRPT_POOL_AUTO_DISCARD_ON : 0;
  storage_work(d, Authorise::by_guid, cat::failed_to_modify_pool_auto_discard_setting, d->poolName,
               STORAGE_ENTRY(HRPT_ModifyPoolAutoDiscard),
               [&] { return HRPT_ModifyPoolAutoDiscard(d->poolName, value); });
}

// ---- answers -------------------------------------------------------------------

const char* yes_no(const uint8_t (&field)[8]) {
  return std::any_of(std::begin(field), std::end(field), [](uint8_t b) { return b != 0; }) ? "Yes" : "No";
}

int32_t as_count(int64_t n) { return static_cast<int32_t>(std::clamp<int64_t>(n, 0, INT32_MAX)); }

void add_snapshot_names(JsonText& o, const hrpt_pool_record& r) {
  o.begin_array(kSnapshotsKey);
  for (uint32_t i = 0; r.snapshots != nullptr && i < r.snapshot_count; ++i)
    o.string(nullptr, r.snapshots[i].name, strnlen(r.snapshots[i].name, sizeof r.snapshots[i].name));
  o.end_array();
}

// A pool's keys, written by the work.
void pool_text(JsonText& o, const hrpt_pool_metadata_record& m) {
  const hrpt_pool_record& r = m.pool;
  create_field_utf8(o, pool_name_key(), r.name);
  create_field_utf8(o, kMountpointKey, r.mount_point);
  create_field_utf8(o, kOriginNameKey, r.origin_name);
  create_uint64_to_string_utf8(o, kTotalSpaceKey, r.total_space);
  create_int64(o, kFreeSpaceKey, r.free_space);
  create_uint64_to_string_utf8(o, kUsedSpaceKey, r.used_space);
  create_uint64_to_string_utf8(o, kPurgeableSpaceKey, r.purgeable_space);
  create_uint64_to_string_utf8(o, kCreationTimeKey, r.creation_time);
  create_uint64_to_string_utf8(o, kLastUpdatedKey, r.last_updated);
  add_pool_flags_to_json(o, r.flags);
  create_string_utf8(o, pool_keys[pool_key::state], storage_state_name(r.state));
  create_uint32(o, kBlockSizeKey, r.block_size);
  create_uint32(o, pool_keys[pool_key::sectorSize], r.sector_size);
  create_uint32(o, pool_keys[pool_key::major], r.major);
  create_uint32(o, pool_keys[pool_key::minor], r.minor);
  create_uint32(o, kNumberOfVolumesKey, r.volume_count);
  create_uint32(o, raid_keys[raid_key::numberOfSegments], r.segment_count);
  add_records_to_json(o, partition_keys[partition_key::partitions], m.partitions, m.partition_count,
                      partition_info_text, [](const hrpt_partition_record&) { return true; });
  create_uint32(o, kPercentFullKey, r.percent_full);
  create_uint32(o, kListCountKey, r.list_count);
  create_uint32(o, kNumberOfSnapshotsKey, r.snapshot_count);
  if (r.snapshot_count != 0) add_snapshot_names(o, r);
  create_int64(o, kNumberOfDeletedVolumesKey, m.deleted_volume_count);
  create_int64(o, kNumberOfDevicesKey, m.device_count);
  if (m.device_count > 0)
    add_records_to_json(o, pool_keys[pool_key::devices], m.devices, as_count(m.device_count), device_list_text,
                        [](const hrpt_device_record&) { return true; });
  create_string_utf8(o, kDiscardSupportedKey, yes_no(r.discard_supported));
  create_string_utf8(o, kScsiLbaSupportedKey, yes_no(r.scsi_lba_supported));
  char guid[37] = {};
  uuid_unparse(r.guid, guid);
  create_field_utf8(o, comn_keys[comn_key::guid], guid);
  create_field_utf8(o, pool_keys[pool_key::mediaType], m.media_type);
}

// Snapshot pools are listed only while mounted.
bool listed(const hrpt_pool_metadata_record& m) {
  return !(m.pool.flags & POOL_SNAPSHOT) || (m.pool.flags & POOL_MOUNTED);
}

void write_pools_text(PoolData* d) {
  write_answer_text(d, d->answer, [&](JsonText& out) {
    add_records_to_json(out, pool_keys[pool_key::pools], d->pools.get(), d->pools.count(), pool_text, listed);
  });
}

// partialData first, then the pool.
void write_pool_text(PoolData* d) {
  write_answer_text(d, d->answer, [&](JsonText& out) {
    if (d->partialData) create_string_utf8(out, kPartialDataKey, "yes");
    out.begin_object(kPoolKey);
    pool_text(out, *d->pools.get());
    out.end_object();
  });
}

// Listing and pool information: the keys their work wrote.
void text_answer(napi_env env, InstanceData* base, napi_value result) {
  set_keys_from_json_text(env, result, static_cast<PoolData*>(base)->answer);
}

void pool_name_answer(napi_env env, InstanceData* base, napi_value result) {
  create_field_utf8(env, result, pool_name_key(), static_cast<PoolData*>(base)->poolName);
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
  if (d->clusterNode[0] == '\0') create_string_utf8(env, result, kClusterNodeKey, "Not Available");
  else create_field_utf8(env, result, kClusterNodeKey, d->clusterNode);
}

const char* deleted_volume_state(uint32_t state) {
  static constexpr NamedValue kStates[] = {{1, "salvageable"},    {2, "auto purging paused"}, {3, "purging"},
                                           {4, "purging paused"}, {5, "salvaging"},           {6, "salvaged"},
                                           {7, "purge error"},    {8, "salvage error"}};
  const char* name = name_of_value(kStates, state);
  return name != nullptr ? name : "unknown";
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

// ChangePoolState answers the state it set in lower case.
const char* pool_state_word(uint64_t state) {
  static constexpr NamedValue kStates[] = {
      {kStateActive, "active"}, {kStateDeactive, "deactive"}, {kStateMaintenance, "maintenance"}};
  const char* name = name_of_value(kStates, state);
  return name != nullptr ? name : "unknown";
}

void pool_state_answer(napi_env env, InstanceData* base, napi_value result) {
  auto* d = static_cast<PoolData*>(base);
  pool_name_answer(env, d, result);
  create_string_utf8(env, result, kPoolStateKey, pool_state_word(d->state));
}

void renamed_answer(napi_env env, InstanceData* base, napi_value result) {
  auto* d = static_cast<PoolData*>(base);
  pool_name_answer(env, d, result);
  create_field_utf8(env, result, pool_keys[pool_key::poolNewName], d->newPoolName);
}

void move_finalized_answer(napi_env env, InstanceData* base, napi_value result) {
  auto* d = static_cast<PoolData*>(base);
  pool_name_answer(env, d, result);
  create_field_utf8(env, result, pool_keys[pool_key::fstrimState], d->moveFstrimState);
}

// The readiness bits, in answer order.
struct ReadinessBit {
  int key;  // pool_keys position
  uint32_t bit;
};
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

void trimmed_answer(napi_env env, InstanceData* base, napi_value result) {
  auto* d = static_cast<PoolData*>(base);
  pool_name_answer(env, d, result);
  create_uint64_to_string_utf8(env, result, pool_keys[pool_key::bytesTrimmed], d->bytesTrimmed);
}

void media_type_answer(napi_env env, InstanceData* base, napi_value result) {
  create_string_utf8(env, result, pool_keys[pool_key::mediaType],
                     media_type_name(static_cast<PoolData*>(base)->upgradeMediaType));
}

void upgraded_answer(napi_env env, InstanceData* base, napi_value result) {
  pool_name_answer(env, base, result);
  media_type_answer(env, base, result);
}

void deleted_volume_answer(napi_env env, InstanceData* base, napi_value result) {
  create_field_utf8(env, result, comn_keys[comn_key::volumeName], static_cast<PoolData*>(base)->volumeName);
}

void ad_domain_answer(napi_env env, InstanceData* base, napi_value result) {
  auto* d = static_cast<PoolData*>(base);
  pool_name_answer(env, d, result);
  create_field_utf8(env, result, pool_keys[pool_key::ADServerIP], d->dcAddress);
  if (d->adRecord == nullptr) return;
  const hrpt_ad_domain_record& r = *d->adRecord;
  create_field_utf8(env, result, pool_keys[pool_key::domain], r.domain);
  create_field_utf8(env, result, pool_keys[pool_key::netBIOS], r.netbios_name);
  if (d->options & kOptionFetchContainer) create_field_utf8(env, result, pool_keys[pool_key::container], r.container);
}

void autodiscard_answer(napi_env env, InstanceData* base, napi_value result) {
  auto* d = static_cast<PoolData*>(base);
  pool_name_answer(env, d, result);
  create_string_utf8(env, result, pool_keys[pool_key::autoDiscard],
                     (d->options & kOptionAutoDiscard) ? "Enabled" : "Disabled");
}

// A failed answer names the pool, then the volume, it was about (a media
// upgrade that was tried names the media type asked for after them: its
// row's failure_answer).
void pool_failure_keys(napi_env env, InstanceData* base, napi_value result) {
  auto* d = static_cast<PoolData*>(base);
  if (d->poolName[0] != '\0') pool_name_answer(env, d, result);
  if (d->volumeName[0] != '\0') create_field_utf8(env, result, comn_keys[comn_key::volumeName], d->volumeName);
}

constexpr Operation kPoolOperations[] = {
    {101, "FetchPoolsOnServer", "worker to list pools", get_pool_list_data, get_pool_list, text_answer},
    {102, "FetchPoolInfo", nullptr, get_inline_pool_name_data, get_pool_info, text_answer},
    {103, "FetchClusterPoolName", "worker to get cluster pool name", get_cluster_pool_name_data, get_cluster_pool_name,
     cluster_names_answer},
    // Each device of the list gives at least 12 MiB to a new pool, 10 MiB to a pool grown or moved.
    {104, "CreatePool", "worker to create pool", get_create_pool_data, create_pool, pool_name_answer,
     Effect::changes_state, nullptr, sectors_of_mib(12)},
    {105, "DeletePool", nullptr, get_inline_pool_name_data, delete_pool, pool_name_answer, Effect::changes_state},
    {106, "ChangePoolState", nullptr, get_change_pool_state_data, change_pool_state, pool_state_answer,
     Effect::changes_state},
    {107, "SetPoolWatermark", nullptr, get_pool_watermark_set_data, set_pool_watermark, pool_name_answer,
     Effect::changes_state},
    {108, "GetPoolExtMetadata", nullptr, get_inline_pool_name_data, get_pool_ext_metadata, ext_metadata_answer},
    {109, "PoolFstrim", nullptr, get_inline_pool_name_data, pool_fstrim, trimmed_answer, Effect::changes_state},
    {110, "ChangePoolSize", nullptr, get_change_pool_size_data, change_pool_size, pool_name_answer,
     Effect::changes_state, nullptr, sectors_of_mib(10)},
    {111, "UpgradePoolMedia", nullptr, get_upgrade_pool_media_data, upgrade_pool_media, upgraded_answer,
     Effect::changes_state, media_type_answer},
    {112, "FetchDeletedVolumesOnPool", nullptr, get_inline_pool_name_data, get_deleted_volumes_on_pool,
     deleted_volumes_answer},
    {113, "DeletedVolumeAction", nullptr, get_deleted_volume_action_data, deleted_volume_action, deleted_volume_answer,
     Effect::changes_state},
    {114, "RenamePool", nullptr, get_rename_pool_data, rename_pool, renamed_answer, Effect::changes_state},
    {115, "UpdatePoolYQR", nullptr, get_update_pool_yqr_data, update_pool_yqr, pool_name_answer, Effect::changes_state},
    {116, "TestADConnection", nullptr, get_test_ad_connection_data, test_ad_connection, nullptr},
    {117, "GetADDomainDetails", nullptr, get_ad_domain_details_data, get_ad_domain_details, ad_domain_answer},
    {118, "PoolADJoin", nullptr, get_pool_join_ad_data, pool_ad_join, pool_name_answer, Effect::changes_state},
    {119, "MovePool", nullptr, get_move_pool_data, move_pool, pool_name_answer, Effect::changes_state, nullptr,
     sectors_of_mib(10)},
    {120, "GetPoolMoveInfo", nullptr, get_pool_name_data, get_pool_move_info, move_info_answer},
    {121, "FinalizePoolMove", nullptr, get_pool_name_data, finalize_pool_move, move_finalized_answer,
     Effect::changes_state},
    {122, "PoolFstrimState", nullptr, get_pool_name_data, get_pool_fstrim_state, fstrim_state_answer},
    {123, "ModifyPoolAutoDiscard", nullptr, get_modify_pool_autodiscard_data, modify_pool_autodiscard,
     autodiscard_answer, Effect::changes_state},
    {124, "FetchPoolDeviceList", nullptr, get_pool_name_data, get_pool_device_list, pool_devices_answer},
    {125, "CheckPoolForADJoin", nullptr, get_pool_name_data, check_pool_for_ad_join, ad_readiness_answer},
};

void pool_work_complete_ext(napi_env env, napi_status status, void* raw) {
  sphere_work_complete_ext(env, status, raw);
}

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

napi_value pvf_pool_sphere(napi_env env, napi_callback_info info) { return run_sphere(env, info, kPoolSphere); }

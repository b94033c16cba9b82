// pvf_device_sphere: the server's disk devices (operations 401 to 407).
#include <uuid/uuid.h>

#include <cstdlib>
#include <cstring>

#include "device_sphere.h"
#include "json.h"
#include "keys.h"
#include "log.h"
#include "owned.h"
#include "partition_sphere.h"
#include "reader.h"
#include "sphere_exports.h"
#include "storage_flags.h"
#include "storage_frame.h"
#include "text.h"

// device_format picks rows by position: 0 GPT, 1 MSDOS, 2 CSM, 3 LVM, 4 None. The catalogue's
// device_record also checks the format word against this table, so the rows' order and names must
// stay in step with device_format.
const NamedValue device_formats[] = {{0, "GPT"}, {1, "MSDOS"}, {2, "CSM"}, {3, "LVM"}, {4, "None"}};

namespace {

// Whether a device is shared, as its answer words it.
constexpr NamedValue kDeviceTypes[] = {{0, "Shared"}, {1, "Local"}};

}  // namespace

// The order of the tests decides the result, and initialised wins over the rest. Flags 0x21 give
// GPT and 0x1 gives MSDOS. Flags 0x1800 set both LVM and CSM, and give CSM because CSM is tested
// first. Flags 0 give None.
const char* device_format(uint32_t flags) {
  if (flags & DEVICE_INITIALIZED) return device_formats[(flags & DEVICE_GPT) ? 0 : 1].name;
  if (flags & DEVICE_CSM) return device_formats[2].name;
  if (flags & DEVICE_LVM_VOLUME) return device_formats[3].name;
  return device_formats[4].name;
}

// Writes its keys in the same order as device_record. The record's size fields count logical
// sectors, so they are turned into bytes and written as strings. For example, a size of 2048 with
// 512-byte sectors becomes "1048576". The element size is written unscaled.
void device_list_text(JsonText& o, const hrpt_device_record& r) {
  const uint64_t sector = r.logical_sector_size;
  create_field_utf8(o, device_keys[device_key::deviceName], r.name);
  create_field_utf8(o, comn_keys[comn_key::path], r.path);
  create_uint64_to_string_utf8(o, raid_keys[raid_key::size], r.size * sector);
  create_uint64_to_string_utf8(o, raid_keys[raid_key::sizeNative], r.native_size * sector);
  create_uint64_to_string_utf8(o, raid_keys[raid_key::freeSize], r.free_size * sector);
  create_uint64_to_string_utf8(o, raid_keys[raid_key::usedSize], r.used_size * sector);
  create_uint64_to_string_utf8(o, raid_keys[raid_key::elementSize], r.element_size);
  create_uint32(o, raid_keys[raid_key::major], r.major);
  create_uint32(o, raid_keys[raid_key::minor], r.minor);
  // RAID type 1 always reports 0. Any other type multiplies the stripe size by 512 in signed
  // 64-bit arithmetic, so 128 gives 65536.
  create_int64(o, raid_keys[raid_key::stripeSize], r.raid_type == 1 ? 0 : int64_t{r.stripe_size} * 512);
  create_uint32(o, raid_keys[raid_key::memberMap], r.member_map);
  create_uint32(o, raid_keys[raid_key::inactiveMap], r.inactive_map);
  create_uint32(o, raid_keys[raid_key::syncMap], r.sync_map);
  create_uint32(o, raid_keys[raid_key::logicalSectorSize], r.logical_sector_size);
  create_uint32(o, raid_keys[raid_key::physicalSectorSize], r.physical_sector_size);
  // Provisioning 0 maps to provision_types row 0 and provisioning 2 to row 1; neither writes a
  // RAID type. Any other provisioning writes raidType only when raid_type_name returns a name. An
  // answer therefore holds at most one of the two keys, which is why device_record marks both
  // optional.
  if (r.provisioning == 0 || r.provisioning == 2) {
    create_string_utf8(o, raid_keys[raid_key::provisionType], provision_types[r.provisioning == 0 ? 0 : 1].name);
  } else if (const char* type = raid_type_name(r.raid_type)) {
    create_string_utf8(o, raid_keys[raid_key::raidType], type);
  }
  create_uint32(o, raid_keys[raid_key::sectors], r.sectors);
  create_uint32(o, raid_keys[raid_key::heads], r.heads);
  create_uint32(o, raid_keys[raid_key::numberOfSegments], r.segments);
  create_uint32(o, raid_keys[raid_key::loadedSegments], r.loaded_segments);
  create_uint32(o, raid_keys[raid_key::oldSegments], r.old_segments);
  create_uint32(o, raid_keys[raid_key::missingSegments], r.missing_segments);
  create_uint32(o, raid_keys[raid_key::restripePercent], r.restripe_percent);
  create_uint32(o, raid_keys[raid_key::groupSync], r.group_sync);
  create_string_utf8(o, device_keys[device_key::format], device_format(r.flags));
  create_string_utf8(o, raid_keys[raid_key::deviceType], kDeviceTypes[(r.flags & DEVICE_SHARED) ? 0 : 1].name);
  add_raid_flags_to_json(o, r.raid_flags);
  add_device_flags_to_json(o, r.flags);
  // 36 characters of UUID text plus the terminator that uuid_unparse writes.
  char guid[37] = {};
  uuid_unparse(r.guid, guid);
  create_field_utf8(o, comn_keys[comn_key::guid], guid);
}

namespace {

// Option bits kept in DeviceData::options. kIncludeBootDevices is only tested by the listing work
// and never reaches the library, which is always asked with the kAllDevices mask. The kInit bits
// are combined and passed to HRPT_InitializeDisk.
enum : uint32_t {
  kIncludeBootDevices = 0x1,
  kInitShared = 0x10000,
  kInitLocal = 0x20000,
  kInitForce = 0x1000000,
  kInitShareOverride = 0x10000000,
  kAllDevices = 0xffff,
};
// Recorded by get_device_init_data for a format word kFormats lacks; kInitFailures maps it to
// invalid_device_format_type.
constexpr int VRA_ERR_FORMAT = 40800;
// The label formats a device is initialised with (1: GPT), by the words a
// request names them with.
constexpr NamedValue kFormats[] = {{1, "GPT"}, {0, "MSDOS"}};

// One instance per request: the reader fills the name and options, the work fills count and the
// owned lists, and the answer writer reads them. count serves whichever list the operation
// fetches. options means something different per operation: the boot bit for the listing, kInit
// bits for initialisation, and 0 or 1 for sharing.
struct DeviceData : StorageData {
  int32_t count;
  uint32_t options;
  int32_t gpt;
  uint32_t sectorSize;
  Owned<hrpt_device_record> devices;  // the list, or the one record of FetchDeviceInfo
  Owned<hrpt_partition_record> partitions;
  Owned<hrpt_pool_record> pools;
  char deviceName[HRPT_NAME_SIZE];
  JsonText answer;  // the data keys of a listing, written by its work
};

DeviceData* device_of(void* raw) { return instance_of<DeviceData>(raw); }

// ---- readers ---------------------------------------------------------------

int read_bool(napi_env env, napi_value request, InstanceData* data, const char* key, Presence presence, bool* value) {
  // Turns a negative result from read_typed_key into 1, so callers can chain readers with || and
  // stop at the first failure.
  return read_typed_key(env, request, data, key, presence, value) < 0;
}

int read_device_name(napi_env env, napi_value request, DeviceData* d) {
  return read_object_name(env, request, d, device_keys[device_key::deviceName], d->deviceName);
}

// The storage DN and the required bootDevice flag are read first; only a true value sets
// kIncludeBootDevices.
int get_device_list_data(napi_env env, napi_value request, InstanceData* base) {
  auto* d = static_cast<DeviceData*>(base);
  bool boot = false;
  if (read_storage_dn(env, request, d) ||
      read_bool(env, request, d, device_keys[device_key::bootDevice], Presence::required, &boot))
    return -1;
  if (boot) d->options |= kIncludeBootDevices;
  return 0;
}

int get_device_name_data(napi_env env, napi_value request, InstanceData* base) {
  return read_device_name(env, request, static_cast<DeviceData*>(base));
}

// Allocates one zeroed record, which the work fills in place. On allocation failure it records
// VRA_ERR_NO_MEMORY with cat::none, which matches the first row of kInfoFailures.
int get_device_info_data(napi_env env, napi_value request, InstanceData* base) {
  auto* d = static_cast<DeviceData*>(base);
  if (read_device_name(env, request, d)) return -1;
  d->devices.reset(static_cast<hrpt_device_record*>(calloc(1, sizeof(hrpt_device_record))));
  if (!d->devices) {
    return record_failure(d, VRA_ERR_NO_MEMORY, cat::none, "", "Memory allocation failed for device info");
  }
  // HRPT_GetDeviceInfo receives only this record, so the name must travel inside it.
  copy_text(d->devices->name, d->deviceName);
  return 0;
}

// The format word goes into a 10-byte buffer and is looked up in kFormats: GPT sets gpt to 1,
// MSDOS sets it to 0, and any other word fails with VRA_ERR_FORMAT. The shared flag is required,
// while force and shareOverride are optional. For example, shared and force together add 0x10000 |
// 0x1000000 = 0x1010000 to options.
int get_device_init_data(napi_env env, napi_value request, InstanceData* base) {
  auto* d = static_cast<DeviceData*>(base);
  if (read_device_name(env, request, d)) return -1;
  const char* format_key = device_keys[device_key::format];
  char format[10] = {};
  if (read_request_key(env, request, d, format_key, Presence::required, [&] {
        return get_named_property_to_string(env, request, format_key, format, sizeof format);
      }) < 0)
    return -1;
  const NamedValue* row = find_named_value(kFormats, format);
  if (row == nullptr)
    return record_failure(d, VRA_ERR_FORMAT, cat::invalid_device_format_type, "",
                          "Invalid device format type: %s. Use 'GPT' or 'MSDOS'", format);
  d->gpt = static_cast<int32_t>(row->value);
  bool shared = false, force = false, share_override = false;
  if (read_bool(env, request, d, device_keys[device_key::shared], Presence::required, &shared) ||
      read_bool(env, request, d, device_keys[device_key::force], Presence::optional, &force) ||
      read_bool(env, request, d, device_keys[device_key::shareOverride], Presence::optional, &share_override))
    return -1;
  // Exactly one of kInitShared and kInitLocal is added, chosen by the shared flag.
  d->options |= shared ? kInitShared : kInitLocal;
  if (force) d->options |= kInitForce;
  if (share_override) d->options |= kInitShareOverride;
  return 0;
}

// Assigns options to 1 or 0 rather than OR-ing bits into it; HRPT_SetDiskShared receives that
// value as is.
int get_device_shared_setting_data(napi_env env, napi_value request, InstanceData* base) {
  auto* d = static_cast<DeviceData*>(base);
  bool shared = false;
  if (read_device_name(env, request, d) ||
      read_bool(env, request, d, device_keys[device_key::shared], Presence::required, &shared))
    return -1;
  d->options = shared ? 1 : 0;
  return 0;
}

// ---- work functions ----------------------------------------------------------

void get_device_list(napi_env, void* raw) {
  DeviceData* d = device_of(raw);
  storage_work(d, Authorise::by_dn, cat::failed_to_get_the_list_of_devices, "devices",
               STORAGE_ENTRY(HRPT_GetDeviceListAndMetadata), [&] {
                 hrpt_device_record* list = nullptr;
                 int32_t rc = HRPT_GetDeviceListAndMetadata(&list, &d->count, kAllDevices);
                 d->devices.reset(list);
                 return rc;
               });
  if (d->error_code != 0) return;
  const bool include_boot = d->options & kIncludeBootDevices;
  write_answer_text(d, d->answer, [&](JsonText& out) {
    add_records_to_json(out, device_keys[device_key::devices], d->devices.get(), d->count,
                        device_list_text,
                        [&](const hrpt_device_record& r) { return include_boot || !(r.flags & DEVICE_BOOT); });
  });
}

// Fills the single record the reader allocated and named. The answer nests that record as an
// object under the partition key device, as kInfoAnswer describes.
void fetch_device_info(napi_env, void* raw) {
  DeviceData* d = device_of(raw);
  storage_work(d, Authorise::by_guid, cat::failed_to_get_the_device_info, d->deviceName,
               STORAGE_ENTRY(HRPT_GetDeviceInfo), [&] { return HRPT_GetDeviceInfo(d->devices.get()); });
  if (d->error_code != 0) return;
  write_answer_text(d, d->answer, [&](JsonText& out) {
    out.begin_object(partition_keys[partition_key::device]);
    device_list_text(out, *d->devices);
    out.end_object();
  });
}

// Passes the gpt value (1 or 0) and the option bits exactly as get_device_init_data set them. The
// answer then carries only the device name.
void init_device(napi_env, void* raw) {
  DeviceData* d = device_of(raw);
  storage_work(d, Authorise::by_guid, cat::failed_to_initialize_device, d->deviceName,
               STORAGE_ENTRY(HRPT_InitializeDisk),
               [&] { return HRPT_InitializeDisk(d->deviceName, d->gpt, d->options); });
}

void share_device(napi_env, void* raw) {
  DeviceData* d = device_of(raw);
  storage_work(d, Authorise::by_guid, cat::failed_to_set_device_shared, d->deviceName,
               STORAGE_ENTRY(HRPT_SetDiskShared), [&] { return HRPT_SetDiskShared(d->deviceName, d->options); });
}

// The size lands in d->sectorSize, which sector_size_answer reads.
void fetch_device_sector_size(napi_env, void* raw) {
  DeviceData* d = device_of(raw);
  storage_work(d, Authorise::by_guid, cat::failed_to_get_device_sector_size, d->deviceName,
               STORAGE_ENTRY(HRPT_GetSectorSize), [&] { return HRPT_GetSectorSize(d->deviceName, &d->sectorSize); });
}

// Follows the listing's pattern: the list is owned at once, and count is kept for
// partitions_answer.
void fetch_device_partitions(napi_env, void* raw) {
  DeviceData* d = device_of(raw);
  storage_work(d, Authorise::by_guid, cat::failed_to_get_device_partitions, d->deviceName,
               STORAGE_ENTRY(HRPT_GetDevicePartitionListV2), [&] {
                 hrpt_partition_record* list = nullptr;
                 int32_t rc = HRPT_GetDevicePartitionListV2(d->deviceName, &list, &d->count);
                 d->partitions.reset(list);
                 return rc;
               });
}

// Same pattern as the partitions work; pools_answer reads the pools list and count.
void fetch_device_pools(napi_env, void* raw) {
  DeviceData* d = device_of(raw);
  storage_work(d, Authorise::by_guid, cat::failed_to_get_device_pools, d->deviceName,
               STORAGE_ENTRY(HRPT_GetDevicePoolsV2), [&] {
                 hrpt_pool_record* list = nullptr;
                 int32_t rc = HRPT_GetDevicePoolsV2(d->deviceName, &list, &d->count);
                 d->pools.reset(list);
                 return rc;
               });
}

// ---- answers -------------------------------------------------------------------

// Listing and device information: the keys their work wrote.
void text_answer(napi_env env, InstanceData* base, napi_value result) {
  auto* d = static_cast<DeviceData*>(base);
  set_keys_from_json_text(env, result, d->answer);
}

void device_name_answer(napi_env env, InstanceData* base, napi_value result) {
  create_field_utf8(env, result, device_keys[device_key::deviceName], static_cast<DeviceData*>(base)->deviceName);
}

// Writes the device name first, then sectorSize. Operations 403 and 404 describe their answer as
// only the first row of kSectorSizeAnswer, which is the name that device_name_answer writes alone.
void sector_size_answer(napi_env env, InstanceData* base, napi_value result) {
  auto* d = static_cast<DeviceData*>(base);
  device_name_answer(env, d, result);
  create_uint32(env, result, device_keys[device_key::sectorSize], d->sectorSize);
}

// start is written unscaled, while size is multiplied by the logical sector size in 64 bits: 4096
// sectors of 4096 bytes give "16777216". Any nonzero provisioning takes provision_types row 1; the
// device answer instead maps only 2 to that row.
void device_partition_info_json(napi_env env, napi_value o, const hrpt_partition_record& r) {
  create_field_utf8(env, o, partition_keys[partition_key::partitionName], r.name);
  create_field_utf8(env, o, partition_keys[partition_key::deviceName], r.device_name);
  create_field_utf8(env, o, partition_keys[partition_key::poolName], r.pool_name);
  char type[HRPT_PART_TYPE_SIZE];
  partition_type_text(r.type, type);
  create_field_utf8(env, o, comn_keys[comn_key::type], type);
  add_partition_flags_to_json(env, o, r.flags);
  create_uint64_to_string_utf8(env, o, partition_keys[partition_key::start], r.start);
  create_uint64_to_string_utf8(env, o, partition_keys[partition_key::size], r.size * uint64_t{r.logical_sector_size});
  create_uint32(env, o, partition_keys[partition_key::logicalSectorSize], r.logical_sector_size);
  create_uint32(env, o, partition_keys[partition_key::restripePercent], r.restripe_percent);
  create_string_utf8(env, o, partition_keys[partition_key::provisionType], provision_types[r.provisioning ? 1 : 0].name);
}

void partitions_answer(napi_env env, InstanceData* base, napi_value result) {
  auto* d = static_cast<DeviceData*>(base);
  device_name_answer(env, d, result);
  add_records_to_json(env, result, partition_keys[partition_key::partitions], d->partitions.get(), d->count,
                      device_partition_info_json);
}

// total_space is written as is, with no sector scaling, unlike the device and partition sizes.
void device_pool_info_json(napi_env env, napi_value o, const hrpt_pool_record& r) {
  create_field_utf8(env, o, pool_keys[pool_key::poolName], r.name);
  create_uint64_to_string_utf8(env, o, pool_keys[pool_key::size], r.total_space);
  add_pool_flags_to_json(env, o, r.flags);
  create_uint32(env, o, pool_keys[pool_key::sectorSize], r.sector_size);
}

void pools_answer(napi_env env, InstanceData* base, napi_value result) {
  auto* d = static_cast<DeviceData*>(base);
  device_name_answer(env, d, result);
  add_records_to_json(env, result, pool_keys[pool_key::pools], d->pools.get(), d->count, device_pool_info_json);
}

// A failed answer names the device it was about.
void device_failure_keys(napi_env env, InstanceData* base, napi_value result) {
  auto* d = static_cast<DeviceData*>(base);
  if (d->deviceName[0] != '\0') device_name_answer(env, d, result);
}

// ---- descriptions ----------------------------------------------------------------

}  // namespace

// A device as device_list_text writes it.
constinit const Field device_record[] = {
    field::text(device_keys[device_key::deviceName]),
    field::text(comn_keys[comn_key::path]),
    field::text(raid_keys[raid_key::size]),
    field::text(raid_keys[raid_key::sizeNative]),
    field::text(raid_keys[raid_key::freeSize]),
    field::text(raid_keys[raid_key::usedSize]),
    field::text(raid_keys[raid_key::elementSize]),
    field::number(raid_keys[raid_key::major]),
    field::number(raid_keys[raid_key::minor]),
    field::number(raid_keys[raid_key::stripeSize]),
    field::number(raid_keys[raid_key::memberMap]),
    field::number(raid_keys[raid_key::inactiveMap]),
    field::number(raid_keys[raid_key::syncMap]),
    field::number(raid_keys[raid_key::logicalSectorSize]),
    field::number(raid_keys[raid_key::physicalSectorSize]),
    field::word(raid_keys[raid_key::provisionType], provision_types, Need::optional),
    field::word(raid_keys[raid_key::raidType], raid_types, Need::optional),
    field::number(raid_keys[raid_key::sectors]),
    field::number(raid_keys[raid_key::heads]),
    field::number(raid_keys[raid_key::numberOfSegments]),
    field::number(raid_keys[raid_key::loadedSegments]),
    field::number(raid_keys[raid_key::oldSegments]),
    field::number(raid_keys[raid_key::missingSegments]),
    field::number(raid_keys[raid_key::restripePercent]),
    field::number(raid_keys[raid_key::groupSync]),
    field::word(device_keys[device_key::format], device_formats),
    field::word(raid_keys[raid_key::deviceType], kDeviceTypes),
    field::flags(raid_keys[raid_key::raidFlags], raid_flag),
    field::flags(comn_keys[comn_key::flags], device_flag),
    field::text(comn_keys[comn_key::guid]),
};

namespace {
// A partition as device_partition_info_json writes it.
constexpr Field kDevicePartition[] = {
    field::text(partition_keys[partition_key::partitionName]),
    field::text(partition_keys[partition_key::deviceName]),
    field::text(partition_keys[partition_key::poolName]),
    field::text(comn_keys[comn_key::type]),
    field::flags(comn_keys[comn_key::flags], partition_flag),
    field::text(partition_keys[partition_key::start]),
    field::text(partition_keys[partition_key::size]),
    field::number(partition_keys[partition_key::logicalSectorSize]),
    field::number(partition_keys[partition_key::restripePercent]),
    field::word(partition_keys[partition_key::provisionType], provision_types),
};
// A pool as device_pool_info_json writes it.
constexpr Field kDevicePool[] = {
    field::text(pool_keys[pool_key::poolName]),
    field::text(pool_keys[pool_key::size]),
    field::flags(comn_keys[comn_key::flags], pool_flag),
    field::number(pool_keys[pool_key::sectorSize]),
};

constexpr Field kDeviceName[] = {object_name(device_keys[device_key::deviceName])};
// Mirrors get_device_list_data: the storage DN and a required bootDevice flag.
constexpr Field kListRequest[] = {kStorageDn, field::boolean(device_keys[device_key::bootDevice])};
constexpr Field kListAnswer[] = {field::objects(device_keys[device_key::devices], device_record)};
constexpr Field kInfoAnswer[] = {field::object(partition_keys[partition_key::device], device_record)};
// Mirrors get_device_init_data: the name, a format word from kFormats, a required shared flag, and
// optional force and shareOverride flags.
constexpr Field kInitRequest[] = {
    object_name(device_keys[device_key::deviceName]),
    field::word(device_keys[device_key::format], kFormats),
    field::boolean(device_keys[device_key::shared]),
    field::boolean(device_keys[device_key::force], Need::optional),
    field::boolean(device_keys[device_key::shareOverride], Need::optional),
};
constexpr Field kSharedRequest[] = {
    object_name(device_keys[device_key::deviceName]),
    field::boolean(device_keys[device_key::shared]),
};
constexpr Field kSectorSizeAnswer[] = {
    field::text(device_keys[device_key::deviceName]),
    field::number(device_keys[device_key::sectorSize]),
};
constexpr Field kPartitionsAnswer[] = {
    field::text(device_keys[device_key::deviceName]),
    field::objects(partition_keys[partition_key::partitions], kDevicePartition),
};
constexpr Field kPoolsAnswer[] = {
    field::text(device_keys[device_key::deviceName]),
    field::objects(pool_keys[pool_key::pools], kDevicePool),
};
constexpr Field kDeviceFailureKeys[] = {field::text(device_keys[device_key::deviceName], Need::optional)};

// A listing's answer text that cannot be written: out of memory.
constexpr Failure kListFailures[] = {{0, cat::failed_to_get_the_list_of_devices},
                                     {VRA_ERR_NO_MEMORY, cat::memory_allocation_failure}};
// Lists every code the info operation records: the reader's allocation failure with cat::none, the
// work's failure category, and a memory failure category.
constexpr Failure kInfoFailures[] = {{VRA_ERR_NO_MEMORY, cat::none},
                                     {0, cat::failed_to_get_the_device_info},
                                     {VRA_ERR_NO_MEMORY, cat::memory_allocation_failure}};
// The VRA_ERR_FORMAT row belongs to the reader's refusal of a format word; the other row belongs
// to the work's failure category.
constexpr Failure kInitFailures[] = {{VRA_ERR_FORMAT, cat::invalid_device_format_type},
                                     {0, cat::failed_to_initialize_device}};
constexpr Failure kSharedFailures[] = {{0, cat::failed_to_set_device_shared}};
constexpr Failure kSectorSizeFailures[] = {{0, cat::failed_to_get_device_sector_size}};
constexpr Failure kPartitionsFailures[] = {{0, cat::failed_to_get_device_partitions}};
constexpr Failure kPoolsFailures[] = {{0, cat::failed_to_get_device_pools}};

constexpr auto kSupervisor = Access::supervisor;

// Each row joins an operation number and name to its reader, work, answer writer and descriptions.
// Only 403 and 404 are marked as changing state. Operations 405 to 407 share the name-only reader,
// and 401 and 402 share text_answer.
constexpr Operation kDeviceOperations[] = {
    {401, "FetchDevicesOnServer", "worker to list devices", get_device_list_data, get_device_list, text_answer,
     {kListRequest, kListAnswer, kSupervisor, kListFailures}},
    {402, "FetchDeviceInfo", nullptr, get_device_info_data, fetch_device_info, text_answer,
     {kDeviceName, kInfoAnswer, kSupervisor, kInfoFailures}},
    {403, "InitializeDevice", nullptr, get_device_init_data, init_device, device_name_answer,
     {kInitRequest, {kSectorSizeAnswer, 1}, kSupervisor, kInitFailures}, Effect::changes_state},
    {404, "SetDeviceShared", nullptr, get_device_shared_setting_data, share_device, device_name_answer,
     {kSharedRequest, {kSectorSizeAnswer, 1}, kSupervisor, kSharedFailures}, Effect::changes_state},
    {405, "GetDeviceSectorSize", nullptr, get_device_name_data, fetch_device_sector_size, sector_size_answer,
     {kDeviceName, kSectorSizeAnswer, kSupervisor, kSectorSizeFailures}},
    {406, "GetDevicePartitionsList", nullptr, get_device_name_data, fetch_device_partitions, partitions_answer,
     {kDeviceName, kPartitionsAnswer, kSupervisor, kPartitionsFailures}},
    {407, "GetDevicePoolsList", nullptr, get_device_name_data, fetch_device_pools, pools_answer,
     {kDeviceName, kPoolsAnswer, kSupervisor, kPoolsFailures}},
};

// Serves as the sphere's complete step and forwards everything to sphere_work_complete_ext.
void device_work_complete_ext(napi_env env, napi_status status, void* raw) {
  sphere_work_complete_ext(env, status, raw);
}


}  // namespace

// Ties the per-request DeviceData allocation and release to the operation table, the storage
// precheck, the GUID identity reader and the failure keys written from the device name.
constinit const Sphere pvf_device_sphere = {
    .name = "pvf_device_sphere",
    .area = "device",
    .allocate = allocate_instance<DeviceData>,
    .release = release_instance<DeviceData>,
    .operations = kDeviceOperations,
    .precheck = storage_precheck,
    .read_identity = read_storage_guid,
    .complete = device_work_complete_ext,
    .failure_keys = device_failure_keys,
    .unknown_operation = "A request has been received for an unknown operation.",
    .identity = kStorageIdentity,
    .failures = kStorageFailures,
    .failure_fields = kDeviceFailureKeys,
};

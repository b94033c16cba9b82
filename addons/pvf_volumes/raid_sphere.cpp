// pvf_raid_sphere: the volume manager's software RAID devices (operations
// 501 to 510): creating one on partitions or devices, listing and reading
// them with their members and the pools on them, deleting, expanding,
// renaming and restriping them, and control commands.
#include <uuid/uuid.h>

#include <cerrno>
#include <climits>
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

namespace {

// The three VRA codes are the refusals this file records itself, while ZERR_HRPT_NOT_A_MIRROR has
// its own catalogue row in kCommandFailures and kRaidCommandFailures; any other library code falls
// through to the rows keyed 0.
enum : int {
  VRA_ERR_RAID_TYPE = 40500,
  VRA_ERR_RAID_COMMAND = 40501,
  VRA_ERR_PARTITION_TYPE = 40700,
  ZERR_HRPT_NOT_A_MIRROR = 23375,
};

// Partition types of the member partitions a RAID is created with.
enum : uint32_t { kPartitionPvf = 361, kPartitionSbd = 429 };
// The command word is read with this bound; every command fits.
constexpr size_t kCommandTextSize = 10;
// A record that counts no missing segment holds this.
constexpr uint32_t kNoMissingSegments = 0xFFFFFFFF;
// raid_info_json writes a stripe size of 0 for a record of this type instead of scaling the
// record's stripe_size.
constexpr uint8_t kRaid1 = 1;

// Commands sent to a RAID, by the words a request names them with.
constexpr NamedValue kRaidCommands[] = {
    {1, "enable"}, {2, "disable"}, {3, "restripe"}, {4, "abort"}, {5, "pause"}, {6, "resume"}, {7, "force"},
};
// The partition types a RAID is created with, by the words a request names them with.
constexpr NamedValue kPartitionTypes[] = {{kPartitionPvf, "pvf"}, {kPartitionSbd, "sbd"}};
// Words of the RAID answers: a RAID's provisioning, which the volume manager
// does not state, and whether a pool on it is shared (lower case, unlike the
// RAID's own `shared`).
constexpr NamedValue kRaidProvisionTypes[] = {{0, "NA"}};
// raid_pool_info_json indexes this table by position with the POOL_SHARED bit, so row 0 must stay
// "no" and row 1 "yes"; kRaidPool describes the field with the same table.
constexpr NamedValue kPoolSharedWords[] = {{0, "no"}, {1, "yes"}};

// RAID records (the library's list, or the one record FetchRaidInfo reads),
// owned with the two arrays each of them points to: each record's members
// and pools are freed, then the records.
void free_raid_lists(hrpt_raid_record& r) {
  // Runs once per record in the owned list. For the record FetchRaidInfo allocates with calloc,
  // any list the library did not attach is still null, and free of a null pointer does nothing.
  free(r.members);
  free(r.pools);
}
using RaidRecords = OwnedRecords<hrpt_raid_record, free_raid_lists>;

// One instance serves one request. The operation's reader fills the request fields, its work
// function calls the library and stores what it returns here, and its answer function writes those
// results. Each field is used only by the operations named beside it.
struct RaidData : StorageData {
  // Passed to the library next to `partition`, so the call can tell whether that record holds a
  // name; read_create_partition sets it only after the name has been read.
  int32_t partitionGiven;  // CreateRaid: 1 when `partitionName` was read
  // Set only after every element of `deviceNames` has been read.
  int32_t count;           // CreateRaid, ExpandRaid: member devices
  int32_t raidType;        // CreateRaid: 0, 1 or 5
  int32_t command;         // RaidCommand: 1 enable ... 7 force
  // read_stripe_size refuses anything above UINT32_MAX, so the 32-bit cast in create_raid loses
  // nothing.
  uint64_t stripeSize;     // CreateRaid: as sent, at most 32 bits
  // Set by size_text_to_sectors, which refuses values below the operation row's minimum_sectors.
  uint64_t size;           // CreateRaid: 512-byte sectors
  // When given, one of the values of kPartitionTypes: kPartitionPvf or kPartitionSbd.
  uint32_t partitionType;  // CreateRaid: 0 when not given
  char raidName[HRPT_NAME_SIZE];
  char newRaidName[HRPT_NAME_SIZE];
  Owned<hrpt_raid_member_record> partition;  // CreateRaid: the partition named
  Owned<hrpt_raid_member_record> members;    // CreateRaid, ExpandRaid: the member devices
  // The records carry their own count, which raids_answer passes on when it writes the list.
  RaidRecords raids;                         // FetchRaidList's list, or FetchRaidInfo's one record
  // The library hands back this array and its count together; the array is freed as one block with
  // the instance.
  Owned<hrpt_raid_member_record> partitions;  // GetRaidPartitionList
  int32_t partitionCount;
  Owned<hrpt_pool_record> pools;  // GetRaidPoolList
  int32_t poolCount;
};

// Turns the async work's raw pointer back into the instance that allocate_instance<RaidData>
// created.
RaidData* raid_of(void* raw) { return instance_of<RaidData>(raw); }

// ---- readers ---------------------------------------------------------------

int read_raid_name(napi_env env, napi_value request, RaidData* d) {
  // Any nonzero return means the name was refused and the failure is already recorded; the callers
  // below chain it with `||`.
  return read_object_name(env, request, d, raid_keys[raid_key::raidName], d->raidName);
}

// How the two readers of `deviceNames` word what differs between them.
struct DeviceNameTexts {
  ArrayTexts array;
  const char* not_converted;  // "%s" the key, "%ld" the element's length
  bool empty_allowed;
};
// These three refusals are shared by both readers, so the codes and catalogue rows for an
// unreadable, unmeasurable or unreadable-element array are the same in kCreateFailures and
// kExpandFailures.
constexpr Refusal kDeviceNamesUnreadable = {VRA_ERR_FETCH, cat::failed_to_extract_convert,
                                            "Failed to extract/convert %s, napi status: %d"};
constexpr Refusal kDeviceNamesLength = {VRA_ERR_ARRAY_LENGTH, cat::failed_to_get_array_length_of_devicenames,
                                        "Failed to get array length of %s, napi status: %d"};
constexpr Refusal kDeviceNameElement = {VRA_ERR_ELEMENT, cat::failed_to_get_an_element_from_list,
                                        "Failed to get an element from %s list, napi status: %d"};
// CreateRaid words a missing or unconvertible key with its own texts, whereas ExpandRaid uses the
// common kReaderTexts.
constexpr DeviceNameTexts kCreateDeviceTexts = {
    {{"JS input does not have %s", "Failed to extract/convert %s"}, kDeviceNamesUnreadable, kDeviceNamesLength,
     kDeviceNameElement},
    "%s values could not be converted %ld.",
    true};
constexpr DeviceNameTexts kExpandDeviceTexts = {
    {kReaderTexts, kDeviceNamesUnreadable, kDeviceNamesLength, kDeviceNameElement},
    "%s value could not be converted %ld.",
    false};

// `deviceNames`, required: an array of device names, each read whole into
// the device name of a zero-filled member record. An element that cannot be
// read, or a name that does not fit, refuses the request and frees the
// records read so far.
int read_member_devices(napi_env env, napi_value request, RaidData* d, const DeviceNameTexts& texts) {
  const char* key = raid_keys[raid_key::deviceNames];
  napi_value array;
  uint32_t length = 0;
  // A negative return means read_request_array has already recorded the failure, so it is passed
  // straight up.
  if (read_request_array(env, request, d, key, Presence::required, texts.array, &array, &length) < 0) return -1;
  if (length == 0) {
    // An allowed empty array returns before anything is allocated, which leaves `members` unset
    // and `count` unchanged.
    if (texts.empty_allowed) return 0;
    return record_failure(d, VRA_ERR_INVALID_DATA, cat::array_is_empty, key, "%s array is empty", key);
  }
  // A length above INT32_MAX skips the allocation, so the check below refuses it as out of memory;
  // the bound also keeps the int32_t cast of `count` exact.
  if (length <= INT32_MAX)
    d->members.reset(static_cast<hrpt_raid_member_record*>(calloc(length, sizeof(hrpt_raid_member_record))));
  if (!d->members)
    return record_failure(d, VRA_ERR_NO_MEMORY, cat::memory_allocation_failure, key,
                          "Failed to allocate memory for device list");
  // Each element is read into its own zero-filled record. A refusal returned by the callback stops
  // the walk.
  if (read_array_elements(env, d, key, array, length, texts.array, [&](uint32_t i, napi_value element) {
        size_t text_length = 0;
        hrpt_raid_member_record& member = d->members.get()[i];
        // Returns 0 only when the whole name fits in device_name. Otherwise text_length gives the
        // element's length for the message.
        if (get_named_value_to_string_ext(env, element, key, member.device_name, sizeof member.device_name,
                                          &text_length) == 0)
          return 0;
        return record_failure(d, VRA_ERR_STRING, cat::failed_to_get_an_element_from_list, key, texts.not_converted, key,
                              static_cast<long>(text_length));
      }) != 0) {
    // Frees the whole array, including names already read, so a refused request holds no partial
    // member list.
    d->members.reset();
    return -1;
  }
  d->count = static_cast<int32_t>(length);
  return 0;
}

// An optional number sent as a decimal text, read whole into *text: 1 when
// read, 0 when absent, -1 after recording the failure. A text longer than
// the longest 64-bit number is refused as invalid data: cut to fit, it would
// be read as another number.
int read_number_text(napi_env env, napi_value request, RaidData* d, const char* key, Owned<char>& text) {
  const int rc = read_request_key(env, request, d, key, Presence::optional, [&] {
    char* raw = nullptr;
    // The fetched text goes into `text` whether or not the read succeeded, so it is freed when the
    // caller's Owned goes out of scope.
    const int read = get_named_property_to_string_ext(env, request, key, &raw);
    text.reset(raw);
    return read;
  });
  // A read failure (-1) or an absent key (0) returns without a length check.
  if (rc <= 0) return rc;
  if (strlen(text.get()) < VRA_SIZE_TEXT_SIZE) return 1;
  return record_failure(d, VRA_ERR_INVALID_NUMBER, cat::received_invalid_data_for, key,
                        "Received invalid data for %s as %s", key, text.get());
}

// `stripeSize`, optional: an unsigned decimal number the library takes as
// 32 bits. A minus sign (which the conversion would wrap into a huge
// number) and a value above 32 bits (which would be cut to another stripe)
// are refused rather than passed on changed.
int read_stripe_size(napi_env env, napi_value request, RaidData* d) {
  const char* key = raid_keys[raid_key::stripeSize];
  Owned<char> text;
  const int rc = read_number_text(env, request, d, key, text);
  if (rc <= 0) return rc;
  // strtoull signals overflow only through errno and never clears it, so errno is cleared first.
  errno = 0;
  char* end = nullptr;
  const unsigned long long value = strtoull(text.get(), &end, 10);
  const int error = errno;
  // The whole text must convert. "64k" stops at 'k' and an empty text consumes nothing, and both
  // are refused below; strtoull does skip leading white space and a '+', so " +64" passes.
  const bool whole = end != text.get() && *end == '\0';
  // ERANGE comes from a value beyond unsigned long long, for example "99999999999999999999". This
  // refusal alone reports the errno.
  if (whole && (error == ERANGE || error == EINVAL))
    return record_failure(d, VRA_ERR_INVALID_NUMBER, cat::received_invalid_data_for, key,
                          "Received invalid data for %s as %s, errno: %d", key, text.get(), error);
  // strtoull negates a leading '-' instead of refusing it, so "-1" would become ULLONG_MAX.
  // "4294967296" passes the conversion but is one above UINT32_MAX.
  if (!whole || strchr(text.get(), '-') != nullptr || value > UINT32_MAX)
    return record_failure(d, VRA_ERR_INVALID_NUMBER, cat::received_invalid_data_for, key,
                          "Received invalid data for %s as %s", key, text.get());
  d->stripeSize = value;
  return 1;
}

// A RAID's size, refused with the key as args.
constexpr SizeTexts kSizeTexts = {
    .not_a_number = kInvalidNumberText,
    .out_of_range = kNumberTextOutOfRange,
    .negative = {VRA_ERR_INVALID_NUMBER, cat::received_invalid_data_for, "%.0sReceived size(%s) is negative"},
    .too_small = {kSizeTooSmall.code, kSizeTooSmall.index, kSizeTooSmall.format, true},
};

// `size`, optional: a decimal text of bytes, turned into 512-byte sectors,
// at least the operation's minimum.
int read_raid_size(napi_env env, napi_value request, RaidData* d) {
  const char* key = raid_keys[raid_key::size];
  Owned<char> text;
  const int rc = read_number_text(env, request, d, key, text);
  if (rc <= 0) return rc;
  // For CreateRaid the operation row sets the minimum with sectors_of_mib(12), that is 12 MiB, or
  // 24576 sectors of 512 bytes.
  return size_text_to_sectors(d, key, text.get(), d->row->minimum_sectors, kSizeTexts, &d->size) == 0 ? 1 : -1;
}

// `type`, optional: "pvf" or "sbd" in any letter case.
int read_partition_type(napi_env env, napi_value request, RaidData* d) {
  const char* key = comn_keys[comn_key::type];
  // Zero-filled, so the name buffer always ends in a terminator after the read.
  char type[HRPT_NAME_SIZE] = {};
  const int rc = read_request_key(env, request, d, key, Presence::optional, [&] {
    return get_named_property_to_string(env, request, key, type, sizeof type);
  });
  if (rc <= 0) return rc;
  // Matches only the two words of kPartitionTypes. Anything else, including a name cut short by
  // the buffer, is refused.
  const NamedValue* row = find_named_value(kPartitionTypes, type);
  if (row == nullptr)
    return record_failure(d, VRA_ERR_PARTITION_TYPE, cat::unknown_partition_type, key,
                          "Unknown partition type. Please use 'pvf' or 'sbd'");
  d->partitionType = static_cast<uint32_t>(row->value);
  return 1;
}

// `partitionName`, optional: the partition the RAID is created on, in a
// member record of its own.
int read_create_partition(napi_env env, napi_value request, RaidData* d) {
  const char* key = raid_keys[raid_key::partitionName];
  // An absent key returns 0 without allocating, so `partition` stays empty and `partitionGiven`
  // stays unset.
  if (!validate_key(env, request, key, true)) return 0;
  // The record is allocated before the name is read, so the name is read directly into its
  // partition_name field.
  d->partition.reset(static_cast<hrpt_raid_member_record*>(calloc(1, sizeof(hrpt_raid_member_record))));
  if (!d->partition)
    return record_failure(d, VRA_ERR_NO_MEMORY, cat::memory_allocation_failure, key,
                          "Failed to allocate memory for partition list");
  // Read as required because validate_key has just found the key. On a refusal the allocated
  // record stays owned by the instance and is freed with it.
  if (read_name_key(env, request, d, key, Presence::required, d->partition->partition_name,
                    sizeof d->partition->partition_name) < 0)
    return -1;
  d->partitionGiven = 1;
  return 1;
}

// Readers run in order and stop at the first refusal, and each one records its own failure. The
// name and type come first, so a request with a bad type is refused before its numbers and devices
// are read.
int get_create_raid_data(napi_env env, napi_value request, InstanceData* base) {
  auto* d = static_cast<RaidData*>(base);
  const char* type_key = raid_keys[raid_key::raidType];
  if (read_name_key(env, request, d, raid_keys[raid_key::raidName], Presence::optional_logged, d->raidName,
                    sizeof d->raidName) < 0 ||
      read_typed_key(env, request, d, type_key, Presence::required, &d->raidType) < 0)
    return -1;
  // The request description allows 0 to 5, and this check narrows that to the types raid_type_name
  // names. A negative raidType is cast to a large unsigned value before the lookup.
  if (raid_type_name(static_cast<uint32_t>(d->raidType)) == nullptr)
    return record_failure(d, VRA_ERR_RAID_TYPE, cat::invalid_raid_type, type_key,
                          "Invalid raid type (must be 0, 1, or 5)");
  if (read_stripe_size(env, request, d) < 0 || read_raid_size(env, request, d) < 0 ||
      read_partition_type(env, request, d) < 0 || read_member_devices(env, request, d, kCreateDeviceTexts) < 0 ||
      read_create_partition(env, request, d) < 0)
    return -1;
  return 0;
}

int get_raid_list_data(napi_env env, napi_value request, InstanceData* base) {
  // The list is authorised by DN, and this DN is the only thing FetchRaidList reads.
  return read_storage_dn(env, request, static_cast<RaidData*>(base));
}

int get_raid_name_data(napi_env env, napi_value request, InstanceData* base) {
  return read_raid_name(env, request, static_cast<RaidData*>(base));
}

int get_expand_raid_data(napi_env env, napi_value request, InstanceData* base) {
  auto* d = static_cast<RaidData*>(base);
  // Because `||` short-circuits, the device names are read only after the RAID name has been
  // accepted.
  return read_raid_name(env, request, d) || read_member_devices(env, request, d, kExpandDeviceTexts) ? -1 : 0;
}

int get_rename_raid_data(napi_env env, napi_value request, InstanceData* base) {
  auto* d = static_cast<RaidData*>(base);
  // The new name is read with the same rules as the current one.
  return read_raid_name(env, request, d) ||
                 read_object_name(env, request, d, raid_keys[raid_key::newRaidName], d->newRaidName)
             ? -1
             : 0;
}

int get_raid_command_data(napi_env env, napi_value request, InstanceData* base) {
  auto* d = static_cast<RaidData*>(base);
  const char* key = raid_keys[raid_key::command];
  // Zero-filled and kCommandTextSize bytes long, which leaves room for the longest word in
  // kRaidCommands.
  char command[kCommandTextSize] = {};
  if (read_raid_name(env, request, d) || read_request_key(env, request, d, key, Presence::required, [&] {
        return get_named_property_to_string(env, request, key, command, sizeof command);
      }) < 0)
    return -1;
  // The word is turned into its command code; for example, "pause" becomes 5.
  if (const NamedValue* row = find_named_value(kRaidCommands, command)) {
    d->command = static_cast<int32_t>(row->value);
    return 0;
  }
  // The refused word itself, not the key, is stored as the failure's args.
  return record_failure(
      d, VRA_ERR_RAID_COMMAND, cat::invalid_raid_command, command,
      "Invalid %s value: %s. \nValid raid command values: enable, disable, restripe, abort, pause, resume, force", key,
      command);
}

// ---- work functions ----------------------------------------------------------

constexpr CallFailure kCreateFailure[] = {{0, cat::failed_to_create_raid, "Failed to create RAID with partition"}};
// Has no text of its own, so only the catalogue row is named when the info call fails.
constexpr CallFailure kInfoFailure[] = {{0, cat::failed_to_fetch_raid_device_info}};
// Rows are matched by the library's return code; the row keyed 0 covers every other failing code.
constexpr CallFailure kCommandFailures[] = {
    {ZERR_HRPT_NOT_A_MIRROR, cat::not_a_raid1_mirror_device_command_cannot_be_performed,
     "Not a RAID1 (mirror) device. This command cannot be performed."},
    {0, cat::failed_to_perform_command_to_raid_device, "Failed to perform this command to RAID device"},
};

// Every change-making operation here is authorised by GUID and names the RAID in its failure args.
void create_raid(napi_env, void* raw) {
  RaidData* d = raid_of(raw);
  storage_work(d, Authorise::by_guid, kCreateFailure, d->raidName, STORAGE_ENTRY(HRPT_CreateRaidWithPartition), [&] {
    // partition.get() is null when no partitionName was sent, and partitionGiven tells the library
    // which case applies.
    return HRPT_CreateRaidWithPartition(d->raidName, d->raidType, static_cast<uint32_t>(d->stripeSize), d->size,
                                        d->partitionType, d->partition.get(), d->partitionGiven, d->members.get(),
                                        d->count);
  });
}

// This is the only work function here authorised by DN, which matches get_raid_list_data.
void fetch_raid_list(napi_env, void* raw) {
  RaidData* d = raid_of(raw);
  storage_work(d, Authorise::by_dn, cat::failed_to_fetch_raid_device_list, "RAID devices",
               STORAGE_ENTRY(HRPT_GetRaidListWithPoolandPartList), [&] {
                 hrpt_raid_record* list = nullptr;
                 int32_t count = 0;
                 const int32_t rc = HRPT_GetRaidListWithPoolandPartList(&list, &count);
                 // The list and count are taken over whatever the return code is, so anything the
                 // library handed back is freed along with the instance.
                 d->raids.reset(list, count);
                 return rc;
               });
}

void delete_raid(napi_env, void* raw) {
  RaidData* d = raid_of(raw);
  storage_work(d, Authorise::by_guid, cat::failed_to_delete_raid_device, d->raidName, STORAGE_ENTRY(HRPT_DeleteRaidV2),
               [&] { return HRPT_DeleteRaidV2(d->raidName); });
}

void expand_raid(napi_env, void* raw) {
  RaidData* d = raid_of(raw);
  storage_work(d, Authorise::by_guid, cat::failed_to_expand_raid_device, d->raidName,
               STORAGE_ENTRY(HRPT_ValidateDeviceAndExpandRaid),
               [&] { return HRPT_ValidateDeviceAndExpandRaid(d->raidName, d->members.get(), d->count); });
}

void rename_raid(napi_env, void* raw) {
  RaidData* d = raid_of(raw);
  storage_work(d, Authorise::by_guid, cat::failed_to_rename_raid_device, d->raidName, STORAGE_ENTRY(HRPT_RenameRaid),
               [&] { return HRPT_RenameRaid(d->raidName, d->newRaidName); });
}

// Restriping is requested by name alone; RaidCommand's "restripe" word is a separate path through
// HRPT_RaidCommand.
void restripe_raid(napi_env, void* raw) {
  RaidData* d = raid_of(raw);
  storage_work(d, Authorise::by_guid, cat::failed_to_restripe_raid_device, d->raidName,
               STORAGE_ENTRY(HRPT_RestripeRaid), [&] { return HRPT_RestripeRaid(d->raidName); });
}

// A refused command names the command's code, which the catalogue message
// of its row shows.
void raid_command(napi_env, void* raw) {
  // The code sent is the one get_raid_command_data looked up, in the range 1 to 7.
  RaidData* d = raid_of(raw);
  storage_work(d, Authorise::by_guid, kCommandFailures, d->raidName, STORAGE_ENTRY(HRPT_RaidCommand),
               [&] { return HRPT_RaidCommand(d->raidName, d->command); });
  // Only the two command rows get the code as args. For example, a refused "pause" stores "5",
  // which replaces the RAID name that storage_work stored.
  if (d->error_index == cat::failed_to_perform_command_to_raid_device ||
      d->error_index == cat::not_a_raid1_mirror_device_command_cannot_be_performed)
    format_text(d->args, sizeof d->args, "%d", d->command);
}

void fetch_raid_partition_list(napi_env, void* raw) {
  RaidData* d = raid_of(raw);
  storage_work(d, Authorise::by_guid, cat::failed_to_get_raid_partition_list, d->raidName,
               STORAGE_ENTRY(HRPT_GetRaidPartitionList), [&] {
                 hrpt_raid_member_record* list = nullptr;
                 // The library writes the count straight into the instance, next to the list.
                 const int32_t rc = HRPT_GetRaidPartitionList(d->raidName, &list, &d->partitionCount);
                 // Taken over even on failure, so a list the library returned is still freed.
                 d->partitions.reset(list);
                 return rc;
               });
}

// The record is allocated under the lock, its name preset, and released
// again when the library cannot fill it.
void fetch_raid_info(napi_env, void* raw) {
  // This overload of storage_work runs the body with the lock held, which is why the inner call
  // passes Locking::held.
  RaidData* d = raid_of(raw);
  storage_work(d, Authorise::by_guid, [&] {
    // calloc leaves the record's list pointers null, so free_raid_lists can always run on it.
    auto* record = static_cast<hrpt_raid_record*>(calloc(1, sizeof(hrpt_raid_record)));
    if (record == nullptr) {
      record_failure(d, VRA_ERR_NO_MEMORY, cat::memory_allocation_failure, "",
                     "Memory allocation failed for raid info");
      return;
    }
    // The call receives only the record, so the RAID to read is named through this field.
    copy_text(record->name, d->raidName);
    // The record passes to `raids` before the call, so the record and any lists the library
    // attaches are freed with the instance.
    d->raids.reset(record, 1);
    // On failure the record is released at once, so raid_answer finds nothing and writes no `raid`
    // object.
    if (!storage_call(d, Locking::held, kInfoFailure, d->raidName, STORAGE_ENTRY(HRPT_GetRaidInfoWithPoolandPartList),
                      [&] { return HRPT_GetRaidInfoWithPoolandPartList(record); }))
      d->raids.reset(nullptr, 0);
  });
}

void fetch_raid_pool_list(napi_env, void* raw) {
  RaidData* d = raid_of(raw);
  storage_work(d, Authorise::by_guid, cat::failed_to_get_raid_pool_list, d->raidName,
               STORAGE_ENTRY(HRPT_GetPoolsOnRaid), [&] {
                 hrpt_pool_record* list = nullptr;
                 // As with the partition list, the library writes the count into the instance and
                 // the list is taken over whatever the return code is.
                 const int32_t rc = HRPT_GetPoolsOnRaid(d->raidName, &list, &d->poolCount);
                 d->pools.reset(list);
                 return rc;
               });
}

// ---- answers -------------------------------------------------------------------

void raid_pool_info_json(napi_env env, napi_value o, const hrpt_pool_record& r) {
  create_field_utf8(env, o, pool_keys[pool_key::poolName], r.name);
  // The pool's total_space is written as it comes, with no sector scaling, unlike the RAID sizes
  // in raid_info_json.
  create_uint64_to_string_utf8(env, o, raid_keys[raid_key::size], r.total_space);
  create_string_utf8(env, o, raid_keys[raid_key::state], storage_state_name(r.state));
  // kPoolSharedWords gives lower-case "yes" or "no" from the POOL_SHARED bit.
  create_string_utf8(env, o, raid_keys[raid_key::shared], kPoolSharedWords[(r.flags & POOL_SHARED) ? 1 : 0].name);
  add_pool_flags_to_json(env, o, r.flags);
  create_uint32(env, o, pool_keys[pool_key::sectorSize], r.sector_size);
}

// The member's type is named by the library, outside its lock.
void raid_partition_info_json(napi_env env, napi_value o, const hrpt_raid_member_record& r) {
  create_field_utf8(env, o, raid_keys[raid_key::partitionName], r.partition_name);
  create_field_utf8(env, o, raid_keys[raid_key::deviceName], r.device_name);
  create_field_utf8(env, o, raid_keys[raid_key::poolName], r.pool_name);
  char type[HRPT_PART_TYPE_SIZE];
  // partition_type_text fills a buffer of HRPT_PART_TYPE_SIZE bytes with the type's name.
  partition_type_text(r.type, type);
  create_field_utf8(env, o, comn_keys[comn_key::type], type);
  add_partition_flags_to_json(env, o, r.flags);
  // The start is written unscaled, unlike size on the next line.
  create_uint64_to_string_utf8(env, o, partition_keys[partition_key::start], r.start);
  // The logical sector size is widened to 64 bits before the multiplication; for example, 2048
  // sectors of 512 bytes give "1048576".
  create_uint64_to_string_utf8(env, o, raid_keys[raid_key::size], r.size * uint64_t{r.logical_sector_size});
  create_uint32(env, o, raid_keys[raid_key::logicalSectorSize], r.logical_sector_size);
  create_uint32(env, o, raid_keys[raid_key::restripePercent], r.restripe_percent);
  // A nonzero provisioning field selects row 1 of provision_types and zero selects row 0.
  create_string_utf8(env, o, raid_keys[raid_key::provisionType], provision_types[r.provisioning ? 1 : 0].name);
}

// The RAID object. Unlike the device object, sector and stripe sizes are
// decimal texts and every size counts bytes.
void raid_info_json(napi_env env, napi_value o, const hrpt_raid_record& r) {
  // Widened once, so each size below is multiplied in 64 bits. For example, 2097152 sectors of 512
  // bytes give "1073741824".
  const uint64_t sector = r.logical_sector_size;
  create_field_utf8(env, o, raid_keys[raid_key::raidName], r.name);
  // The key is left out when raid_type_name names no such type, which is why kRaidRecord marks
  // raidType optional.
  if (const char* type = raid_type_name(r.raid_type)) create_string_utf8(env, o, raid_keys[raid_key::raidType], type);
  create_field_utf8(env, o, comn_keys[comn_key::path], r.path);
  create_uint64_to_string_utf8(env, o, raid_keys[raid_key::size], r.size * sector);
  create_uint64_to_string_utf8(env, o, raid_keys[raid_key::sizeNative], r.native_size * sector);
  create_uint64_to_string_utf8(env, o, raid_keys[raid_key::freeSize], r.free_size * sector);
  create_uint64_to_string_utf8(env, o, raid_keys[raid_key::usedSize], r.used_size * sector);
  create_uint64_to_string_utf8(env, o, raid_keys[raid_key::elementSize], r.element_size * sector);
  // Stripe size is scaled by 512 whatever the logical sector size is; for example, 128 gives
  // "65536". RAID1 always reports "0".
  create_uint64_to_string_utf8(env, o, raid_keys[raid_key::stripeSize],
                               r.raid_type == kRaid1 ? 0 : uint64_t{r.stripe_size} * 512);
  create_uint32(env, o, raid_keys[raid_key::memberMap], r.member_map);
  create_uint32(env, o, raid_keys[raid_key::inactiveMap], r.inactive_map);
  create_uint32(env, o, raid_keys[raid_key::syncMap], r.sync_map);
  // Unlike the numeric maps above, the two sector sizes are written as decimal texts, which
  // matches kRaidRecord.
  create_uint32_to_string_utf8(env, o, raid_keys[raid_key::logicalSectorSize], r.logical_sector_size);
  create_uint32_to_string_utf8(env, o, raid_keys[raid_key::physicalSectorSize], r.physical_sector_size);
  // The provisioning word is always row 0 of kRaidProvisionTypes, "NA".
  create_string_utf8(env, o, raid_keys[raid_key::provisionType], kRaidProvisionTypes[0].name);
  create_uint32(env, o, raid_keys[raid_key::major], r.major);
  create_uint32(env, o, raid_keys[raid_key::minor], r.minor);
  create_uint32(env, o, raid_keys[raid_key::sectors], r.sectors);
  create_uint32(env, o, raid_keys[raid_key::heads], r.heads);
  create_uint32(env, o, raid_keys[raid_key::numberOfSegments], r.segments);
  create_uint32(env, o, raid_keys[raid_key::loadedSegments], r.loaded_segments);
  create_uint32(env, o, raid_keys[raid_key::oldSegments], r.old_segments);
  create_uint32(env, o, raid_keys[raid_key::restripePercent], r.restripe_percent);
  create_uint32(env, o, raid_keys[raid_key::groupSync], r.group_sync);
  // A record holding kNoMissingSegments reports 0 missing segments.
  create_uint32(env, o, raid_keys[raid_key::missingSegments],
                r.missing_segments == kNoMissingSegments ? 0 : r.missing_segments);
  create_string_utf8(env, o, raid_keys[raid_key::format], device_format(r.flags));
  // The RAID's shared word comes from the DEVICE_SHARED bit of its device flags through
  // shared_words, not through the pool table.
  create_string_utf8(env, o, raid_keys[raid_key::shared], shared_words[(r.flags & DEVICE_SHARED) ? 1 : 0].name);
  add_raid_flags_to_json(env, o, r.raid_flags);
  add_device_flags_to_json(env, o, r.flags);
  // uuid_unparse writes 36 characters and a terminator, which fills all 37 bytes.
  char guid[37] = {};
  uuid_unparse(r.guid, guid);
  create_field_utf8(env, o, raid_keys[raid_key::guid], guid);
  // The same counts bound the pool and member arrays written below, so they must match the lengths
  // of the record's arrays.
  create_int32(env, o, raid_keys[raid_key::poolCount], r.pool_count);
  create_int32(env, o, raid_keys[raid_key::partitionCount], r.member_count);
  add_records_to_json(env, o, pool_keys[pool_key::pools], r.pools, r.pool_count, raid_pool_info_json);
  add_records_to_json(env, o, partition_keys[partition_key::partitions], r.members, r.member_count,
                      raid_partition_info_json);
}

void raid_name_answer(napi_env env, InstanceData* base, napi_value result) {
  // The name written is the one read from the request, not one the library returned.
  create_field_utf8(env, result, raid_keys[raid_key::raidName], static_cast<RaidData*>(base)->raidName);
}

void renamed_answer(napi_env env, InstanceData* base, napi_value result) {
  // Both names come from the request, so the old name and the new one are written side by side.
  raid_name_answer(env, base, result);
  create_field_utf8(env, result, raid_keys[raid_key::newRaidName], static_cast<RaidData*>(base)->newRaidName);
}

void raids_answer(napi_env env, InstanceData* base, napi_value result) {
  auto* d = static_cast<RaidData*>(base);
  // An empty or failed list writes whatever add_records_to_json makes of a null list with count 0.
  add_records_to_json(env, result, raid_keys[raid_key::raids], d->raids.get(), d->raids.count(), raid_info_json);
}

void raid_answer(napi_env env, InstanceData* base, napi_value result) {
  auto* d = static_cast<RaidData*>(base);
  // No record is left after a failed or unallocated FetchRaidInfo, and in that case the answer has
  // no `raid` key.
  if (d->raids.get() == nullptr) return;
  napi_value o;
  if (napi_create_object(env, &o) != napi_ok) {
    VRA_LOG_ERROR("Failed to create object to store raid info");
    return;
  }
  // Only the first record is written; FetchRaidInfo never keeps more than one.
  raid_info_json(env, o, *d->raids.get());
  if (napi_set_named_property(env, result, raid_keys[raid_key::raid], o) != napi_ok)
    VRA_LOG_ERROR("Failed to set raid info");
}

void raid_partitions_answer(napi_env env, InstanceData* base, napi_value result) {
  auto* d = static_cast<RaidData*>(base);
  // The answer repeats the RAID name that was asked for before it writes the member list.
  raid_name_answer(env, d, result);
  add_records_to_json(env, result, partition_keys[partition_key::partitions], d->partitions.get(), d->partitionCount,
                      raid_partition_info_json);
}

void raid_pools_answer(napi_env env, InstanceData* base, napi_value result) {
  auto* d = static_cast<RaidData*>(base);
  // The answer repeats the RAID name before it writes the pool list.
  raid_name_answer(env, d, result);
  add_records_to_json(env, result, pool_keys[pool_key::pools], d->pools.get(), d->poolCount, raid_pool_info_json);
}

// A failed answer names the RAID it was about.
void raid_failure_keys(napi_env env, InstanceData* base, napi_value result) {
  // An empty name, as in FetchRaidList, which reads none, adds no key, so kRaidFailureKeys marks
  // it optional.
  if (static_cast<RaidData*>(base)->raidName[0] != '\0') raid_name_answer(env, base, result);
}

// ---- descriptions ----------------------------------------------------------------

// A pool on a RAID as raid_pool_info_json writes it.
constexpr Field kRaidPool[] = {
    field::text(pool_keys[pool_key::poolName]),
    field::text(raid_keys[raid_key::size]),
    field::word(raid_keys[raid_key::state], storage_states),
    field::word(raid_keys[raid_key::shared], kPoolSharedWords),
    field::flags(comn_keys[comn_key::flags], pool_flag),
    field::number(pool_keys[pool_key::sectorSize]),
};
// A member partition as raid_partition_info_json writes it.
constexpr Field kRaidMember[] = {
    field::text(raid_keys[raid_key::partitionName]),
    field::text(raid_keys[raid_key::deviceName]),
    field::text(raid_keys[raid_key::poolName]),
    field::text(comn_keys[comn_key::type]),
    field::flags(comn_keys[comn_key::flags], partition_flag),
    field::text(partition_keys[partition_key::start]),
    field::text(raid_keys[raid_key::size]),
    field::number(raid_keys[raid_key::logicalSectorSize]),
    field::number(raid_keys[raid_key::restripePercent]),
    field::word(raid_keys[raid_key::provisionType], provision_types),
};
// A RAID as raid_info_json writes it.
constexpr Field kRaidRecord[] = {
    field::text(raid_keys[raid_key::raidName]),
    field::word(raid_keys[raid_key::raidType], raid_types, Need::optional),
    field::text(comn_keys[comn_key::path]),
    field::text(raid_keys[raid_key::size]),
    field::text(raid_keys[raid_key::sizeNative]),
    field::text(raid_keys[raid_key::freeSize]),
    field::text(raid_keys[raid_key::usedSize]),
    field::text(raid_keys[raid_key::elementSize]),
    field::text(raid_keys[raid_key::stripeSize]),
    field::number(raid_keys[raid_key::memberMap]),
    field::number(raid_keys[raid_key::inactiveMap]),
    field::number(raid_keys[raid_key::syncMap]),
    field::text(raid_keys[raid_key::logicalSectorSize]),
    field::text(raid_keys[raid_key::physicalSectorSize]),
    field::word(raid_keys[raid_key::provisionType], kRaidProvisionTypes),
    field::number(raid_keys[raid_key::major]),
    field::number(raid_keys[raid_key::minor]),
    field::number(raid_keys[raid_key::sectors]),
    field::number(raid_keys[raid_key::heads]),
    field::number(raid_keys[raid_key::numberOfSegments]),
    field::number(raid_keys[raid_key::loadedSegments]),
    field::number(raid_keys[raid_key::oldSegments]),
    field::number(raid_keys[raid_key::restripePercent]),
    field::number(raid_keys[raid_key::groupSync]),
    field::number(raid_keys[raid_key::missingSegments]),
    field::word(raid_keys[raid_key::format], device_formats),
    field::word(raid_keys[raid_key::shared], shared_words),
    field::flags(raid_keys[raid_key::raidFlags], raid_flag),
    field::flags(comn_keys[comn_key::flags], device_flag),
    field::text(raid_keys[raid_key::guid]),
    field::number(raid_keys[raid_key::poolCount]),
    field::number(raid_keys[raid_key::partitionCount]),
    field::objects(pool_keys[pool_key::pools], kRaidPool),
    field::objects(partition_keys[partition_key::partitions], kRaidMember),
};

// Numbers sent as decimal texts are read whole, at most 20 characters.
constexpr Field number_text(const char* key) {
  // The bound of VRA_SIZE_TEXT_SIZE - 1 characters matches read_number_text, which accepts a text
  // only when its length is below VRA_SIZE_TEXT_SIZE.
  return field::text(key, VRA_SIZE_TEXT_SIZE - 1, Need::optional);
}
// Member devices, each name read whole into its record.
constexpr Field kDeviceNames = {.key = raid_keys[raid_key::deviceNames],
                                .type = type::array,
                                .max_bytes = sizeof hrpt_raid_member_record::device_name - 1,
                                .element = type::string};

constexpr Field kRaidName[] = {object_name(raid_keys[raid_key::raidName])};
// Keys appear in the order get_create_raid_data reads them. raidType is described as 0 to 5, and
// the reader narrows it further.
constexpr Field kCreateRequest[] = {
    field::optional(object_name(raid_keys[raid_key::raidName])),
    field::number(raid_keys[raid_key::raidType], Need::required, 0, 5),
    number_text(raid_keys[raid_key::stripeSize]),
    number_text(raid_keys[raid_key::size]),
    field::word(comn_keys[comn_key::type], kPartitionTypes, Need::optional),
    kDeviceNames,
    field::text(raid_keys[raid_key::partitionName], sizeof hrpt_raid_member_record::partition_name - 1,
                Need::optional),
};
// FetchRaidList reads only the storage DN it is authorised by.
constexpr Field kListRequest[] = {kStorageDn};
constexpr Field kExpandRequest[] = {object_name(raid_keys[raid_key::raidName]), kDeviceNames};
constexpr Field kRenameRequest[] = {
    object_name(raid_keys[raid_key::raidName]),
    object_name(raid_keys[raid_key::newRaidName]),
};
// The command is described as one of the words in kRaidCommands, the same table the reader matches
// against.
constexpr Field kCommandRequest[] = {
    object_name(raid_keys[raid_key::raidName]),
    field::word(raid_keys[raid_key::command], kRaidCommands),
};

constexpr Field kNameAnswer[] = {field::text(raid_keys[raid_key::raidName])};
constexpr Field kListAnswer[] = {field::objects(raid_keys[raid_key::raids], kRaidRecord)};
constexpr Field kRenameAnswer[] = {
    field::text(raid_keys[raid_key::raidName]),
    field::text(raid_keys[raid_key::newRaidName]),
};
constexpr Field kPartitionsAnswer[] = {
    field::text(raid_keys[raid_key::raidName]),
    field::objects(partition_keys[partition_key::partitions], kRaidMember),
};
// A single `raid` object, which raid_answer leaves out when no record was fetched.
constexpr Field kInfoAnswer[] = {field::object(raid_keys[raid_key::raid], kRaidRecord)};
constexpr Field kPoolsAnswer[] = {
    field::text(raid_keys[raid_key::raidName]),
    field::objects(pool_keys[pool_key::pools], kRaidPool),
};
// Optional because raid_failure_keys writes the name only when one was read.
constexpr Field kRaidFailureKeys[] = {field::text(raid_keys[raid_key::raidName], Need::optional)};

// Each code a CreateRaid reader records has its own row here, and the row keyed 0 covers every
// library failure. Because CreateRaid accepts an empty deviceNames array, it has no row for the
// empty-array code.
constexpr Failure kCreateFailures[] = {
    {VRA_ERR_RAID_TYPE, cat::invalid_raid_type},
    {VRA_ERR_INVALID_NUMBER, cat::received_invalid_data_for},
    {ZERR_HRPT_SIZE_TOO_SMALL, cat::size_received_is_lesser_than_the_minimum_required_size},
    {VRA_ERR_PARTITION_TYPE, cat::unknown_partition_type},
    {VRA_ERR_ARRAY_LENGTH, cat::failed_to_get_array_length_of_devicenames},
    {VRA_ERR_ELEMENT, cat::failed_to_get_an_element_from_list},
    {VRA_ERR_STRING, cat::failed_to_get_an_element_from_list},
    {VRA_ERR_NO_MEMORY, cat::memory_allocation_failure},
    {0, cat::failed_to_create_raid},
};
constexpr Failure kListFailures[] = {{0, cat::failed_to_fetch_raid_device_list}};
constexpr Failure kDeleteFailures[] = {{0, cat::failed_to_delete_raid_device}};
// ExpandRaid refuses an empty deviceNames array with VRA_ERR_INVALID_DATA, so that code is listed
// here.
constexpr Failure kExpandFailures[] = {
    {VRA_ERR_INVALID_DATA, cat::array_is_empty},
    {VRA_ERR_ARRAY_LENGTH, cat::failed_to_get_array_length_of_devicenames},
    {VRA_ERR_ELEMENT, cat::failed_to_get_an_element_from_list},
    {VRA_ERR_STRING, cat::failed_to_get_an_element_from_list},
    {VRA_ERR_NO_MEMORY, cat::memory_allocation_failure},
    {0, cat::failed_to_expand_raid_device},
};
constexpr Failure kRenameFailures[] = {{0, cat::failed_to_rename_raid_device}};
constexpr Failure kRestripeFailures[] = {{0, cat::failed_to_restripe_raid_device}};
// The invalid-word refusal comes from get_raid_command_data; the other two rows match
// kCommandFailures used during the call.
constexpr Failure kRaidCommandFailures[] = {
    {VRA_ERR_RAID_COMMAND, cat::invalid_raid_command},
    {ZERR_HRPT_NOT_A_MIRROR, cat::not_a_raid1_mirror_device_command_cannot_be_performed},
    {0, cat::failed_to_perform_command_to_raid_device},
};
constexpr Failure kPartitionsFailures[] = {{0, cat::failed_to_get_raid_partition_list}};
// The memory row covers fetch_raid_info's own calloc of the record.
constexpr Failure kInfoFailures[] = {
    {VRA_ERR_NO_MEMORY, cat::memory_allocation_failure},
    {0, cat::failed_to_fetch_raid_device_info},
};
constexpr Failure kPoolsFailures[] = {{0, cat::failed_to_get_raid_pool_list}};

constexpr auto kSupervisor = Access::supervisor;

// Each row holds a code, a name, a reader, a work function, an answer function, the request and
// answer descriptions with their access and failures, and, for change-making operations, an
// effect. Only CreateRaid sets minimum_sectors, which read_raid_size reads from the row.
constexpr Operation kRaidOperations[] = {
    // A RAID device needs at least 12 MiB.
    {501, "CreateRaid", nullptr, get_create_raid_data, create_raid, raid_name_answer,
     {kCreateRequest, kNameAnswer, kSupervisor, kCreateFailures}, Effect::changes_state, nullptr, sectors_of_mib(12)},
    {502, "FetchRaidList", nullptr, get_raid_list_data, fetch_raid_list, raids_answer,
     {kListRequest, kListAnswer, kSupervisor, kListFailures}},
    {503, "DeleteRaid", nullptr, get_raid_name_data, delete_raid, raid_name_answer,
     {kRaidName, kNameAnswer, kSupervisor, kDeleteFailures}, Effect::changes_state},
    {504, "ExpandRaid", nullptr, get_expand_raid_data, expand_raid, raid_name_answer,
     {kExpandRequest, kNameAnswer, kSupervisor, kExpandFailures}, Effect::changes_state},
    {505, "RenameRaid", nullptr, get_rename_raid_data, rename_raid, renamed_answer,
     {kRenameRequest, kRenameAnswer, kSupervisor, kRenameFailures}, Effect::changes_state},
    {506, "RestripeRaid", nullptr, get_raid_name_data, restripe_raid, raid_name_answer,
     {kRaidName, kNameAnswer, kSupervisor, kRestripeFailures}, Effect::changes_state},
    {507, "RaidCommand", nullptr, get_raid_command_data, raid_command, raid_name_answer,
     {kCommandRequest, kNameAnswer, kSupervisor, kRaidCommandFailures}, Effect::changes_state},
    {508, "GetRaidPartitionList", nullptr, get_raid_name_data, fetch_raid_partition_list, raid_partitions_answer,
     {kRaidName, kPartitionsAnswer, kSupervisor, kPartitionsFailures}},
    {509, "FetchRaidInfo", nullptr, get_raid_name_data, fetch_raid_info, raid_answer,
     {kRaidName, kInfoAnswer, kSupervisor, kInfoFailures}},
    {510, "GetRaidPoolList", nullptr, get_raid_name_data, fetch_raid_pool_list, raid_pools_answer,
     {kRaidName, kPoolsAnswer, kSupervisor, kPoolsFailures}},
};

// This sphere's answers begin with `operation` whenever it is known.
void raid_work_complete(napi_env env, napi_status, void* raw) {
  // Without an instance there is nothing to answer from.
  if (raw == nullptr) return;
  RaidData* d = raid_of(raw);
  napi_value result;
  // If begin_answer does not provide a result object, nothing more is written.
  if (!begin_answer(env, d, &result)) return;
  // The operation name is written before the envelope, so it comes first in every answer where it
  // is known.
  if (d->operation_name[0] != '\0') create_field_utf8(env, result, comn_keys[comn_key::operation], d->operation_name);
  write_envelope(env, d, result);
  settle_request(env, d, result);
}

// Every completion with an instance logs its error_code and runs finish_error_fields before the
// common answer is built.
void raid_work_complete_ext(napi_env env, napi_status status, void* raw) {
  if (raw != nullptr) {
    VRA_LOG_ERROR("raid_work_complete_ext: return code: %d", raid_of(raw)->error_code);
    finish_error_fields(raid_of(raw));
  }
  raid_work_complete(env, status, raw);
}


}  // namespace

// Joins the pieces. Instances are allocated and released as RaidData, requests pass
// storage_precheck and read_storage_guid, each operation runs its reader, work and answer from
// kRaidOperations, and raid_work_complete_ext completes the work, with raid_failure_keys adding
// the RAID name to failed answers.
constinit const Sphere pvf_raid_sphere = {
    .name = "pvf_raid_sphere",
    .area = "raid",
    .allocate = allocate_instance<RaidData>,
    .release = release_instance<RaidData>,
    .operations = kRaidOperations,
    .precheck = storage_precheck,
    .read_identity = read_storage_guid,
    .complete = raid_work_complete_ext,
    .failure_keys = raid_failure_keys,
    .identity = kStorageIdentity,
    .failures = kStorageFailures,
    .failure_fields = kRaidFailureKeys,
};

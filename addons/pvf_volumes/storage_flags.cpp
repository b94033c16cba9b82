/*
 * Maps the storage records' flag bits, states and kinds to the names the answers print. Each flag
 * table pairs one bit with its name, and add_flag_names_to_json walks the table; the
 * add_*_flags_to_json wrappers call it with the right table and key, either on a Node-API object
 * or into a JsonText. The static_asserts tie each table's row count to the bound its extern
 * declaration gives. raid_type_name and storage_state_name look up a single value rather than a
 * set of bits.
 */
#include "storage_flags.h"

#include <iterator>

#include "json.h"
#include "keys.h"

const NamedValue device_flag[] = {
    {0x1, "INITIALIZED"}, {0x2, "SHARED"},       {0x4, "RAID"},      {0x8, "MIRROR"},      {0x10, "ENABLED"},
    {0x20, "GPT"},        {0x40, "MSDOS"},       {0x80, "LVM"},      {0x100, "BOOT_DEVICE"}, {0x200, "SWAP"},
    {0x400, "MULTIPATH"}, {0x800, "CSM"},        {0x1000, "LVM_VOLUME"}, {0x2000, "RAID0"}, {0x4000, "NO_DELETE"},
    {0x8000, "INVALID"},  {0x10000, "SCSI_LBA"},
};
// To add or remove a row, change this count and the array bound in storage_flags.h together.
static_assert(std::size(device_flag) == 17);

const NamedValue raid_flag[] = {
    {0x1, "ENABLED"}, {0x2, "RESTRIPING"}, {0x4, "DEACTIVE"}, {0x8, "SHARED"}, {0x10, "SUSPEND"}, {0x20, "PAUSED"},
};
static_assert(std::size(raid_flag) == 6);

const NamedValue partition_flag[] = {
    {0x1, "FREE PARTITION"}, {0x2, "SHARED"},         {0x4, "RAID"},     {0x8, "HAS_POOL"},  {0x10, "ACTIVE"},
    {0x20, "INSYNC"},        {0x40, "LOGICAL"},       {0x80, "LVM"},     {0x100, "BOOT_PARTITION"},
    {0x200, "EXPANDABLE"},   {0x400, "HAS QN_PARTITION"}, {0x800, "MOVE"}, {0x1000, "DM"},     {0x2000, "NO_ADJUST"},
    {0x4000, "NO_DELETE"},
};
static_assert(std::size(partition_flag) == 15);

const NamedValue pool_flag[] = {
    {0x2, "SHARED"}, {0x4, "MOUNTED"}, {0x8, "SNAPSHOT"}, {0x10, "HAS_SNAPSHOT"}, {0x80, "LVM"},
    {0x100, "MOVE"}, {0x200, "64BIT"}, {0x1000, "AD_ENABLED"}, {0x2000, "ADISCARD_ENABLED"}, {0x8000, "INVALID"},
};
static_assert(std::size(pool_flag) == 10);

const NamedValue snapshot_flag[] = {
    {0x2, "SHARED"}, {0x4, "MOUNTED"}, {0x8, "SNAPSHOT"}, {0x10, "VALID"}, {0x20, "WRITEABLE"}, {0x200, "64BIT"},
    {0x8000, "INVALID"},
};
static_assert(std::size(snapshot_flag) == 7);

// Some of these bits lie above bit 31, such as 0x400000000, so the rows hold 64-bit values.
const NamedValue attr_table[] = {
    {0x400000000, "ADEnabled"},   {0x8, "Compression"},        {0x20000000, "ClusterFSMaster"},
    {0x40000000, "ClusterFSSlave"}, {0x1000000, "DirectoryQuotas"}, {0x400, "Hardlinks"},
    {0x10000000, "Migration"},    {0x800000, "ModifiedFileList"}, {0x200000000, "NoATime"},
    {0x4, "ReadOnly"},            {0x1, "Salvage"},            {0x2000000, "Shredding"},
    {0x40000, "Snapshot"},        {0x800000000, "TrusteeIndex"}, {0x2, "UserSpaceRestrictions"},
    {0x100000, "UserTransactions"},
};
static_assert(std::size(attr_table) == 16);

const NamedValue attr_encrypted_table[] = {
    {0, "Encrypted[AES128]"}, {2, "Encrypted[AES192]"}, {3, "Encrypted[AES256]"},
};
static_assert(std::size(attr_encrypted_table) == 3);

const NamedValue namespace_table[] = {
    {0x1, "DOS"}, {0x2, "MAC"}, {0x4, "UNIX"}, {0x10, "LONG"},
};
static_assert(std::size(namespace_table) == 4);

const NamedValue raid_types[] = {{0, "RAID0"}, {1, "RAID1"}, {5, "RAID5"}};
// The last row names every other state.
const NamedValue storage_states[] = {{6, "Active"}, {2, "Deactive"}, {3, "Maintenance"}, {0, "Unknown"}};

// Type 5 gives "RAID5"; a type with no row, such as 6, gives null.
const char* raid_type_name(uint64_t type) { return name_of_value(raid_types, type); }

const char* storage_state_name(uint64_t state) {
  // Only the first three rows are searched, so any state without its own row falls through to the
  // last one: 6 gives "Active", while 4 gives "Unknown".
  const char* name = name_of_value(std::span(storage_states).first(3), state);
  return name != nullptr ? name : storage_states[3].name;
}

void add_device_flags_to_json(napi_env env, napi_value object, uint64_t flags) {
  add_flag_names_to_json(env, object, comn_keys[comn_key::flags], device_flag, flags);
}

void add_raid_flags_to_json(napi_env env, napi_value object, uint64_t flags) {
  add_flag_names_to_json(env, object, raid_keys[raid_key::raidFlags], raid_flag, flags);
}

// The JsonText overloads write the same key and table as the Node-API forms above, but into text
// instead of onto an object.
void add_device_flags_to_json(JsonText& out, uint64_t flags) {
  add_flag_names_to_json(out, comn_keys[comn_key::flags], device_flag, flags);
}

void add_raid_flags_to_json(JsonText& out, uint64_t flags) {
  add_flag_names_to_json(out, raid_keys[raid_key::raidFlags], raid_flag, flags);
}

void add_partition_flags_to_json(JsonText& out, uint64_t flags) {
  add_flag_names_to_json(out, comn_keys[comn_key::flags], partition_flag, flags);
}

void add_pool_flags_to_json(JsonText& out, uint64_t flags) {
  add_flag_names_to_json(out, comn_keys[comn_key::flags], pool_flag, flags);
}

void add_partition_flags_to_json(napi_env env, napi_value object, uint64_t flags) {
  add_flag_names_to_json(env, object, comn_keys[comn_key::flags], partition_flag, flags);
}

void add_pool_flags_to_json(napi_env env, napi_value object, uint64_t flags) {
  add_flag_names_to_json(env, object, comn_keys[comn_key::flags], pool_flag, flags);
}

// Snapshots have only the Node-API form; snapshot_info_json in the snapshot sphere is its caller.
void add_snapshot_flags_to_json(napi_env env, napi_value object, uint64_t flags) {
  add_flag_names_to_json(env, object, comn_keys[comn_key::flags], snapshot_flag, flags);
}

// Looked up by value: 0 gives "Thick" and 2 gives "Thin".
const NamedValue provision_types[] = {{0, "Thick"}, {2, "Thin"}};
static_assert(std::size(provision_types) == 2);

const NamedValue shared_words[] = {{0, "No"}, {1, "Yes"}};
static_assert(std::size(shared_words) == 2);

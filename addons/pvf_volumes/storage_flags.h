// {value, name} tables of the storage records (walked by the routines of
// names.h): the flag words, and the states and kinds more than one sphere
// answers.
#pragma once

#include <node_api.h>

#include <cstdint>

#include "json.h"
#include "json_text.h"
#include "names.h"

extern const NamedValue device_flag[17];
extern const NamedValue raid_flag[6];
extern const NamedValue partition_flag[15];
extern const NamedValue pool_flag[10];
extern const NamedValue snapshot_flag[7];
extern const NamedValue attr_table[16];
extern const NamedValue attr_encrypted_table[3];  // values, not bits
extern const NamedValue namespace_table[4];

extern const NamedValue raid_types[3];
extern const NamedValue storage_states[4];

// A RAID's type as devices and RAID devices answer it: "RAID0", "RAID1" or
// "RAID5", null for another.
const char* raid_type_name(uint64_t type);
// A pool's or a volume's state as answered: "Active", "Deactive",
// "Maintenance", or "Unknown".
const char* storage_state_name(uint64_t state);

// Under `flags` (`raidFlags` for the RAID flags): on an object, as text, or
// on an object for a record writer written for both.
void add_device_flags_to_json(napi_env env, napi_value object, uint64_t flags);
void add_raid_flags_to_json(napi_env env, napi_value object, uint64_t flags);
void add_partition_flags_to_json(napi_env env, napi_value object, uint64_t flags);
void add_pool_flags_to_json(napi_env env, napi_value object, uint64_t flags);
void add_snapshot_flags_to_json(napi_env env, napi_value object, uint64_t flags);
void add_device_flags_to_json(JsonText& out, uint64_t flags);
void add_raid_flags_to_json(JsonText& out, uint64_t flags);
void add_partition_flags_to_json(JsonText& out, uint64_t flags);
void add_pool_flags_to_json(JsonText& out, uint64_t flags);
inline void add_partition_flags_to_json(NapiObject o, uint64_t flags) {
  add_partition_flags_to_json(o.env, o.object, flags);
}

// Device flags the answers test.
enum : uint32_t {
  DEVICE_INITIALIZED = 0x1,
  DEVICE_SHARED = 0x2,
  DEVICE_GPT = 0x20,
  DEVICE_LVM_VOLUME = 0x1000,
  DEVICE_CSM = 0x800,
  DEVICE_BOOT = 0x100,
};

// Pool flags the pool operations test.
enum : uint32_t {
  POOL_SHARED = 0x2,
  POOL_MOUNTED = 0x4,
  POOL_SNAPSHOT = 0x8,
  POOL_MOVE = 0x100,
};

// Snapshot flags the answers test.
enum : uint32_t {
  SNAPSHOT_MOUNTED = 0x4,
  SNAPSHOT_VALID = 0x10,
};

// How a partition or a RAID member is provisioned, by the record's value
// (any other value than 0 answers "Thin"), and whether a partition or a
// RAID device is shared ([0] "No", [1] "Yes").
extern const NamedValue provision_types[2];
extern const NamedValue shared_words[2];

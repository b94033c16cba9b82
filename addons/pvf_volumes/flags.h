// {value, name} flag tables of the storage records, and the one routine that
// turns a flag word into the JSON array of the names of its set bits, in
// table order.
#pragma once

#include <node_api.h>

#include <cstdint>
#include <span>

#include "json.h"
#include "json_text.h"

struct FlagName {
  uint64_t value;
  const char* name;
};

extern const FlagName device_flag[17];
extern const FlagName raid_flag[6];
extern const FlagName partition_flag[15];
extern const FlagName pool_flag[10];
extern const FlagName snapshot_flag[7];
extern const FlagName attr_table[16];
extern const FlagName attr_encrypted_table[3];  // values, not bits
extern const FlagName namespace_table[4];

// Appends to array, from *index on, the names of the bits of flags that the
// table names, in table order; *index ends past the last name.
void add_flag_names_to_array(napi_env env, napi_value array, uint32_t* index, std::span<const FlagName> table,
                             uint64_t flags);
// The same names as an array under key.
void add_flag_names_to_json(napi_env env, napi_value object, const char* key, std::span<const FlagName> table,
                            uint64_t flags);
void add_flag_names_to_array(JsonText& out, std::span<const FlagName> table, uint64_t flags);
void add_flag_names_to_json(JsonText& out, const char* key, std::span<const FlagName> table, uint64_t flags);
// The name of the row whose value equals value, or null.
const char* flag_value_name(std::span<const FlagName> table, uint64_t value);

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

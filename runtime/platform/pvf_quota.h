// User quotas of a PVF volume. The file system keeps them in extended
// attributes of the volume's mount point (the quota attributes): a 16-byte
// header with the entry count, then entries in one of two layouts chosen by
// the attribute's name. The user quota list and the quota name list are the
// storage add-on's own results, built from those values. Shared by the
// add-on and the testbed's stand-in file-system module.
#pragma once

#include <cstddef>
#include <cstdint>

// An attribute whose name contains this is a quota attribute.
constexpr const char* PVF_QUOTA_MARK = "userquota";
// A quota attribute whose name contains this uses the first (GUID) layout.
constexpr const char* PVF_QUOTA_GUID_LAYOUT_MARK = "userquota.";
// The attribute through which quotas are set (second layout).
constexpr const char* PVF_QUOTA_SET_ATTRIBUTE = "quillan.userquota2.0";
// The quota that means no limit.
constexpr int64_t PVF_QUOTA_NO_LIMIT = INT64_MAX;
// The value SetUserQuota writes: header and as many entries as fit.
constexpr size_t PVF_QUOTA_SET_VALUE_SIZE = 0xffd0;

struct pvf_quota_header {
  uint8_t reserved0[4];
  int32_t count;  // entries that follow the header
  uint8_t reserved1[8];
};
static_assert(sizeof(pvf_quota_header) == 16);
static_assert(offsetof(pvf_quota_header, count) == 4);

// First layout: a directory user named by GUID.
struct pvf_quota_guid_entry {
  uint8_t guid[16];
  int64_t quota;
  int64_t used;
};
static_assert(sizeof(pvf_quota_guid_entry) == 32);
static_assert(offsetof(pvf_quota_guid_entry, quota) == 16);
static_assert(offsetof(pvf_quota_guid_entry, used) == 24);

// The SID block of the identity library's user record: the SID, then a
// 32-bit value kept as the library gives it.
struct pvf_sid_block {
  uint8_t sid[64];
  uint32_t value;
};
static_assert(sizeof(pvf_sid_block) == 68);

// Second layout: type 0 a directory user named by GUID, any other type an AD
// user named by SID.
struct pvf_quota_entry {
  uint32_t type;
  union {
    uint8_t guid[16];
    pvf_sid_block sid;
  } identity;
  int64_t quota;
  int64_t used;
};
static_assert(sizeof(pvf_quota_entry) == 88);
static_assert(offsetof(pvf_quota_entry, identity) == 4);
static_assert(offsetof(pvf_quota_entry, quota) == 72);
static_assert(offsetof(pvf_quota_entry, used) == 80);
constexpr uint32_t PVF_QUOTA_BY_GUID = 0;
constexpr uint32_t PVF_QUOTA_BY_SID = 1;

// ---- the storage add-on's lists ---------------------------------------------

constexpr int PVF_QUOTA_LIST_MAX = 2048;
constexpr int PVF_QUOTA_NAMES_MAX = 64;

struct pvf_user_quota {
  char user_name[256];
  int64_t quota;
  int64_t used;
  int64_t available;
  uint8_t identity_source;  // 1 AD, 0 directory
  char object_class[71];    // at most 65 bytes are copied in
};
static_assert(sizeof(pvf_user_quota) == 352);
static_assert(offsetof(pvf_user_quota, quota) == 256);
static_assert(offsetof(pvf_user_quota, used) == 264);
static_assert(offsetof(pvf_user_quota, available) == 272);
static_assert(offsetof(pvf_user_quota, identity_source) == 280);
static_assert(offsetof(pvf_user_quota, object_class) == 281);

struct pvf_user_quota_list {
  uint32_t count;
  uint8_t reserved0[12];
  pvf_user_quota entries[PVF_QUOTA_LIST_MAX];
};
static_assert(sizeof(pvf_user_quota_list) == 16 + 2048 * 352);
static_assert(offsetof(pvf_user_quota_list, entries) == 16);

struct pvf_quota_name {
  char name[64];
  int32_t users;
};
static_assert(sizeof(pvf_quota_name) == 68);

struct pvf_quota_name_list {
  int32_t total_users;
  int32_t count;
  pvf_quota_name names[PVF_QUOTA_NAMES_MAX];
};
static_assert(sizeof(pvf_quota_name_list) == 4360);
static_assert(offsetof(pvf_quota_name_list, count) == 4);
static_assert(offsetof(pvf_quota_name_list, names) == 8);

// Layouts of the quota attributes, the identity library's version-2 user
// record and the storage add-on's quota lists, checked against the
// documented offsets and sizes written here as literals.
#include <gtest/gtest.h>

#include <cstddef>

#include "platform/pvf_quota.h"
#include "platform/vru.h"

// Compares a member's offset with the documented literal and, on failure, prints the type and
// member names, so a moved field is named in the output.
#define AT(type, field, offset) EXPECT_EQ(offsetof(type, field), size_t{offset}) << #type "." #field

TEST(QuotaRecords, AttributeValue) {
  EXPECT_EQ(sizeof(pvf_quota_header), 16u);
  AT(pvf_quota_header, count, 4);
  EXPECT_EQ(sizeof(pvf_quota_guid_entry), 32u);
  AT(pvf_quota_guid_entry, guid, 0);
  AT(pvf_quota_guid_entry, quota, 16);
  AT(pvf_quota_guid_entry, used, 24);
  EXPECT_EQ(sizeof(pvf_quota_entry), 88u);
  AT(pvf_quota_entry, type, 0);
  AT(pvf_quota_entry, identity, 4);
  AT(pvf_quota_entry, quota, 72);
  AT(pvf_quota_entry, used, 80);
  // A 68-byte block with its value at 64 leaves 64 bytes ahead of the value, which takes at most
  // four bytes.
  EXPECT_EQ(sizeof(pvf_sid_block), 68u);
  AT(pvf_sid_block, value, 64);
  EXPECT_EQ(PVF_QUOTA_SET_VALUE_SIZE, 65488u);
}

TEST(QuotaRecords, UserRecord) {
  EXPECT_EQ(sizeof(vru_user_record), 176u);
  AT(vru_user_record, type, 0);
  AT(vru_user_record, guid, 12);
  AT(vru_user_record, sid, 28);
  // The sid runs from 28 up to sid_value at 92, which is 64 bytes.
  AT(vru_user_record, sid_value, 92);
  AT(vru_user_record, object_class, 100);
  AT(vru_user_record, name, 168);
}

TEST(QuotaRecords, Lists) {
  EXPECT_EQ(sizeof(pvf_user_quota), 352u);
  AT(pvf_user_quota, user_name, 0);
  AT(pvf_user_quota, quota, 256);
  AT(pvf_user_quota, used, 264);
  AT(pvf_user_quota, available, 272);
  AT(pvf_user_quota, identity_source, 280);
  AT(pvf_user_quota, object_class, 281);
  // The size is written as a product, so it reads as a 16-byte head followed by 2048 entries of
  // 352 bytes with no trailing padding.
  EXPECT_EQ(sizeof(pvf_user_quota_list), 16u + 2048u * 352u);
  AT(pvf_user_quota_list, entries, 16);
  // 4360 is the 8 bytes before names plus 4352, which is room for 64 entries of 68 bytes.
  EXPECT_EQ(sizeof(pvf_quota_name_list), 4360u);
  AT(pvf_quota_name_list, total_users, 0);
  AT(pvf_quota_name_list, count, 4);
  AT(pvf_quota_name_list, names, 8);
  EXPECT_EQ(sizeof(pvf_quota_name), 68u);
  AT(pvf_quota_name, users, 64);
}

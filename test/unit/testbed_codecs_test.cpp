// The stand-ins' GUID and SID texts: what they read from their state and
// write into the records the add-ons read.
#include "codecs.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

using Guid = std::array<uint8_t, 16>;

// The 16 bytes, in text order, that each accepted spelling in the next test must parse into.
constexpr Guid kOwner = {0x5c, 0x3b, 0x1c, 0x2a, 0x0d, 0x4e, 0x4f, 0x6a,
                         0x9b, 0x8c, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e, 0x6f};

}  // namespace

TEST(TestbedGuid, TextsInEveryAcceptedFormReadAndWriteBack) {
  // The three spellings are the hyphenated lower-case one, the braced upper-case one and the bare
  // 32 digits; both writers answer lower case, so each write-back compares against one fixed
  // string.
  for (const char* text : {"5c3b1c2a-0d4e-4f6a-9b8c-1a2b3c4d5e6f", "{5C3B1C2A-0D4E-4F6A-9B8C-1A2B3C4D5E6F}",
                           "5c3b1c2a0d4e4f6a9b8c1a2b3c4d5e6f"}) {
    Guid g{};
    ASSERT_TRUE(testbed::parse_guid(text, g.data())) << text;
    EXPECT_EQ(g, kOwner) << text;
    EXPECT_EQ(testbed::guid_text(g.data()), "5c3b1c2a-0d4e-4f6a-9b8c-1a2b3c4d5e6f");
    EXPECT_EQ(testbed::guid_hex(g.data()), "5c3b1c2a0d4e4f6a9b8c1a2b3c4d5e6f");
  }
}

TEST(TestbedGuid, MalformedTextsAreRefusedAndLeaveTheFieldAsItWas) {
  for (const char* text : {
           "",
           "g",
           "5c3b1c2a-0d4e-4f6a-9b8c-1a2b3c4d5e6",    // 31 digits
           "5c3b1c2a-0d4e-4f6a-9b8c-1a2b3c4d5e6f0",  // 33 digits
           "5c3b1c2a-0d4e-4f6a-9b8c-1a2b3c4d5e6g",   // a letter that is no digit
           " 5c3b1c2a-0d4e-4f6a-9b8c-1a2b3c4d5e6f",  // a space
           "5c3b1c2a:0d4e:4f6a:9b8c:1a2b3c4d5e6f",   // another separator
       }) {
    Guid g, before;
    // Every byte starts as 0xEE, so any byte written by a refused parse shows up as a difference.
    before.fill(0xEE);
    g = before;
    EXPECT_FALSE(testbed::parse_guid(text, g.data())) << text;
    EXPECT_EQ(g, before) << text;
  }
}

TEST(TestbedSid, TextsPackAndReadBack) {
  struct Case {
    const char* text;
    std::vector<uint8_t> packed;
  } cases[] = {
      {"S-1-5-21-3623811015-3361044348-30300820-1105",
       {1, 5, 0, 0, 0, 0, 0, 5,                            // revision, count, authority 5 big-endian
        21, 0, 0, 0, 0xc7, 0xf7, 0xfe, 0xd7,               // 21, 3623811015 little-endian
        0x7c, 0x77, 0x55, 0xc8, 0x94, 0x5a, 0xce, 0x01,    // 3361044348, 30300820
        0x51, 0x04, 0, 0}},                                // 1105
      {"S-1-1-0", {1, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0}},  // Everyone
      {"S-1-281474976710655", {1, 0, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}},  // the widest authority, no sub-authority
      {"S-1-5-4294967295", {1, 1, 0, 0, 0, 0, 0, 5, 0xff, 0xff, 0xff, 0xff}},
  };
  for (const Case& c : cases) {
    // The four spare bytes stay zero, and only the first packed.size() bytes are compared.
    std::vector<uint8_t> out(testbed::kSidPackedSize + 4, 0);
    // The answer is the packed length: in the first case, five sub-authorities make 8 + 4 * 5 = 28
    // bytes.
    EXPECT_EQ(testbed::pack_sid(c.text, out.data()), c.packed.size()) << c.text;
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + c.packed.size()), c.packed) << c.text;
    EXPECT_EQ(testbed::sid_text(out.data()), c.text);
  }
}

// The identity library's user record holds 64 bytes of a SID: 14
// sub-authorities. A longer SID keeps its first 14 and writes no further.
TEST(TestbedSid, SubAuthoritiesAreCappedAtWhatTheRecordHolds) {
  std::string fourteen = "S-1-5";
  // Appends the sub-authorities 1001 to 1014, exactly filling the record.
  for (int i = 1; i <= 14; ++i) fourteen.append("-").append(std::to_string(1000 + i));
  for (const std::string& text : {fourteen, fourteen + "-1015", fourteen + "-1015-1016"}) {
    // The eight bytes past 64 catch any write beyond the capped length.
    std::vector<uint8_t> out(72, 0xEE);
    // With 14, 15 or 16 sub-authorities, the count byte is 14 and the length is 8 + 4 * 14 = 64.
    EXPECT_EQ(testbed::pack_sid(text, out.data()), 64u) << text;
    EXPECT_EQ(out[1], 14) << text;
    EXPECT_EQ(std::vector<uint8_t>(out.begin() + 64, out.end()), std::vector<uint8_t>(8, 0xEE)) << text;
    EXPECT_EQ(testbed::sid_text(out.data()), fourteen);
  }
}

TEST(TestbedSid, TextsWithoutRevisionAndAuthorityPackNothing) {
  // Each text yields fewer than two numbers after "S-".
  for (const char* text : {"", "S", "S-", "S-1", "S-1-"}) {
    std::vector<uint8_t> out(testbed::kSidPackedSize, 0xEE);
    EXPECT_EQ(testbed::pack_sid(text, out.data()), 0u) << text;
    EXPECT_EQ(out, std::vector<uint8_t>(testbed::kSidPackedSize, 0xEE)) << text;
  }
  // A zero first byte (the revision) reads back as empty text.
  const uint8_t none[testbed::kSidPackedSize] = {};
  EXPECT_EQ(testbed::sid_text(none), "");
}

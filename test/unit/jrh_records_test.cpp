// The JRH records read within their fields, the start-time pairs of the job
// filters, and the user name and token built for the job calls.
#include "jrh_records.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

// Each text field filled to its end with its own letter and no NUL; the
// numbers then written over the bytes they take.
template <size_t N>
void fill(char (&field)[N], char letter) {
  // N is deduced from the array's type, so the caller never passes a size and the last byte of the
  // field takes the letter as well; a read of such a field can only stop at the field's width.
  memset(field, letter, N);
}

TEST(JrhRecords, VldbDetailsFieldsFilledToTheirEnd) {
  jrh_vldb_details_record r;
  memset(&r, 0, sizeof r);
  char letter = 'a';
  // Letters go out in list order, 'a' for object_name through 'n' for error_text, which is how
  // each expectation below knows its letter.
  for (auto* field : {r.object_name, r.tree_name, r.backend_name, r.first_replica, r.second_replica, r.state,
                      r.build_date, r.load_time, r.repair_state, r.repair_level, r.repair_start_time,
                      r.repair_end_time, r.repair_status, r.error_text}) {
    memset(field, letter++, JRH_VLDB_TEXT_SIZE);
  }
  fill(r.db_location, 'L');
  // Every number differs from all the others, so a value read from a neighbouring field would fail
  // its own check.
  r.config_threads = 4, r.running_threads = 3, r.auto_load = 1, r.replica_count = 2;
  r.create_count = 10, r.delete_count = 11, r.modify_count = 12, r.lookup_count = 13;
  r.total_requests = 14, r.error_count = 15, r.auth_errors = 16, r.pct_complete = 77;
  // A negative repair_completion_code checks that its sign survives the read.
  r.repair_completion_code = -5, r.error_code = 24884;

  JrhVldbDetails d = read_vldb_details(r);
  // A full-width string of one letter means the read kept all JRH_VLDB_TEXT_SIZE bytes and took
  // nothing from the next field.
  auto whole = [](char c) { return std::string(JRH_VLDB_TEXT_SIZE, c); };
  EXPECT_EQ(d.object_name, whole('a'));
  EXPECT_EQ(d.tree_name, whole('b'));
  EXPECT_EQ(d.backend_name, whole('c'));
  EXPECT_EQ(d.first_replica, whole('d'));
  EXPECT_EQ(d.second_replica, whole('e'));
  EXPECT_EQ(d.state, whole('f'));
  EXPECT_EQ(d.build_date, whole('g'));
  EXPECT_EQ(d.load_time, whole('h'));
  EXPECT_EQ(d.repair_state, whole('i'));
  EXPECT_EQ(d.repair_level, whole('j'));
  EXPECT_EQ(d.repair_start_time, whole('k'));
  EXPECT_EQ(d.repair_end_time, whole('l'));
  EXPECT_EQ(d.repair_status, whole('m'));
  EXPECT_EQ(d.error_text, std::string(JRH_VLDB_ERROR_TEXT_SIZE, 'n'));
  EXPECT_EQ(d.db_location, std::string(JRH_VLDB_LOCATION_SIZE, 'L'));
  EXPECT_EQ(d.config_threads, 4);
  EXPECT_EQ(d.running_threads, 3);
  EXPECT_EQ(d.auto_load, 1);
  EXPECT_EQ(d.replica_count, 2);
  EXPECT_EQ(d.create_count, 10);
  EXPECT_EQ(d.delete_count, 11);
  EXPECT_EQ(d.modify_count, 12);
  EXPECT_EQ(d.lookup_count, 13);
  EXPECT_EQ(d.total_requests, 14);
  EXPECT_EQ(d.error_count, 15);
  EXPECT_EQ(d.auth_errors, 16);
  EXPECT_EQ(d.pct_complete, 77);
  EXPECT_EQ(d.repair_completion_code, -5);
  EXPECT_EQ(d.error_code, 24884);
}

TEST(JrhRecords, VldbDetailsTextsEndAtTheirNul) {
  jrh_vldb_details_record r;
  memset(&r, 'z', sizeof r);  // no NUL anywhere but those written here
  strcpy(r.object_name, "vldb");
  // Only the first byte is NUL; the 'z' bytes after it must not show in the result.
  r.tree_name[0] = '\0';
  strcpy(r.db_location, "/var/opt/vldb");
  strcpy(r.error_text, "not running");
  JrhVldbDetails d = read_vldb_details(r);
  EXPECT_EQ(d.object_name, "vldb");
  EXPECT_EQ(d.tree_name, "");
  EXPECT_EQ(d.db_location, "/var/opt/vldb");
  EXPECT_EQ(d.error_text, "not running");
  // backend_name was left without any NUL, so it reads as its whole width of 'z' and stops at the
  // field's end.
  EXPECT_EQ(d.backend_name, std::string(JRH_VLDB_TEXT_SIZE, 'z'));
}

TEST(JrhRecords, JobFieldsFilledToTheirEndOrCutAtNul) {
  jrh_volmn_job_record r;
  memset(&r, 0, sizeof r);
  fill(r.job_type, 'T');
  fill(r.status, 'S');
  fill(r.source, 'R');
  fill(r.comment, 'C');
  // 0xFFFFFFFF and the largest start_time test the top of the unsigned ranges, and 1 << 40 needs
  // more than 32 bits, so a narrowing copy would fail here.
  r.job_id = 0xFFFFFFFFu, r.pct_complete = 42, r.efl_attempt = 3;
  r.start_time = std::numeric_limits<uint64_t>::max(), r.skipped_count = 1ull << 40, r.file_count = 9;
  JrhJob job = read_job(r);
  // 8, 32, 1024 and 260 are the widths of job_type, status, source and comment; the whole field
  // comes back because fill left no NUL in it.
  EXPECT_EQ(job.type, std::string(8, 'T'));
  EXPECT_EQ(job.status, std::string(32, 'S'));
  EXPECT_EQ(job.source, std::string(1024, 'R'));
  EXPECT_EQ(job.comment, std::string(260, 'C'));
  EXPECT_EQ(job.id, 0xFFFFFFFFu);
  EXPECT_EQ(job.pct, 42u);
  EXPECT_EQ(job.efl, 3u);
  EXPECT_EQ(job.start_time, std::numeric_limits<uint64_t>::max());
  EXPECT_EQ(job.skipped, 1ull << 40);
  EXPECT_EQ(job.files, 9u);

  // strcpy puts a NUL inside each field with the old letters still after it, so these reads show
  // the text is cut at its first NUL.
  strcpy(r.job_type, "move");
  strcpy(r.status, "Running");
  strcpy(r.source, "vol1:/a");
  r.comment[0] = '\0';
  job = read_job(r);
  EXPECT_EQ(job.type, "move");
  EXPECT_EQ(job.status, "Running");
  EXPECT_EQ(job.source, "vol1:/a");
  EXPECT_EQ(job.comment, "");
}

TEST(JrhRecords, StartTimePairsRefuseBadPatterns) {
  // bad is the index of the first pattern refused; for an odd count it is the count itself, the
  // slot where the missing "to" would be.
  struct Case {
    std::vector<const char*> patterns;
    size_t bad;
  };
  // Only an optional sign and decimal digits are taken: blanks on either side, trailing letters, a
  // 0x prefix, an empty text, null and values outside the signed 64-bit range are all refused.
  const Case cases[] = {
      {{"10", "x"}, 1},
      {{"", "5"}, 0},
      {{"10", "20", "30", "40 "}, 3},
      {{" 10", "20"}, 0},
      {{"12abc", "20"}, 0},
      {{"9223372036854775808", "1"}, 0},   // one past the signed range
      {{"1", "-9223372036854775809"}, 1},  // one below it
      {{"1", nullptr}, 1},
      {{"1", "2", "3"}, 3},  // odd: the missing "to"
      {{"0x10", "20"}, 0},
  };
  for (const Case& c : cases) {
    // pairs starts non-empty and bad at 99, so each case shows that a refusal clears the pairs and
    // sets bad.
    JrhTimePairs pairs{{1, 2}};
    size_t bad = 99;
    // The null check is needed because streaming a null char pointer is undefined.
    EXPECT_FALSE(parse_start_time_pairs(c.patterns, &pairs, &bad)) << (c.patterns[0] ? c.patterns[0] : "null");
    EXPECT_EQ(bad, c.bad) << (c.patterns[0] ? c.patterns[0] : "null");
    EXPECT_TRUE(pairs.empty());
  }
}

TEST(JrhRecords, StartTimePairsMatchUnsigned) {
  // Read two by two as (from, to): (100, 200), (-1, -1), (+500, 400) and (INT64_MAX, INT64_MIN); a
  // leading '+' is accepted.
  const char* const patterns[] = {"100",  "200", "-1", "-1", "+500", "400", "9223372036854775807",
                                  "-9223372036854775808"};
  JrhTimePairs pairs;
  size_t bad = 99;
  ASSERT_TRUE(parse_start_time_pairs(patterns, &pairs, &bad));
  ASSERT_EQ(pairs.size(), 4u);
  // Each text is read as a signed 64-bit value and kept as its unsigned bit pattern, so -1 becomes
  // 2^64 - 1.
  EXPECT_EQ(pairs[1], std::make_pair(UINT64_MAX, UINT64_MAX));
  // INT64_MAX stays 2^63 - 1 and INT64_MIN becomes 2^63, so this pair runs upward across the
  // signed boundary.
  EXPECT_EQ(pairs[3], std::make_pair(UINT64_MAX >> 1, uint64_t{1} << 63));

  struct Case {
    uint64_t t;
    bool matches;
  };
  // Both ends are inclusive: 100 and 200 match, while 99 and 201 do not.
  const Case cases[] = {
      {100, true},        {150, true},  {200, true}, {99, false}, {201, false},
      {450, false},                     // only in the reversed pair (500, 400)
      {UINT64_MAX, true},               // -1 read as 2^64 - 1
      {UINT64_MAX - 1, false},
      {uint64_t{1} << 63, true},        // within (2^63 - 1, 2^63)
  };
  for (const Case& c : cases) EXPECT_EQ(start_time_matches(pairs, c.t), c.matches) << c.t;
  // With no pairs nothing matches, not even 0.
  EXPECT_FALSE(start_time_matches({}, 0));
}

TEST(JrhRecords, UserNameFromDn) {
  const std::string p63(63, 'p'), p64(64, 'p');
  struct Case {
    const char* dn;
    std::optional<std::string> user;
  };
  // 63 characters is the longest name part taken on either side; 64 in the cn or the o part gives
  // no user.
  const std::string long_cn = "cn=" + p64 + ".o=org", long_o = "cn=admin.o=" + p64, max = "cn=" + p63 + ".o=" + p63;
  // The result is the cn value, a dot and the o value; '.' or ',' separate parts, parts such as ou
  // and c are skipped, cn= must open the text, o= must start a part of its own after it, both keys
  // match in lower case only, and empty values give no user.
  const Case cases[] = {
      {"cn=admin.o=org", "admin.org"},
      {"cn=admin,o=tarvik", "admin.tarvik"},
      {"cn=admin.ou=eng.o=org", "admin.org"},
      {"cn=admin.o=org.c=us", "admin.org"},
      {"o=org.cn=admin", std::nullopt},  // no "o=" after the name
      {"cn=bo=x", std::nullopt},
      {"xcn=admin.o=org", std::nullopt},
      {"cn=admin.xo=org", std::nullopt},
      {"CN=admin.O=org", std::nullopt},
      {"cn=admin", std::nullopt},
      {"o=org", std::nullopt},
      {"cn=.o=org", std::nullopt},
      {"cn=admin.o=", std::nullopt},
      {"", std::nullopt},
      {nullptr, std::nullopt},
      {long_cn.c_str(), std::nullopt},
      {long_o.c_str(), std::nullopt},
      {max.c_str(), p63 + "." + p63},
  };
  for (const Case& c : cases) EXPECT_EQ(jrh_user_name(c.dn), c.user) << (c.dn ? c.dn : "null");
}

TEST(JrhRecords, TokenLessItsFirstSevenBytes) {
  // The first seven bytes, the length of "Bearer ", are dropped and the rest comes back unchanged.
  EXPECT_EQ(jrh_token("Bearer abc.def"), "abc.def");
  EXPECT_EQ(jrh_token("Bearer x"), "x");
  EXPECT_EQ(jrh_token("Bearer "), "");
  // Texts shorter than seven bytes, and null, give an empty token.
  EXPECT_EQ(jrh_token("abc"), "");
  EXPECT_EQ(jrh_token(""), "");
  EXPECT_EQ(jrh_token(nullptr), "");
}

}  // namespace

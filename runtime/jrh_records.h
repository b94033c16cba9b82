// The JRH library's VLDB details record and volume job record
// (platform/jrhapi.h) read into plain values; the start-time pairs of the
// job filters; the user name and token the job calls pass for the caller.
//
// Every text of a record is read within its field: up to its NUL, or the
// field's whole bytes when the library filled it to its end without one.
// Nothing past a field is ever read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/jrhapi.h"

// ---- the VLDB details ---------------------------------------------------------------

struct JrhVldbDetails {
  std::string object_name, tree_name, backend_name, first_replica, second_replica, state, build_date, load_time;
  int32_t config_threads = 0, running_threads = 0;
  std::string db_location;
  int32_t auto_load = 0, replica_count = 0;
  int32_t create_count = 0, delete_count = 0, modify_count = 0, lookup_count = 0, total_requests = 0,
          error_count = 0, auth_errors = 0;
  std::string repair_state;
  int32_t pct_complete = 0;
  std::string repair_level, repair_start_time, repair_end_time, repair_status;
  int32_t repair_completion_code = 0;
  int32_t error_code = 0;  // the library's own code, and its text
  std::string error_text;
  bool operator==(const JrhVldbDetails&) const = default;
};

JrhVldbDetails read_vldb_details(const jrh_vldb_details_record& record);

// ---- the volume jobs ----------------------------------------------------------------

struct JrhJob {
  uint32_t id = 0, pct = 0;
  std::string type, status;
  uint64_t start_time = 0, skipped = 0, files = 0;
  uint32_t efl = 0;
  std::string source, comment;
  bool operator==(const JrhJob&) const = default;
};

JrhJob read_job(const jrh_volmn_job_record& record);

// ---- the start-time filter ----------------------------------------------------------

using JrhTimePairs = std::vector<std::pair<uint64_t, uint64_t>>;

// The patterns of a "startTime" filter, taken two by two as (from, to).
// Each pattern must be a whole signed decimal number as strtoll reads it in
// base 10, with nothing before it (no blanks) and nothing after it, and
// within the signed 64-bit range. The values are kept as unsigned 64-bit
// numbers, the type of the job's start time: -1 is kept as 2^64 - 1.
// On a bad pattern (null, empty, not a number, trailing bytes, overflow):
// false, `*bad` its index, `out` cleared. An odd number of patterns is bad
// too, `*bad` then the count (the index of the missing "to"); the caller
// refuses an odd count before it reads any pattern.
bool parse_start_time_pairs(std::span<const char* const> patterns, JrhTimePairs* out, size_t* bad);

// Whether `t` lies within one of the pairs: from <= t <= to, compared as
// unsigned numbers. A reversed pair (from > to) matches nothing; no pairs
// match nothing.
bool start_time_matches(const JrhTimePairs& pairs, uint64_t t);

// ---- the caller's user name and token -----------------------------------------------

// The longest part of a user name taken from a DN.
constexpr size_t JRH_USER_NAME_PART_MAX = 63;

// The user name the JRH service acts for, from the caller's DN: the text
// after "cn=", '.', the text after "o=" ("cn=admin.o=org" gives "admin.org").
//   - "cn=" and "o=" count only where a component starts: at the start of
//     the DN or right after a '.' or ','. The first "cn=" is taken, and the
//     first "o=" after the end of its part (so "cn=bo=x" holds no "o=").
//   - Each part runs up to the next '.' or ',' or the end of the DN:
//     "cn=admin,o=tarvik" gives "admin.tarvik", "cn=admin.ou=eng.o=org"
//     gives "admin.org".
//   - The labels are matched as written, lower case.
// None (the caller refuses the DN) when the DN is null, when either label
// is missing, or when a part is empty or longer than JRH_USER_NAME_PART_MAX.
std::optional<std::string> jrh_user_name(const char* dn);

// The token the JRH service keeps for the caller: the authorization text
// less its first seven bytes (its "Bearer " scheme); seven bytes or fewer,
// or null, give "".
std::string jrh_token(const char* auth_token);

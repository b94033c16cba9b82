/*
 * Copies the JRH library's fixed-size records into owned values, parses and applies the start-time
 * filter, and derives the caller's user name and token. Every text field passes through text_of,
 * so a field filled to its last byte is read only within its array; numeric fields are copied as
 * they stand. parse_start_time_pairs reads each pattern through read_number, and
 * start_time_matches then tests a job's start time against the pairs it produced. jrh_user_name
 * walks the DN with find_label and part_at.
 */
#include "jrh_records.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

// A field's text: up to its NUL, or all its bytes when it has none.
template <size_t N>
std::string text_of(const char (&field)[N]) {
  // strnlen stops at N when it finds no NUL, so a 16-byte field holding 16 letters gives a
  // 16-character string and no byte past the array is read.
  return std::string(field, strnlen(field, N));
}

// Where `label` starts a component of `dn` at or after `from`: at the start
// of the DN or right after a '.' or ','. npos when it does not.
size_t find_label(std::string_view dn, std::string_view label, size_t from) {
  // A hit that does not start a component resumes the search one byte later: in "xcn=a,cn=b" the
  // hit at 1 is skipped because 'x' precedes it, and the hit at 6 is returned.
  for (size_t at = dn.find(label, from); at != std::string_view::npos; at = dn.find(label, at + 1)) {
    if (at == 0 || dn[at - 1] == '.' || dn[at - 1] == ',') return at;
  }
  return std::string_view::npos;
}

// The part after a label at `start`: up to the next '.' or ',' or the end.
std::string_view part_at(std::string_view dn, size_t start) {
  // With no separator after start, the npos length takes the rest of the DN; a label at the very
  // end gives an empty part, which jrh_user_name refuses.
  size_t end = dn.find_first_of(".,", start);
  return dn.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

bool read_number(const char* text, uint64_t* value) {
  if (text == nullptr) return false;
  char first = text[0];
  // strtoll would skip leading blanks by itself, so the first byte is checked here: " 5" is
  // refused, and so is an empty text, whose first byte is its NUL.
  if (!(first == '-' || first == '+' || (first >= '0' && first <= '9'))) return false;
  char* end = nullptr;
  // strtoll sets errno only on failure, such as ERANGE on overflow, so a value left over from an
  // earlier call would otherwise refuse a good number.
  errno = 0;
  long long number = strtoll(text, &end, 10);
  // end == text catches a lone sign such as "-", and *end != '\0' refuses trailing bytes, as in
  // "12x".
  if (errno != 0 || end == text || *end != '\0') return false;
  *value = static_cast<uint64_t>(number);
  return true;
}

}  // namespace

JrhVldbDetails read_vldb_details(const jrh_vldb_details_record& r) {
  JrhVldbDetails d;
  d.object_name = text_of(r.object_name);
  d.tree_name = text_of(r.tree_name);
  d.backend_name = text_of(r.backend_name);
  d.first_replica = text_of(r.first_replica);
  d.second_replica = text_of(r.second_replica);
  d.state = text_of(r.state);
  d.build_date = text_of(r.build_date);
  d.load_time = text_of(r.load_time);
  d.config_threads = r.config_threads;
  d.running_threads = r.running_threads;
  d.db_location = text_of(r.db_location);
  d.auto_load = r.auto_load;
  d.replica_count = r.replica_count;
  d.create_count = r.create_count;
  d.delete_count = r.delete_count;
  d.modify_count = r.modify_count;
  d.lookup_count = r.lookup_count;
  d.total_requests = r.total_requests;
  d.error_count = r.error_count;
  d.auth_errors = r.auth_errors;
  d.repair_state = text_of(r.repair_state);
  d.pct_complete = r.pct_complete;
  d.repair_level = text_of(r.repair_level);
  d.repair_start_time = text_of(r.repair_start_time);
  d.repair_end_time = text_of(r.repair_end_time);
  d.repair_status = text_of(r.repair_status);
  d.repair_completion_code = r.repair_completion_code;
  d.error_code = r.error_code;
  d.error_text = text_of(r.error_text);
  return d;
}

JrhJob read_job(const jrh_volmn_job_record& r) {
  JrhJob job;
  job.id = r.job_id;
  job.pct = r.pct_complete;
  job.type = text_of(r.job_type);
  job.status = text_of(r.status);
  job.start_time = r.start_time;
  job.skipped = r.skipped_count;
  job.files = r.file_count;
  job.efl = r.efl_attempt;
  job.source = text_of(r.source);
  job.comment = text_of(r.comment);
  return job;
}

bool parse_start_time_pairs(std::span<const char* const> patterns, JrhTimePairs* out, size_t* bad) {
  out->clear();
  // Patterns are taken two at a time; with an odd count the last i has i + 1 == size, so `*bad`
  // becomes the count.
  for (size_t i = 0; i < patterns.size(); i += 2) {
    uint64_t from = 0, to = 0;
    if (!read_number(patterns[i], &from)) {
      *bad = i;
    } else if (i + 1 == patterns.size() || !read_number(patterns[i + 1], &to)) {
      *bad = i + 1;
    } else {
      // continue skips the shared failure path below, which only the two refusals reach.
      out->emplace_back(from, to);
      continue;
    }
    // Pairs accepted before the bad pattern are dropped, so on false the caller never sees a
    // partial list.
    out->clear();
    return false;
  }
  return true;
}

bool start_time_matches(const JrhTimePairs& pairs, uint64_t t) {
  for (const auto& [from, to] : pairs) {
    // Both ends are inclusive: the pair (10, 20) matches 10 and 20 but not 21.
    if (from <= t && t <= to) return true;
  }
  return false;
}

std::optional<std::string> jrh_user_name(const char* dn) {
  if (dn == nullptr) return std::nullopt;
  std::string_view text(dn);
  size_t cn = find_label(text, "cn=", 0);
  if (cn == std::string_view::npos) return std::nullopt;
  std::string_view name = part_at(text, cn + 3);
  // The "o=" search starts after the name part, so an "o=" before "cn=" is not taken:
  // "o=x,cn=a.o=y" gives "a.y".
  size_t o = find_label(text, "o=", cn + 3 + name.size());
  if (o == std::string_view::npos) return std::nullopt;
  std::string_view org = part_at(text, o + 2);
  // These checks run only after both labels were found, so a DN such as "cn=.o=org", with an empty
  // name, is refused here.
  if (name.empty() || org.empty() || name.size() > JRH_USER_NAME_PART_MAX || org.size() > JRH_USER_NAME_PART_MAX) {
    return std::nullopt;
  }
  std::string user(name);
  user += '.';
  user += org;
  return user;
}

std::string jrh_token(const char* auth_token) {
  if (auth_token == nullptr) return "";
  size_t length = strlen(auth_token);
  // "Bearer abc" (10 bytes) gives "abc"; "Bearer " alone (7 bytes) gives "".
  return length <= 7 ? std::string() : std::string(auth_token + 7, length - 7);
}

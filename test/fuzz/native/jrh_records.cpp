// The JRH records and texts from any bytes. The first byte picks what the
// rest is: 0, a VLDB details record; 1, a job record (either zero-padded or
// cut to the record's size; the record sits in its own allocation of its
// exact size, so ASan sees a read past it); anything else, texts split at
// NUL bytes, read as start-time patterns, DNs and tokens.
// Each text read from a record is the field's bytes up to its NUL or its
// end; parsed pairs read back as the patterns' numbers; a user name is two
// non-empty parts of at most 63 bytes, each found in the DN; a token is the
// text's tail.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz.h"
#include "jrh_records.h"

namespace {

template <size_t N>
void check_field(const std::string& text, const char (&field)[N]) {
  FUZZ_CHECK(text.size() <= N);
  FUZZ_CHECK(text.size() == strnlen(field, N));
  FUZZ_CHECK(memcmp(text.data(), field, text.size()) == 0);
}

// A record of its exact size in its own allocation, from the input's bytes.
template <class Record>
std::unique_ptr<Record> record_from(const uint8_t* data, size_t size) {
  auto record = std::make_unique<Record>();
  memset(record.get(), 0, sizeof(Record));
  memcpy(record.get(), data, std::min(size, sizeof(Record)));
  return record;
}

void check_vldb(const uint8_t* data, size_t size) {
  auto r = record_from<jrh_vldb_details_record>(data, size);
  JrhVldbDetails d = read_vldb_details(*r);
  check_field(d.object_name, r->object_name);
  check_field(d.tree_name, r->tree_name);
  check_field(d.backend_name, r->backend_name);
  check_field(d.first_replica, r->first_replica);
  check_field(d.second_replica, r->second_replica);
  check_field(d.state, r->state);
  check_field(d.build_date, r->build_date);
  check_field(d.load_time, r->load_time);
  check_field(d.db_location, r->db_location);
  check_field(d.repair_state, r->repair_state);
  check_field(d.repair_level, r->repair_level);
  check_field(d.repair_start_time, r->repair_start_time);
  check_field(d.repair_end_time, r->repair_end_time);
  check_field(d.repair_status, r->repair_status);
  check_field(d.error_text, r->error_text);
  FUZZ_CHECK(d.config_threads == r->config_threads && d.total_requests == r->total_requests);
  FUZZ_CHECK(d.auth_errors == r->auth_errors && d.pct_complete == r->pct_complete);
  FUZZ_CHECK(d.repair_completion_code == r->repair_completion_code && d.error_code == r->error_code);
}

void check_job(const uint8_t* data, size_t size) {
  auto r = record_from<jrh_volmn_job_record>(data, size);
  JrhJob job = read_job(*r);
  check_field(job.type, r->job_type);
  check_field(job.status, r->status);
  check_field(job.source, r->source);
  check_field(job.comment, r->comment);
  FUZZ_CHECK(job.id == r->job_id && job.pct == r->pct_complete && job.efl == r->efl_attempt);
  FUZZ_CHECK(job.start_time == r->start_time && job.skipped == r->skipped_count && job.files == r->file_count);
}

void check_texts(const uint8_t* data, size_t size) {
  std::vector<std::string> texts;
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  while (!rest.empty() && texts.size() < 64) {
    size_t end = rest.find('\0');
    texts.emplace_back(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
  std::vector<const char*> patterns;
  for (const std::string& text : texts) patterns.push_back(text.c_str());

  JrhTimePairs pairs;
  size_t bad = SIZE_MAX;
  if (parse_start_time_pairs(patterns, &pairs, &bad)) {
    FUZZ_CHECK(pairs.size() * 2 == patterns.size());
    for (size_t i = 0; i < pairs.size(); ++i) {
      FUZZ_CHECK(pairs[i].first == static_cast<uint64_t>(strtoll(patterns[2 * i], nullptr, 10)));
      FUZZ_CHECK(pairs[i].second == static_cast<uint64_t>(strtoll(patterns[2 * i + 1], nullptr, 10)));
      if (pairs[i].first <= pairs[i].second) {
        FUZZ_CHECK(start_time_matches(pairs, pairs[i].first) && start_time_matches(pairs, pairs[i].second));
      }
    }
  } else {
    FUZZ_CHECK(bad <= patterns.size() && pairs.empty());
  }

  for (const std::string& text : texts) {
    if (std::optional<std::string> user = jrh_user_name(text.c_str())) {
      size_t dot = user->find('.');
      FUZZ_CHECK(dot != std::string::npos && dot > 0 && dot <= JRH_USER_NAME_PART_MAX);
      size_t org = user->size() - dot - 1;
      FUZZ_CHECK(org > 0 && org <= JRH_USER_NAME_PART_MAX && user->find_first_of(".,", dot + 1) == std::string::npos);
      FUZZ_CHECK(text.find("cn=" + user->substr(0, dot)) != std::string::npos);
      FUZZ_CHECK(text.find("o=" + user->substr(dot + 1)) != std::string::npos);
    }
    std::string token = jrh_token(text.c_str());
    FUZZ_CHECK(token.size() == (text.size() > 7 ? text.size() - 7 : 0));
    FUZZ_CHECK(text.compare(text.size() - token.size(), token.size(), token) == 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  switch (data[0]) {
    case 0:
      check_vldb(data + 1, size - 1);
      break;
    case 1:
      check_job(data + 1, size - 1);
      break;
    default:
      check_texts(data + 1, size - 1);
  }
  return 0;
}

// The JRH library stand-in's volume move and split jobs. State
// (state/jrhapi.json, beside the rest):
//   "jobs": [{"id": 1, "pct": 40, "type": "move" | "split",
//             "status": "running", "startTime": 1767225600, "skipped": 3,
//             "files": 1200, "efl": 0, "source": "VOL1", "comment": "",
//             "skippedFiles": ["/docs/a.txt", ...]}]
//       jobs as listed; a number left out is 0, a text left out empty.
//       "skippedFiles" names the skipped files, or "skippedGenerate":
//       {"count": N} makes N names "/skipped/file-<i>.dat" (i from 0);
//       "skipped" left out is the number of those names.
//   "jobsGenerate": {"count": 50000, "seed": 1}
//       count jobs after the listed ones, job i (id i + 1) computed from i
//       and the seed alone: move or split, "running", "paused", "completed"
//       or "failed", start times spread over 2025, so that a store of any
//       size costs nothing until it is listed. The calls that name a job
//       see the listed ones only.
//   "skippedPerCall"  names a JRH_VolMNListSkippedFiles call hands out at
//                     most (default 1000, at least 1).
//   "nowSeconds"      the start time of a job created without one (default:
//                     the time of the call).
// Served (journal args in brackets; a text that is null journals null, one
// that is no UTF-8 journals null and is refused with 20008; an unknown job
// id: 20008):
//   JRH_VolMNCreateJob {"source", "target", "user", "reserved", "token",
//     "kind", "startTime"}: a null source, target, user or token, or a kind
//     other than 0 (move) and 1 (split): 20008; a start time that is not a
//     decimal number: 20008. Appends the job {"id": one above every job's,
//     "type", "status": "running", "startTime", "source", "target", "pct",
//     "skipped", "files", "efl": 0, "comment": ""}.
//   JRH_VolMNGetJobStatus {and once answered "count"}: a null out-pointer
//     20008; a malloc'd array of every job's record (NULL when there are
//     none), texts cut to their fields (one that fills its field has no
//     NUL); the caller frees it.
//   JRH_VolMNUpdateJobToken {"action", "job", "user", "token"}: an action
//     outside 0 to 2 or a null user or token: 20008; changes nothing.
//   JRH_VolMNChangeJobState {"job", "state", "startTime", "comment"}: a
//     state outside 0 to 3 or a "completed" job: 20008. 0 "paused" (a
//     comment given becomes the job's "comment"), 1 "running", 2
//     "cancelled", 3 reschedules: a start time given becomes "startTime"
//     (not a decimal number: 20008), the status stays.
//   JRH_VolMNListSkippedFiles {"job", "cursor", and once answered "count"
//     and "next"}: a null pointer or a cursor below 0: 20008. Hands out up
//     to "skippedPerCall" names from the cursor: a malloc'd array of
//     malloc'd texts (NULL when empty), the cursor advanced past them, -1
//     with the last page (at once for a job without skipped files, count
//     0). A fault of JRH_VolMNListSkippedFiles holding "repeatCursor": true
//     hands the cursor back unchanged, never -1 (a caller must guard its
//     loop).
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform/jrhapi.h"
#include "standin.h"

namespace {

using namespace jrhapi_standin;

constexpr int64_t kDefaultSkippedPerCall = 1000;
constexpr uint64_t kGeneratedEpoch = 1735689600;  // 1 January 2025
constexpr const char* kKinds[] = {"move", "split"};
constexpr const char* kGeneratedStatuses[] = {"running", "paused", "completed", "failed"};

struct Job {
  uint32_t id = 0, pct = 0, efl = 0;
  uint64_t start = 0, skipped = 0, files = 0;
  std::string type, status, source, comment;
};

uint64_t u64(const json& o, const char* key) {
  auto it = o.find(key);
  return it != o.end() && it->is_number_unsigned() ? it->get<uint64_t>()
         : it != o.end() && it->is_number_integer() ? static_cast<uint64_t>(it->get<int64_t>())
                                                     : 0;
}

// The job's skipped files: the listed names, or the count of generated ones.
struct Skipped {
  const json* names = nullptr;
  uint64_t count = 0;
};

Skipped skipped_of(const json& job) {
  Skipped s;
  if (auto it = job.find("skippedFiles"); it != job.end() && it->is_array()) {
    s.names = &*it;
    s.count = it->size();
  } else if (auto g = job.find("skippedGenerate"); g != job.end() && g->is_object()) {
    s.count = u64(*g, "count");
  }
  return s;
}

std::string skipped_name(const Skipped& s, uint64_t i) {
  if (s.names != nullptr) return (*s.names)[i].is_string() ? (*s.names)[i].get<std::string>() : std::string();
  return "/skipped/file-" + std::to_string(i) + ".dat";
}

Job listed_job(const json& j) {
  Job job;
  if (!j.is_object()) return job;
  job.id = static_cast<uint32_t>(u64(j, "id"));
  job.pct = static_cast<uint32_t>(u64(j, "pct"));
  job.efl = static_cast<uint32_t>(u64(j, "efl"));
  job.start = u64(j, "startTime");
  job.skipped = j.contains("skipped") ? u64(j, "skipped") : skipped_of(j).count;
  job.files = u64(j, "files");
  job.type = text_field(j, "type").value_or("");
  job.status = text_field(j, "status").value_or("");
  job.source = text_field(j, "source").value_or("");
  job.comment = text_field(j, "comment").value_or("");
  return job;
}

// Generated job i of a store.
Job generated_job(uint64_t seed, uint64_t i) {
  const uint64_t h = mix(mix(seed) ^ i);
  Job job;
  job.id = static_cast<uint32_t>(i + 1);
  const bool split = h % 3 == 0;
  job.type = kKinds[split ? 1 : 0];
  job.status = kGeneratedStatuses[(h >> 8) % 4];
  job.pct = job.status == "completed" ? 100 : static_cast<uint32_t>((h >> 12) % 100);
  job.start = kGeneratedEpoch + (h >> 20) % (365 * 86400);
  job.skipped = (h >> 45) % 8 == 0 ? (h >> 48) % 100 : 0;
  job.files = 100 + (h >> 30) % 100000;
  job.efl = static_cast<uint32_t>((h >> 56) % 3);
  const std::string volume = "VOL" + std::to_string(1 + (h >> 58) % 20);
  job.source = split ? volume + ":/area" + std::to_string(i % 50) : volume;
  if (job.status == "paused") job.comment = "paused for maintenance";
  return job;
}

void fill(jrh_volmn_job_record& r, const Job& job) {
  memset(&r, 0, sizeof r);
  r.job_id = job.id;
  r.pct_complete = job.pct;
  put_text(r.job_type, job.type);
  put_text(r.status, job.status);
  r.start_time = job.start;
  r.skipped_count = job.skipped;
  r.file_count = job.files;
  r.efl_attempt = job.efl;
  put_text(r.source, job.source);
  put_text(r.comment, job.comment);
}

// The listed jobs, made an array when they are not one.
json& jobs_of(json& state) {
  json& list = state["jobs"];
  if (!list.is_array()) list = json::array();
  return list;
}

const json* find_job(const json& state, uint32_t id) {
  auto list = state.find("jobs");
  if (list == state.end() || !list->is_array()) return nullptr;
  for (const json& j : *list)
    if (j.is_object() && u64(j, "id") == id) return &j;
  return nullptr;
}

json* find_job(json& state, uint32_t id) { return const_cast<json*>(find_job(std::as_const(state), id)); }

uint64_t generated_count(const json& state, uint64_t* seed = nullptr) {
  auto g = state.find("jobsGenerate");
  if (g == state.end() || !g->is_object()) return 0;
  if (seed != nullptr) *seed = u64(*g, "seed");
  return u64(*g, "count");
}

// A start time as the calls take it: a decimal number of seconds.
std::optional<uint64_t> decimal(const char* text) {
  if (text == nullptr || *text < '0' || *text > '9') return std::nullopt;
  char* end = nullptr;
  errno = 0;
  const unsigned long long value = strtoull(text, &end, 10);
  if (errno != 0 || *end != '\0') return std::nullopt;
  return value;
}

}  // namespace

extern "C" {

TESTBED_EXPORT int32_t JRH_VolMNCreateJob(const char* source, const char* target, const char* user,
                                          int32_t reserved, const char* token, int32_t kind,
                                          const char* start_time) {
  testbed::Call call(kLibrary, "JRH_VolMNCreateJob",
                     {{"source", arg(source)},
                      {"target", arg(target)},
                      {"user", arg(user)},
                      {"reserved", reserved},
                      {"token", arg(token)},
                      {"kind", kind},
                      {"startTime", arg(start_time)}});
  if (auto injected = call.injected()) return call.finish(*injected);
  if (!readable(source) || !readable(target) || !readable(user) || !readable(token) || kind < 0 || kind > 1)
    return call.finish(kInvalidParameter);
  const std::optional<uint64_t> start = start_time != nullptr ? decimal(start_time) : std::nullopt;
  if (start_time != nullptr && !start) return call.finish(kInvalidParameter);
  testbed::with_state(kLibrary, [&](json& state) {
    uint64_t id = generated_count(state);
    json& list = jobs_of(state);
    for (const json& j : list)
      if (j.is_object()) id = std::max(id, u64(j, "id"));
    const uint64_t now = state.contains("nowSeconds") ? u64(state, "nowSeconds") : uint64_t(time(nullptr));
    list.push_back({{"id", id + 1},
                    {"pct", 0},
                    {"type", kKinds[kind]},
                    {"status", "running"},
                    {"startTime", start.value_or(now)},
                    {"skipped", 0},
                    {"files", 0},
                    {"efl", 0},
                    {"source", source},
                    {"target", target},
                    {"comment", ""}});
  });
  return call.finish(0);
}

TESTBED_EXPORT int32_t JRH_VolMNGetJobStatus(jrh_volmn_job_record** jobs, int32_t* count) {
  testbed::Call call(kLibrary, "JRH_VolMNGetJobStatus", json::object());
  if (auto injected = call.injected()) return call.finish(*injected);
  if (jobs == nullptr || count == nullptr) return call.finish(kInvalidParameter);
  *jobs = nullptr;
  *count = 0;
  int32_t result = 0;
  testbed::view_state(kLibrary, [&](const json& state) {
    static const json kNone = json::array();
    auto it = state.find("jobs");
    const json& listed = it != state.end() && it->is_array() ? *it : kNone;
    uint64_t seed = 0;
    const uint64_t total = listed.size() + generated_count(state, &seed);
    if (total == 0) return;
    if (total > INT32_MAX) {
      result = kInvalidParameter;
      return;
    }
    auto* array = static_cast<jrh_volmn_job_record*>(malloc(total * sizeof(jrh_volmn_job_record)));
    if (array == nullptr) {
      result = kNoMemory;
      return;
    }
    for (uint64_t i = 0; i < total; ++i)
      fill(array[i], i < listed.size() ? listed_job(listed[i]) : generated_job(seed, i - listed.size()));
    *jobs = array;
    *count = static_cast<int32_t>(total);
  });
  call.set_args({{"count", *count}});
  return call.finish(result);
}

TESTBED_EXPORT int32_t JRH_VolMNUpdateJobToken(int32_t action, uint32_t job, const char* user, const char* token) {
  testbed::Call call(kLibrary, "JRH_VolMNUpdateJobToken",
                     {{"action", action}, {"job", job}, {"user", arg(user)}, {"token", arg(token)}});
  if (auto injected = call.injected()) return call.finish(*injected);
  if (action < 0 || action > 2 || !readable(user) || !readable(token)) return call.finish(kInvalidParameter);
  bool known = false;
  testbed::view_state(kLibrary, [&](const json& state) { known = find_job(state, job) != nullptr; });
  return call.finish(known ? 0 : kInvalidParameter);
}

TESTBED_EXPORT int32_t JRH_VolMNChangeJobState(uint32_t job, int32_t state_code, const char* start_time,
                                               const char* comment) {
  testbed::Call call(kLibrary, "JRH_VolMNChangeJobState",
                     {{"job", job}, {"state", state_code}, {"startTime", arg(start_time)}, {"comment", arg(comment)}});
  if (auto injected = call.injected()) return call.finish(*injected);
  if (state_code < 0 || state_code > 3 || !optional_readable(start_time) || !optional_readable(comment))
    return call.finish(kInvalidParameter);
  const std::optional<uint64_t> start = start_time != nullptr ? decimal(start_time) : std::nullopt;
  if (state_code == 3 && start_time != nullptr && !start) return call.finish(kInvalidParameter);
  int32_t result = kInvalidParameter;
  testbed::with_state(kLibrary, [&](json& state) {
    json* j = find_job(state, job);
    if (j == nullptr || j->value("status", "") == "completed") return;
    switch (state_code) {
      case 0:
        (*j)["status"] = "paused";
        if (comment != nullptr) (*j)["comment"] = comment;
        break;
      case 1: (*j)["status"] = "running"; break;
      case 2: (*j)["status"] = "cancelled"; break;
      default:
        if (start) (*j)["startTime"] = *start;
        break;
    }
    result = 0;
  });
  return call.finish(result);
}

TESTBED_EXPORT int32_t JRH_VolMNListSkippedFiles(uint32_t job, int32_t* cursor, char*** files, int32_t* count) {
  json args = {{"job", job}, {"cursor", cursor != nullptr ? json(*cursor) : json()}};
  testbed::Call call(kLibrary, "JRH_VolMNListSkippedFiles", args);
  if (auto injected = call.injected()) return call.finish(*injected);
  if (cursor == nullptr || files == nullptr || count == nullptr || *cursor < 0) return call.finish(kInvalidParameter);
  *files = nullptr;
  *count = 0;
  int32_t result = 0;
  int32_t next = JRH_SKIPPED_DONE;
  testbed::view_state(kLibrary, [&](const json& state) {
    const json* j = find_job(state, job);
    if (j == nullptr) {
      result = kInvalidParameter;
      return;
    }
    int64_t per_call = kDefaultSkippedPerCall;
    if (auto p = state.find("skippedPerCall"); p != state.end() && p->is_number_integer()) per_call = *p;
    per_call = std::max<int64_t>(per_call, 1);
    const Skipped skipped = skipped_of(*j);
    const uint64_t begin = std::min<uint64_t>(static_cast<uint64_t>(*cursor), skipped.count);
    const uint64_t end = std::min<uint64_t>(skipped.count, begin + static_cast<uint64_t>(per_call));
    next = end == skipped.count || end > INT32_MAX ? JRH_SKIPPED_DONE : static_cast<int32_t>(end);
    const json* fault = nullptr;
    if (auto faults = state.find("faults"); faults != state.end() && faults->is_object())
      if (auto f = faults->find("JRH_VolMNListSkippedFiles"); f != faults->end() && f->is_object()) fault = &*f;
    if (fault != nullptr && fault->value("repeatCursor", false)) next = *cursor;
    if (end == begin) return;
    auto* array = static_cast<char**>(calloc(end - begin, sizeof(char*)));
    if (array == nullptr) {
      result = kNoMemory;
      return;
    }
    for (uint64_t i = begin; i < end; ++i) {
      array[i - begin] = strdup(skipped_name(skipped, i).c_str());
      if (array[i - begin] == nullptr) {
        for (uint64_t k = begin; k < i; ++k) free(array[k - begin]);
        free(array);
        result = kNoMemory;
        return;
      }
    }
    *files = array;
    *count = static_cast<int32_t>(end - begin);
  });
  if (result != 0) return call.finish(result);
  *cursor = next;
  args["count"] = *count;
  args["next"] = next;
  call.set_args(std::move(args));
  return call.finish(0);
}

}  // extern "C"

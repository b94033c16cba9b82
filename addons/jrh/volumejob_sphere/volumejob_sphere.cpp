// jrh_volumejobcontrol_sphere: volume move and split jobs of the distributed
// file service (operations 1 to 4). A job runs inside the JRH service; the
// add-on passes the caller's user name (from the DN) and authorization token
// with the requests that the service acts on later: creating a job, pausing,
// resuming, cancelling or rescheduling it. Jobs are listed filtered and
// windowed; a job's skipped files are listed page by page.
#include "volumejob_sphere.h"

#include <strings.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "advanced_filters.h"
#include "binding.h"
#include "catalogue.h"
#include "identity.h"
#include "jrh_frame.h"
#include "jrh_records.h"
#include "json.h"
#include "json_text.h"
#include "keys.h"
#include "log.h"
#include "owned.h"
#include "reader.h"
#include "text.h"
#include "work_frame.h"

namespace {

const char* jrh(int k) { return jrh_keys[k]; }

constexpr size_t kLongSize = 4096;   // authToken, source, target, jobType, pauseComment
constexpr size_t kShortSize = 256;   // startTime, actionType

// The operations: name and what their work does (logged), by code.
struct VolmnName {
  const char* name;
  const char* work;
};
constexpr VolmnName jrh_volmn_api_handlers_strings[] = {
    {},
    {"CreateJRHVolmnJobs", "creating JRH volume jobs"},
    {"ListJRHVolmnJobs", "listing of all JRH volume jobs"},
    {"VolumeJobActions", "action on JRH volume job"},
    {"ListSkippedFiles", "listing skipped files of a job"},
};

// The job filters' kinds and lists.
enum : uint32_t { JOB_TYPE, JOB_STATUS, JOB_START_TIME, JOB_SOURCE, JOB_LISTS };
constexpr FilterKind kJobFilterKinds[] = {
    {"jobType", JOB_TYPE, 255, false},
    {"status", JOB_STATUS, 255, false},
    {"startTime", JOB_START_TIME, 255, true},
    {"source", JOB_SOURCE, 255, false},
};
constexpr ArrayTexts job_list_texts(int length_row, int element_row) {
  return {kReaderTexts,
          {VRA_ERR_FETCH, cat::failed_to_extract_convert, "Failed to extract/convert '%s'"},
          {VRA_ERR_ARRAY_LENGTH, length_row, "Failed to get array length of %s list"},
          {VRA_ERR_ELEMENT, element_row, "Failed to get an element from %s list"}};
}
constexpr Refusal kJobFilterValue = {VRA_ERR_STRING, cat::failed_to_extract_convert,
                                     "Failed to convert/extract %s values"};
constexpr FilterTexts kJobFilterTexts = {
    .reader = {"Data received does not contain %s", "Failed to extract or convert %s"},
    .info_unreadable = {VRA_ERR_FETCH, cat::failed_to_extract_convert, "Failed to extract/convert '%s'"},
    .filters = {kReaderTexts,
                {VRA_ERR_FETCH, cat::failed_to_extract_convert, "Failed to extract or convert '%s'"},
                {VRA_ERR_ARRAY_LENGTH, cat::failed_to_get_array_length_of_af, "Failed to get array length of %s list"},
                {VRA_ERR_ELEMENT, cat::failed_to_get_filter_from_af_list, "Failed to get an element from %s list"}},
    .patterns = job_list_texts(cat::failed_to_get_array_length_of_patterns,
                               cat::failed_to_get_pattern_from_patterns_list),
    .filter_by_unreadable = filter_by_unreadable,
    .unconvertible = kJobFilterValue,
    .unknown_kind = filter_unknown_kind,
    .pattern_count = filter_pattern_count,
    .no_memory = filter_patterns_no_memory,
    .pattern_too_long = kJobFilterValue,
    .match_type = &filter_match_type_refusal,
};
using JobFilters = AdvancedFilterLists<JOB_LISTS>;

struct VolmnData : InstanceData {
  char dn[VRA_DN_SIZE];
  char authToken[kLongSize];
  char source[kLongSize];
  char target[kLongSize];
  char jobType[kLongSize];
  char startTime[kShortSize];
  int64_t jobID;
  char actionType[kShortSize];
  char pauseComment[kLongSize];
  uint32_t pageNumber;
  int32_t pageSize;
  int32_t numberOfPages;
  JobFilters filters;
  JrhTimePairs start_pairs;
  std::string user;  // from the DN
  JsonText answer;
};
VolmnData* volmn_of(void* raw) { return instance_of<VolmnData>(raw); }

constexpr ReaderTexts kQuoted = {"The data received doesn't contain '%s'", "Failed to extract/convert '%s'"};
constexpr ReaderTexts kPlain = {"Data received does not contain %s", "Failed to extract/convert %s"};
constexpr Refusal kBadDn = {VRA_ERR_INVALID_DATA, cat::failed_to_extract_convert, "Failed to extract/convert '%s'"};
constexpr Refusal kBadJobId = {VRA_ERR_INVALID_DATA, cat::failed_to_extract_convert, "Failed to extract/convert '%s'"};

int read_failed(const InstanceData* d) {
  VRA_LOG_ERROR("Failed to get data for %s, error: %d", jrh_volmn_api_handlers_strings[d->operation].work,
                d->error_code);
  return -1;
}

// The caller's user name, and the token, as the service takes them: a DN
// without "cn=" or "o=" (or with a part too long) is refused.
int read_caller(napi_env env, napi_value request, VolmnData* d) {
  if (read_identity_key(env, request, d, get_authToken_data, comn_keys[comn_key::authToken], d->authToken) != 0)
    return -1;
  std::optional<std::string> user = jrh_user_name(d->dn);
  if (!user) return refuse(d, kBadDn, comn_keys[comn_key::dn]);
  d->user = std::move(*user);
  return 0;
}

int read_text(napi_env env, napi_value request, VolmnData* d, const char* key, Presence presence, char* field,
              size_t size) {
  return read_name_key(env, request, d, key, presence, field, size, kQuoted) < 0 ? -1 : 0;
}

int get_create_job_data(napi_env env, napi_value request, InstanceData* base) {
  VolmnData* d = volmn_of(base);
  if (read_caller(env, request, d) ||
      read_text(env, request, d, properties_keys[properties_key::source], Presence::required, d->source,
                sizeof d->source) ||
      read_text(env, request, d, jrh(jrh_key::target), Presence::required, d->target, sizeof d->target) ||
      read_text(env, request, d, jrh(jrh_key::jobType), Presence::required, d->jobType, sizeof d->jobType) ||
      read_text(env, request, d, jrh(jrh_key::startTime), Presence::optional, d->startTime, sizeof d->startTime))
    return read_failed(d);
  return 0;
}

// The start-time pairs are numbers: a pattern that is none is refused here.
int read_start_pairs(VolmnData* d) {
  const PatternList& list = d->filters.lists[JOB_START_TIME];
  size_t bad = 0;
  if (parse_start_time_pairs({list.get(), static_cast<size_t>(list.count())}, &d->start_pairs, &bad)) return 0;
  if (bad >= static_cast<size_t>(list.count())) return 0;  // (an odd count is the reader's refusal)
  const char* key = jrh(jrh_key::startTime);
  return record_failure(d, VRA_ERR_INVALID_DATA, cat::failed_to_extract_convert, key,
                        "Received invalid data for %s: %s, errno: %d", key, list.get()[bad], errno);
}

int get_list_job_data(napi_env env, napi_value request, InstanceData* base) {
  VolmnData* d = volmn_of(base);
  if (read_typed_key(env, request, d, jrh(jrh_key::pageNumber), Presence::required, &d->pageNumber, kPlain) < 0 ||
      read_typed_key(env, request, d, jrh(jrh_key::pageSize), Presence::required, &d->pageSize, kPlain) < 0 ||
      read_typed_key(env, request, d, jrh(jrh_key::numberOfPages), Presence::required, &d->numberOfPages, kPlain) <
          0 ||
      read_advanced_filters(env, request, d, {kJobFilterKinds, kJobFilterTexts}, &d->filters) != 0 ||
      read_start_pairs(d) != 0)
    return read_failed(d);
  return 0;
}

// A job id as the library takes it: 32 bits, refused outside them.
int read_job_id(napi_env env, napi_value request, VolmnData* d) {
  const char* key = jrh(jrh_key::jobID);
  if (read_typed_key(env, request, d, key, Presence::required, &d->jobID, kQuoted) < 0) return -1;
  if (d->jobID < 0 || d->jobID > UINT32_MAX) return refuse(d, kBadJobId, key);
  return 0;
}

int get_volume_job_actions_data(napi_env env, napi_value request, InstanceData* base) {
  VolmnData* d = volmn_of(base);
  if (read_caller(env, request, d) || read_job_id(env, request, d) ||
      read_text(env, request, d, jrh(jrh_key::actionType), Presence::required, d->actionType, sizeof d->actionType) ||
      read_text(env, request, d, jrh(jrh_key::startTime), Presence::optional, d->startTime, sizeof d->startTime) ||
      read_text(env, request, d, jrh(jrh_key::pauseComment), Presence::optional, d->pauseComment,
                sizeof d->pauseComment))
    return read_failed(d);
  return 0;
}

int get_list_skipped_files_data(napi_env env, napi_value request, InstanceData* base) {
  VolmnData* d = volmn_of(base);
  if (read_job_id(env, request, d)) return read_failed(d);
  return 0;
}

// ---- the work ------------------------------------------------------------------------

// The description of a library status (JRHErrorCheck), with the name.
void JRHErrorCheck(VolmnData* d, int32_t status, const char* name) {
  const char* format = "Unable to perform the operation: %s";
  const char* subject = name;
  switch (status) {
    case 20000: format = "Unable to allocate memory for %s"; break;
    case 20008: format = "You have entered invalid parameter for %s"; break;
    case 20405: format = "You have entered invalid path for %s"; break;
    case 20412: format = "A file/folder with the same name already exists for %s"; break;
    case 20424: format = "The junction \"%s\" does not exist"; subject = d->source; break;
    case 20441: format = "You have entered invalid path format for %s"; break;
    case 20859: format = "You do not have rights for %s at this location"; break;
    case 23225: format = "Failed to update junction list after %s"; break;
    case -1: format = "Entered Incorrect JobType Value for %s "; break;
  }
  char text[sizeof d->description];
  snprintf(text, sizeof text, format, subject);
  copy_text(d->description, text);
}

bool failed(VolmnData* d, int32_t status, int index, const char* name, const char* log) {
  if (status == 0) return false;
  d->error_code = status;
  d->error_index = index;
  JRHErrorCheck(d, status, name);
  VRA_LOG_ERROR(log, status);
  return true;
}

template <class Body>
void volmn_work(void* raw, Body body) {
  VolmnData* d = volmn_of(raw);
  FsUidScope fsuid;
  if (!authorise_caller(d, Authorise::by_dn, d->dn, fsuid)) return;
  body(d);
}

const char* or_null(const char* text) { return text[0] != '\0' ? text : nullptr; }

void create_jrh_volmn_job(napi_env, void* raw) {
  volmn_work(raw, [](VolmnData* d) {
    const std::string token = jrh_token(d->authToken);
    int32_t kind = -1;
    if (strcasecmp(d->jobType, "move") == 0) kind = 0;
    else if (strcasecmp(d->jobType, "split") == 0) kind = 1;
    const int32_t status = kind < 0 ? -1
                                    : JRH_VolMNCreateJob(d->source, d->target, d->user.c_str(), 0, token.c_str(), kind,
                                                         or_null(d->startTime));
    if (!failed(d, status, cat::failed_to_create_jrh_volmn_job_tag, "CreateJrhVolmnJob",
                "Failed to create JOB move or split, error code: %d"))
      VRA_LOG_INFO("Create Job got executed successfully for %s", d->jobType);
  });
}

// The job array the library hands out, released after the answer.
struct JobArray {
  jrh_volmn_job_record* jobs = nullptr;
  int32_t count = 0;
  ~JobArray() { free(jobs); }
};

bool check_for_advanced_filter_with_jrh_volmn_job_info(const VolmnData& d, const JrhJob& job) {
  if (find_filter_match_type(d.filters.match_type) == nullptr) return true;
  const auto& lists = d.filters.lists;
  const FilterResult results[] = {
      any_pattern(lists[JOB_TYPE], [&](const char* p) { return strcasecmp(job.type.c_str(), p) == 0; }),
      any_pattern(lists[JOB_STATUS], [&](const char* p) { return strcasecmp(job.status.c_str(), p) == 0; }),
      any_pattern(lists[JOB_SOURCE], [&](const char* p) { return strcasestr(job.source.c_str(), p) != nullptr; }),
      lists[JOB_START_TIME].count() == 0                  ? FilterResult::none
      : start_time_matches(d.start_pairs, job.start_time) ? FilterResult::matched
                                                            : FilterResult::not_matched,
  };
  return filters_keep(d.filters.match_type, results);
}

void list_jrh_volmn_jobs(napi_env, void* raw) {
  volmn_work(raw, [](VolmnData* d) {
    JobArray array;
    const int32_t status = JRH_VolMNGetJobStatus(&array.jobs, &array.count);
    if (failed(d, status, cat::failed_to_list_jrh_volmn_jobs_tag, d->operation_name,
               "Listing Volmn Jobs failed with error code: %d"))
      return;
    // The window of passing jobs, in 64 bits.
    const int64_t lo = int64_t{d->pageSize} * (int64_t{d->pageNumber} - 1);
    const int64_t hi = int64_t{d->pageSize} * (int64_t{d->pageNumber} + d->numberOfPages);
    write_answer_text(d, d->answer, [&](JsonText& out) {
      out.begin_array(jrh(jrh_key::Jobs));
      int64_t i = 0;
      for (int32_t k = 0; array.jobs != nullptr && k < array.count && i < hi; ++k) {
        const JrhJob job = read_job(array.jobs[k]);
        if (!check_for_advanced_filter_with_jrh_volmn_job_info(*d, job)) continue;
        if (i >= lo) {
          out.begin_object();
          create_uint32_to_string_utf8(out, jrh(jrh_key::jobID), job.id);
          create_uint32_to_string_utf8(out, jrh(jrh_key::pctComplete), job.pct);
          out.string(jrh(jrh_key::jobType), job.type.data(), job.type.size());
          out.string(comn_keys[comn_key::status], job.status.data(), job.status.size());
          create_uint64_to_string_utf8(out, jrh(jrh_key::startTime), job.start_time);
          create_uint64_to_string_utf8(out, jrh(jrh_key::skippedCount), job.skipped);
          create_uint64_to_string_utf8(out, jrh(jrh_key::fileCount), job.files);
          create_uint32_to_string_utf8(out, jrh(jrh_key::eflAttempt), job.efl);
          out.string(properties_keys[properties_key::source], job.source.data(), job.source.size());
          out.string(jrh(jrh_key::comment), job.comment.data(), job.comment.size());
          out.end_object();
        }
        ++i;
      }
      out.end_array();
    });
  });
}

void change_jrh_volmn_job_actions(napi_env, void* raw) {
  volmn_work(raw, [](VolmnData* d) {
    const std::string token = jrh_token(d->authToken);
    const uint32_t id = static_cast<uint32_t>(d->jobID);
    struct Action {
      const char* word;
      int32_t state;
      const char* token_log;
    };
    static constexpr Action kActions[] = {
        {"pause", 0, "Updating token for Volmn Pause Job Action failed with error code: %d"},
        {"resume", 1, "Updating token for Volmn Resume Job Action failed with error code: %d"},
        {"cancel", 2, "Updating token for Volmn Cancel Job Action failed with error code: %d"},
    };
    const Action* action = nullptr;
    for (const Action& a : kActions)
      if (strcasecmp(d->actionType, a.word) == 0) action = &a;
    int32_t status = 0;
    if (action != nullptr) {
      status = JRH_VolMNUpdateJobToken(action->state, id, d->user.c_str(), token.c_str());
      if (failed(d, status, cat::failed_to_update_token_for_volmn_action, d->operation_name, action->token_log))
        return;
      status = JRH_VolMNChangeJobState(id, action->state, nullptr, action->state == 0 ? d->pauseComment : nullptr);
    } else {
      status = JRH_VolMNChangeJobState(id, 3, or_null(d->startTime), nullptr);
    }
    if (!failed(d, status, cat::failed_to_change_jrh_volmn_job_action_tag, d->operation_name,
                "Changing Volmn Job Action failed with error code: %d"))
      VRA_LOG_INFO("Successfully Changed Volmn job Action ");
  });
}

// One page of skipped files: the array and its texts, released with it.
struct SkippedPage {
  char** files = nullptr;
  int32_t count = 0;
  ~SkippedPage() {
    for (int32_t i = 0; files != nullptr && i < count; ++i) free(files[i]);
    free(files);
  }
};

void list_skipped_files(napi_env, void* raw) {
  volmn_work(raw, [](VolmnData* d) {
    const uint32_t id = static_cast<uint32_t>(d->jobID);
    int32_t cursor = 0;
    // Every page is answered, in order.
    write_answer_text(d, d->answer, [&](JsonText& out) {
      out.begin_array(jrh(jrh_key::SkippedFiles));
      while (cursor != JRH_SKIPPED_DONE) {
        const int32_t before = cursor;
        SkippedPage page;
        const int32_t status = JRH_VolMNListSkippedFiles(id, &cursor, &page.files, &page.count);
        if (failed(d, status, cat::failed_to_list_skipped_files_tag, d->operation_name,
                   "Listing Skipped Files failed with error code: %d"))
          break;
        for (int32_t i = 0; page.files != nullptr && i < page.count; ++i) add_string_to_array(out, page.files[i]);
        // A cursor handed back as it was would be asked for again and again.
        if (cursor != JRH_SKIPPED_DONE && cursor == before) {
          failed(d, -1, cat::failed_to_list_skipped_files_tag, d->operation_name,
                 "Listing Skipped Files failed with error code: %d");
          break;
        }
      }
      out.end_array();
    });
  });
}

// ---- answers and the table -----------------------------------------------------------

void job_type_answer(napi_env env, InstanceData* base, napi_value result) {
  create_field_utf8(env, result, jrh(jrh_key::jobType), volmn_of(base)->jobType);
}
void text_answer(napi_env env, InstanceData* base, napi_value result) {
  set_keys_from_json_text(env, result, volmn_of(base)->answer);
}

void volumejobcontrol_work_complete(napi_env env, napi_status status, void* raw) {
  if (raw != nullptr) set_error_tag(static_cast<InstanceData*>(raw));
  sphere_work_complete(env, status, raw);
}

constexpr auto kSupervisor = Access::supervisor;
constexpr auto kChanges = Effect::changes_state;

constexpr Field kAuthToken = field::text(comn_keys[comn_key::authToken], kLongSize - 1);
constexpr Field kCreateRequest[] = {
    kAuthToken,
    field::text(properties_keys[properties_key::source], kLongSize - 1),
    field::text(jrh_keys[jrh_key::target], kLongSize - 1),
    field::text(jrh_keys[jrh_key::jobType], kLongSize - 1),
    field::text(jrh_keys[jrh_key::startTime], kShortSize - 1, Need::optional),
};
constexpr Field kJobId = field::number(jrh_keys[jrh_key::jobID], Need::required, 0, UINT32_MAX);
constexpr Field kListRequest[] = {
    field::number(jrh_keys[jrh_key::pageNumber], Need::required, 0, UINT32_MAX),
    field::number(jrh_keys[jrh_key::pageSize], Need::required, INT32_MIN, INT32_MAX),
    field::number(jrh_keys[jrh_key::numberOfPages], Need::required, INT32_MIN, INT32_MAX),
    FilterDescription<kJobFilterKinds>::info,
};
constexpr Field kActionRequest[] = {
    kAuthToken,
    kJobId,
    field::text(jrh_keys[jrh_key::actionType], kShortSize - 1),
    field::text(jrh_keys[jrh_key::startTime], kShortSize - 1, Need::optional),
    field::text(jrh_keys[jrh_key::pauseComment], kLongSize - 1, Need::optional),
};
constexpr Field kSkippedRequest[] = {kJobId};
constexpr Field kJobTypeAnswer[] = {field::text(jrh_keys[jrh_key::jobType])};
constexpr Field kJobFields[] = {
    field::text(jrh_keys[jrh_key::jobID]),        field::text(jrh_keys[jrh_key::pctComplete]),
    field::text(jrh_keys[jrh_key::jobType]),      field::text(comn_keys[comn_key::status]),
    field::text(jrh_keys[jrh_key::startTime]),    field::text(jrh_keys[jrh_key::skippedCount]),
    field::text(jrh_keys[jrh_key::fileCount]),    field::text(jrh_keys[jrh_key::eflAttempt]),
    field::text(properties_keys[properties_key::source]), field::text(jrh_keys[jrh_key::comment]),
};
constexpr Field kListAnswer[] = {field::objects(jrh_keys[jrh_key::Jobs], kJobFields)};
constexpr Field kSkippedAnswer[] = {field::texts(jrh_keys[jrh_key::SkippedFiles])};

constexpr auto kCreateFailures = std::to_array<Failure>({failure_of(kBadDn), {0, cat::failed_to_create_jrh_volmn_job_tag}});
constexpr auto kListFailures = failure_list(
    std::to_array<Failure>({failure_of(kJobFilterTexts.info_unreadable), failure_of(*kJobFilterTexts.match_type),
                            failure_of(kJobFilterTexts.filters.unreadable), failure_of(kJobFilterTexts.filter_by_unreadable),
                            failure_of(kJobFilterTexts.unconvertible), failure_of(kJobFilterTexts.patterns.unreadable),
                            Failure{VRA_ERR_INVALID_DATA, cat::failed_to_extract_convert},
                            Failure{0, cat::failed_to_list_jrh_volmn_jobs_tag}}),
    filter_read_failures(kJobFilterTexts));
constexpr auto kActionFailures = std::to_array<Failure>({failure_of(kBadDn), failure_of(kBadJobId),
                                                          {0, cat::failed_to_update_token_for_volmn_action},
                                                          {0, cat::failed_to_change_jrh_volmn_job_action_tag}});
constexpr auto kSkippedFailures = std::to_array<Failure>({failure_of(kBadJobId), {0, cat::failed_to_list_skipped_files_tag}});

constexpr Operation row(int32_t code, InputReader read, WorkFunction work, AnswerWriter answer, Description description,
                        Effect effect = Effect::reads) {
  return {code, jrh_volmn_api_handlers_strings[code].name, nullptr, read, work, answer, description, effect};
}

constexpr Operation jrh_volmn_api_handlers[] = {
    row(1, get_create_job_data, create_jrh_volmn_job, job_type_answer,
        {kCreateRequest, kJobTypeAnswer, kSupervisor, kCreateFailures}, kChanges),
    row(2, get_list_job_data, list_jrh_volmn_jobs, text_answer, {kListRequest, kListAnswer, kSupervisor, kListFailures}),
    row(3, get_volume_job_actions_data, change_jrh_volmn_job_actions, nullptr,
        {kActionRequest, {}, kSupervisor, kActionFailures}, kChanges),
    row(4, get_list_skipped_files_data, list_skipped_files, text_answer,
        {kSkippedRequest, kSkippedAnswer, kSupervisor, kSkippedFailures}),
};

constexpr Field kIdentity[] = {field::text(comn_keys[comn_key::dn], VRA_DN_SIZE - 1)};
constexpr Failure kFailures[] = {{0, cat::failed_to_validate_credentials_or_authorize_user}};

}  // namespace

constinit const Sphere jrh_volumejobcontrol_sphere = {
    .name = "jrh_volumejobcontrol_sphere",
    .area = "volumejobcontrol",
    .allocate = allocate_instance<VolmnData>,
    .release = release_instance<VolmnData>,
    .operations = jrh_volmn_api_handlers,
    .read_identity = read_jrh_dn<VolmnData>,
    .complete = volumejobcontrol_work_complete,
    .unknown_operation = "A request has been received for an unknown volmn connection operation: %d",
    .identity = kIdentity,
    .failures = kFailures,
};

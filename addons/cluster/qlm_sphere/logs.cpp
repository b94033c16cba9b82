// The cluster's event log: the reader builds the filter record (qlm_records.h)
// from the paging keys and the advanced filters; the work asks the SDK for a
// page and writes it as JSON text, the node of an entry that names none taken
// from its description.
#include "logs.h"

#include <malloc.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "cluster.h"
#include "json_text.h"
#include "log.h"
#include "qlm_records.h"

namespace {

using namespace qlm_logs;

// A number of patterns out of its range: the count, in decimal, as args.
int refuse_count(QlmData* d, int index, uint32_t count, const char* description) {
  // Sixteen bytes fit the ten decimal digits of any uint32_t plus the terminator.
  char args[16];
  snprintf(args, sizeof args, "%u", count);
  set_failure(d, VRA_ERR_INVALID_DATA, index, args, "%s", description);
  VRA_LOG_ERROR("%s, error: %d", d->description, d->error_code);
  return -1;
}

// A pattern as a text of at most size - 1 bytes (a longer one is refused,
// not cut): its failure worded with the filter's name.
int read_pattern(napi_env env, napi_value pattern, QlmData* d, const char* filter, char* buffer, size_t size,
                 size_t* length) {
  // A nonzero code is a failure. The pending JS exception is cleared so it does not surface on top
  // of the refusal, which carries the filter name and the code.
  if (int code = get_named_value_to_string_ext(env, pattern, filter, buffer, size, length)) {
    clear_pending_exception(env);
    return refuse(d, kPatternUnreadable, filter, code);
  }
  return 0;
}

// The patterns of a "node" or "resources" filter: names, each into the list.
int read_names(napi_env env, QlmData* d, const char* filter, napi_value patterns, uint32_t count, QlmFilterList list,
               const Refusal& element) {
  // Names are collected first and appended in one call, so a pattern that cannot be read leaves
  // the list untouched.
  std::vector<std::string> names;
  char name[kFilterNameSize];
  // The pattern texts are copied and only the element refusal is swapped, so a failed element is
  // reported as a node or a resource element.
  ArrayTexts texts = kPatternsTexts;
  texts.element = element;
  if (read_array_elements(env, d, filter, patterns, count, texts, [&](uint32_t, napi_value pattern) {
        size_t length = 0;
        if (read_pattern(env, pattern, d, filter, name, sizeof name, &length)) return -1;
        // The name is built from the returned length rather than searched for a terminator.
        names.emplace_back(name, length);
        return 0;
      }))
    return -1;
  // When the record has no room for the names, the refusal is kFilterTooLarge.
  if (d->event_filters.append_names(list, names) == QlmRecordStatus::ok) return 0;
  return refuse(d, kFilterTooLarge, filter);
}

// The patterns of a "severity" or "eventTypes" filter: words, each a bit.
int read_bits(napi_env env, QlmData* d, const char* filter, napi_value patterns, uint32_t count,
              std::span<const NamedValue> words, const Refusal& element) {
  ArrayTexts texts = kPatternsTexts;
  texts.element = element;
  return read_array_elements(env, d, filter, patterns, count, texts, [&](uint32_t, napi_value pattern) {
    char word[kFilterWordSize];
    size_t length = 0;
    if (read_pattern(env, pattern, d, filter, word, sizeof word, &length)) return -1;
    // Only an exact match counts; an unknown word refuses the whole filter.
    const NamedValue* found = find_named_value_exact(words, word);
    if (found == nullptr) return refuse(d, kUnknownWord, filter);
    d->event_filters.add_bits(static_cast<uint32_t>(found->value));
    return 0;
  });
}

// The first pattern of a "description" filter, split into words. It is read
// whole, up to the room the filter has for its words.
int read_description(napi_env env, QlmData* d, const char* filter, napi_value patterns) {
  napi_value pattern;
  // Only element 0 is read, so any further description patterns are ignored.
  napi_status status = napi_get_element(env, patterns, 0, &pattern);
  if (status != napi_ok) {
    clear_pending_exception(env);
    return refuse(d, kSeverityElement, filter, status);
  }
  size_t length = 0;
  // Called with no buffer, N-API reports the length in bytes without the terminator. A text that
  // could not fit QLM_EVENT_FILTER_SIZE is then refused before anything is allocated.
  if ((status = napi_get_value_string_utf8(env, pattern, nullptr, 0, &length)) != napi_ok) {
    clear_pending_exception(env);
    set_failure(d, VRA_ERR_STRING, kDescriptionUnreadable.index, "", "Failed to get '%s'", filter);
    VRA_LOG_ERROR("'%s' length could not be found, error: %d", filter, status);
    return -1;
  }
  if (length >= QLM_EVENT_FILTER_SIZE) return refuse(d, kFilterTooLarge, filter);
  // The extra byte holds the terminator. The resize to the bytes actually read then drops it.
  std::string text(length + 1, '\0');
  size_t read = 0;
  if (get_named_value_to_string_ext(env, pattern, filter, text.data(), text.size(), &read) != 0) {
    clear_pending_exception(env);
    refuse(d, kDescriptionUnreadable, filter);
    VRA_LOG_ERROR("'%s' content could not be fetched, error: %d", filter, d->error_code);
    return -1;
  }
  text.resize(read);
  if (d->event_filters.append_words(text) == QlmRecordStatus::ok) return 0;
  return refuse(d, kFilterTooLarge, filter);
}

// A time of the window: a decimal text of seconds, at most 13 characters,
// that is a local time of exactly 14 digits.
int read_time(napi_env env, QlmData* d, const char* filter, napi_value patterns, uint32_t index,
              const Refusal& element, QlmFilterTime which) {
  napi_value pattern;
  napi_status status = napi_get_element(env, patterns, index, &pattern);
  if (status != napi_ok) {
    clear_pending_exception(env);
    return refuse(d, element, filter, status);
  }
  char text[kTimeTextSize];
  size_t length = 0;
  if (read_pattern(env, pattern, d, filter, text, sizeof text, &length)) return -1;
  // errno is cleared first so a stale value cannot refuse a valid time.
  errno = 0;
  char* end = nullptr;
  const long long seconds = strtoll(text, &end, 10);
  const int error = errno;
  // The time is refused on overflow, on another errno with a result below 1, on no digits at all
  // (for "", end == text), on trailing characters (for "12x", *end is 'x'), or when the record
  // rejects the seconds.
  const bool refused = error == ERANGE || (error != 0 && seconds < 1) || end == text || *end != '\0' ||
                       d->event_filters.set_time(which, seconds) != QlmRecordStatus::ok;
  if (!refused) return 0;
  // This refusal has code -1 and no category. Its description carries the filter, the text and the
  // errno.
  set_failure(d, -1, cat::none, "", "Received invalid data for %s: %s, errno: %d", filter, text, error);
  VRA_LOG_ERROR("%s", d->description);
  return -1;
}

// One filter object: its kind and its patterns.
int get_advanced_filter_input_data(napi_env env, napi_value filter_object, QlmData* d) {
  const char* by_key = comn_keys[comn_key::filterBy];
  const char* patterns_key = comn_keys[comn_key::patterns];
  // The filterBy name is read into kFilterKindSize bytes, starting zeroed.
  char filter[kFilterKindSize] = {};
  if (read_request_key(env, filter_object, d, by_key, Presence::unchecked,
                       [&] {
                         return get_named_property_to_name(env, filter_object, by_key, filter, sizeof filter) != 0
                                    ? VRA_ERR_STRING
                                    : 0;
                       },
                       kFilterByTexts) < 0)
    return -1;
  napi_value patterns;
  uint32_t count = 0;
  if (read_request_array(env, filter_object, d, patterns_key, Presence::unchecked, kPatternsTexts, &patterns, &count) <
      0)
    return -1;
  // The kind is looked up only after the patterns array is read, so a missing array is reported
  // before an unknown kind.
  const NamedValue* kind = find_named_value_exact(kFilterKinds, filter);
  if (kind == nullptr) {
    set_failure(d, kUnknownFilter.code, kUnknownFilter.index, "", "%s", kUnknownFilter.format);
    VRA_LOG_ERROR("%s, error: %s", d->description, filter);
    return -1;
  }
  switch (static_cast<QlmFilterKind>(kind->value)) {
    case QlmFilterKind::node:
      // Node filters need from 1 to kFilterNodesMax patterns. The refusal's description also
      // states the count; 64 bytes fit the text and any uint32_t.
      if (count < 1 || count > kFilterNodesMax) {
        char description[64];
        snprintf(description, sizeof description, "Invalid number of nodes provided as input: %u", count);
        return refuse_count(d, cat::invalid_number_of_nodes_input, count, description);
      }
      return read_names(env, d, filter, patterns, count, QlmFilterList::nodes, kNodeElement);
    case QlmFilterKind::resources:
      if (count < 1 || count > kFilterResourcesMax)
        return refuse_count(d, cat::invalid_number_of_resources_input, count,
                            "Invalid number of resources received as input");
      return read_names(env, d, filter, patterns, count, QlmFilterList::resources, kResourceElement);
    case QlmFilterKind::severity:
      // Severity, event type and description filters need at least one pattern; no upper bound is
      // checked here.
      if (count == 0) return refuse(d, kNoSeverity, filter);
      return read_bits(env, d, filter, patterns, count, kSeverities, kSeverityElement);
    case QlmFilterKind::event_types:
      if (count == 0) return refuse(d, kNoEventType, filter);
      return read_bits(env, d, filter, patterns, count, kEventTypes, kEventTypeElement);
    case QlmFilterKind::description:
      if (count == 0) return refuse(d, kNoDescription, filter);
      return read_description(env, d, filter, patterns);
    case QlmFilterKind::time_stamp:
      // At least two patterns are needed, and any beyond the second are ignored. The end time is
      // read only when the start succeeded, since the || stops at the first failure.
      if (count < 2)
        return refuse_count(d, cat::no_timeperiod_provided, count, "Time period requires both start and end times");
      return read_time(env, d, filter, patterns, 0, kStartElement, QlmFilterTime::start) ||
                     read_time(env, d, filter, patterns, 1, kEndElement, QlmFilterTime::end)
                 ? -1
                 : 0;
  }
  // This is reached only if kFilterKinds holds a value that the switch does not name.
  return -1;
}

constexpr const char* kFilterMemoryFailure = "Failed to allocate memory to store event logs filters";

int read_event_logs_request(napi_env env, napi_value request, QlmData* d) {
  // errno is taken at once, before set_failure or the log can change it.
  if (!d->event_filters.allocate()) {
    const int error = errno;
    set_failure(d, VRA_ERR_NO_MEMORY, cat::memory_allocation_failure, "", "%s", kFilterMemoryFailure);
    VRA_LOG_ERROR("%s, error: %s", d->description, strerror(error));
    return -1;
  }
  // Both counts start at 0, and whatever they hold after the reads is set on the record.
  uint32_t ignore = 0, count = 0;
  if (read_typed_key(env, request, d, comn_keys[comn_key::ignoreCount], Presence::optional, &ignore, kQlmTexts) < 0 ||
      read_typed_key(env, request, d, comn_keys[comn_key::returnCount], Presence::optional, &count, kQlmTexts) < 0)
    return -1;
  d->event_filters.set_ignore_count(ignore);
  d->event_filters.set_return_count(count);
  // The extra byte holds the terminator. Only a positive result sets the cookie, so a result of 0
  // leaves the record's cookie as it was allocated.
  char cookie[QLM_EVENT_COOKIE_MAX + 1] = {};
  const int rc = read_name_key(env, request, d, comn_keys[comn_key::cookie], Presence::optional, cookie, sizeof cookie,
                               kQlmTexts);
  if (rc < 0) return -1;
  if (rc > 0 && d->event_filters.set_cookie(cookie) != QlmRecordStatus::ok) return -1;
  const char* info_key = comn_keys[comn_key::advancedFiltersInfo];
  // Without advanced filters, the request is complete with its paging keys alone.
  if (!validate_key(env, request, info_key, false)) return 0;
  napi_value info, filters;
  uint32_t length = 0;
  if (read_request_key(env, request, d, info_key, Presence::required,
                       [&] { return get_named_property_to_object(env, request, info_key, &info); }, kFiltersTexts) <
          0 ||
      read_request_array(env, info, d, comn_keys[comn_key::filters], Presence::unchecked, kFilterListTexts, &filters,
                         &length) < 0)
    return -1;
  // Each element of the filters array is read as one filter object by
  // get_advanced_filter_input_data.
  return read_array_elements(env, d, comn_keys[comn_key::filters], filters, length, kFilterListTexts,
                             [&](uint32_t, napi_value filter) { return get_advanced_filter_input_data(env, filter, d); });
}

// This text serves both a failed SDK call and a returned log that cannot be walked within its
// bytes.
constexpr CallFailure kLogsFailure = {0, cat::failed_to_get_event_logs, "Failed to fetch event logs of the cluster"};

// About what one event takes as JSON text.
constexpr size_t kEventBytes = 160;

}  // namespace

int get_event_logs_input_data(napi_env env, napi_value request, InstanceData* base) {
  auto* d = static_cast<QlmData*>(base);
  // The memory failure text and a callback that resets the filters are handed to qlm_read_change
  // together with the reader.
  return qlm_read_change(env, request, d, kFilterMemoryFailure, read_event_logs_request,
                         [d] { d->event_filters.reset(); });
}

void qlm_get_event_logs(napi_env, void* raw) {
  QlmData* d = qlm_of(raw);
  qlm_work(d, [&](int32_t* pid) {
    if (!qlm_call(d, kLogsFailure, QLM_ENTRY(QLM_GetEventLogs), [&] {
          qlm_event_log_record* logs = nullptr;
          // The log is stored before the result is checked, so its buffer is held whatever the
          // outcome. A zero result with no log counts as -1, so the walk never gets a null.
          const int32_t rc = QLM_GetEventLogs(pid, d->event_filters.get(), &logs);
          d->event_logs.reset(logs);
          return rc == 0 && logs == nullptr ? -1 : rc;
        }))
      return;
    // The log carries no size: it is read within its allocation.
    const void* bytes = d->event_logs.get();
    // The usable size is at least what was allocated, possibly more. The head and walk readers are
    // bounded by it, which assumes the SDK allocated the log with malloc.
    const size_t size = malloc_usable_size(d->event_logs.get());
    QlmRecordStatus status = QlmRecordStatus::ok;
    write_answer_text(d, d->answer, [&](JsonText& out) {
      uint32_t count = 0;
      std::string_view cookie;
      // A head that cannot be read ends the writer before any text is written.
      if ((status = qlm_event_log_read_head(bytes, size, &count, &cookie)) != QlmRecordStatus::ok) return;
      // This is a reservation, not a limit: 100 events reserve 16,000 bytes. Widening to size_t
      // keeps the product from overflowing 32 bits.
      out.reserve(size_t{count} * kEventBytes);
      out.begin_object(qlm_keys[qlm_key::eventLogs]);
      create_uint32(out, qlm_keys[qlm_key::numberOfLogs], count);
      out.string(comn_keys[comn_key::cookie], cookie.data(), cookie.size());
      out.begin_array(qlm_keys[qlm_key::logs]);
      status = qlm_event_log_walk(bytes, size, &count, &cookie, [&](const QlmEventLogView& e) {
        out.begin_object();
        create_int64(out, qlm_keys[qlm_key::timeStamp], e.time_stamp);
        // the first severity bit set names it
        for (const NamedValue& severity : kSeverities) {
          if (!(e.severity & severity.value)) continue;
          create_string_utf8(out, qlm_keys[qlm_key::severity], severity.name);
          break;
        }
        // The entry's own node wins; otherwise one derived from the description is used, if any;
        // otherwise the key is left out.
        const std::optional<std::string_view> node =
            e.node ? e.node : e.description ? qlm_event_node_from_description(*e.description) : std::nullopt;
        if (node) out.string(qlm_keys[qlm_key::node], node->data(), node->size());
        if (e.resource) out.string(comn_keys[comn_key::resource], e.resource->data(), e.resource->size());
        if (e.description) out.string(comn_keys[comn_key::description], e.description->data(), e.description->size());
        out.end_object();
      });
      out.end_array();
      out.end_object();
    });
    // The log is released after writing and before the status check, so it is freed on both paths.
    d->event_logs.reset();
    if (status == QlmRecordStatus::ok) return;
    // When the log could not be read, the part of the answer already written is discarded and the
    // failure is recorded as VRA_ERR_CLUSTER.
    d->answer.clear();
    set_failure(d, VRA_ERR_CLUSTER, kLogsFailure.index, "", "%s", kLogsFailure.description);
    VRA_LOG_ERROR("%s, error: %d (the log cannot be read within its bytes)", d->description, d->error_code);
  });
}

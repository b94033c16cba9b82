/*
 * Lists the junctions of the requested volumes, filtered and windowed. get_junctions_data reads
 * the volume names, the page window and the advanced filters from the request into JunctionData.
 * list_jrh_junctions first authorises the caller and checks that a management context exists. It
 * then asks JRH_ListOrScanJunction for each volume's records part by part, keeps those that pass
 * check_for_advanced_filter_with_jrh_junctions_info, and writes the ones inside the window as JSON
 * objects. Each part's records are freed by Records' destructor through release_junction_records,
 * and the answer carries the vra and non-vra counts, each volume's scan status and the junction
 * array.
 */
#include "listing.h"

#include <strings.h>

#include <cstring>
#include <new>
#include <string>

#include "jrh_time.h"
#include "log.h"
#include "text.h"
#include "work_frame.h"

using namespace jrh_listing;

// The null check sits in the loop condition, so a null array skips every record, and a count of
// zero or less frees only the array. Each record's nine texts are freed before the array that
// holds them, and free ignores a null text.
void release_junction_records(jrh_junction_record* records, int32_t count) {
  for (int32_t i = 0; records != nullptr && i < count; ++i) {
    jrh_junction_record& r = records[i];
    for (char* text : {r.volume, r.source, r.name, r.management_context, r.modified, r.status, r.target_path,
                       r.target_volume, r.target_server})
      free(text);
  }
  free(records);
}

// A junction is non-vra only when its target server is present, non-empty, does not start with
// '.', and is not "*NA*". For example "srv1" gives true, while ".local", "*NA*" and null give
// false.
bool jrh_non_vra(const jrh_junction_record& j) {
  const char* server = j.target_server;
  return server != nullptr && server[0] != '\0' && server[0] != '.' && strcmp(server, "*NA*") != 0;
}

// (A text of the unit's bytes: its first byte is read, and no byte past the
// text's end; a unit whose first byte is zero reads as an empty text.)
bool jrh_broken(const jrh_junction_record& j) { return j.status != nullptr && j.status[0] != '\0'; }

namespace {

// k must be a valid jrh_key index; the key text is used both as a request key and in refusal
// messages.
const char* jrh(int k) { return jrh_keys[k]; }
// Turns a null text into an empty one, so strcasecmp, strcasestr and string concatenation always
// get a valid C string.
const char* text_of(const char* text) { return text != nullptr ? text : ""; }

// A junction's source: its volume followed directly by its directory.
std::string source_of(const jrh_junction_record& j) { return std::string(text_of(j.volume)) + text_of(j.source); }

// A junction's target: its volume followed directly by its path, every '\'
// made '/'; a filter sees "*NA*/" for a target without a volume.
std::string target_of(const jrh_junction_record& j, bool for_filter) {
  std::string target = for_filter && j.target_volume == nullptr
                           ? std::string("*NA*/")
                           : std::string(text_of(j.target_volume)) + text_of(j.target_path);
  // The replacement runs over the whole joined text, so backslashes in the volume are changed as
  // well as those in the path.
  for (char& c : target)
    if (c == '\\') c = '/';
  return target;
}

// Whether pattern occurs in text, letter case aside.
bool contains(const char* text, const char* pattern) { return strcasestr(text, pattern) != nullptr; }

}  // namespace

// Builds one FilterResult per filter list and lets filters_keep combine them according to the
// match type. Context, target and source must equal a pattern, letter case aside. Target type and
// status compare the pattern with the word this junction derives ("vra"/"non-vra",
// "Available"/"Broken").
bool check_for_advanced_filter_with_jrh_junctions_info(const JunctionFilters& f, const jrh_junction_record& j) {
  // A match type that find_filter_match_type does not recognise disables filtering, so every
  // junction is kept.
  if (find_filter_match_type(f.match_type) == nullptr) return true;
  const auto& lists = f.lists;
  const std::string target = target_of(j, true);
  const std::string source = source_of(j);
  const FilterResult results[] = {
      any_pattern(lists[JRH_FILTER_CONTEXT],
                  [&](const char* p) { return strcasecmp(text_of(j.management_context), p) == 0; }),
      any_pattern(lists[JRH_FILTER_TARGET], [&](const char* p) { return strcasecmp(target.c_str(), p) == 0; }),
      any_pattern(lists[JRH_FILTER_SOURCE], [&](const char* p) { return strcasecmp(source.c_str(), p) == 0; }),
      any_pattern(lists[JRH_FILTER_TARGET_TYPE],
                  [&](const char* p) { return strcasecmp(p, jrh_non_vra(j) ? "non-vra" : "vra") == 0; }),
      any_pattern(lists[JRH_FILTER_STATUS],
                  [&](const char* p) { return strcasecmp(p, jrh_broken(j) ? "Broken" : "Available") == 0; }),
      any_pattern(lists[JRH_FILTER_NAME], [&](const char* p) {
        // A name pattern also matches when it occurs anywhere in the name, so "arch" matches
        // "Archive".
        return strcasecmp(text_of(j.name), p) == 0 || contains(text_of(j.name), p);
      }),
  };
  return filters_keep(f.match_type, results);
}

// ---- the request ---------------------------------------------------------------------

int get_junctions_data(napi_env env, napi_value request, InstanceData* base) {
  // The first step of row 106: it fills d for list_jrh_junctions and returns -1 after the first
  // refusal it meets.
  JunctionData* d = junction_of(base);
  const char* key = jrh(jrh_key::volumeNames);
  napi_value array;
  uint32_t length = 0;
  // Every failure path comes here after the reader or refuse has recorded the details, so the log
  // line and the -1 result stay the same for every failure.
  auto failed = [&] {
    VRA_LOG_ERROR("NAPI Error: Failed to get volume name  data for %s.", d->operation_name);
    return -1;
  };
  // volumeNames is required; a missing or unreadable array is refused with kVolumesTexts'
  // wordings.
  if (read_request_array(env, request, d, key, Presence::required, kVolumesTexts, &array, &length) < 0) return failed();
  // An empty array is refused, so the listing always has at least one volume to walk.
  if (length == 0) {
    refuse(d, kVolumesEmpty, key);
    return failed();
  }
  // resize can throw bad_alloc; the exception is turned into the kVolumesNoMemory refusal rather
  // than allowed to escape into N-API.
  try {
    d->volumes.resize(length);
  } catch (const std::bad_alloc&) {
    refuse(d, kVolumesNoMemory, key);
    return failed();
  }
  // Each element is copied into its own JRH_VOLUME_SIZE buffer. A nonzero return code is refused
  // with kVolumeUnreadable, which carries that code in its message.
  if (read_array_elements(env, d, key, array, length, kVolumesTexts, [&](uint32_t i, napi_value element) {
        size_t copied = 0;
        const int rc = get_named_value_to_string_ext(env, element, key, d->volumes[i].data(), JRH_VOLUME_SIZE, &copied);
        return rc == 0 ? 0 : refuse(d, kVolumeUnreadable, key, rc);
      }) != 0)
    return failed();
  // The window keys and the filters are read only after the volumes. The || chain stops at the
  // first failed reader.
  if (read_typed_key(env, request, d, jrh(jrh_key::pageNumber), Presence::required, &d->pageNumber, kListTexts) < 0 ||
      read_typed_key(env, request, d, jrh(jrh_key::pageSize), Presence::required, &d->pageSize, kListTexts) < 0 ||
      read_typed_key(env, request, d, jrh(jrh_key::numberOfPages), Presence::required, &d->numberOfPages,
                     kListTexts) < 0 ||
      read_advanced_filters(env, request, d, {jrh_filter_kinds, jrh_filter_texts}, &d->filters) != 0)
    return failed();
  return 0;
}

// ---- the work ------------------------------------------------------------------------

namespace {

// The listing's records of one call, released when it is done with them.
struct Records {
  // Each JRH_ListOrScanJunction call fills records and count, and the destructor frees them on
  // every exit, including the early returns and a thrown bad_alloc.
  jrh_junction_record* records = nullptr;
  int32_t count = 0;
  ~Records() { release_junction_records(records, count); }
};

// Writes one junction object whose keys follow the order of kJunctionFields.
void write_junction(JsonText& out, const jrh_junction_record& j) {
  out.begin_object();
  create_string_utf8(out, comn_keys[comn_key::status], jrh_broken(j) ? "Broken" : "Available");
  create_string_utf8(out, jrh(jrh_key::targetType), jrh_non_vra(j) ? "non-vra" : "vra");
  create_string_utf8(out, comn_keys[comn_key::name], j.name);
  create_string_utf8(out, jrh(jrh_key::managementContext), j.management_context);
  const std::string source = source_of(j);
  out.string(properties_keys[properties_key::source], source.data(), source.size());
  // A null server is written as "*NA*", the same text that jrh_non_vra treats as vra.
  create_string_utf8(out, jrh(jrh_key::targetServer), j.target_server != nullptr ? j.target_server : "*NA*");
  const std::string target = target_of(j, false);
  out.string(jrh(jrh_key::target), target.data(), target.size());
  // A null modified time reaches convertToEpoch as an empty text.
  create_int64_to_string_utf8(out, jrh(jrh_key::lastModifiedTime), convertToEpoch(text_of(j.modified)));
  out.end_object();
}

// Pairs a pointer into d->volumes with that volume's scan status. d->volumes is not resized during
// the work, so the pointer stays valid until the answer is written.
struct ScanStatus {
  const char* volume;
  int32_t status;
};

}  // namespace

// Runs after get_junctions_data has filled d. A failure here records its row and returns without
// writing an answer.
void list_jrh_junctions(napi_env, void* raw) {
  JunctionData* d = junction_of(raw);
  FsUidScope fsuid;
  if (!authorise_caller(d, Authorise::by_dn, d->dn, fsuid)) return;
  jrh_mc_record mc{};
  // Without a management context nothing is listed, and the failure names that cause.
  if (JRH_GetMCInfo(&mc) == JRH_NO_MANAGEMENT_CONTEXT) {
    record_jrh_failure(d, JRH_NO_MANAGEMENT_CONTEXT, cat::no_management_context_found, d->operation_name);
    return;
  }
  // The window of matching junctions, counted across the volumes from 0.
  const int64_t first = int64_t{d->pageSize} * (int64_t{d->pageNumber} - 1);
  // The products are taken in 64 bits so that 32-bit page values cannot overflow. With pageSize
  // 10, pageNumber 2 and numberOfPages 1, first is 10 and end is 30.
  const int64_t end = int64_t{d->pageSize} * (int64_t{d->pageNumber} + d->numberOfPages);
  // Counts the junctions that passed the filters on every volume so far, whether or not they fell
  // inside the window.
  int64_t index = 0;
  // Both counts cover only the junctions actually written to the answer.
  int64_t non_vra = 0, listed = 0;
  std::vector<ScanStatus> scans;
  JsonText junctions;
  // Set once the index reaches end; it ends the record loop, the part loop and the volume loop.
  bool complete = false;
  try {
    junctions.begin_array(jrh(jrh_key::junctions));
    for (const auto& volume : d->volumes) {
      if (complete) break;
      // Every volume's scan status is kept for the answer, but a nonzero status skips listing that
      // volume.
      const int32_t scan = JRH_GetJunctionScanInfo(volume.data());
      scans.push_back({volume.data(), scan});
      if (scan != 0) continue;
      // An empty continuation asks for the first part; each call updates it until the library
      // returns JRH_LIST_DONE.
      char continuation[JRH_CONTINUATION_SIZE] = {};
      while (!complete && strcmp(continuation, JRH_LIST_DONE) != 0) {
        // Holds the continuation from before the call, so the check after the records can tell
        // whether the library moved forward.
        char before[JRH_CONTINUATION_SIZE];
        copy_text(before, continuation);
        // Declared inside the loop, so each part is freed before the next part is requested.
        Records part;
        const int32_t status = JRH_ListOrScanJunction(volume.data(), JRH_LIST, &part.records, &part.count, continuation);
        // A failed part ends the whole listing; what was gathered so far is dropped because no
        // answer is written.
        if (status != 0) {
          record_jrh_failure(d, status, cat::failed_to_list_jrh_junction, d->operation_name);
          return;
        }
        for (int32_t i = 0; i < part.count && !complete; ++i) {
          const jrh_junction_record& j = part.records[i];
          if (!check_for_advanced_filter_with_jrh_junctions_info(d->filters, j)) continue;
          if (index >= first && index < end) {
            write_junction(junctions, j);
            ++listed;
            if (jrh_non_vra(j)) ++non_vra;
          }
          // The index is raised after the window test, so the junction at index end - 1 is still
          // written before complete is set.
          if (++index >= end) complete = true;
        }
        // A part that hands back the text it was given would be asked for
        // again and again.
        if (!complete && strcmp(continuation, JRH_LIST_DONE) != 0 && strcmp(continuation, before) == 0) {
          record_jrh_failure(d, -1, cat::failed_to_list_jrh_junction, d->operation_name);
          return;
        }
      }
    }
    junctions.end_array();
  } catch (const std::bad_alloc&) {
    // A thrown bad_alloc from the JSON text, the scan list or a string ends the listing with this
    // fixed description.
    record_failure(d, -1, cat::failed_to_list_jrh_junction, "", "Memory allocation failed for the junction list");
    return;
  }
  // Reached only when every volume was walked or the window filled.
  write_answer_text(d, d->answer, [&](JsonText& out) {
    // The vra count is every listed junction that was not non-vra.
    create_int64(out, jrh(jrh_key::VraJunctionsCount), listed - non_vra);
    create_int64(out, jrh(jrh_key::nonvraJunctionsCount), non_vra);
    out.begin_array(jrh(jrh_key::volume_scan_status));
    for (const ScanStatus& s : scans) {
      out.begin_object();
      create_string_utf8(out, comn_keys[comn_key::volumeName], s.volume);
      // Only the first three entries of kScanStatuses are searched. A negative status, or one with
      // no word there, is answered as "Unknown".
      const char* word = name_of_value({kScanStatuses, 3}, static_cast<uint32_t>(s.status));
      create_string_utf8(out, jrh(jrh_key::scanStatus), s.status >= 0 && word != nullptr ? word : "Unknown");
      out.end_object();
    }
    out.end_array();
    // The junction array, built earlier, is placed after the counts and the scan statuses.
    out.value(nullptr, junctions);
  });
}

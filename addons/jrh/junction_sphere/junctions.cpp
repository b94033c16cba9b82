// Rows 101 to 105: a junction created, deleted, renamed, given another
// target; a volume's junctions scanned.
#include <strings.h>

#include <cstdio>
#include <cstring>

#include "json.h"
#include "log.h"
#include "rows.h"
#include "text.h"
#include "work_frame.h"

namespace {

// A short accessor for jrh_keys, used by the key tables below.
const char* jrh(int k) { return jrh_keys[k]; }

// One key for read_texts: the request key, whether it must be present, and the field it fills with
// that field's capacity in bytes.
struct TextKey {
  const char* key;
  Presence presence;
  char* field;
  size_t size;
};

// The keys of a reader, in order; a text that does not fit its field is
// refused, never cut. The junction's name, once read, names a failed answer.
template <size_t N>
int read_texts(napi_env env, napi_value request, JunctionData* d, const TextKey (&keys)[N], const char* failure_log) {
  for (const TextKey& k : keys) {
    if (read_name_key(env, request, d, k.key, k.presence, k.field, k.size, kJunctionTexts) < 0) {
      VRA_LOG_ERROR("%s", failure_log);
      return -1;
    }
    // The comparison is by address, so only the row that fills d->name sets the flag, and only
    // after its read succeeded. Keys read before the name cannot name a failed answer.
    if (k.field == d->name) d->name_read = true;
  }
  return 0;
}

// The junction's path: its directory, a separator unless the directory
// ends with one, and its name, in a buffer of its own.
struct SourcePath {
  // snprintf bounds the write to this buffer and cuts the text if the parts exceed it. Source
  // "/vol/dir" or "/vol/dir/" with name "j" gives "/vol/dir/j"; an empty source gives "/j".
  char text[JRH_PATH_SIZE + JRH_NAME_SIZE + 1];
  explicit SourcePath(const JunctionData& d) {
    const size_t length = strlen(d.source);
    const bool separated = length > 0 && d.source[length - 1] == '/';
    snprintf(text, sizeof text, "%s%s%s", d.source, separated ? "" : "/", d.name);
  }
};

// Matching ignores case. An empty value (the optional key absent) or any other text falls back to
// ignoring non-vra targets.
int32_t lookup_mode(const char* type) {
  if (strcasecmp(type, "anonymous_target") == 0) return JRH_LOOKUP_ANONYMOUS;
  if (strcasecmp(type, "auth_target") == 0) return JRH_LOOKUP_AUTHENTICATED;
  return JRH_LOOKUP_IGNORE_NON_VRA;
}

// A work function's frame: the caller authorised, then body().
template <class Body>
void junction_work(JunctionData* d, Body&& body) {
  // Its scope spans body(), so whatever authorise_caller does with it lasts through the library
  // call.
  FsUidScope fsuid;
  // When authorisation fails, body() is skipped and no library call is made.
  if (!authorise_caller(d, Authorise::by_dn, d->dn, fsuid)) return;
  body();
}

// A library call's status: 0, or the failure recorded with the row.
bool succeeded(JunctionData* d, int32_t status, int index, const char* source = "") {
  // source reaches describe_jrh_status, where it names the junction for status 20424.
  if (status == 0) return true;
  record_jrh_failure(d, status, index, d->operation_name, source);
  return false;
}

// Create and change target share their keys and their call.
int read_target_keys(napi_env env, napi_value request, JunctionData* d, const char* failure_log) {
  // The name comes third, so a failed source or target read is answered without the junction's
  // name. An absent targetType or targetLookupType leaves its field as it was.
  const TextKey keys[] = {
      {properties_keys[properties_key::source], Presence::required, d->source, sizeof d->source},
      {jrh(jrh_key::target), Presence::required, d->target, sizeof d->target},
      {comn_keys[comn_key::name], Presence::required, d->name, sizeof d->name},
      {jrh(jrh_key::targetType), Presence::optional, d->targetType, sizeof d->targetType},
      {jrh(jrh_key::targetLookupType), Presence::optional, d->targetLookupType, sizeof d->targetLookupType},
  };
  return read_texts(env, request, d, keys, failure_log);
}

// Create and change target take the same arguments (path, target, type, lookup mode), so one frame
// serves both library calls.
template <class Call>
void targeted(void* raw, int index, Call call, const char* success) {
  JunctionData* d = junction_of(raw);
  junction_work(d, [&] {
    const SourcePath path(*d);
    // An empty targetType is passed as nullptr rather than as an empty text.
    const char* type = d->targetType[0] != '\0' ? d->targetType : nullptr;
    // The joined path goes in as source, so a 20424 failure names the junction's full path.
    if (succeeded(d, call(path.text, d->target, type, lookup_mode(d->targetLookupType)), index, path.text))
      VRA_LOG_INFO(success, path.text);
  });
}

}  // namespace

// Differs from get_change_target_data only in the text it logs on failure.
int get_create_junction_data(napi_env env, napi_value request, InstanceData* base) {
  return read_target_keys(env, request, junction_of(base), "NAPI Error: Failed to read input data for junction creation..");
}

int get_change_target_data(napi_env env, napi_value request, InstanceData* base) {
  return read_target_keys(env, request, junction_of(base),
                          "NAPI Error: Failed to read input data for junction change target.");
}

int get_delete_junction_data(napi_env env, napi_value request, InstanceData* base) {
  JunctionData* d = junction_of(base);
  const TextKey keys[] = {
      {properties_keys[properties_key::source], Presence::required, d->source, sizeof d->source},
      {comn_keys[comn_key::name], Presence::required, d->name, sizeof d->name},
  };
  return read_texts(env, request, d, keys, "NAPI Error: Failed to read input data for junction deletion.");
}

int get_rename_junction_data(napi_env env, napi_value request, InstanceData* base) {
  JunctionData* d = junction_of(base);
  const TextKey keys[] = {
      {properties_keys[properties_key::source], Presence::required, d->source, sizeof d->source},
      {comn_keys[comn_key::name], Presence::required, d->name, sizeof d->name},
      {jrh(jrh_key::newJuncName), Presence::required, d->newJuncName, sizeof d->newJuncName},
  };
  return read_texts(env, request, d, keys, "NAPI Error: Failed to read input data for junction rename.");
}

int get_scan_volume_data(napi_env env, napi_value request, InstanceData* base) {
  JunctionData* d = junction_of(base);
  const TextKey keys[] = {
      {comn_keys[comn_key::volumeName], Presence::required, d->volumeName, sizeof d->volumeName},
  };
  return read_texts(env, request, d, keys, "NAPI Error: Failed to read input data for scan volume.");
}

// The row index is the category recorded with a failure.
void create_jrh_junction(napi_env, void* raw) {
  targeted(raw, cat::failed_to_create_jrh_junction, JRH_CreateJunction, "Successfully Created Junction: %s");
}

void change_target_jrh_junction(napi_env, void* raw) {
  targeted(raw, cat::failed_to_change_target_of_jrh_junction, JRH_ChangeJunctionTarget,
           "Change Target got executed successfully for %s");
}

void delete_jrh_junction(napi_env, void* raw) {
  JunctionData* d = junction_of(raw);
  junction_work(d, [&] {
    const SourcePath path(*d);
    // Only a failure is recorded; a successful delete logs nothing.
    succeeded(d, JRH_DeleteJunction(path.text), cat::failed_to_delete_jrh_junction, path.text);
  });
}

void rename_jrh_junction(napi_env, void* raw) {
  JunctionData* d = junction_of(raw);
  junction_work(d, [&] {
    const SourcePath path(*d);
    succeeded(d, JRH_RenameJunction(path.text, d->newJuncName), cat::failed_to_rename_jrh_junction, path.text);
  });
}

void scan_volume(napi_env, void* raw) {
  JunctionData* d = junction_of(raw);
  junction_work(d, [&] {
    jrh_junction_record* records = nullptr;
    int32_t count = 0;
    char continuation[JRH_CONTINUATION_SIZE] = {};
    // A scan goes through the listing call in JRH_SCAN mode. The returned records and continuation
    // are not used.
    const int32_t status = JRH_ListOrScanJunction(d->volumeName, JRH_SCAN, &records, &count, continuation);
    // Released before the status is checked, so the records are freed on the failure path too.
    release_junction_records(records, count);
    succeeded(d, status, cat::failed_to_scan_jrh_junction);
  });
}

// Echoes the junction's name into the answer.
void junction_name_answer(napi_env env, InstanceData* base, napi_value result) {
  create_field_utf8(env, result, comn_keys[comn_key::name], junction_of(base)->name);
}

// Echoes the scanned volume's name into the answer.
void volume_name_answer(napi_env env, InstanceData* base, napi_value result) {
  create_field_utf8(env, result, comn_keys[comn_key::volumeName], junction_of(base)->volumeName);
}

// Sets the keys of the JSON text held in answer onto the result object.
void junction_text_answer(napi_env env, InstanceData* base, napi_value result) {
  set_keys_from_json_text(env, result, junction_of(base)->answer);
}

// version_sphere: which product release is installed and which version the
// REST layer's add-ons report. One operation, GetVersionDetails (1001).
#include "version_sphere.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "json.h"
#include "keys.h"
#include "log.h"
#include "parsers/release_file.h"
#include "reader.h"
#include "sphere.h"
#include "text.h"

namespace {

// The same string answers vraRest's version and, when the request asks for them, its
// storageVersion and adbindVersion.
constexpr const char* kRestVersion = "1.0.0";
constexpr const char* kNotFound = "not found";
// One bit per optional request flag: set in read_version_flag, tested in version_info_json to
// decide which extra keys vraRest gets.
constexpr unsigned kStorageVersionBit = 1u << 0;
constexpr unsigned kAdbindVersionBit = 1u << 1;

// A missing release file (fopen fails with ENOENT) and any other open error get separate codes;
// kVersionFailures maps both to the same catalogue entry.
constexpr int VRA_ERR_RELEASE_MISSING = 40026;
constexpr int VRA_ERR_RELEASE_UNREADABLE = 40027;

// version and patch are filled line by line by parse_release_line; a value still empty after the
// whole file is read is answered as kNotFound.
struct VersionData : InstanceData {
  unsigned version_flags;
  char version[kReleaseValueSize];
  char patch[kReleaseValueSize];
};

// Reads an optional boolean key; true sets bit in version_flags.
int read_version_flag(napi_env env, napi_value request, VersionData* data, const char* key, unsigned bit) {
  // Stays false when the key is absent, so an omitted flag adds no bit.
  bool wanted = false;
  // Only a negative return counts as failure; the lambda does the conversion of the property to
  // bool.
  if (read_request_key(env, request, data, key, Presence::optional_logged,
                       [&] { return get_named_property_to_bool(env, request, key, &wanted); }) < 0) {
    VRA_LOG_ERROR("Failed to get data for getting version information.");
    return -1;
  }
  if (wanted) data->version_flags |= bit;
  return 0;
}

// storageVersion is read first; if it fails, adbindVersion is never looked at and the whole read
// fails.
int get_version_info_data(napi_env env, napi_value request, InstanceData* base) {
  auto* data = static_cast<VersionData*>(base);
  if (read_version_flag(env, request, data, version_keys[version_key::storageVersion], kStorageVersionBit)) return -1;
  return read_version_flag(env, request, data, version_keys[version_key::adbindVersion], kAdbindVersionBit);
}

void get_vra_version(napi_env, void* raw) {
  auto* data = instance_of<VersionData>(raw);
  // "e" asks glibc to open with close-on-exec; the file is only read.
  FILE* file = fopen(kReleaseFile, "re");
  if (file == nullptr) {
    // errno is saved before logging so the ENOENT test below sees the open's error, not one left
    // by the log call.
    int error = errno;
    VRA_LOG_ERROR("Failed to open file to get VRA version due to error %d", error);
    set_failure(data, error == ENOENT ? VRA_ERR_RELEASE_MISSING : VRA_ERR_RELEASE_UNREADABLE,
                cat::failed_to_get_the_version_info, "", "Failed to open file to get VRA version");
    return;
  }
  char line[kReleaseLineSize];
  while (fgets(line, sizeof line, file) != nullptr) parse_release_line(line, data->version, data->patch);
  // Each key may be missing on its own; a missing one is answered as "not found" instead of
  // failing the request.
  if (data->version[0] == '\0') copy_text(data->version, kNotFound);
  if (data->patch[0] == '\0') copy_text(data->patch, kNotFound);
  // Success is recorded even when neither key was found, since the file itself opened.
  data->error_code = 0;
  fclose(file);
}

// Writes status "failure", the operation, and an error object holding errorCode and description;
// if that object cannot be created, only status and operation remain.
void version_error_json(napi_env env, int32_t error_code, const char* description, const char* operation_name,
                        napi_value result) {
  create_string_utf8(env, result, comn_keys[comn_key::status], "failure");
  create_string_utf8(env, result, comn_keys[comn_key::operation], operation_name);
  napi_value error;
  if (napi_create_object(env, &error) != napi_ok) {
    VRA_LOG_ERROR("Failed to create napi object to error info");
    return;
  }
  create_int64(env, error, comn_keys[comn_key::errorCode], error_code);
  create_string_utf8(env, error, comn_keys[comn_key::description], description);
  if (napi_set_named_property(env, result, comn_keys[comn_key::error], error) != napi_ok)
    VRA_LOG_ERROR("Failed to set error object to json");
}

void version_success_json(napi_env env, const char* operation_name, napi_value result) {
  success_json(env, operation_name, result);
}

// Builds vra from the parsed release values and vraRest from kRestVersion; a failure to create the
// vra object returns before vraRest is written at all.
void version_info_json(napi_env env, InstanceData* base, napi_value result) {
  auto* data = static_cast<VersionData*>(base);
  napi_value vra;
  if (napi_create_object(env, &vra) != napi_ok) {
    VRA_LOG_ERROR("Failed to create NAPI object to store VRA version information");
    return;
  }
  create_field_utf8(env, vra, version_keys[version_key::version], data->version);
  create_field_utf8(env, vra, version_keys[version_key::patch], data->patch);
  if (napi_set_named_property(env, result, version_keys[version_key::vra], vra) != napi_ok)
    VRA_LOG_ERROR("Failed to copy VRA version information into return object");

  napi_value rest;
  if (napi_create_object(env, &rest) != napi_ok) {
    VRA_LOG_ERROR("Failed to create NAPI object to store VRA-Rest version information");
    return;
  }
  create_string_utf8(env, rest, version_keys[version_key::version], kRestVersion);
  if (data->version_flags & kStorageVersionBit)
    create_string_utf8(env, rest, version_keys[version_key::storageVersion], kRestVersion);
  if (data->version_flags & kAdbindVersionBit)
    create_string_utf8(env, rest, version_keys[version_key::adbindVersion], kRestVersion);
  if (napi_set_named_property(env, result, version_keys[version_key::vraRest], rest) != napi_ok)
    VRA_LOG_ERROR("Failed to copy VRA-Rest version information into return object");
}

// This add-on answers `operation` before `status` and never writes `errorID`
// or `args`.
void version_work_complete(napi_env env, napi_status, void* raw) {
  // Without instance data there is nothing to answer or settle.
  if (raw == nullptr) return;
  auto* data = instance_of<VersionData>(raw);
  napi_value result;
  if (!begin_answer(env, data, &result)) return;
  if (data->operation_name[0] != '\0')
    create_field_utf8(env, result, comn_keys[comn_key::operation], data->operation_name);
  if (data->error_code != 0) {
    version_error_json(env, data->error_code, data->description, data->operation_name, result);
  } else {
    version_success_json(env, data->operation_name, result);
    // The row's answer builder runs only on success, never for VRA_ERROR_OPERATION, and only when
    // the row has one.
    if (data->operation != VRA_ERROR_OPERATION && data->row != nullptr && data->row->answer != nullptr)
      data->row->answer(env, data, result);
  }
  settle_request(env, data, result);
}

// Both flags are optional, matching read_version_flag's Presence::optional_logged.
constexpr Field kVersionRequest[] = {
    field::boolean(version_keys[version_key::storageVersion], Need::optional),
    field::boolean(version_keys[version_key::adbindVersion], Need::optional),
};
constexpr Field kReleaseVersion[] = {
    field::text(version_keys[version_key::version]),
    field::text(version_keys[version_key::patch]),
};
constexpr Field kRestVersions[] = {
    field::text(version_keys[version_key::version]),
    field::text(version_keys[version_key::storageVersion], Need::optional),
    field::text(version_keys[version_key::adbindVersion], Need::optional),
};
// Mirrors version_info_json: vra holds version and patch, vraRest holds version plus the two keys
// that appear only when requested.
constexpr Field kVersionAnswer[] = {
    field::object(version_keys[version_key::vra], kReleaseVersion),
    field::object(version_keys[version_key::vraRest], kRestVersions),
};
// Both release-file codes report the same catalogue entry, so a caller cannot tell a missing file
// from an unreadable one by it.
constexpr Failure kVersionFailures[] = {{VRA_ERR_RELEASE_MISSING, cat::failed_to_get_the_version_info},
                                        {VRA_ERR_RELEASE_UNREADABLE, cat::failed_to_get_the_version_info}};

// get_version_info_data reads the request, get_vra_version does the file work, and
// version_info_json fills the success answer.
constexpr Operation kVersionOperations[] = {
    {1001, "GetVersionDetails", "GetVersionDetails", get_version_info_data, get_vra_version, version_info_json,
     {kVersionRequest, kVersionAnswer, Access::anyone, kVersionFailures}},
};


}  // namespace

// Completion is routed to version_work_complete, which writes the whole answer itself and then
// settles the request.
constinit const Sphere version_sphere = {
    .name = "version_sphere",
    .area = "version",
    .allocate = allocate_instance<VersionData>,
    .release = release_instance<VersionData>,
    .operations = kVersionOperations,
    .tag_operation_failure = false,
    .complete = version_work_complete,
    .answers_tags = false,
};

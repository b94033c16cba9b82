/*
 * Binds the JRH management library once per process and gates every JRH sphere call on it.
 * call_jrh_sphere runs jrh_precheck, which checks the file-system service status and, while the
 * flag is clear, binds the library under binding_lock. A failed check is answered at once with a
 * plain failure object; otherwise run_sphere handles the call. describe_jrh_status and
 * record_jrh_failure turn a library status into the error code, row and description a failed
 * answer carries.
 */
#include "jrh_frame.h"

#include <dlfcn.h>

#include <cstdio>
#include <mutex>

#include "binding.h"
#include "catalogue.h"
#include "json.h"
#include "keys.h"
#include "log.h"
#include "probes.h"
#include "text.h"

// Read without the lock on the fast path. The release store after binding makes the bound pointers
// visible to any thread whose acquire load sees it set.
std::atomic<uint8_t> are_jrh_sharedlibs_loaded{0};
void* jrhapiLibHandle = nullptr;

namespace {

// The error code recorded when the library cannot be bound.
constexpr int32_t VRA_ERR_JRH_LIBRARY = 41363;

constexpr PvfConfigTexts kPvfTexts = {
    "PVF is not installed on the server, so cannot execute PVF and JRH operations",
    "PVF is not configured on the server, so cannot execute PVF or JRH operations",
    "Couldn't find PVF configuration status",
    "Failed to fetch PVF configuration status, error: %s",
    "Failed to open file: %s, error: %s",
};

// Ties the binding table to the 25 entry points the header promises, so adding or removing a row
// means updating both.
static_assert(std::size(jrhapiFuncPtrs) == 25);

// The answer of a call that fails its checks: a plain object, no Promise.
napi_value create_junction_error_response(napi_env env, const InstanceData& check) {
  napi_value result;
  // If the object cannot be created, the callback returns no value.
  if (napi_create_object(env, &result) != napi_ok) return nullptr;
  create_string_utf8(env, result, comn_keys[comn_key::status], "failure");
  create_field_utf8(env, result, jrh_keys[jrh_key::errorDescription], check.description);
  create_int32(env, result, comn_keys[comn_key::errorCode], check.error_code);
  return result;
}

// The checks of every call: the file-system service configured, the
// library bound. 0, or nonzero after recording the failure in check.
int jrh_precheck(InstanceData* check) {
  if (check_for_pvf_service_running_status(check, kPvfTexts) != 0) return -1;
  // The return value is ignored because the flag is read again afterwards. The second check under
  // the lock keeps concurrent first calls from binding twice.
  if (!are_jrh_sharedlibs_loaded.load(std::memory_order_acquire)) load_pvf_shared_libraries_functions();
  if (are_jrh_sharedlibs_loaded.load(std::memory_order_acquire)) return 0;
  return record_failure(check, VRA_ERR_JRH_LIBRARY, cat::none, "",
                        "JRHAPI library couldn't be loaded to execute JRH operations");
}

}  // namespace

int InitJrhFuncPtrs() {
  // %.0s takes an argument and prints none of it, so these texts can leave out arguments their
  // format is given.
  static constexpr LibraryTexts kTexts = {"Could not load jrhapi library%.0s%.0s",
                                          "Failed to load %s function from library: %s, error: -1%.0s", 4};
  bool opened = false;
  jrhapiLibHandle = open_entry_points(JRHAPI_LIBRARY_PATH, RTLD_LAZY, jrhapiFuncPtrs, kTexts, &opened);
  if (jrhapiLibHandle != nullptr) return 0;
  // opened tells a missing entry point (-1) apart from a file that could not be opened.
  return opened ? -1 : JRH_LIBRARY_NOT_OPENED;
}

void DeInitJrhFuncPtrs() {
  // Every slot is cleared before dlclose, so no pointer into the unmapped library remains.
  for (const BindingRow& row : jrhapiFuncPtrs) *row.slot = nullptr;
  if (jrhapiLibHandle != nullptr) dlclose(jrhapiLibHandle);
  jrhapiLibHandle = nullptr;
}

int load_pvf_shared_libraries_functions() {
  std::lock_guard<std::mutex> guard(binding_lock());
  // Checked again under the lock: a thread that waited here finds the library already bound and
  // returns 0.
  if (are_jrh_sharedlibs_loaded.load(std::memory_order_acquire)) return 0;
  if (const int rc = InitJrhFuncPtrs(); rc != 0) {
    VRA_LOG_ERROR("Failed to load JRHAPI library: %s", JRHAPI_LIBRARY_PATH);
    return rc;
  }
  VRA_LOG_INFO("Successfully loaded PVF (JRHAPI) library");
  are_jrh_sharedlibs_loaded.store(1, std::memory_order_release);
  return 0;
}

napi_value call_jrh_sphere(napi_env env, napi_callback_info info) {
  void* sphere = nullptr;
  // The Sphere arrives as the callback's data, which lets one function serve all three JRH
  // spheres.
  if (napi_get_cb_info(env, info, nullptr, nullptr, nullptr, &sphere) != napi_ok || sphere == nullptr) {
    VRA_LOG_ERROR("Failed to be retrieve data.");
    return nullptr;
  }
  InstanceData check{};
  if (jrh_precheck(&check) != 0) return create_junction_error_response(env, check);
  return run_sphere(env, info, *static_cast<const Sphere*>(sphere));
}

void describe_jrh_status(InstanceData* data, int32_t status, const char* operation, const char* source) {
  struct Wording {
    int32_t status;
    const char* format;
  };
  static constexpr Wording kWordings[] = {
      {20000, "Unable to allocate memory for %s\n"},
      {20008, "You have entered invalid parameter for %s"},
      {20405, "You have entered invalid path for %s"},
      {20412, "A file/folder with the same name already exists for %s"},
      {20424, "The junction \"%s\" does not exist\n"},
      {20441, "You have entered invalid path format for %s\n"},
      {20859, "You do not have rights for %s at this location\n"},
      {23225, "Failed to update junction list after %s\n"},
      {24883, "Building of cache for this volume is in progress %s "},
      {JRH_NOT_SCANNED, "Not Yet Scanned %s "},
      {JRH_SCAN_IN_PROGRESS, "Scan is Still in Progress %s "},
      {JRH_NO_MANAGEMENT_CONTEXT, "There is no Management Context : %s "},
      {-1, "Entered Incorrect Value for %s "},
  };
  // Used for any status missing from the table.
  const char* format = "Unable to perform the operation: %s\n";
  for (const Wording& w : kWordings)
    if (w.status == status) format = w.format;
  // Status 20424 names the junction instead of the operation. For example, with source "/vol/a"
  // the text reads: The junction "/vol/a" does not exist.
  const char* subject = status == 20424 ? source : operation;
  // Sized to the description, so snprintf cuts a text too long to fit rather than overrunning the
  // field.
  char text[sizeof data->description];
  snprintf(text, sizeof text, format, subject);
  copy_text(data->description, text);
}

void record_jrh_failure(InstanceData* data, int32_t status, int index, const char* operation, const char* source) {
  // The status itself becomes the answer's error code, so library statuses reach the caller
  // unchanged.
  data->error_code = status;
  data->error_index = index;
  describe_jrh_status(data, status, operation, source);
  VRA_LOG_ERROR("%s, error: %d", data->description, status);
}

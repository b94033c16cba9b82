/*
 * Implements the storage frame's steps that the header's templates call. These steps bind the
 * volume manager and read the caller's GUID, DN, object names, sizes and required keys. They also
 * authorise by DN or GUID, check that an entry point is bound, take the lock, and record a failed
 * library call with its catalogue row. update_directory_object chains two storage_call steps under
 * a lock the caller already holds: it fetches the existing directory object, then adds or replaces
 * it. Each step records its failure in the instance data before returning its failing value.
 */
#include "storage_frame.h"

#include "catalogue.h"
#include "hrpt_lock.h"
#include "json.h"
#include "keys.h"
#include "log.h"
#include "reader.h"
#include "text.h"

int storage_precheck(napi_env, InstanceData* data) {
  // Binding is tried again only while the flag reads 0; the second load shows whether that attempt
  // bound the library.
  if (is_hrpt_loaded.load(std::memory_order_acquire) == 0) load_hrpt_functions();
  if (is_hrpt_loaded.load(std::memory_order_acquire) != 0) return 0;
  return record_failure(data, VRA_ERR_LIBRARY, cat::hrpt_library_not_available, "", "HRPT library not available");
}

int read_storage_guid(napi_env env, napi_value request, InstanceData* base) {
  auto* data = static_cast<StorageData*>(base);
  return read_identity_key(env, request, data, get_guid_data, comn_keys[comn_key::guid], data->guid);
}

int read_storage_dn(napi_env env, napi_value request, StorageData* data) {
  return read_identity_key(env, request, data, get_dn_data, comn_keys[comn_key::dn], data->dn);
}

int read_object_name(napi_env env, napi_value request, InstanceData* data, const char* key, char* field) {
  // A negative result from read_name_key becomes 1, so this returns 1 on failure and 0 otherwise.
  return read_name_key(env, request, data, key, Presence::required, field, HRPT_NAME_SIZE) < 0;
}

int read_size_key(napi_env env, napi_value object, InstanceData* data, const char* key, const ReaderTexts& reader,
                  const SizeTexts& texts, uint64_t* sectors) {
  char text[VRA_SIZE_TEXT_SIZE] = {};
  if (read_name_key(env, object, data, key, Presence::required, text, sizeof text, reader) < 0) return -1;
  // data->row is dereferenced here, so the operation's row must already be chosen when this reader
  // runs.
  return size_text_to_sectors(data, key, text, data->row->minimum_sectors, texts, sectors);
}

int require_keys(napi_env env, napi_value request, InstanceData* data, std::initializer_list<const char*> keys,
                 const ReaderTexts& texts) {
  // Keys are only checked for presence: the converter returns 0 and stores nothing, and the first
  // missing key ends the loop.
  for (const char* key : keys)
    if (read_request_key(env, request, data, key, Presence::required, [] { return 0; }, texts) < 0) return -1;
  return 0;
}

bool storage_authorise(StorageData* data, Authorise how, FsUidScope& fsuid) {
  // DN-authorised operations check data->dn and all others data->guid, so the matching reader must
  // have filled that field.
  return authorise_caller(data, how, how == Authorise::by_dn ? data->dn : data->guid, fsuid);
}

bool storage_entry_available(StorageData* data, bool bound, const char* entry) {
  if (bound) return true;
  set_failure(data, VRA_ERR_LIBRARY, cat::hrpt_library_not_available, "", "HRPT library not available");
  VRA_LOG_ERROR("%s: %s not found", data->description, entry);
  return false;
}

bool storage_lock(StorageData* data) {
  const int rc = get_hrpt_lock();
  if (rc == 0) return true;
  // The lock's non-zero return code becomes the recorded error code.
  record_failure(data, rc, cat::unable_to_acquire_the_hrpt_lock, "", "Unable to acquire the HRPT lock");
  return false;
}

bool update_directory_object(StorageData* data, const DirectoryObject& kind, const char* name, bool force) {
  // The library writes up to HRPT_YQR_NAME_SIZE bytes: a name of that length
  // is kept whole, terminated past it.
  char object[HRPT_YQR_NAME_SIZE + 1] = {};
  int32_t found = 0;
  if (!storage_call(data, Locking::held, {&kind.fetch_failure, 1}, name, *kind.get_name != nullptr, kind.get_name_entry,
                    [&] {
                      found = (*kind.get_name)(name, object);
                      // A missing object counts as success but leaves found non-zero, which leads
                      // to the add path; any other error fails the fetch.
                      return found == HRPT_ERR_YQR_OBJECT_NOT_FOUND ? 0 : found;
                    }))
    return false;
  if (found == 0 && !force) {
    kind.refuse_existing(data, name, object);
    return false;
  }
  // The update replaces the object only when the fetch found one, which is reached only with
  // force.
  const uint32_t replace = found == 0 ? 1 : 0;
  char message[HRPT_YQR_MESSAGE_SIZE + 1] = {};
  const CallFailure& failure = kind.update_failure;
  if (storage_call(data, Locking::held, {&failure, 1}, name, *kind.update != nullptr, kind.update_entry,
                   [&] { return (*kind.update)(name, object, replace, message); }))
    return true;
  // Only a failure recorded against the update's own row gets the library's message as its
  // description, with the name as args when that row names its object.
  if (data->error_index == failure.index)
    set_failure(data, data->error_code, failure.index, failure.names_object ? name : "", "%s", message);
  return false;
}

void storage_call_failed(StorageData* data, int32_t result, std::span<const CallFailure> failures,
                         const char* object) {
  // find_call_failure picks the row for this result from failures.
  record_call_failure(data, result, find_call_failure(failures, result), object);
  VRA_LOG_ERROR("%s %s due to error %d", data->description, object, result);
}

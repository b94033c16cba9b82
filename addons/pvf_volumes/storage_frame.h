// What every storage sphere adds to the request lifecycle: the volume
// manager bound before anything is read, the caller's GUID, authorisation
// of every work function, the volume-manager lock around the library call,
// the sphere's object name on failed answers, and the library's lists owned
// by the instance data until the answer is built.
//
// A storage operation is a row of its sphere's handler table plus:
//   - a reader built from read_request_key / read_object_name;
//   - a work function that calls storage_work() with the library call, or
//     with a body of several calls under one lock (storage_work_unlocked
//     when its steps take the lock themselves);
//   - an answer writer for its data keys.
#pragma once

#include <node_api.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <span>

#include "binding.h"
#include "catalogue.h"
#include "hrpt_lock.h"
#include "identity.h"
#include "json.h"
#include "json_text.h"
#include "keys.h"
#include "log.h"
#include "reader.h"
#include "sphere.h"
#include "work_frame.h"

// A size sent as a decimal text of bytes is read whole: at most 20
// characters, the longest decimal text of a signed 64-bit number, so that no
// longer text is cut into another size.
constexpr size_t VRA_SIZE_TEXT_SIZE = 21;

// An operation's smallest size (its row's minimum_sectors), in 512-byte
// sectors, from mebibytes.
constexpr uint64_t sectors_of_mib(uint64_t mib) { return mib * 2048; }

// The volume manager's code for a size below the smallest it takes.
constexpr int32_t ZERR_HRPT_SIZE_TOO_SMALL = 23316;
// How a size below the operation's minimum is refused (without args).
constexpr Refusal kSizeTooSmall = {ZERR_HRPT_SIZE_TOO_SMALL,
                                   cat::size_received_is_lesser_than_the_minimum_required_size,
                                   "%.0sSize (%s) received is lesser than the minimum required size", false};
// How a number sent as a text is refused when it is none, or out of range;
// args the key.
constexpr Refusal kInvalidNumberText = {VRA_ERR_INVALID_NUMBER, cat::received_invalid_data_for,
                                        "Received invalid data for %s as %s"};
constexpr Refusal kNumberTextOutOfRange = {VRA_ERR_INVALID_NUMBER, cat::received_invalid_data_for,
                                           "Received invalid data for %s as %s, errno: %d"};

// What every storage sphere shares in the catalogue: the caller's GUID read
// before the row is chosen, the failures of the pre-check, the authorisation,
// the binding of the entry point and the lock, and the caller's DN for the
// operations that authorise by it.
inline constexpr Field kStorageIdentity[] = {field::text(comn_keys[comn_key::guid], VRA_GUID_TEXT_SIZE - 1)};
inline constexpr Failure kStorageFailures[] = {
    {VRA_ERR_LIBRARY, cat::hrpt_library_not_available},
    {0, cat::failed_to_validate_credentials_or_authorize_user},
    {0, cat::unable_to_acquire_the_hrpt_lock},
};
inline constexpr Field kStorageDn = field::text(comn_keys[comn_key::dn], VRA_DN_SIZE - 1);
// An object name of the volume manager (device, pool, volume, ...).
constexpr Field object_name(const char* key) { return field::text(key, HRPT_NAME_SIZE - 1); }

struct StorageData : InstanceData {
  char guid[VRA_GUID_TEXT_SIZE];
  char dn[VRA_DN_SIZE];
};

// Sphere pre-check: binds the volume manager again when it is not bound;
// 40030 "HRPT library not available", row 6, when it stays unbound.
int storage_precheck(napi_env env, InstanceData* data);
// Sphere identity step: the caller's guid (row 2 and the key on failure).
int read_storage_guid(napi_env env, napi_value request, InstanceData* data);
// Reader step for operations that authorise by DN.
int read_storage_dn(napi_env env, napi_value request, StorageData* data);
// A required object name (device, pool, ...) of at most 63 bytes; a longer
// one is refused (40004, row 2, the key as args), never cut.
int read_object_name(napi_env env, napi_value request, InstanceData* data, const char* key, char* field);
// A required size: its decimal text of bytes read whole (at most 20
// characters; a longer text is refused as a name that does not fit, never cut
// into another size) as 512-byte sectors, at least the operation's
// minimum_sectors. 0, or -1 after recording the failure.
int read_size_key(napi_env env, napi_value object, InstanceData* data, const char* key, const ReaderTexts& reader,
                  const SizeTexts& texts, uint64_t* sectors);
// The keys an operation requires, each looked for in order before any is
// read: the first one missing is refused as the reader convention words it.
int require_keys(napi_env env, napi_value request, InstanceData* data, std::initializer_list<const char*> keys,
                 const ReaderTexts& texts);

// The frame's steps around the library calls, as separate pieces for
// storage_work() and storage_call(): each records the failure and returns false.
bool storage_authorise(StorageData* data, Authorise how, FsUidScope& fsuid);
bool storage_lock(StorageData* data);
// Records the failure: the library's result as the code, the row that
// failures gives for it and its description.
void storage_call_failed(StorageData* data, int32_t result, std::span<const CallFailure> failures,
                         const char* object);
bool storage_entry_available(StorageData* data, bool bound, const char* entry);

// Whether a library call runs under the volume-manager lock: every call does
// unless its operation says otherwise. `held`: the call is one of several
// that the work function makes under one lock (storage_locked).
enum class Locking { locked, unlocked, held };

// One library call of a work function whose caller is authorised: the entry
// point must be bound, the lock is taken and released around it (locked),
// already held (held) or not taken (unlocked). True when the call succeeded;
// otherwise the failure is recorded (`object` names the request's object in
// the log).
template <class Call>
bool storage_call(StorageData* data, Locking locking, std::span<const CallFailure> failures, const char* object,
                  bool entry_bound, const char* entry, Call&& call) {
  if (!storage_entry_available(data, entry_bound, entry)) return false;
  if (locking == Locking::locked && !storage_lock(data)) return false;
  const int32_t result = call();
  if (locking == Locking::locked) put_hrpt_lock();
  if (result == 0) return true;
  storage_call_failed(data, result, failures, object);
  return false;
}

// Runs body() with the volume-manager lock held, for work functions that
// make several library calls under one lock (each with Locking::held). False,
// with the failure recorded, when the lock could not be taken.
template <class Body>
bool storage_locked(StorageData* data, Body&& body) {
  if (!storage_lock(data)) return false;
  body();
  put_hrpt_lock();
  return true;
}

// A storage work function of several library calls under one lock:
// authorise (supervisors only, working as root), take the volume-manager
// lock, run body() (whose calls say Locking::held), release the lock.
template <class Body>
void storage_work(StorageData* data, Authorise how, Body&& body) {
  FsUidScope fsuid;
  if (!storage_authorise(data, how, fsuid)) return;
  storage_locked(data, body);
}

// A storage work function whose steps take the lock each as it needs it (or
// not at all): authorise, then run body().
template <class Body>
void storage_work_unlocked(StorageData* data, Authorise how, Body&& body) {
  FsUidScope fsuid;
  if (!storage_authorise(data, how, fsuid)) return;
  body();
}

// A storage work function of one library call: authorise, take the
// volume-manager lock, make the call, release the lock. A non-zero result
// fails the request with the row failures gives for it (or error_index) and
// that row's catalogue message.
template <class Call>
void storage_work(StorageData* data, Authorise how, std::span<const CallFailure> failures, const char* object,
                  bool entry_bound, const char* entry, Call&& call) {
  FsUidScope fsuid;
  if (!storage_authorise(data, how, fsuid)) return;
  storage_call(data, Locking::locked, failures, object, entry_bound, entry, call);
}

template <class Call>
void storage_work(StorageData* data, Authorise how, int error_index, const char* object, bool entry_bound,
                  const char* entry, Call&& call) {
  const CallFailure failures[] = {{0, error_index}};
  storage_work(data, how, failures, object, entry_bound, entry, call);
}

#define STORAGE_ENTRY(name) (name != nullptr), #name

// ---- directory (YQR) objects of pools and volumes --------------------------------

// How a pool's or a volume's directory (YQR) object is updated: the
// library's two entry points (their bindings, which may be unbound) and how
// their failures and an existing object are answered.
struct DirectoryObject {
  int32_t (*const* get_name)(const char* name, char* object);
  const char* get_name_entry;
  int32_t (*const* update)(const char* name, const char* object, uint32_t replace, char* message);
  const char* update_entry;
  CallFailure fetch_failure;
  // A failed update answers this row with the library's message as its
  // description.
  CallFailure update_failure;
  // Records the refusal of a request that does not force the replacement of
  // the object (named object) the pool or volume (named name) already has.
  void (*refuse_existing)(StorageData* data, const char* name, const char* object);
};

// Under the volume-manager lock already held: the directory name of the
// object called name is read whole, and the object added (it has none) or,
// with force, replaced. False after recording the failure.
bool update_directory_object(StorageData* data, const DirectoryObject& kind, const char* name, bool force);

// Adds under `key` an array with one object per record of a library list,
// written by write(env, object, record); records that keep(record) turns
// down are left out and the positions stay consecutive. What cannot be built
// is logged and left out.
template <class Record, class Write, class Keep>
void add_records_to_json(napi_env env, napi_value result, const char* key, const Record* records, int32_t count,
                         Write write, Keep keep) {
  napi_value array;
  if (napi_create_array(env, &array) != napi_ok) {
    VRA_LOG_ERROR("Failed to create array to store %s", key);
    return;
  }
  uint32_t position = 0;
  for (int32_t i = 0; records != nullptr && i < count; ++i) {
    if (!keep(records[i])) continue;
    napi_value object;
    if (napi_create_object(env, &object) != napi_ok) {
      VRA_LOG_ERROR("Failed to create object to store %s", key);
      continue;
    }
    write(env, object, records[i]);
    if (napi_set_element(env, array, position, object) == napi_ok) ++position;
  }
  if (napi_set_named_property(env, result, key, array) != napi_ok) VRA_LOG_ERROR("Failed to set %s", key);
}

template <class Record, class Write>
void add_records_to_json(napi_env env, napi_value result, const char* key, const Record* records, int32_t count,
                         Write write) {
  add_records_to_json(env, result, key, records, count, write, [](const Record&) { return true; });
}

// The same list written as JSON text, write(out, record) giving each
// object's keys.
template <class Record, class Write, class Keep>
void add_records_to_json(JsonText& out, const char* key, const Record* records, int32_t count, Write write,
                         Keep keep) {
  out.begin_array(key);
  for (int32_t i = 0; records != nullptr && i < count; ++i) {
    if (!keep(records[i])) continue;
    out.begin_object();
    write(out, records[i]);
    out.end_object();
  }
  out.end_array();
}

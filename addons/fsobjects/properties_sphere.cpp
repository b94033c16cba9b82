// ff_properties_sphere: the PVF metadata of one file or folder (operations
// 101 to 107): its information, trustee list, inherited rights mask (IRM)
// and the effective rights of users.
//
// Every work function resolves the caller's dn to a user id, opens the file
// system for that user with zRootKey and works through the keys it yields,
// so the file system applies the caller's own rights; every key is closed
// on every path. User names in requests, and the identities the file system
// returns, are translated by the identity library in the work function: the
// answer writers only copy what the work has found.
//
// Bit tables turn names into bits and bits into names; an answer lists the
// names of the bits the table knows, in table order, and nothing else.
#include "properties_sphere.h"

#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <utility>

#include "identity.h"
#include "json.h"
#include "keys.h"
#include "log.h"
#include "owned.h"
#include "platform/vru.h"
#include "reader.h"
#include "sphere.h"
#include "text.h"
#include "zapi.h"
#include "fs_frame.h"

namespace {

// ---- vocabulary ------------------------------------------------------------------

enum : uint32_t {
  // The two user-type bits say how a named user is looked up, as a directory (Qbel) user or an AD
  // user. The other bits choose what SetInformation changes or what a SetRights item does. Request
  // flags and trustee flags are both read against kRequestFlags, so a trustee item may carry
  // set_attrs; update_trustees then fails that item as an invalid operation.
  kQbelUser = 0x1,
  kAdUser = 0x2,
  kSetAttrs = 0x10,
  kSetDirQuota = 0x40,
  kSetOwner = 0x80,
  kAddTrustee = 0x1000,
  kRemoveTrustee = 0x2000,
  kModifyTrustee = 0x4000,
};

// The user types are named as the sources of the identities answers name.
constexpr NamedValue kRequestFlags[] = {
    {kQbelUser, ff_sources[0].name}, {kAdUser, ff_sources[1].name}, {kSetAttrs, "set_attrs"},
    {kSetDirQuota, "set_dir_quota"}, {kSetOwner, "set_owner"},       {kAddTrustee, "add_trustee"},
    {kRemoveTrustee, "remove_trustee"}, {kModifyTrustee, "modify_trustee"},
};

// Attribute names a request may set and an answer lists. An attribute bit outside this table can
// be neither set nor reported.
constexpr NamedValue kAttributes[] = {
    {0x1, "read-only"},          {0x2, "hidden"},           {0x20, "archive"},          {0x80, "shareable"},
    {0x1000, "transaction"},     {0x10000, "purge-immediate"}, {0x20000, "rename-inhibit"},
    {0x40000, "delete-inhibit"}, {0x80000, "copy-inhibit"}, {0x2000000, "immediate-compress"},
    {0x8000000, "dont-compress"},
};

// Rights names shared by trustee rights, the IRM and effective rights. Row order is answer order:
// rights 0x7 answer as read then write, because 0x4 has no row and is dropped.
constexpr NamedValue kRights[] = {
    {0x1, "read"},   {0x2, "write"},  {0x8, "create"},  {0x10, "erase"},      {0x20, "access-control"},
    {0x40, "scan"},  {0x80, "modify"}, {0x100, "supervisor"},
};

// ORs the value of every row. Being constexpr, it fixes kNamedAttributes at compile time.
constexpr uint64_t all_bits(std::span<const NamedValue> table) {
  uint64_t bits = 0;
  for (const NamedValue& row : table) bits |= row.value;
  return bits;
}

// The attribute change mask covers exactly the attributes a request can
// name: the file system's own bits (the junction mark among them) are kept.
constexpr uint32_t kNamedAttributes = static_cast<uint32_t>(all_bits(kAttributes));
// Pins the OR of the eleven attribute values. Adding or removing a row in kAttributes fails the
// build until this constant is updated with it.
static_assert(kNamedAttributes == 0x0A0F10A3);

// Information masks.
constexpr uint64_t kQueryInformation = 0x80051;
constexpr uint64_t kQueryIrm = 0x100000;
constexpr uint64_t kQueryTrustees = 0x200000;
constexpr uint64_t kQueryEffectiveRights = 0x800000;
// The kQuery masks go to the get calls and the kModify masks to the modify calls. set_information
// ORs several kModify bits so that one call applies every requested change.
constexpr uint64_t kModifyAttributes = 0x1;
constexpr uint64_t kModifyOwner = 0x40;
constexpr uint64_t kModifyQuota = 0x2000000;
constexpr uint64_t kModifyIrm = 0x8000000;
constexpr uint64_t kModifyTrustees = 0x10000000;

constexpr uint32_t kOpenForMetadata = 1;  // rights zOpen asks for
constexpr uint32_t kFormSid = 1;           // trustee entry form

// Trustee and rights queries grow their record until it holds the answer, up
// to this bound (the file system takes a 32-bit size).
constexpr size_t kRecordLimit = size_t{16} << 20;
// The trustee record starts at the page size or at this floor, whichever is larger, and
// query_trustee_area doubles it from there.
constexpr size_t kTrusteeRecordMin = 8192;

constexpr size_t kFdnSize = 256;     // a user FDN of at most 255 bytes
// Size of last_flag, which holds the last request-flag name read.
constexpr size_t kListTextSize = VRA_LIST_WORD_SIZE;

constexpr int kLookupCalls = 5;  // name lookups of a trustee answering "no such user"

// GetIRM fails with kErrUserType when neither user type is flagged. kErrFlag is the code for an
// unknown name in the request or trustee flag lists.
enum : int32_t {
  kErrUserType = 40035,
  kErrFlag = 41101,
};

// How the work logs a failure: with the path it is about, or with its code
// alone.
constexpr const char* kLogOfPath = "%s of: %s, error: %d";
// The %.0s consumes the subject argument but prints none of it. Both formats therefore take the
// same arguments, and record_failure_as can be given either one.
constexpr const char* kLogWithCode = "%s%.0s, error: %d";

constexpr const ReaderTexts& kTexts = ff_reader_texts;

// ---- instance data ---------------------------------------------------------------

struct TrusteeItem {
  // One element of SetRights' trustees array. read_trustee fills it and update_trustees gives it a
  // status.
  uint32_t flags;
  int32_t status;  // 0 handled, else the item's error
  char fdn[kFdnSize];
  // Read only for add_trustee or modify_trustee. For a removal it stays at the zero calloc gave
  // it.
  uint64_t rights;
};

// One trustee entry of a GetRights or GetEffectiveRights answer, decoded from the record by
// name_trustees.
struct ListedTrustee {
  char* fdn;  // owned; released with the list
  char object_class[FF_OBJECT_CLASS_SIZE];
  // True when the entry's form word equals kFormSid. trustees_json names the entry's source from
  // it through ff_source.
  bool sid;
  uint32_t rights;
};

// Nulling fdn turns a second release of the same entry into a no-op, since free of null does
// nothing.
void release_trustee(ListedTrustee& t) {
  free(t.fdn);
  t.fdn = nullptr;
}

// Per-request state. The reader fills the request fields, the work fills record, names, trustees
// or item statuses, and the answer writers read them. Only the fields of the running operation are
// set.
struct PropertiesData : InstanceData {
  // Bits of kRequestFlags. SetInformation and GetIRM read it, and find_typed_user takes the user
  // type from it.
  uint32_t request_flags;
  // Read with the path. open_for_caller adds ZNS_BY_PATH before any file-system call uses it.
  uint32_t name_space;
  uint32_t attributes;
  uint64_t dir_quota;
  uint64_t irm;
  uint64_t effective_rights;
  char dn[VRA_DN_SIZE];
  char path[FF_PATH_SIZE];
  char fdn[kFdnSize];
  // Text of the last request-flag name read_flags saw. GetIRM uses it as the key of its
  // invalid-user-type failure.
  char last_flag[kListTextSize];
  // The SetRights items, item_count of them. Null when the array was empty or reading failed.
  Owned<TrusteeItem> items;
  uint32_t item_count;
  // Set once update_trustees reaches its loop. Until then, every item in the answer reports the
  // request's error code instead of its own status.
  bool items_handled;
  // The information record the file system fills or reads; record_size is its length, which
  // query_trustee_area may grow. properties_work frees it when the work fails, so answer writers
  // then see null.
  Owned<uint8_t> record;
  size_t record_size;
  // Names of the record's owner, archiver and modifier identities, resolved by get_information.
  Name owner, archiver, modifier;
  // Trustees named from the record. release_trustee frees each entry's fdn.
  OwnedRecords<ListedTrustee, release_trustee> trustees;
};

PropertiesData* properties_of(void* raw) { return instance_of<PropertiesData>(raw); }

// ---- readers ------------------------------------------------------------------------

constexpr NameList kRequestFlagList = {
    ff_request_flag_texts,
    {kErrFlag, cat::failed_to_convert_request_flags, "Failed to convert request flag to internal value"},
    kRequestFlags,
};
// -1 is the code recorded for an attribute name the table does not know.
constexpr NameList kAttributeList = {
    ff_list_texts(cat::failed_to_get_array_length_of_attributes, cat::failed_to_get_attribute_from_attributes_list),
    {-1, cat::failed_to_convert_attributes, "Failed to convert attribute to internal value"},
    kAttributes,
};
// Trustee flags share the request-flag table, including both user types.
constexpr NameList kTrusteeFlagList = {
    ff_list_texts(cat::failed_to_get_array_length_of_flags, cat::failed_to_get_flag_from_flags_list),
    {kErrFlag, cat::failed_to_convert_flags, "Failed to convert flag to internal macro"},
    kRequestFlags,
};
constexpr NameList kRightList = {
    ff_list_texts(cat::failed_to_get_array_length_of_rights, cat::failed_to_get_right_from_flags_list),
    {-1, cat::failed_to_convert_rights, "Failed to convert right to internal macro"},
    kRights,
};
constexpr ArrayTexts kTrusteesTexts =
    ff_list_texts(cat::failed_to_get_array_length_of_trustees, cat::failed_to_get_trustee_from_trustees_flags_list);

// Reads the requestFlags name list into request_flags. d->last_flag keeps the last name read, for
// GetIRM's user-type failure.
int read_flags(napi_env env, napi_value request, PropertiesData* d) {
  uint64_t bits = 0;
  if (read_name_list(env, request, d, comn_keys[comn_key::requestFlags], kRequestFlagList, &bits, d->last_flag) != 0)
    return -1;
  // Every kRequestFlags value fits in 32 bits, so this narrowing loses none of them.
  d->request_flags = static_cast<uint32_t>(bits);
  return 0;
}

// Returns 1 when the required fdn key cannot be read (the comparison yields a bool) and 0
// otherwise.
int read_fdn(napi_env env, napi_value request, PropertiesData* d) {
  return read_name_key(env, request, d, properties_keys[properties_key::fdn], Presence::required, d->fdn,
                       sizeof d->fdn, kTexts) < 0;
}

// Every operation: the path (refused when longer than 4095 bytes, never cut)
// and the name space.
int ff_get_default_properties_data(napi_env env, napi_value request, InstanceData* base) {
  auto* d = static_cast<PropertiesData*>(base);
  return ff_read_path_and_name_space(env, request, d, d->path, &d->name_space);
}

// A quota is a BigInt of 0 to 2^63 - 1 bytes: a Number (which would read as
// no value) and a larger BigInt (which the file system would read as
// negative) are refused.
int read_dir_quota(napi_env env, napi_value request, PropertiesData* d) {
  const char* key = comn_keys[comn_key::dirQuota];
  if (read_typed_key(env, request, d, key, Presence::required, &d->dir_quota, kTexts) < 0) {
    // A failed conversion is reported as an invalid quota rather than the generic extract failure,
    // so the failure names the quota.
    if (d->error_index == cat::failed_to_extract_convert) d->error_index = cat::invalid_dir_quota_value;
    return -1;
  }
  // 2^63 passes the BigInt read but is larger than INT64_MAX and is refused here; 2^63 - 1 is
  // accepted.
  if (d->dir_quota > static_cast<uint64_t>(INT64_MAX))
    return record_failure(d, VRA_ERR_OUT_OF_RANGE, cat::invalid_dir_quota_value, key, "Invalid value received for '%s'",
                          key);
  return 0;
}

int get_setinformation_data(napi_env env, napi_value request, InstanceData* base) {
  auto* d = static_cast<PropertiesData*>(base);
  // Path and flags are read first because every later read depends on which request flags are set.
  if (ff_get_default_properties_data(env, request, d) != 0 || read_flags(env, request, d) != 0) goto failed;
  // Attributes are read only when set_attrs is flagged. Otherwise d->attributes stays zero and
  // set_information does not touch attributes.
  if (d->request_flags & kSetAttrs) {
    uint64_t bits = 0;
    if (read_name_list(env, request, d, properties_keys[properties_key::attributes], kAttributeList, &bits) != 0)
      goto failed;
    d->attributes = static_cast<uint32_t>(bits);
  }
  if ((d->request_flags & kSetDirQuota) && read_dir_quota(env, request, d) != 0) goto failed;
  // A new owner needs both an FDN and a user type, because find_typed_user checks the name against
  // the flagged type. Example: set_owner with an FDN but neither type bit fails here with
  // missing_user_type_value.
  if (d->request_flags & kSetOwner) {
    if (read_fdn(env, request, d) != 0) goto failed;
    if (!(d->request_flags & (kQbelUser | kAdUser))) {
      record_failure(d, VRA_ERR_MISSING, cat::missing_user_type_value, comn_keys[comn_key::requestFlags],
                     "The data received doesn't contain the user type specified");
      goto failed;
    }
  }
  return 0;
// The reader that found the problem has already recorded the failure; this step only logs the
// operation.
failed:
  VRA_LOG_ERROR("Failed to get data for setting metadata");
  return -1;
}

// One element of `trustees`: its flags, FDN and, to add or modify, rights.
int read_trustee(napi_env env, napi_value element, PropertiesData* d, TrusteeItem* item) {
  uint64_t bits = 0;
  if (read_name_list(env, element, d, comn_keys[comn_key::flags], kTrusteeFlagList, &bits) != 0) return -1;
  item->flags = static_cast<uint32_t>(bits);
  if (read_name_key(env, element, d, properties_keys[properties_key::fdn], Presence::required, item->fdn,
                    sizeof item->fdn, kTexts) < 0)
    return -1;
  // Rights are read only to add or modify. A removal ignores any rights it is given.
  if (item->flags & (kAddTrustee | kModifyTrustee))
    return read_name_list(env, element, d, properties_keys[properties_key::rights], kRightList, &item->rights);
  return 0;
}

int get_setrights_data(napi_env env, napi_value request, InstanceData* base) {
  auto* d = static_cast<PropertiesData*>(base);
  const char* key = properties_keys[properties_key::trustees];
  napi_value array;
  uint32_t length = 0;
  // The trustees array is required. An empty array reads as length zero.
  if (ff_get_default_properties_data(env, request, d) != 0 ||
      read_request_array(env, request, d, key, Presence::required, kTrusteesTexts, &array, &length) < 0)
    goto failed;
  // With length zero no memory is taken, items stays null and item_count becomes zero, so the work
  // changes nothing.
  if (length > 0) {
    // calloc zeroes every item, so status and rights start at zero.
    d->items.reset(static_cast<TrusteeItem*>(calloc(length, sizeof(TrusteeItem))));
    if (!d->items) {
      record_failure(d, VRA_ERR_NO_MEMORY, cat::memory_allocation_failure, key, "%s",
                     "Failed to allocate memory to store trustees list");
      goto failed;
    }
  }
  // The callback reads element i into item i; the first element that fails stops the reading.
  if (read_array_elements(env, d, key, array, length, kTrusteesTexts, [&](uint32_t i, napi_value element) {
        return read_trustee(env, element, d, &d->items.get()[i]);
      }) != 0)
    goto failed;
  // item_count is set only after every element was read, so a partly read array is never worked
  // on.
  d->item_count = length;
  return 0;
failed:
  // Items are dropped on failure and item_count stays zero, so the answer lists none of them.
  d->items.reset();
  VRA_LOG_ERROR("Failed to get data for updating trustees");
  return -1;
}

int get_getirm_data(napi_env env, napi_value request, InstanceData* base) {
  auto* d = static_cast<PropertiesData*>(base);
  if (ff_get_default_properties_data(env, request, d) != 0 || read_flags(env, request, d) != 0 ||
      read_fdn(env, request, d) != 0)
    goto failed;
  // With both type bits set, find_typed_user later treats the user as Qbel.
  if (!(d->request_flags & (kQbelUser | kAdUser))) {
    record_failure(d, kErrUserType, cat::invalid_user_type_value, d->last_flag,
                   "Invalid user type specified in request");
    goto failed;
  }
  return 0;
failed:
  VRA_LOG_ERROR("Failed to get data for fetching IRM");
  return -1;
}

int get_setirm_data(napi_env env, napi_value request, InstanceData* base) {
  auto* d = static_cast<PropertiesData*>(base);
  if (ff_get_default_properties_data(env, request, d) != 0 ||
      read_name_list(env, request, d, properties_keys[properties_key::rights], kRightList, &d->irm) != 0) {
    VRA_LOG_ERROR("Failed to get data for setting IRM");
    return -1;
  }
  return 0;
}

// Reads the caller's dn. Every work function turns it into a user id before opening the file
// system.
int read_properties_identity(napi_env env, napi_value request, InstanceData* base) {
  auto* d = static_cast<PropertiesData*>(base);
  return read_identity_key(env, request, d, get_dn_data, comn_keys[comn_key::dn], d->dn);
}

// ---- the work's frame -----------------------------------------------------------------

void no_memory(PropertiesData* d) {
  // The log and the failure text both name the operation, since kLogWithCode prints no subject.
  record_failure_as(d, kLogWithCode, VRA_ERR_NO_MEMORY, cat::memory_allocation_failure, d->operation_name,
                    "Failed to allocate memory for '%s'", d->operation_name);
}

// calloc zero-fills the record, so any field a modify call sends but the request did not set is
// zero. If allocation fails, record_size becomes 0 and the failure is recorded.
bool allocate_record(PropertiesData* d, size_t size) {
  d->record.reset(static_cast<uint8_t*>(calloc(1, size)));
  d->record_size = d->record ? size : 0;
  if (!d->record) no_memory(d);
  return d->record != nullptr;
}

// The common start: the caller's user id, the information record and the
// root key for that user.
bool open_for_caller(PropertiesData* d, size_t record_size, ZKey* root) {
  int32_t supervisor = 0;
  uint32_t uid = 0;
  int error = 0;
  // A text the lookup writes but this code never reads.
  char ignored[129];
  // The dn is resolved first, so no record is allocated and no key opened for a caller that cannot
  // be mapped.
  if (get_uidmap_by_dn(d->dn, &supervisor, &uid, ignored, &error) != 0) {
    record_failure_as(d, kLogWithCode, error, cat::failed_to_validate_credentials_or_authorize_user, d->operation_name,
                      "Failed to validate user DN for '%s'", d->operation_name);
    return false;
  }
  if (!allocate_record(d, record_size)) return false;
  // zRootKey is opened for the caller's uid, so every key derived from it carries that user's
  // rights.
  if (STATUS status = zRootKey(uid, &root->key)) {
    record_failure_as(d, kLogWithCode, status, cat::failed_to_authenticate_connection_with_pvf, d->operation_name,
                      "Failed to authenticate connection with PVF for '%s'", d->operation_name);
    return false;
  }
  // open records that root now holds a key to close.
  root->open = true;
  // Every later call names the object by d->path, so the by-path flag is added once here for every
  // operation.
  d->name_space |= ZNS_BY_PATH;
  return true;
}

// Every work function: the common start, the operation's body with the root
// key, and on failure no record left for the answer.
template <class Body>
void properties_work(void* raw, size_t record_size, Body body) {
  PropertiesData* d = properties_of(raw);
  {
    // root lives only inside this block, so its key is closed before the record is checked.
    ZKey root;
    if (open_for_caller(d, record_size, &root)) body(d, root.key);
  }
  // On any recorded failure the record is freed, so information_json sees null and writes nothing.
  if (d->error_code != 0) d->record.reset();
}

// Opens d->path under the caller's root for the calls that need an object key (GetIRM and
// SetRights), asking for kOpenForMetadata only.
bool open_object(PropertiesData* d, Key_t root, ZKey* file) {
  if (STATUS status = zOpen(root, 0, d->name_space, d->path, kOpenForMetadata, &file->key)) {
    record_failure_as(d, kLogOfPath, status, cat::failed_to_open, d->path, "Failed to open for: %s", d->operation_name);
    return false;
  }
  file->open = true;
  return true;
}

// ---- identities ------------------------------------------------------------------------

// A user's SID block as the file system takes it: the SID and the 32-bit
// value after it.
void copy_sid_block(const vru_user_record& user, uint8_t* out) {
  // Copying ZAPI_SID_SIZE bytes from sid ends just after the 4-byte sid_value, so one memcpy takes
  // both. The assertion stops the build if the record's layout ever separates them.
  static_assert(offsetof(vru_user_record, sid) + ZAPI_SID_SIZE == offsetof(vru_user_record, sid_value) + 4);
  memcpy(out, reinterpret_cast<const uint8_t*>(&user) + offsetof(vru_user_record, sid), ZAPI_SID_SIZE);
}

// A user named in the request, into *user (its library FDN freed).
int32_t find_user(const char* fdn, vru_user_record* user) {
  *user = {};
  // user is zeroed first, so after a failed lookup its fields are zero. trustee_identity relies on
  // that before filling in a fixed identity.
  const int32_t rc = vrulib_get_userinfo_from_name_v2(fdn, VRU_LOOKUP_BY_NAME, user);
  // The name the library allocates is freed at once, so the record handed back holds no owned
  // pointer.
  free(user->name);
  user->name = nullptr;
  return rc;
}

// The request's user of the type its flags name; false with the failure.
bool find_typed_user(PropertiesData* d, vru_user_record* user) {
  if (int32_t rc = find_user(d->fdn, user)) {
    record_failure_as(d, kLogWithCode, rc, cat::failed_to_fetch_id_from_vru, d->fdn,
                      "Failed to fetch ID of user from VRU for: '%s'", d->operation_name);
    return false;
  }
  // With both type bits set, the request counts as Qbel, so the user must be a directory user.
  const bool qbel = d->request_flags & kQbelUser;
  // Example: set_owner with the Qbel bit and an FDN that resolves to an AD user fails with
  // wrong_user_type_specified, code -1.
  if (user->type == (qbel ? VRU_USER_DIRECTORY : VRU_USER_AD)) return true;
  record_failure_as(d, kLogWithCode, -1, cat::wrong_user_type_specified, d->fdn,
                    qbel ? "Received user FDN doesn't belong to a valid Qbel user for: '%s'"
                         : "Received user FDN doesn't belong to a valid AD user for: '%s'",
                    d->operation_name);
  return false;
}

// ---- GetInformation -------------------------------------------------------------------

void get_information(PropertiesData* d, Key_t root) {
  // allocate_record zero-filled this record; kQueryInformation selects what zGetInfoByName puts in
  // it.
  uint8_t* record = d->record.get();
  if (STATUS status =
          zGetInfoByName(root, d->name_space, d->path, kQueryInformation, ZINFO_SIZE, ZINFO_VERSION, 0, record)) {
    record_failure_as(d, kLogOfPath, status, cat::failed_to_get_info, d->path, "Failed to get metadata information");
    return;
  }
  // The three identities are named in this order. The first one that fails stops the rest, leaving
  // the later names empty.
  const std::pair<const RecordIdentity&, Name*> who[] = {
      {ff_owner, &d->owner}, {ff_archiver, &d->archiver}, {ff_modifier, &d->modifier}};
  for (const auto& [identity, name] : who)
    if (!name_record_identity(d, record, identity, d->path, kLogOfPath, name)) return;
}

void ff_get_information(napi_env, void* raw) { properties_work(raw, ZINFO_SIZE, get_information); }

// ---- GetRights and GetEffectiveRights -------------------------------------------------

size_t trustee_record_size() {
  // sysconf returns -1 on failure, which is read as 0, so the record falls back to 8192 bytes.
  // Examples: 4096-byte pages give 8192; 16384-byte pages give 16384.
  const long page = sysconf(_SC_PAGESIZE);
  return std::max(static_cast<size_t>(page > 0 ? page : 0), kTrusteeRecordMin);
}

// Queries the trustee area with `mask`, doubling the record while the file
// system finds it too small, up to kRecordLimit.
bool query_trustee_area(PropertiesData* d, Key_t root, uint64_t mask, int row, const char* description) {
  for (;;) {
    // Written before every call, including after the record grows, so each attempt has the trustee
    // area's start in place.
    put_at<uint32_t>(d->record.get(), ZINFO_VARIABLE_AREA_AT, ZINFO_TRUSTEES_AT);
    const STATUS status = zGetInfoByName(root, d->name_space, d->path, mask, static_cast<NINT>(d->record_size),
                                         ZINFO_VERSION, 0, d->record.get());
    if (status == 0) return true;
    // Any other status, or a too-small answer when the record is already at the limit, is the
    // query's failure.
    if (status != zERR_BUFFER_TOO_SMALL || d->record_size >= kRecordLimit) {
      record_failure_as(d, kLogOfPath, status, row, d->path, "%s", description);
      return false;
    }
    // Example from 8192 bytes: 16384, 32768 and so on, reaching 16 MiB after eleven doublings. A
    // size that is not a power of two is capped: 12 MiB grows to 16 MiB, not 24.
    const size_t size = std::min(d->record_size * 2, kRecordLimit);
    // On failure realloc leaves the old block in place; record still owns it and frees it later.
    auto* grown = static_cast<uint8_t*>(realloc(d->record.get(), size));
    if (grown == nullptr) {
      no_memory(d);
      return false;
    }
    (void)d->record.release();
    d->record.reset(grown);
    // Only the new tail is cleared; the first record_size bytes keep what they held.
    memset(grown + d->record_size, 0, size - d->record_size);
    d->record_size = size;
  }
}

// The trustee entries the record holds (never more than fit in it), named.
void name_trustees(PropertiesData* d) {
  const uint8_t* record = d->record.get();
  const uint32_t listed = get_at<uint32_t>(record, ZINFO_TRUSTEE_COUNT_AT);
  // Example: if the record has room for 7 entries but its count reads 10, only 7 are decoded and
  // the mismatch is logged.
  const size_t fit = (d->record_size - ZINFO_TRUSTEES_AT) / ZINFO_TRUSTEE_SIZE;
  const uint32_t count = static_cast<uint32_t>(std::min<size_t>(listed, fit));
  if (count != listed) VRA_LOG_ERROR("%u trustee entries listed, %u fit in the record", listed, count);
  // With no entries, trustees stays empty and the answer holds an empty array.
  if (count == 0) return;
  auto* list = static_cast<ListedTrustee*>(calloc(count, sizeof(ListedTrustee)));
  if (list == nullptr) return no_memory(d);
  // The list is owned before any entry is named. Entries named before a failure are still released
  // with it, and the rest keep the null fdn calloc gave them.
  d->trustees.reset(list, static_cast<int32_t>(count));
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* entry = record + ZINFO_TRUSTEES_AT + ZINFO_TRUSTEE_SIZE * i;
    ListedTrustee& t = list[i];
    // In each entry, the form word follows the identity and the rights word follows the form.
    t.sid = get_at<uint32_t>(entry, ZAPI_SID_SIZE) == kFormSid;
    t.rights = get_at<uint32_t>(entry, ZAPI_SID_SIZE + 4);
    Name name;
    // A trustee that cannot be named stops the decoding, and properties_work then frees the record
    // because of the recorded failure.
    if (int32_t rc = get_fdn(entry, entry, t.sid, &name)) {
      record_failure_as(d, kLogOfPath, rc, cat::failed_to_fetch_fdn_from_vru, d->path, "%s",
                        "Failed to get FDN of a trustee from VRU");
      return;
    }
    // The FDN's ownership moves into the entry; release_trustee frees it.
    t.fdn = name.fdn.release();
    copy_text(t.object_class, name.object_class);
  }
}

// GetRights and GetEffectiveRights share the record layout and the decoder and differ only in
// query mask and failure row.
void list_trustees(PropertiesData* d, Key_t root) {
  if (query_trustee_area(d, root, kQueryTrustees, cat::failed_to_get_list_of_trustees,
                         "Failed to get list of trustees"))
    name_trustees(d);
}

void list_effective_rights(PropertiesData* d, Key_t root) {
  if (query_trustee_area(d, root, kQueryEffectiveRights, cat::failed_to_get_effective_rights_of_all_users,
                         "Failed to get effective rights of all trustees"))
    name_trustees(d);
}

// Both start at the size trustee_record_size gives and answer through trustees_json.
void ff_list_trustees(napi_env, void* raw) { properties_work(raw, trustee_record_size(), list_trustees); }
void ff_get_effective_rights(napi_env, void* raw) {
  properties_work(raw, trustee_record_size(), list_effective_rights);
}

// ---- SetInformation and SetIRM --------------------------------------------------------

void set_information(PropertiesData* d, Key_t root) {
  uint8_t* record = d->record.get();
  // Each requested change ORs in its modify bit. If no bit is set, nothing is sent.
  uint64_t mask = 0;
  if (d->request_flags & kSetAttrs) {
    put_at<uint32_t>(record, ZINFO_ATTRIBUTES_AT, d->attributes);
    // With this mask, every named attribute takes its value from d->attributes. Example:
    // attributes ["hidden"] sets hidden and clears read-only, archive and the other table
    // attributes, while the file system's own bits stay.
    put_at<uint32_t>(record, ZINFO_ATTRIBUTE_MASK_AT, kNamedAttributes);
    mask |= kModifyAttributes;
  }
  if (d->request_flags & kSetDirQuota) {
    // The quota goes in unsigned; read_dir_quota has already held it at or below INT64_MAX.
    put_at<uint64_t>(record, ZINFO_QUOTA_AT, d->dir_quota);
    mask |= kModifyQuota;
  }
  if (d->request_flags & kSetOwner) {
    vru_user_record user;
    // The owner is looked up after attributes and quota are placed but before any call. A bad
    // owner therefore cancels the whole request, and nothing is modified.
    if (!find_typed_user(d, &user)) return;
    if (user.type == VRU_USER_AD) {
      // An AD owner is marked in the identity-forms byte and given as a SID block; a directory
      // owner is given as its GUID.
      record[ZINFO_IDENTITY_FORMS_AT] |= ff_owner.sid_form;
      copy_sid_block(user, record + ZINFO_OWNER_SID_AT);
    } else {
      memcpy(record + ZINFO_OWNER_AT, user.guid, ZAPI_GUID_SIZE);
    }
    mask |= kModifyOwner;
  }
  // Example: requestFlags holding only a user type set no modify bit, so the request succeeds
  // without calling the file system.
  if (mask == 0) return;
  if (STATUS status = zModifyInfoByName(root, 0, d->name_space, d->path, mask, ZINFO_SIZE, ZINFO_VERSION, record)) {
    record_failure_as(d, kLogOfPath, status, cat::failed_to_update_metadata, d->path,
                      "Failed to update metadata information");
    return;
  }
  // Logs all three values even when they were not requested; those read as zero or empty.
  VRA_LOG_INFO("Updated metadata of: %s, attributes: 0x%x, quota: %lu, owner FDN: %s", d->path, d->attributes,
               static_cast<unsigned long>(d->dir_quota), d->fdn);
}

void set_irm(PropertiesData* d, Key_t root) {
  // The IRM goes in as 32 bits; every kRights value fits.
  put_at<uint32_t>(d->record.get(), ZINFO_INHERITED_RIGHTS_AT, static_cast<uint32_t>(d->irm));
  if (STATUS status =
          zModifyInfoByName(root, 0, d->name_space, d->path, kModifyIrm, ZINFO_SIZE, ZINFO_VERSION, d->record.get()))
    record_failure_as(d, kLogOfPath, status, cat::failed_to_update_irm, d->path, "Failed to update IRM information");
}

// Both set operations use a record of ZINFO_SIZE bytes.
void ff_set_information(napi_env, void* raw) { properties_work(raw, ZINFO_SIZE, set_information); }
void ff_set_irm(napi_env, void* raw) { properties_work(raw, ZINFO_SIZE, set_irm); }

// ---- GetIRM ------------------------------------------------------------------------------

void get_irm(PropertiesData* d, Key_t root) {
  // file is a ZKey, so the object key is closed when get_irm returns, on any path.
  ZKey file;
  if (!open_object(d, root, &file)) return;
  // The IRM is read through the object key before the user is looked up, so a path that cannot be
  // opened or read fails without a lookup.
  if (STATUS status = zGetInfo(file.key, kQueryIrm, ZINFO_SIZE, ZINFO_VERSION, d->record.get())) {
    record_failure_as(d, kLogOfPath, status, cat::failed_to_get_irm, d->path, "Failed to get information for: '%s'",
                      d->operation_name);
    return;
  }
  vru_user_record user;
  // The user here is the one the request's fdn names, not the caller; their effective rights are
  // asked under the caller's keys.
  if (!find_typed_user(d, &user)) return;
  NINT rights = 0;
  GUID_t guid;
  // Both identity forms are prepared; only the one matching the user's type is used.
  memcpy(&guid, user.guid, sizeof guid);
  uint8_t sid[ZAPI_SID_SIZE];
  copy_sid_block(user, sid);
  // An AD user is asked by SID block. Any other user, which find_typed_user has limited to a
  // directory user, is asked by GUID.
  const STATUS status = user.type == VRU_USER_AD ? zGetEffectiveRightsEx(file.key, sid, &rights, 1)
                                                 : zGetEffectiveRights(file.key, guid, &rights);
  if (status != 0) {
    record_failure_as(d, kLogWithCode, status, cat::failed_to_get_effective_rights_of_user, d->fdn,
                      "Failed to fetch effective rights of user for: '%s'", d->operation_name);
    return;
  }
  // irm and effective_rights are set only after both calls succeed, so a failed GetIRM leaves them
  // zero.
  d->irm = get_at<uint32_t>(d->record.get(), ZINFO_INHERITED_RIGHTS_AT);
  d->effective_rights = rights;
}

void ff_get_irm(napi_env, void* raw) { properties_work(raw, ZINFO_SIZE, get_irm); }

// ---- SetRights ---------------------------------------------------------------------------

// The user of a trustee item: its identity in a trustee entry's form, or the
// item's failure. A name the directory does not know yet is asked up to
// five times, waiting 1, 2, 4, 8 and 16 seconds after each failed lookup; "[Public]" and "Everyone" stand for the fixed
// identities when no user bears those names.
int32_t trustee_identity(const TrusteeItem& item, uint8_t* identity, uint32_t* form) {
  vru_user_record user;
  int32_t rc = 0;
  for (int call = 1; call <= kLookupCalls; ++call) {
    // Only "no such user" is retried; success or any other error ends the loop at once.
    if ((rc = find_user(item.fdn, &user)) != VRU_ERR_NO_SUCH_USER) break;
    VRA_LOG_ERROR("Failed to fetch userInfo of user: %s, error: %d. Retrying attempt %d of %d...", item.fdn, rc, call,
                  kLookupCalls);
    // Waits 1 << (call - 1) seconds, so a name still unknown after five calls has waited 31
    // seconds in all.
    sleep(1u << (call - 1));
  }
  // The fixed identities are used only after the lookup failed, whatever its code. A user that
  // really exists under such a name is used as found.
  if (rc != 0) {
    if ((item.flags & kQbelUser) && strcmp(item.fdn, FF_PUBLIC_TRUSTEE) == 0) {
      user.type = VRU_USER_DIRECTORY;
      memcpy(user.guid, &zANYONE_USERID, sizeof zANYONE_USERID);
    } else if ((item.flags & kAdUser) && strcmp(item.fdn, FF_EVERYONE) == 0) {
      user.type = VRU_USER_AD;
      uint8_t sid[ZAPI_SID_SIZE] = {};
      // A failure to parse the Everyone SID text becomes the item's status.
      if (int32_t sid_rc = vrulib_string_to_sid(FF_EVERYONE_SID, sid)) return sid_rc;
      memcpy(user.sid, sid, sizeof user.sid);
      // The bytes after user.sid go to sid_value, the same layout copy_sid_block reads back.
      memcpy(&user.sid_value, sid + sizeof user.sid, sizeof user.sid_value);
    } else {
      return rc;
    }
  }
  // The Qbel bit is checked first, so an item with both type bits is taken as Qbel.
  if (item.flags & kQbelUser) {
    if (user.type != VRU_USER_DIRECTORY) {
      VRA_LOG_ERROR("Received user FDN doesn't belong to a valid Qbel user: %s", item.fdn);
      return -1;
    }
    // The identity slot is zeroed and the GUID copied to its start, so the entry carries no stale
    // bytes past the GUID.
    memset(identity, 0, ZAPI_SID_SIZE);
    memcpy(identity, user.guid, ZAPI_GUID_SIZE);
    *form = 0;
  } else if (item.flags & kAdUser) {
    if (user.type != VRU_USER_AD) {
      VRA_LOG_ERROR("Received user FDN doesn't belong to a valid AD user: %s", item.fdn);
      return -1;
    }
    copy_sid_block(user, identity);
    *form = kFormSid;
  } else {
    VRA_LOG_ERROR("No user type given for trustee: %s", item.fdn);
    return -1;
  }
  return 0;
}

void update_trustees(PropertiesData* d, Key_t root) {
  ZKey file;
  if (!open_object(d, root, &file)) return;
  uint8_t* record = d->record.get();
  // Places the trustee area at ZINFO_TRUSTEES_AT, where the appended entries below are written.
  put_at<uint32_t>(record, ZINFO_VARIABLE_AREA_AT, ZINFO_TRUSTEES_AT);
  // The item each appended entry came from, in order.
  Owned<uint32_t> appended_from(static_cast<uint32_t*>(calloc(std::max(d->item_count, 1u), sizeof(uint32_t))));
  // At least one slot is allocated, so calloc is never asked for zero elements.
  if (!appended_from) return no_memory(d);
  uint32_t appended = 0;
  // Set before the loop, so the answer uses each item's own status even if every item fails.
  d->items_handled = true;
  for (uint32_t i = 0; i < d->item_count; ++i) {
    TrusteeItem& item = d->items.get()[i];
    item.status = 0;
    uint8_t identity[ZAPI_SID_SIZE];
    uint32_t form = 0;
    // An item whose user cannot be resolved keeps the lookup's code and is skipped.
    if ((item.status = trustee_identity(item, identity, &form)) != 0) continue;
    // Adds and modifies are not applied here. They become consecutive entries for a single
    // zModifyInfo call, indexed by appended, so removals leave no gaps.
    if (item.flags & (kAddTrustee | kModifyTrustee)) {
      uint8_t* entry = record + ZINFO_TRUSTEES_AT + ZINFO_TRUSTEE_SIZE * appended;
      memcpy(entry, identity, ZAPI_SID_SIZE);
      put_at<uint32_t>(entry, ZAPI_SID_SIZE, form);
      put_at<uint32_t>(entry, ZAPI_SID_SIZE + 4, static_cast<uint32_t>(item.rights));
      appended_from.get()[appended++] = i;
    } else if (item.flags & kRemoveTrustee) {
      // Each removal is applied at once with its own call: by SID for the SID form, by GUID
      // otherwise.
      const STATUS status = form == kFormSid ? zDeleteTrusteeEx(file.key, 0, identity, 1)
                                             : zDeleteTrustee(file.key, 0, identity);
      item.status = static_cast<int32_t>(status);
    } else {
      VRA_LOG_ERROR("Invalid operation flag provided for updating trustee: %s", item.fdn);
      item.status = -1;
    }
  }
  if (appended > 0) {
    put_at<uint32_t>(record, ZINFO_TRUSTEE_COUNT_AT, appended);
    // The offset field copies the value written before the loop, ZINFO_TRUSTEES_AT.
    put_at<uint32_t>(record, ZINFO_TRUSTEES_OFFSET_AT, get_at<uint32_t>(record, ZINFO_VARIABLE_AREA_AT));
    // The size is the fixed record plus the appended entries; ff_update_trustees sized the record
    // for item_count of them.
    const STATUS status = zModifyInfo(file.key, 0, kModifyTrustees, static_cast<NINT>(ZINFO_SIZE + ZINFO_TRUSTEE_SIZE * appended),
                                      ZINFO_VERSION, record);
    if (status != 0) {
      VRA_LOG_ERROR("Failed to add/modify/delete trustees of: %s, error: %d", d->path, static_cast<int>(status));
      // One at a time, so that each item answers for itself.
      for (uint32_t k = 0; k < appended; ++k) {
        TrusteeItem& item = d->items.get()[appended_from.get()[k]];
        put_at<uint32_t>(record, ZINFO_TRUSTEE_COUNT_AT, 1);
        // Entry k moves to the first slot. Every slot before k has already been sent, so
        // overwriting the first does no harm; for k = 0 the move is onto itself.
        memmove(record + ZINFO_TRUSTEES_AT, record + ZINFO_TRUSTEES_AT + ZINFO_TRUSTEE_SIZE * k, ZINFO_TRUSTEE_SIZE);
        const STATUS one = zModifyInfo(file.key, 0, kModifyTrustees, static_cast<NINT>(ZINFO_SIZE + ZINFO_TRUSTEE_SIZE),
                                       ZINFO_VERSION, record);
        // An item that succeeds alone keeps status 0, so one bad entry does not fail the others.
        if (one != 0) {
          VRA_LOG_ERROR("Failed to add/modify trustee: %s, error: %d", item.fdn, static_cast<int>(one));
          item.status = static_cast<int32_t>(one);
        }
      }
    }
  }
  uint32_t failed = 0;
  for (uint32_t i = 0; i < d->item_count; ++i) failed += d->items.get()[i].status != 0;
  // Any failed item makes the request fail with -1, while the answer still gives each item its own
  // status.
  if (failed > 0)
    record_failure_as(d, kLogOfPath, -1, cat::failed_to_update_trustees, d->path, "%s",
                      failed == 1 ? "Failed to add/modify/delete trustee" : "Failed to add/modify/delete trustees");
}

void ff_update_trustees(napi_env, void* raw) {
  PropertiesData* d = properties_of(raw);
  // The record is sized before the work from item_count: the fixed part plus one entry slot per
  // item. Example: 3 items give ZINFO_SIZE + 3 * ZINFO_TRUSTEE_SIZE.
  properties_work(raw, ZINFO_SIZE + ZINFO_TRUSTEE_SIZE * d->item_count, update_trustees);
}

// ---- answers -----------------------------------------------------------------------------

// The names of the bits the table knows, in table order: an array of exactly
// that many names.
void add_bit_names(napi_env env, napi_value object, const char* key, std::span<const NamedValue> table, uint64_t bits) {
  napi_value array;
  if (napi_create_array(env, &array) != napi_ok) {
    VRA_LOG_ERROR("Failed to create napi array to store %s list", key);
    return;
  }
  uint32_t index = 0;
  // index starts at 0 and advances once for each name added to the array.
  add_flag_names_to_array(env, array, &index, table, bits);
  if (set_named_value(env, object, key, array) != napi_ok) VRA_LOG_ERROR("Failed to set %s", key);
}

void information_json(napi_env env, InstanceData* base, napi_value result) {
  auto* d = static_cast<PropertiesData*>(base);
  const uint8_t* r = d->record.get();
  // A failed GetInformation has no record because properties_work freed it, so nothing is written.
  if (r == nullptr) return;
  create_uint64_to_string_utf8(env, result, properties_keys[properties_key::size], get_at<uint64_t>(r, ZINFO_SIZE_AT));
  // Quota and used amount are read signed, sizes and times unsigned; all of them are written as
  // text.
  create_int64_to_string_utf8(env, result, comn_keys[comn_key::dirQuota], get_at<int64_t>(r, ZINFO_QUOTA_AT));
  create_int64_to_string_utf8(env, result, properties_keys[properties_key::usedAmount],
                              get_at<int64_t>(r, ZINFO_QUOTA_USED_AT));
  create_uint64_to_string_utf8(env, result, properties_keys[properties_key::createdTime],
                               get_at<uint64_t>(r, ZINFO_CREATED_AT));
  // Owner, archiver and modifier come from the names get_information resolved, not from the
  // record's raw identities.
  create_string_utf8(env, result, properties_keys[properties_key::owner], d->owner.fdn.get());
  create_field_utf8(env, result, properties_keys[properties_key::ownerObjectClass], d->owner.object_class);
  create_uint64_to_string_utf8(env, result, properties_keys[properties_key::archivedTime],
                               get_at<uint64_t>(r, ZINFO_ARCHIVED_AT));
  create_string_utf8(env, result, properties_keys[properties_key::archiver], d->archiver.fdn.get());
  create_field_utf8(env, result, properties_keys[properties_key::archiverObjectClass], d->archiver.object_class);
  create_uint64_to_string_utf8(env, result, properties_keys[properties_key::modifiedTime],
                               get_at<uint64_t>(r, ZINFO_MODIFIED_AT));
  create_string_utf8(env, result, properties_keys[properties_key::modifier], d->modifier.fdn.get());
  create_field_utf8(env, result, properties_keys[properties_key::modifierObjectClass], d->modifier.object_class);
  create_uint64_to_string_utf8(env, result, properties_keys[properties_key::lastAccessedTime],
                               get_at<uint64_t>(r, ZINFO_ACCESSED_AT));
  add_bit_names(env, result, properties_keys[properties_key::attributes], kAttributes,
                get_at<uint32_t>(r, ZINFO_ATTRIBUTES_AT));
}

void trustees_json(napi_env env, InstanceData* base, napi_value result) {
  auto* d = static_cast<PropertiesData*>(base);
  const char* key = properties_keys[properties_key::trustees];
  napi_value array;
  // Used by both GetRights and GetEffectiveRights. The array is created at the list's length and
  // filled by index.
  if (napi_create_array_with_length(env, static_cast<size_t>(d->trustees.count()), &array) != napi_ok) {
    VRA_LOG_ERROR("Failed to create napi array to store %s list", key);
    return;
  }
  for (int32_t i = 0; i < d->trustees.count(); ++i) {
    const ListedTrustee& t = d->trustees.get()[i];
    napi_value o;
    if (napi_create_object(env, &o) != napi_ok) {
      VRA_LOG_ERROR("Failed to create napi object to store a trustee");
      // A failure while building an element stops the answer there, and trustees is never set.
      return;
    }
    create_string_utf8(env, o, properties_keys[properties_key::fdn], t.fdn);
    create_field_utf8(env, o, properties_keys[properties_key::objectClass], t.object_class);
    create_string_utf8(env, o, properties_keys[properties_key::source], ff_source(t.sid));
    add_bit_names(env, o, properties_keys[properties_key::rights], kRights, t.rights);
    if (napi_set_element(env, array, static_cast<uint32_t>(i), o) != napi_ok) {
      VRA_LOG_ERROR("Failed to add a trustee to the %s list", key);
      return;
    }
  }
  if (set_named_value(env, result, key, array) != napi_ok) VRA_LOG_ERROR("Failed to set %s", key);
}

void irm_json(napi_env env, InstanceData* base, napi_value result) {
  auto* d = static_cast<PropertiesData*>(base);
  // Both are written as name arrays against kRights, in table order.
  add_bit_names(env, result, properties_keys[properties_key::irm], kRights, d->irm);
  add_bit_names(env, result, properties_keys[properties_key::effectiveRights], kRights, d->effective_rights);
}

// Each item, successful or failed. Items never handled, because the request
// failed before them, carry the request's code.
void setrights_json(napi_env env, InstanceData* base, napi_value result) {
  auto* d = static_cast<PropertiesData*>(base);
  const TrusteeItem* items = d->items.get();
  // Example: three handled items with statuses 0, 5 and 0 give a successful count of 2 and a
  // failed count of 1. If the work failed before its loop with code 7, all three fail with 7.
  auto status_of = [&](const TrusteeItem& item) { return d->items_handled ? item.status : d->error_code; };
  uint32_t succeeded = 0;
  for (uint32_t i = 0; i < d->item_count; ++i) succeeded += status_of(items[i]) == 0;
  const uint32_t failed = d->item_count - succeeded;
  auto add_list = [&](const char* count_key, const char* list_key, uint32_t count, bool successful) {
    // An empty list is left out together with its count; counts are written as text.
    if (count == 0) return;
    create_uint64_to_string_utf8(env, result, count_key, count);
    napi_value array;
    if (napi_create_array_with_length(env, count, &array) != napi_ok) {
      VRA_LOG_ERROR("Failed to create napi array to store %s", list_key);
      return;
    }
    uint32_t at = 0;
    for (uint32_t i = 0; i < d->item_count; ++i) {
      const int32_t status = status_of(items[i]);
      // Each pass goes over all items and keeps only those with the wanted outcome, in request
      // order.
      if ((status == 0) != successful) continue;
      napi_value o;
      if (napi_create_object(env, &o) != napi_ok) return;
      // Only failed items carry an errorCode.
      if (!successful) create_int32(env, o, comn_keys[comn_key::errorCode], status);
      create_field_utf8(env, o, properties_keys[properties_key::fdn], items[i].fdn);
      if (napi_set_element(env, array, at++, o) != napi_ok) return;
    }
    if (set_named_value(env, result, list_key, array) != napi_ok) VRA_LOG_ERROR("Failed to set %s", list_key);
  };
  add_list(comn_keys[comn_key::successfulCount], comn_keys[comn_key::successfulList], succeeded, true);
  add_list(comn_keys[comn_key::failedCount], comn_keys[comn_key::failedList], failed, false);
}

// A failed answer names its path (and SetRights lists its items then).
void properties_failure_keys(napi_env env, InstanceData* base, napi_value result) {
  auto* d = static_cast<PropertiesData*>(base);
  // The path is written only if the reader got as far as reading it.
  if (d->path[0] != '\0') create_field_utf8(env, result, comn_keys[comn_key::path], d->path);
}

// ---- descriptions ---------------------------------------------------------------------

constexpr Field kFdn = field::text(properties_keys[properties_key::fdn], kFdnSize - 1);

// Every operation: the path and the name space.
constexpr Field kPathRequest[] = {ff_path, ff_name_space};
// The quota's bounds here, 0 to INT64_MAX, are the same ones read_dir_quota enforces.
constexpr Field kSetInformationRequest[] = {
    ff_path,
    ff_name_space,
    field::flags(comn_keys[comn_key::requestFlags], kRequestFlags),
    // read as its request flag (set_attrs, set_dir_quota, set_owner) asks
    field::flags(properties_keys[properties_key::attributes], kAttributes, Need::optional),
    {.key = comn_keys[comn_key::dirQuota], .type = type::bigint, .need = Need::optional, .min = 0, .max = INT64_MAX},
    field::optional(kFdn),
};
// One trustee of SetRights: rights to add or modify one.
constexpr Field kTrusteeItem[] = {
    field::flags(comn_keys[comn_key::flags], kRequestFlags),
    kFdn,
    field::flags(properties_keys[properties_key::rights], kRights, Need::optional),
};
constexpr Field kSetRightsRequest[] = {ff_path, ff_name_space,
                                       field::objects(properties_keys[properties_key::trustees], kTrusteeItem)};
// GetIRM names a user by FDN and flags its type, just as get_getirm_data reads them.
constexpr Field kGetIrmRequest[] = {ff_path, ff_name_space,
                                    field::flags(comn_keys[comn_key::requestFlags], kRequestFlags), kFdn};
constexpr Field kSetIrmRequest[] = {ff_path, ff_name_space,
                                    field::flags(properties_keys[properties_key::rights], kRights)};

// The information as information_json writes it.
constexpr Field kInformationAnswer[] = {
    field::text(properties_keys[properties_key::size]),
    field::text(comn_keys[comn_key::dirQuota]),
    field::text(properties_keys[properties_key::usedAmount]),
    field::text(properties_keys[properties_key::createdTime]),
    field::text(properties_keys[properties_key::owner]),
    field::text(properties_keys[properties_key::ownerObjectClass]),
    field::text(properties_keys[properties_key::archivedTime]),
    field::text(properties_keys[properties_key::archiver]),
    field::text(properties_keys[properties_key::archiverObjectClass]),
    field::text(properties_keys[properties_key::modifiedTime]),
    field::text(properties_keys[properties_key::modifier]),
    field::text(properties_keys[properties_key::modifierObjectClass]),
    field::text(properties_keys[properties_key::lastAccessedTime]),
    field::flags(properties_keys[properties_key::attributes], kAttributes),
};
// A trustee as trustees_json writes it.
constexpr Field kTrustee[] = {
    field::text(properties_keys[properties_key::fdn]),
    field::text(properties_keys[properties_key::objectClass]),
    field::word(properties_keys[properties_key::source], ff_sources),
    field::flags(properties_keys[properties_key::rights], kRights),
};
constexpr Field kTrusteesAnswer[] = {field::objects(properties_keys[properties_key::trustees], kTrustee)};
// SetRights' items as setrights_json writes them, on success and failure.
constexpr Field kHandledTrustee[] = {field::text(properties_keys[properties_key::fdn])};
// A failed item carries the code that status_of gives it.
constexpr Field kFailedTrustee[] = {field::number(comn_keys[comn_key::errorCode]),
                                    field::text(properties_keys[properties_key::fdn])};
// All four keys are optional because add_list leaves out an empty list and its count.
constexpr Field kSetRightsAnswer[] = {
    field::text(comn_keys[comn_key::successfulCount], Need::optional),
    field::objects(comn_keys[comn_key::successfulList], kHandledTrustee, Need::optional),
    field::text(comn_keys[comn_key::failedCount], Need::optional),
    field::objects(comn_keys[comn_key::failedList], kFailedTrustee, Need::optional),
};
constexpr Field kIrmAnswer[] = {
    field::flags(properties_keys[properties_key::irm], kRights),
    field::flags(properties_keys[properties_key::effectiveRights], kRights),
};
constexpr Field kPropertiesFailureKeys[] = {field::text(comn_keys[comn_key::path], Need::optional)};

// The work's frame (open_for_caller, allocate_record) for every row; the
// identity step is the reader convention's.
constexpr Failure kPropertiesFailures[] = {ff_caller_failure, ff_no_memory_failure, ff_root_key_failure};

constexpr Failure kOpenFailure = {0, cat::failed_to_open};
// The failures find_typed_user records, shared by SetInformation and GetIRM.
constexpr std::array<Failure, 2> kTypedUserFailures = {Failure{0, cat::failed_to_fetch_id_from_vru},
                                                      Failure{-1, cat::wrong_user_type_specified}};
// GetInformation's failures include the naming failures of each of its three identities.
constexpr auto kGetInformationFailures =
    failure_list(failure_list({Failure{0, cat::failed_to_get_info}}), ff_naming_failures(ff_owner),
                ff_naming_failures(ff_archiver), ff_naming_failures(ff_modifier));
constexpr auto kSetInformationFailures = failure_list(
    list_failures(kRequestFlagList), list_failures(kAttributeList), kTypedUserFailures,
    failure_list({Failure{0, cat::invalid_dir_quota_value}, Failure{VRA_ERR_MISSING, cat::missing_user_type_value},
                 Failure{0, cat::failed_to_update_metadata}}));
constexpr Failure kGetRightsFailures[] = {{0, cat::failed_to_get_list_of_trustees},
                                          {0, cat::failed_to_fetch_fdn_from_vru}};
// SetRights lists the failures of its array, flag and rights readers, of the open, and the -1 of a
// partly failed update.
constexpr auto kSetRightsFailures =
    failure_list(list_failures(kTrusteesTexts), list_failures(kTrusteeFlagList), list_failures(kRightList),
                failure_list({kOpenFailure, Failure{-1, cat::failed_to_update_trustees}}));
constexpr auto kGetIrmFailures = failure_list(
    list_failures(kRequestFlagList), kTypedUserFailures,
    failure_list({Failure{kErrUserType, cat::invalid_user_type_value}, kOpenFailure, Failure{0, cat::failed_to_get_irm},
                 Failure{0, cat::failed_to_get_effective_rights_of_user}}));
constexpr auto kSetIrmFailures =
    failure_list(list_failures(kRightList), failure_list({Failure{0, cat::failed_to_update_irm}}));
constexpr Failure kEffectiveRightsFailures[] = {{0, cat::failed_to_get_effective_rights_of_all_users},
                                                {0, cat::failed_to_fetch_fdn_from_vru}};

// Operations 101 to 107, each with its reader, work and answer writer; SetInformation and SetIRM
// have no answer writer. SetRights alone names setrights_json again after its effect and
// kSetRightsAnswer again in its description, so a failed SetRights still lists its items.
constexpr Operation kPropertiesOperations[] = {
    {101, "GetInformation", nullptr, ff_get_default_properties_data, ff_get_information, information_json,
     {kPathRequest, kInformationAnswer, Access::anyone, kGetInformationFailures}},
    {102, "SetInformation", nullptr, get_setinformation_data, ff_set_information, nullptr,
     {kSetInformationRequest, {}, Access::anyone, kSetInformationFailures}, Effect::changes_state},
    {103, "GetRights", nullptr, ff_get_default_properties_data, ff_list_trustees, trustees_json,
     {kPathRequest, kTrusteesAnswer, Access::anyone, kGetRightsFailures}},
    {104, "SetRights", nullptr, get_setrights_data, ff_update_trustees, setrights_json,
     {kSetRightsRequest, kSetRightsAnswer, Access::anyone, kSetRightsFailures, kSetRightsAnswer},
     Effect::changes_state, setrights_json},
    {105, "GetIRM", nullptr, get_getirm_data, ff_get_irm, irm_json,
     {kGetIrmRequest, kIrmAnswer, Access::anyone, kGetIrmFailures}},
    {106, "SetIRM", nullptr, get_setirm_data, ff_set_irm, nullptr,
     {kSetIrmRequest, {}, Access::anyone, kSetIrmFailures}, Effect::changes_state},
    {107, "GetEffectiveRights", nullptr, ff_get_default_properties_data, ff_get_effective_rights, trustees_json,
     {kPathRequest, kTrusteesAnswer, Access::anyone, kEffectiveRightsFailures}},
};


}  // namespace

// Ties together the allocation and release of PropertiesData, the caller-dn reader, the operation
// table and the shared failure rows.
constinit const Sphere ff_properties_sphere = {
    .name = "ff_properties_sphere",
    .area = "properties",
    .allocate = allocate_instance<PropertiesData>,
    .release = release_instance<PropertiesData>,
    .operations = kPropertiesOperations,
    .read_identity = read_properties_identity,
    .operation_failure = "Failed to extract/convert '%s'",
    .failure_keys = properties_failure_keys,
    .identity = ff_identity,
    .failures = kPropertiesFailures,
    .failure_fields = kPropertiesFailureKeys,
};

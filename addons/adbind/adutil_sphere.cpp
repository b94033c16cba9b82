// adutil_sphere: joins the server to an Active Directory domain through the
// volume manager's HRPT_JoinServerToAD. One operation, JoinServerToAD (2001).
#include "adutil_sphere.h"

#include "binding.h"
#include "convert.h"
#include "identity.h"
#include "json.h"
#include "keys.h"
#include "log.h"
#include "reader.h"
#include "sphere.h"
#include "text.h"
#include "work_frame.h"

// Stays 0 until the entry point is bound. check_library reads it before and after trying to bind,
// so a request made after a failed start-up load tries to bind once more.
std::atomic<uint8_t> is_adbind_hrpt_loaded{0};

void load_adbind_hrpt_functions() {
  // The one row pairs the symbol name with the address of the function pointer that
  // bind_entry_points fills in. Being static, the table lives past the call.
  static const BindingRow rows[] = {{"HRPT_JoinServerToAD", reinterpret_cast<void**>(&HRPT_JoinServerToAD)}};
  bind_entry_points("libhrpt.so", rows, is_adbind_hrpt_loaded, "Successfully loaded %s", true);
}

namespace {

// Codes this sphere records itself: VRA_ERR_IPV4 when the DNS address is not accepted by
// validate_ipv4, and VRA_ERR_UID_RANGE when the requested user-id range is refused. Both are also
// listed in kJoinFailures.
enum : int {
  VRA_ERR_IPV4 = 40029,
  VRA_ERR_UID_RANGE = 40032,
};
// Bits of AdutilData::flags, set by the reader from the two boolean keys. join_server_to_AD turns
// each bit into a 0 or 1 int for HRPT_JoinServerToAD.
constexpr uint64_t kGenerateUids = 1u << 0;
constexpr uint64_t kUsePrecreatedObject = 1u << 1;

// One request's state: read_adutil_identity and read_join fill it from the request object, and
// join_server_to_AD passes the fields on to HRPT_JoinServerToAD. The text fields are fixed
// buffers, and read_text reads into them with one byte to spare.
struct AdutilData : InstanceData {
  char guid[VRA_GUID_TEXT_SIZE];
  char dn[VRA_DN_SIZE];
  char user[20];
  char password[128];
  char domain[128];
  // Twenty bytes leaves room for a dotted IPv4 text, which is at most 15 characters.
  char dns_address[20];
  char container[256];
  char group[256];
  uint64_t flags;
  // The user ids are read only when kGenerateUids is set. The join logs them and passes them to
  // HRPT in either case.
  uint32_t first_uid;
  uint32_t last_uid;
};

// The sphere's precheck. It binds lazily if the flag is still 0 and returns 0 once bound.
// Otherwise it records VRA_ERR_LIBRARY, the one entry in kAdutilFailures.
int check_library(napi_env, InstanceData* data) {
  if (is_adbind_hrpt_loaded.load(std::memory_order_acquire) == 0) load_adbind_hrpt_functions();
  if (is_adbind_hrpt_loaded.load(std::memory_order_acquire) != 0) return 0;
  return record_failure(data, VRA_ERR_LIBRARY, cat::hrpt_library_not_available, "", "HRPT library not available");
}

int read_adutil_identity(napi_env env, napi_value request, InstanceData* base) {
  auto* data = static_cast<AdutilData*>(base);
  // The guid is read through get_guid_data into data->guid.
  return read_identity_key(env, request, data, get_guid_data, comn_keys[comn_key::guid], data->guid);
}

// Text keys are read into their fields with room for one character less
// than the field holds (userName 18 characters in 20 bytes, and so on).
int read_text(napi_env env, napi_value request, InstanceData* data, const char* key, char* field, size_t field_size) {
  // Returns 1 when read_request_key reports a negative result, after it has recorded the failure,
  // and 0 otherwise. Callers can therefore chain reads with || and stop at the first failure.
  return read_request_key(env, request, data, key, Presence::required, [&] {
           return get_named_property_to_string(env, request, key, field, field_size - 1);
         }) < 0;
}

// The join changes the server's state: its flags and user ids are read
// strictly (a mistyped value, or a user id that is not a whole number within
// 0 .. 2^32 - 1, is refused rather than read as false or 0).
int read_flag(napi_env env, napi_value request, InstanceData* data, const char* key, bool* value) {
  return read_typed_key(env, request, data, key, Presence::required, value) < 0;
}

int read_uid(napi_env env, napi_value request, InstanceData* data, const char* key, uint32_t* uid) {
  return read_typed_key(env, request, data, key, Presence::required, uid) < 0;
}

// Before reading any value, it checks that all eight keys are present, so a missing key is
// reported by name. It then reads the texts, checks the DNS address, reads container and group,
// then the UID flag with its range, and last the pre-created flag. Returns 0, or the failure
// result.
int get_join_server_to_ad_data(napi_env env, napi_value request, AdutilData* data) {
  const char* group_key = adutil_keys[adutil_key::ADSupervisorGroup];
  const char* container_key = adutil_keys[adutil_key::container];
  const char* dns_key = adutil_keys[adutil_key::dnsIP];
  const char* domain_key = adutil_keys[adutil_key::domain];
  const char* generate_key = adutil_keys[adutil_key::generateADUID];
  const char* password_key = comn_keys[comn_key::password];
  const char* user_key = comn_keys[comn_key::userName];
  const char* precreated_key = adutil_keys[adutil_key::usePreCreatedObject];
  // startUID and endUID are not in this list because they are needed only when generateADUID is
  // true.
  for (const char* key : {group_key, container_key, dns_key, domain_key, generate_key, password_key, user_key,
                          precreated_key}) {
    if (!validate_key(env, request, key, false))
      return record_failure(data, VRA_ERR_MISSING, cat::data_received_does_not_contain, key,
                            "Data received does not contain %s", key);
  }
  if (read_text(env, request, data, user_key, data->user, sizeof data->user) ||
      read_text(env, request, data, password_key, data->password, sizeof data->password) ||
      read_text(env, request, data, domain_key, data->domain, sizeof data->domain) ||
      read_text(env, request, data, dns_key, data->dns_address, sizeof data->dns_address))
    return -1;
  // validate_ipv4 must return exactly 1; any other result refuses the request before the remaining
  // keys are read.
  if (validate_ipv4(data->dns_address) != 1)
    return record_failure(data, VRA_ERR_IPV4, cat::invalid_ip_received, "", "Invalid IP received");
  if (read_text(env, request, data, container_key, data->container, sizeof data->container) ||
      read_text(env, request, data, group_key, data->group, sizeof data->group))
    return -1;
  bool generate = false, precreated = false;
  if (read_flag(env, request, data, generate_key, &generate)) return -1;
  if (generate) {
    data->flags |= kGenerateUids;
    // Worked cases: start 1000 and end 2000 pass. Start 1000 and end 1000 are refused because the
    // range is empty. Start 0 and end 50 are refused. The bounds check runs only after both ids
    // have been read.
    if (read_uid(env, request, data, adutil_keys[adutil_key::startUID], &data->first_uid) ||
        read_uid(env, request, data, adutil_keys[adutil_key::endUID], &data->last_uid))
      return -1;
    // A range containing 0 would map directory users to root.
    if (data->first_uid >= data->last_uid || data->first_uid == 0)
      return record_failure(data, VRA_ERR_UID_RANGE, cat::invalid_uid_range_provided, "", "Invalid UID range provided");
  }
  // The pre-created flag is read whether or not user ids are generated.
  if (read_flag(env, request, data, precreated_key, &precreated)) return -1;
  if (precreated) data->flags |= kUsePrecreatedObject;
  return 0;
}

int read_join(napi_env env, napi_value request, InstanceData* base) {
  auto* data = static_cast<AdutilData*>(base);
  // The distinguished name is read first; join_server_to_AD uses it later to authorise the caller.
  if (read_identity_key(env, request, data, get_dn_data, comn_keys[comn_key::dn], data->dn) != 0) return -1;
  if (get_join_server_to_ad_data(env, request, data) != 0) {
    VRA_LOG_ERROR("Failed to get create AD Util data for joining server to AD.");
    return -1;
  }
  return 0;
}

// Runs the join: it authorises the caller by DN, logs the inputs with the password masked, and
// calls HRPT. A nonzero HRPT result becomes the request's failure, with that result as its code.
void join_server_to_AD(napi_env, void* raw) {
  auto* data = instance_of<AdutilData>(raw);
  FsUidScope fsuid;  // gives the thread its previous file-system user id back
  // When authorisation is refused, HRPT is never called. fsuid still restores the thread's
  // file-system user id on this early return.
  if (!authorise_caller(data, Authorise::by_dn, data->dn, fsuid)) return;
  const int generate = (data->flags & kGenerateUids) ? 1 : 0;
  const int precreated = (data->flags & kUsePrecreatedObject) ? 1 : 0;
  VRA_LOG_INFO("UN: %s P: %s Domain: %s Ip: %s", data->user, "****", data->domain, data->dns_address);
  VRA_LOG_INFO("Grp: %s Cont: %s", data->group, data->container);
  VRA_LOG_INFO("startUID: %u  endUID: %u", data->first_uid, data->last_uid);
  VRA_LOG_INFO("adGuid: %d preCreated: %d", generate, precreated);
  // The argument order differs from the field order: the container comes before the DNS address,
  // and the pre-created flag before the generate flag.
  int32_t rc = HRPT_JoinServerToAD(data->user, data->password, data->domain, data->container, data->dns_address,
                                   precreated, generate, data->first_uid, data->last_uid, data->group);
  if (rc != 0) {
    set_failure(data, rc, cat::failed_to_join_server_to_ad, "", "Failed to join server to AD");
    VRA_LOG_ERROR("Failed to join server to AD domain due to error %d", rc);
  }
}

// The completion is sphere_work_complete_ext, unchanged.
void adutil_work_complete_ext(napi_env env, napi_status status, void* raw) {
  sphere_work_complete_ext(env, status, raw);
}

// ---- description -------------------------------------------------------------------

constexpr Field kAdutilIdentity[] = {field::text(comn_keys[comn_key::guid], VRA_GUID_TEXT_SIZE - 1)};
// The texts are cut to their fields (read_text), so no length is refused;
// the user ids are read only with generateADUID.
constexpr Field kJoinRequest[] = {
    field::text(comn_keys[comn_key::dn], VRA_DN_SIZE - 1),
    field::text(adutil_keys[adutil_key::ADSupervisorGroup]),
    field::text(adutil_keys[adutil_key::container]),
    field::text(adutil_keys[adutil_key::dnsIP]),  // an IPv4 address
    field::text(adutil_keys[adutil_key::domain]),
    field::boolean(adutil_keys[adutil_key::generateADUID]),
    field::text(comn_keys[comn_key::password]),
    field::text(comn_keys[comn_key::userName]),
    field::boolean(adutil_keys[adutil_key::usePreCreatedObject]),
    field::number(adutil_keys[adutil_key::startUID], Need::optional, 0, UINT32_MAX),
    field::number(adutil_keys[adutil_key::endUID], Need::optional, 0, UINT32_MAX),
};
// Codes and categories the join may record. The last two, authorisation and the HRPT call, carry 0
// here.
constexpr Failure kJoinFailures[] = {
    {VRA_ERR_IPV4, cat::invalid_ip_received},
    {VRA_ERR_UID_RANGE, cat::invalid_uid_range_provided},
    {0, cat::failed_to_validate_credentials_or_authorize_user},
    {0, cat::failed_to_join_server_to_ad},
};
constexpr Failure kAdutilFailures[] = {{VRA_ERR_LIBRARY, cat::hrpt_library_not_available}};

// The sphere's single operation, 2001. read_join parses the request and join_server_to_AD performs
// it. It needs supervisor access and is marked as changing state.
constexpr Operation kAdutilOperations[] = {
    {2001, "JoinServerToAD", nullptr, read_join, join_server_to_AD, nullptr,
     {kJoinRequest, {}, Access::supervisor, kJoinFailures}, Effect::changes_state},
};


}  // namespace

// Gathers the per-request allocator and releaser, the precheck, identity reader, completion and
// failure lists around the operation table. Being constinit, it is set up during static
// initialisation.
constinit const Sphere adutil_sphere = {
    .name = "adutil_sphere",
    .area = "AD util",
    .allocate = allocate_instance<AdutilData>,
    .release = release_instance<AdutilData>,
    .operations = kAdutilOperations,
    .precheck = check_library,
    .read_identity = read_adutil_identity,
    .complete = adutil_work_complete_ext,
    .identity = kAdutilIdentity,
    .failures = kAdutilFailures,
};

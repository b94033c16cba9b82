// jrh_junction_sphere's descriptor and table (rows.h).
#include "junction_sphere.h"
#include "keys.h"
#include "listing.h"
#include "rows.h"
#include "sphere.h"

namespace {

// Every row of this sphere requires a supervisor.
constexpr auto kSupervisor = Access::supervisor;
// Marks the rows that change state; row 106 omits it.
constexpr auto kChanges = Effect::changes_state;

// Each text limit is its JunctionData buffer size minus one, which leaves room for the terminator.
constexpr Field kSource = field::text(properties_keys[properties_key::source], JRH_PATH_SIZE - 1);
constexpr Field kTarget = field::text(jrh_keys[jrh_key::target], JRH_PATH_SIZE - 1);
constexpr Field kName = field::text(comn_keys[comn_key::name], JRH_NAME_SIZE - 1);
// The target type and the lookup type may be left out of a request.
constexpr Field kTargetType = field::text(jrh_keys[jrh_key::targetType], JRH_TYPE_SIZE - 1, Need::optional);
constexpr Field kLookupType = field::text(jrh_keys[jrh_key::targetLookupType], JRH_TYPE_SIZE - 1, Need::optional);
// Shared by create (101) and change target (104), which take the same keys.
constexpr Field kTargetedRequest[] = {kSource, kTarget, kName, kTargetType, kLookupType};
constexpr Field kDeleteRequest[] = {kSource, kName};
// Rename takes the delete keys plus newJuncName.
constexpr Field kRenameRequest[] = {kSource, kName,
                                    field::text(jrh_keys[jrh_key::newJuncName], JRH_NAME_SIZE - 1)};
constexpr Field kScanRequest[] = {field::text(comn_keys[comn_key::volumeName], JRH_NAME_SIZE - 1)};
// Rows 101 to 104 answer the junction's name, and row 105 answers the volume name.
constexpr Field kNameAnswer[] = {field::text(comn_keys[comn_key::name])};
constexpr Field kVolumeAnswer[] = {field::text(comn_keys[comn_key::volumeName])};

// A failed call answers the library's status with the operation's row.
constexpr Failure kCreateFailures[] = {{0, cat::failed_to_create_jrh_junction}};
constexpr Failure kDeleteFailures[] = {{0, cat::failed_to_delete_jrh_junction}};
constexpr Failure kRenameFailures[] = {{0, cat::failed_to_rename_jrh_junction}};
constexpr Failure kChangeFailures[] = {{0, cat::failed_to_change_target_of_jrh_junction}};
constexpr Failure kScanFailures[] = {{0, cat::failed_to_scan_jrh_junction}};

// One row per operation: its number, name, request reader, work, answer writer, and a description
// made of the request fields, answer fields, access and failures. Every row but 106 is marked as
// changing state.
constexpr Operation kJunctionOperations[] = {
    {101, "CreateJRHJunction", nullptr, get_create_junction_data, create_jrh_junction, junction_name_answer,
     {kTargetedRequest, kNameAnswer, kSupervisor, kCreateFailures}, kChanges},
    {102, "DeleteJRHJunction", nullptr, get_delete_junction_data, delete_jrh_junction, junction_name_answer,
     {kDeleteRequest, kNameAnswer, kSupervisor, kDeleteFailures}, kChanges},
    {103, "RenameJRHJunction", nullptr, get_rename_junction_data, rename_jrh_junction, junction_name_answer,
     {kRenameRequest, kNameAnswer, kSupervisor, kRenameFailures}, kChanges},
    {104, "ChangeTargetOfJRH", nullptr, get_change_target_data, change_target_jrh_junction, junction_name_answer,
     {kTargetedRequest, kNameAnswer, kSupervisor, kChangeFailures}, kChanges},
    {105, "ScanVolume", nullptr, get_scan_volume_data, scan_volume, volume_name_answer,
     {kScanRequest, kVolumeAnswer, kSupervisor, kScanFailures}, kChanges},
    {106, "ListJRHJunctions", nullptr, get_junctions_data, list_jrh_junctions, junction_text_answer,
     {jrh_listing::kRequest, jrh_listing::kAnswer, kSupervisor, jrh_listing::kFailures}},
};

// A failed answer names the junction once its name was read.
void junction_failure_keys(napi_env env, InstanceData* base, napi_value result) {
  // A failure that comes before the name was read adds no name to the answer.
  if (junction_of(base)->name_read) junction_name_answer(env, base, result);
}

// The tag of the row; no file-system error name replaces a description.
void junction_work_complete(napi_env env, napi_status status, void* raw) {
  // The tag is set before the shared completion builds the answer; a null instance goes straight
  // to sphere_work_complete.
  if (raw != nullptr) set_error_tag(static_cast<InstanceData*>(raw));
  sphere_work_complete(env, status, raw);
}

// The caller's dn, limited to VRA_DN_SIZE - 1 bytes.
constexpr Field kIdentity[] = {field::text(comn_keys[comn_key::dn], VRA_DN_SIZE - 1)};
// The failure answered when the caller cannot be validated or authorised.
constexpr Failure kFailures[] = {{0, cat::failed_to_validate_credentials_or_authorize_user}};
// The name is optional in a failure answer, because junction_failure_keys adds it only once it was
// read.
constexpr Field kFailureFields[] = {field::text(comn_keys[comn_key::name], Need::optional)};

}  // namespace

// Ties JunctionData's allocation and release, the operation table, the dn reader, the completion
// step and the failure keys into one descriptor.
constinit const Sphere jrh_junction_sphere = {
    .name = "jrh_junction_sphere",
    .area = "junction",
    .allocate = allocate_instance<JunctionData>,
    .release = release_instance<JunctionData>,
    .operations = kJunctionOperations,
    .read_identity = read_jrh_dn<JunctionData>,
    .complete = junction_work_complete,
    .failure_keys = junction_failure_keys,
    .unknown_operation = "unknown operation.",
    .identity = kIdentity,
    .failures = kFailures,
    .failure_fields = kFailureFields,
};

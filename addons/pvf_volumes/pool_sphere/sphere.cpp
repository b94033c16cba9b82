// pvf_pool_sphere's descriptor and table; the rows are in listing.cpp,
// changes.cpp and settings.cpp (rows.h).
#include "rows.h"

#include "json.h"
#include "keys.h"
#include "sphere.h"
#include "sphere_exports.h"
#include "storage_frame.h"

namespace {

// A failed answer names the pool, then the volume, it was about (a media
// upgrade that was tried names the media type asked for after them: its
// row's failure_answer).
void pool_failure_keys(napi_env env, InstanceData* base, napi_value result) {
  // The sphere allocates every instance as PoolData (allocate_instance<PoolData> in
  // pvf_pool_sphere below), and the cast relies on that.
  auto* d = static_cast<PoolData*>(base);
  // An empty name is left out of the answer, so a failure that came before the name was read, or a
  // row that reads no pool name (TestADConnection reads only a user name and password), answers
  // without the key; kPoolFailureKeys marks it optional for that reason.
  if (d->poolName[0] != '\0') pool_name_answer(env, d, result);
  // DeletedVolumeAction is the settings row that reads `volumeName`, so its failures name the
  // volume. The volume comes after the pool, in the same order kPoolFailureKeys lists the two
  // keys.
  if (d->volumeName[0] != '\0') create_field_utf8(env, result, comn_keys[comn_key::volumeName], d->volumeName);
}

// What most rows read and answer: the pool's name.
constexpr Field kPoolName[] = {object_name(pool_keys[pool_key::poolName])};
// The answer of the rows whose answer function is pool_name_answer, such as CreatePool,
// DeletePool, SetPoolWatermark, UpdatePoolYQR and PoolADJoin. The answer is the pool's name alone.
constexpr Field kPoolNameAnswer[] = {field::text(pool_keys[pool_key::poolName])};
// The description of what pool_failure_keys writes, given to the sphere as failure_fields. Both
// keys are optional because each is written only when its name is not empty. The writer and this
// list must stay in step when either changes.
constexpr Field kPoolFailureKeys[] = {
    field::text(pool_keys[pool_key::poolName], Need::optional),
    field::text(comn_keys[comn_key::volumeName], Need::optional),
};

// Every row is a supervisor's: each work function authorises its caller as one.
constexpr auto kSupervisor = Access::supervisor;

// Each row carries a number, a name and an optional worker description. It then names the reader
// of the request, the work function run on it, and the answer function. Next come the request and
// answer fields, the access, and the failures. A row may add its effect, a failure answer and a
// per-device size in sectors. The numbers run from 101 to 125 in table order, with no gap.
// TestADConnection has no answer function and an empty answer description, so it answers only
// success or failure. For UpgradePoolMedia, `{kUpgradedAnswer + 1, 1}` describes the single field
// from the answer's second entry on. That field is `mediaType`, the one key that media_type_answer
// writes on failure.
constexpr Operation kPoolOperations[] = {
    {101, "FetchPoolsOnServer", "worker to list pools", get_pool_list_data, get_pool_list, text_answer,
     {kPoolListRequest, kPoolListAnswer, kSupervisor, kPoolListFailures}},
    {102, "FetchPoolInfo", nullptr, get_inline_pool_name_data, get_pool_info, text_answer,
     {kPoolName, kPoolInfoAnswer, kSupervisor, kPoolInfoFailures}},
    {103, "FetchClusterPoolName", "worker to get cluster pool name", get_cluster_pool_name_data, get_cluster_pool_name,
     cluster_names_answer, {kPoolName, kClusterNamesAnswer, kSupervisor, kClusterNamesFailures}},
    // Each device of the list gives at least 12 MiB to a new pool, 10 MiB to a pool grown or moved.
    {104, "CreatePool", "worker to create pool", get_create_pool_data, create_pool, pool_name_answer,
     {kCreatePoolRequest, kPoolNameAnswer, kSupervisor, kCreatePoolFailures}, Effect::changes_state, nullptr,
     sectors_of_mib(12)},
    {105, "DeletePool", nullptr, get_inline_pool_name_data, delete_pool, pool_name_answer,
     {kPoolName, kPoolNameAnswer, kSupervisor, kDeletePoolFailures}, Effect::changes_state},
    {106, "ChangePoolState", nullptr, get_change_pool_state_data, change_pool_state, pool_state_answer,
     {kChangePoolStateRequest, kPoolStateAnswer, kSupervisor, kChangePoolStateFailures}, Effect::changes_state},
    {107, "SetPoolWatermark", nullptr, get_pool_watermark_set_data, set_pool_watermark, pool_name_answer,
     {kWatermarkRequest, kPoolNameAnswer, kSupervisor, kWatermarkFailures}, Effect::changes_state},
    {108, "GetPoolExtMetadata", nullptr, get_inline_pool_name_data, get_pool_ext_metadata, ext_metadata_answer,
     {kPoolName, kExtMetadataAnswer, kSupervisor, kExtMetadataFailures}},
    {109, "PoolFstrim", nullptr, get_inline_pool_name_data, pool_fstrim, trimmed_answer,
     {kPoolName, kTrimmedAnswer, kSupervisor, kFstrimFailures}, Effect::changes_state},
    {110, "ChangePoolSize", nullptr, get_change_pool_size_data, change_pool_size, pool_name_answer,
     {kChangePoolSizeRequest, kPoolNameAnswer, kSupervisor, kChangePoolSizeFailures}, Effect::changes_state, nullptr,
     sectors_of_mib(10)},
    {111, "UpgradePoolMedia", nullptr, get_upgrade_pool_media_data, upgrade_pool_media, upgraded_answer,
     {kUpgradeMediaRequest, kUpgradedAnswer, kSupervisor, kUpgradeMediaFailures, {kUpgradedAnswer + 1, 1}},
     Effect::changes_state, media_type_answer},
    {112, "FetchDeletedVolumesOnPool", nullptr, get_inline_pool_name_data, get_deleted_volumes_on_pool,
     deleted_volumes_answer, {kPoolName, kDeletedVolumesAnswer, kSupervisor, kDeletedVolumesFailures}},
    {113, "DeletedVolumeAction", nullptr, get_deleted_volume_action_data, deleted_volume_action, deleted_volume_answer,
     {kDeletedVolumeActionRequest, kDeletedVolumeAnswer, kSupervisor, kDeletedVolumeActionFailures},
     Effect::changes_state},
    {114, "RenamePool", nullptr, get_rename_pool_data, rename_pool, renamed_answer,
     {kRenamePoolRequest, kRenamedAnswer, kSupervisor, kRenamePoolFailures}, Effect::changes_state},
    {115, "UpdatePoolYQR", nullptr, get_update_pool_yqr_data, update_pool_yqr, pool_name_answer,
     {kUpdateYQRRequest, kPoolNameAnswer, kSupervisor, kUpdateYQRFailures}, Effect::changes_state},
    {116, "TestADConnection", nullptr, get_test_ad_connection_data, test_ad_connection, nullptr,
     {kTestADRequest, {}, kSupervisor, kTestADFailures}},
    {117, "GetADDomainDetails", nullptr, get_ad_domain_details_data, get_ad_domain_details, ad_domain_answer,
     {kADDetailsRequest, kADDomainAnswer, kSupervisor, kADDetailsFailures}},
    {118, "PoolADJoin", nullptr, get_pool_join_ad_data, pool_ad_join, pool_name_answer,
     {kADJoinRequest, kPoolNameAnswer, kSupervisor, kADJoinFailures}, Effect::changes_state},
    {119, "MovePool", nullptr, get_move_pool_data, move_pool, pool_name_answer,
     {kMovePoolRequest, kPoolNameAnswer, kSupervisor, kMovePoolFailures}, Effect::changes_state, nullptr,
     sectors_of_mib(10)},
    {120, "GetPoolMoveInfo", nullptr, get_pool_name_data, get_pool_move_info, move_info_answer,
     {kPoolName, kMoveInfoAnswer, kSupervisor, kMoveInfoFailures}},
    {121, "FinalizePoolMove", nullptr, get_pool_name_data, finalize_pool_move, move_finalized_answer,
     {kPoolName, kMoveFinalizedAnswer, kSupervisor, kFinalizeMoveFailures}, Effect::changes_state},
    {122, "PoolFstrimState", nullptr, get_pool_name_data, get_pool_fstrim_state, fstrim_state_answer,
     {kPoolName, kFstrimStateAnswer, kSupervisor, kFstrimStateFailures}},
    {123, "ModifyPoolAutoDiscard", nullptr, get_modify_pool_autodiscard_data, modify_pool_autodiscard,
     autodiscard_answer, {kAutoDiscardRequest, kAutoDiscardAnswer, kSupervisor, kAutoDiscardFailures},
     Effect::changes_state},
    {124, "FetchPoolDeviceList", nullptr, get_pool_name_data, get_pool_device_list, pool_devices_answer,
     {kPoolName, kPoolDevicesAnswer, kSupervisor, kPoolDevicesFailures}},
    {125, "CheckPoolForADJoin", nullptr, get_pool_name_data, check_pool_for_ad_join, ad_readiness_answer,
     {kPoolName, kADReadinessAnswer, kSupervisor, kADReadinessFailures}},
};

// The sphere's completion slot. The completion is passed unchanged to sphere_work_complete_ext,
// with its status and instance.
void pool_work_complete_ext(napi_env env, napi_status status, void* raw) {
  sphere_work_complete_ext(env, status, raw);
}


}  // namespace

// Because of constinit, the descriptor must be built by constant initialisation, so it is complete
// before any dynamic initialiser in another file reads it. The operations, failure keys and
// failure fields come from this file. The precheck, identity reader, identity and failures are the
// storage frame's shared ones.
constinit const Sphere pvf_pool_sphere = {
    .name = "pvf_pool_sphere",
    .area = "pool",
    .allocate = allocate_instance<PoolData>,
    .release = release_instance<PoolData>,
    .operations = kPoolOperations,
    .precheck = storage_precheck,
    .read_identity = read_storage_guid,
    .operation_failure = "Failed to extract/convert 'operation. Retry.'",
    .complete = pool_work_complete_ext,
    .failure_keys = pool_failure_keys,
    .unknown_operation = "A request has been received for an unknown operation.",
    .identity = kStorageIdentity,
    .failures = kStorageFailures,
    .failure_fields = kPoolFailureKeys,
};

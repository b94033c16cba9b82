// pvf_partition_sphere: the partitions the volume manager knows (operations
// 601 to 605): listing, information, deleting, expanding and relabelling.
#include "partition_sphere.h"

#include <strings.h>
#include <uuid/uuid.h>

#include <cstring>

#include "json.h"
#include "keys.h"
#include "log.h"
#include "owned.h"
#include "reader.h"
#include "sphere_exports.h"
#include "storage_flags.h"
#include "storage_frame.h"
#include "text.h"

// The buffer is zeroed first, so a shorter name from the library stays terminated. When
// HRPT_PartTypeToString is not resolved, the code is written in decimal instead: type 7 becomes
// "7".
void partition_type_text(uint32_t type, char* text) {
  memset(text, 0, HRPT_PART_TYPE_SIZE);
  if (HRPT_PartTypeToString != nullptr) HRPT_PartTypeToString(type, text);
  else format_text(text, HRPT_PART_TYPE_SIZE, "%u", type);
  // Forcing the last byte to zero keeps the text terminated even when the library fills all
  // HRPT_PART_TYPE_SIZE bytes.
  text[HRPT_PART_TYPE_SIZE - 1] = '\0';
}

namespace {

// Type code of partitions that never answer a mirror, whatever RAID they name.
constexpr uint32_t kNoMirrorType = 463;

}  // namespace

namespace {

// One writer serves both outputs: Out is either the N-API object wrapper or the JsonText builder.
// Both answers therefore carry the same keys in the same order, and that order is the one
// partition_record describes. A field added, removed or moved here must change there too.
template <class Out>
void write_partition(Out& o, const hrpt_partition_record& r) {
  create_field_utf8(o, comn_keys[comn_key::name], r.name);
  create_field_utf8(o, partition_keys[partition_key::device], r.device_name);
  create_field_utf8(o, partition_keys[partition_key::pool], r.pool_name);
  create_field_utf8(o, partition_keys[partition_key::raid], r.raid_name);
  create_field_utf8(o, partition_keys[partition_key::label], r.label);
  // uuid_unparse writes 36 characters plus a terminator, so 37 zeroed bytes hold the GUID text.
  char guid[37] = {};
  uuid_unparse(r.guid, guid);
  create_field_utf8(o, partition_keys[partition_key::guid], guid);
  char type[HRPT_PART_TYPE_SIZE];
  partition_type_text(r.type, type);
  create_field_utf8(o, comn_keys[comn_key::type], type);
  // The mirror ID is "None" for the kNoMirrorType code or when no RAID is named. Otherwise the
  // RAID's name is answered as the mirror ID.
  if (r.type == kNoMirrorType || r.raid_name[0] == '\0')
    create_string_utf8(o, partition_keys[partition_key::mirrorID], "None");
  else
    create_field_utf8(o, partition_keys[partition_key::mirrorID], r.raid_name);
  add_partition_flags_to_json(o, r.flags);
  create_uint64_to_string_utf8(o, partition_keys[partition_key::start], r.start);
  // The record's size counts logical sectors and is answered in bytes. The multiplication happens
  // in 64 bits: 2048 sectors of 512 bytes answer as "1048576".
  create_uint64_to_string_utf8(o, partition_keys[partition_key::size], r.size * uint64_t{r.logical_sector_size});
  create_uint32(o, partition_keys[partition_key::major], r.major);
  create_uint32(o, partition_keys[partition_key::minor], r.minor);
  create_uint32(o, partition_keys[partition_key::logicalSectorSize], r.logical_sector_size);
  create_uint32(o, partition_keys[partition_key::restripePercent], r.restripe_percent);
  // Provisioning and sharing each pick row 1 of their word table when set and row 0 otherwise, so
  // both tables need exactly those two rows.
  create_string_utf8(o, partition_keys[partition_key::provisionType], provision_types[r.provisioning ? 1 : 0].name);
  create_string_utf8(o, partition_keys[partition_key::shared], shared_words[r.shared ? 1 : 0].name);
}

}  // namespace

// The N-API object is wrapped so the shared template can fill it. add_records_to_json also calls
// this once per record when it builds the partitions array.
void partition_info_json(napi_env env, napi_value object, const hrpt_partition_record& record) {
  NapiObject o{env, object};
  write_partition(o, record);
}

// Writes the same fields as partition_info_json, but into a JSON text rather than a JavaScript
// object.
void partition_info_text(JsonText& out, const hrpt_partition_record& record) { write_partition(out, record); }

namespace {

// These are the filter bits passed to HRPT_GetPartitionListAndMetadata. kFilterAll is used when
// the request gives no usable filter. kDeleteOptions is the fixed option word every delete passes.
enum : uint32_t {
  kFilterAll = 0x3,
  kFilterFreeSpace = 0x6,
  kFilterRaid = 0x8,
  kDeleteOptions = 0x1000000,
};

// The volume manager's answers that have rows of their own.
constexpr int32_t ZERR_HRPT_DEVICE_HAS_RAID = 23302;
// Each of these two codes has its own failure row below. Any other code falls to the row with code
// 0.
constexpr int32_t ZERR_HRPT_HAS_POOL = 23350;

// Holds per-request state. A reader fills the inputs on the main thread, a work function calls the
// volume manager, and an answer function writes the outputs. Each operation touches only its own
// fields.
struct PartitionData : StorageData {
  // The number of records in list, as HRPT_GetPartitionListAndMetadata reports it.
  int32_t count;
  uint64_t size;    // ExpandPartition: the new size in 512-byte sectors
  uint32_t filter;  // FetchPartitionList
  char partitionName[HRPT_NAME_SIZE];
  char label[HRPT_LABEL_SIZE];
  // Owns the record array the library returns for the listing.
  Owned<hrpt_partition_record> list;
  hrpt_partition_record info;  // FetchPartitionInfo, its name preset
};

// Recovers the request's PartitionData from the pointer N-API hands to the work and completion
// callbacks.
PartitionData* partition_of(void* raw) { return instance_of<PartitionData>(raw); }

// ---- readers ---------------------------------------------------------------

int read_partition_name(napi_env env, napi_value request, PartitionData* d) {
  // Reads partitionName with the storage spheres' standard wording into the fixed buffer. The
  // result is nonzero on failure.
  return read_object_name(env, request, d, partition_keys[partition_key::partitionName], d->partitionName);
}

// The filter's tokens, by the partitions they select.
constexpr NamedValue kFilterTokens[] = {{kFilterFreeSpace, "freespace"}, {kFilterRaid, "raid0"}, {kFilterRaid, "raid5"}};

// The tokens of kFilterTokens, in any letter case and separated by commas,
// select partitions; other tokens select nothing.
uint32_t filter_bits(const char* text) {
  // Example: "FreeSpace,raid5,bogus" gives 0x6 | 0x8 = 0xE. "bogus" on its own gives 0. The bits
  // of matched tokens accumulate.
  uint32_t filter = 0;
  while (*text != '\0') {
    // length runs to the next comma or the end. Requiring equal lengths stops "raid" from matching
    // "raid0". An empty token between two commas matches nothing.
    const size_t length = strcspn(text, ",");
    for (const NamedValue& token : kFilterTokens) {
      if (length == strlen(token.name) && strncasecmp(text, token.name, length) == 0) {
        filter |= static_cast<uint32_t>(token.value);
        break;
      }
    }
    text += length;
    // Exactly one comma is skipped. After a trailing comma the loop stops on the terminator.
    if (*text == ',') ++text;
  }
  return filter;
}

// `filter` is required; a value that is not a string, or an empty one,
// lists every partition. A string is read whole, so that no token is lost.
int get_partition_list_filter_data(napi_env env, napi_value request, InstanceData* base) {
  auto* d = static_cast<PartitionData*>(base);
  if (read_storage_dn(env, request, d)) return -1;
  const char* key = partition_keys[partition_key::filter];
  Owned<char> text;
  bool is_string = true;
  // The lambda turns the three not-a-string results into success with is_string cleared, so a
  // non-string value lists every partition instead of failing the request. Any other error code is
  // returned and fails it.
  if (read_request_key(env, request, d, key, Presence::required, [&] {
        char* raw = nullptr;
        const int rc = get_named_property_to_string_ext(env, request, key, &raw);
        // text takes the buffer before rc is inspected, so the buffer is released on every path.
        text.reset(raw);
        if (rc == VRA_ERR_FETCH || rc == VRA_ERR_TYPEOF || rc == VRA_ERR_NOT_STRING) {
          is_string = false;
          return 0;
        }
        return rc;
      }) < 0)
    return -1;
  // Example: true, null or "" gives kFilterAll (0x3), and "raid0" gives 0x8.
  d->filter = !is_string || text == nullptr || text.get()[0] == '\0' ? kFilterAll : filter_bits(text.get());
  return 0;
}

int get_partition_name_data(napi_env env, napi_value request, InstanceData* base) {
  return read_partition_name(env, request, static_cast<PartitionData*>(base));
}

int get_partition_info_data(napi_env env, napi_value request, InstanceData* base) {
  auto* d = static_cast<PartitionData*>(base);
  if (read_partition_name(env, request, d)) return -1;
  // HRPT_GetPartitionInfo is handed d->info with only its name set and fills in the rest, so the
  // name must be copied in before the work runs.
  copy_text(d->info.name, d->partitionName);
  return 0;
}

// A partition grows to any size (its row has no minimum).
constexpr SizeTexts kSizeTexts = {
    .not_a_number = kInvalidNumberText,
    .out_of_range = kNumberTextOutOfRange,
    .negative = {VRA_ERR_INVALID_NUMBER, cat::received_invalid_data_for, "Received negative value for %s as %s"},
    .too_small = kSizeTooSmall,
};

// `size`: a decimal text of bytes, turned into 512-byte sectors.
int get_expand_partition_data(napi_env env, napi_value request, InstanceData* base) {
  auto* d = static_cast<PartitionData*>(base);
  // The size is read only after the name succeeds. A failure in either makes this reader return
  // -1.
  return read_partition_name(env, request, d) ||
                 read_size_key(env, request, d, partition_keys[partition_key::size], kReaderTexts, kSizeTexts, &d->size)
             ? -1
             : 0;
}

// `label`: a text of at most 127 bytes; a longer one is cut.
int get_modify_partition_label_data(napi_env env, napi_value request, InstanceData* base) {
  auto* d = static_cast<PartitionData*>(base);
  const char* key = partition_keys[partition_key::label];
  // The read is bounded by sizeof d->label, and that bound is where a longer label gets cut.
  if (read_partition_name(env, request, d) || read_request_key(env, request, d, key, Presence::required, [&] {
        return get_named_property_to_string(env, request, key, d->label, sizeof d->label);
      }) < 0)
    return -1;
  return 0;
}

// ---- work functions ----------------------------------------------------------

constexpr CallFailure kDeleteFailures[] = {
    {ZERR_HRPT_DEVICE_HAS_RAID, cat::partition_has_raid_device_cannot_be_deleted},
    {0, cat::failed_to_delete_partition},
};
// Expansion failures are matched by code. A partition with a RAID device and one holding a pool
// each get their own message.
constexpr CallFailure kExpandFailures[] = {
    {ZERR_HRPT_DEVICE_HAS_RAID, cat::partition_has_raid_expansion_is_prohibited},
    {ZERR_HRPT_HAS_POOL, cat::partition_has_pool_use_pool_expand_options},
    {0, cat::failed_to_expand_partition},
};

void fetch_partition_list(napi_env, void* raw) {
  PartitionData* d = partition_of(raw);
  // The listing is authorised by the DN read from the request; every other operation here
  // authorises by GUID.
  storage_work(d, Authorise::by_dn, cat::failed_to_fetch_partition_list, "partitions",
               STORAGE_ENTRY(HRPT_GetPartitionListAndMetadata), [&] {
                 hrpt_partition_record* list = nullptr;
                 const int32_t rc = HRPT_GetPartitionListAndMetadata(&list, &d->count, d->filter, 0);
                 // d->list takes the array whatever rc says, so a list returned alongside an error
                 // is still released with the request.
                 d->list.reset(list);
                 return rc;
               });
}

void fetch_partition_info(napi_env, void* raw) {
  PartitionData* d = partition_of(raw);
  // d->info is filled in place and partition_answer reads it from there.
  storage_work(d, Authorise::by_guid, cat::failed_to_fetch_partition_info, d->partitionName,
               STORAGE_ENTRY(HRPT_GetPartitionInfo), [&] { return HRPT_GetPartitionInfo(&d->info); });
}

void delete_partition(napi_env, void* raw) {
  PartitionData* d = partition_of(raw);
  // Every delete passes kDeleteOptions. A partition that carries a RAID device gets its own
  // message.
  storage_work(d, Authorise::by_guid, kDeleteFailures, d->partitionName, STORAGE_ENTRY(HRPT_DeletePartition),
               [&] { return HRPT_DeletePartition(d->partitionName, kDeleteOptions); });
}

void expand_partition(napi_env, void* raw) {
  PartitionData* d = partition_of(raw);
  storage_work(d, Authorise::by_guid, kExpandFailures, d->partitionName, STORAGE_ENTRY(HRPT_ExpandPartition),
               [&] { return HRPT_ExpandPartition(d->partitionName, d->size, 0); });
}

void modify_partition_label(napi_env, void* raw) {
  PartitionData* d = partition_of(raw);
  storage_work(d, Authorise::by_guid, cat::failed_to_modify_partition_label, d->partitionName,
               STORAGE_ENTRY(HRPT_ModifyLabel), [&] { return HRPT_ModifyLabel(d->partitionName, d->label, 0); });
}

// ---- answers -------------------------------------------------------------------

void partitions_answer(napi_env env, InstanceData* base, napi_value result) {
  auto* d = static_cast<PartitionData*>(base);
  // The d->count records of d->list become the partitions array, each written by
  // partition_info_json.
  add_records_to_json(env, result, partition_keys[partition_key::partitions], d->list.get(), d->count,
                      partition_info_json);
}

void partition_answer(napi_env env, InstanceData* base, napi_value result) {
  auto* d = static_cast<PartitionData*>(base);
  napi_value o;
  // If the object cannot be made, the answer carries no partition key, only what the completion
  // writes.
  if (napi_create_object(env, &o) != napi_ok) {
    VRA_LOG_ERROR("Failed to create object to store partition info");
    return;
  }
  partition_info_json(env, o, d->info);
  if (napi_set_named_property(env, result, partition_keys[partition_key::partition], o) != napi_ok)
    VRA_LOG_ERROR("Failed to set partition info");
}

void partition_name_answer(napi_env env, InstanceData* base, napi_value result) {
  // This is the whole answer for delete, expand and relabel: the name the request gave.
  create_field_utf8(env, result, partition_keys[partition_key::partitionName],
                     static_cast<PartitionData*>(base)->partitionName);
}

// A failed answer names the partition it was about.
void partition_failure_keys(napi_env env, InstanceData* base, napi_value result) {
  // The key is added only once a name was read, so a request that failed before reading it answers
  // without partitionName.
  if (static_cast<PartitionData*>(base)->partitionName[0] != '\0') partition_name_answer(env, base, result);
}

// ---- descriptions ----------------------------------------------------------------

}  // namespace

// A partition as write_partition writes it (partition_info_json and
// partition_info_text alike).
constinit const Field partition_record[] = {
    field::text(comn_keys[comn_key::name]),
    field::text(partition_keys[partition_key::device]),
    field::text(partition_keys[partition_key::pool]),
    field::text(partition_keys[partition_key::raid]),
    field::text(partition_keys[partition_key::label]),
    field::text(partition_keys[partition_key::guid]),
    field::text(comn_keys[comn_key::type]),
    field::text(partition_keys[partition_key::mirrorID]),
    field::flags(comn_keys[comn_key::flags], partition_flag),
    field::text(partition_keys[partition_key::start]),
    field::text(partition_keys[partition_key::size]),
    field::number(partition_keys[partition_key::major]),
    field::number(partition_keys[partition_key::minor]),
    field::number(partition_keys[partition_key::logicalSectorSize]),
    field::number(partition_keys[partition_key::restripePercent]),
    field::word(partition_keys[partition_key::provisionType], provision_types),
    field::word(partition_keys[partition_key::shared], shared_words),
};

namespace {

// `filter` is read whatever its type: only a string selects.
constexpr Field kFilter = {.key = partition_keys[partition_key::filter],
                           .type = type::string | type::boolean | type::number | type::bigint | type::object |
                                   type::array | type::null};
// The listing request takes the DN and the filter. The requests below name the partition and add
// their own keys.
constexpr Field kListRequest[] = {kStorageDn, kFilter};
constexpr Field kPartitionName[] = {object_name(partition_keys[partition_key::partitionName])};
// size is a text of at most VRA_SIZE_TEXT_SIZE - 1 bytes, the decimal text the size reader parses.
constexpr Field kExpandRequest[] = {
    object_name(partition_keys[partition_key::partitionName]),
    field::text(partition_keys[partition_key::size], VRA_SIZE_TEXT_SIZE - 1),
};
constexpr Field kLabelRequest[] = {
    object_name(partition_keys[partition_key::partitionName]),
    field::text(partition_keys[partition_key::label]),
};

constexpr Field kListAnswer[] = {field::objects(partition_keys[partition_key::partitions], partition_record)};
constexpr Field kInfoAnswer[] = {field::object(partition_keys[partition_key::partition], partition_record)};
constexpr Field kNameAnswer[] = {field::text(partition_keys[partition_key::partitionName])};
// partitionName is optional here, matching partition_failure_keys, which writes it only when set.
constexpr Field kPartitionFailureKeys[] = {field::text(partition_keys[partition_key::partitionName], Need::optional)};

constexpr Failure kListFailures[] = {{0, cat::failed_to_fetch_partition_list}};
constexpr Failure kInfoFailures[] = {{0, cat::failed_to_fetch_partition_info}};
constexpr Failure kDeleteRowFailures[] = {
    {ZERR_HRPT_DEVICE_HAS_RAID, cat::partition_has_raid_device_cannot_be_deleted},
    {0, cat::failed_to_delete_partition},
};
// A partition's size has no minimum: a size is never too small.
constexpr Failure kExpandRowFailures[] = {
    {VRA_ERR_INVALID_NUMBER, cat::received_invalid_data_for},
    {ZERR_HRPT_DEVICE_HAS_RAID, cat::partition_has_raid_expansion_is_prohibited},
    {ZERR_HRPT_HAS_POOL, cat::partition_has_pool_use_pool_expand_options},
    {0, cat::failed_to_expand_partition},
};
constexpr Failure kLabelFailures[] = {{0, cat::failed_to_modify_partition_label}};

constexpr auto kSupervisor = Access::supervisor;

// Each row gives the code, the name, a third entry that is nullptr in every row here, then the
// reader, work and answer functions and the description block. The three operations that alter
// partitions are marked changes_state.
constexpr Operation kPartitionOperations[] = {
    {601, "FetchPartitionList", nullptr, get_partition_list_filter_data, fetch_partition_list, partitions_answer,
     {kListRequest, kListAnswer, kSupervisor, kListFailures}},
    {602, "FetchPartitionInfo", nullptr, get_partition_info_data, fetch_partition_info, partition_answer,
     {kPartitionName, kInfoAnswer, kSupervisor, kInfoFailures}},
    {603, "DeletePartition", nullptr, get_partition_name_data, delete_partition, partition_name_answer,
     {kPartitionName, kNameAnswer, kSupervisor, kDeleteRowFailures}, Effect::changes_state},
    {604, "ExpandPartition", nullptr, get_expand_partition_data, expand_partition, partition_name_answer,
     {kExpandRequest, kNameAnswer, kSupervisor, kExpandRowFailures}, Effect::changes_state},
    {605, "ModifyPartitionLabel", nullptr, get_modify_partition_label_data, modify_partition_label,
     partition_name_answer, {kLabelRequest, kNameAnswer, kSupervisor, kLabelFailures}, Effect::changes_state},
};

// This sphere's answers begin with `operation`, then `status`.
void partition_work_complete(napi_env env, napi_status, void* raw) {
  // Without an instance there is nothing to answer.
  if (raw == nullptr) return;
  PartitionData* d = partition_of(raw);
  napi_value result;
  // If begin_answer fails, nothing is written here.
  if (!begin_answer(env, d, &result)) return;
  // operation is written before write_envelope so that it leads the answer.
  create_field_utf8(env, result, comn_keys[comn_key::operation], d->operation_name);
  write_envelope(env, d, result);
  settle_request(env, d, result);
}

void partition_work_complete_ext(napi_env env, napi_status status, void* raw) {
  // Error fields are completed before the answer is built, so write_envelope sees them finished.
  if (raw != nullptr) finish_error_fields(partition_of(raw));
  partition_work_complete(env, status, raw);
}


}  // namespace

// Ties the pieces together: allocation and release of PartitionData, the operation table, the
// storage precheck, GUID identity, the completion above and partitionName as the failure key.
constinit const Sphere pvf_partition_sphere = {
    .name = "pvf_partition_sphere",
    .area = "partition",
    .allocate = allocate_instance<PartitionData>,
    .release = release_instance<PartitionData>,
    .operations = kPartitionOperations,
    .precheck = storage_precheck,
    .read_identity = read_storage_guid,
    .complete = partition_work_complete_ext,
    .failure_keys = partition_failure_keys,
    .identity = kStorageIdentity,
    .failures = kStorageFailures,
    .failure_fields = kPartitionFailureKeys,
};

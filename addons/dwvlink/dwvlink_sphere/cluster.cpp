/*
 * Reads and answers a DWV link cluster's settings. Two readers build records in the instance data
 * from a request. The cluster-info reader takes the pairing and auto-failover switches and an
 * optional list of transforms, each with search, replacement and description texts, a regex switch
 * and a generated key. The migration reader takes a resource name and cluster and node names. Work
 * functions run inside dwv_work: the setters send the built record with dwv_send, and the getters
 * fetch the cluster record by message through dwv_read and write JSON from it. A reader that fails
 * records its refusal and returns through dwv_read_failed.
 */
#include "cluster.h"

#include "keys.h"
#include "log.h"

using namespace dwv_cluster;

namespace {

// The switches are answered as the strings "true" and "false", not as JSON booleans.
const char* truth(bool value) { return value ? "true" : "false"; }

// A transform's texts: buffers of this size, a longer text cut to fit.
constexpr uint32_t kXformTextSize = 1024;

// One text of a transform element into a new buffer of the support library.
int read_xform_text(napi_env env, napi_value element, DwvData* data, const char* key, char** text) {
  *text = static_cast<char*>(DWVLIB_Alloc(kXformTextSize));
  // The buffer is stored in *text before the read, so on a failed conversion it stays attached to
  // the transform.
  if (!dwv_allocated(data, *text, "Memory allocation for a DWV xform text failed.")) return -1;
  const int rc = get_named_property_to_string(env, element, key, *text, kXformTextSize);
  if (rc == 0) return 0;
  VRA_LOG_ERROR("'%s' value could not be converted %d.", key, rc);
  // A missing key or a value of the wrong type is worded with the fetch text; any other conversion
  // failure uses the copy text. Both name the key.
  return refuse(data, rc == VRA_ERR_FETCH || rc == VRA_ERR_TYPEOF ? kDwvElementText.fetch : kDwvElementText.copy, key);
}

// One element of dwvXforms: a new transform at the head of the record's
// list (so that the list ends up in reverse request order), its texts, its
// switch and a new key.
int read_xform(napi_env env, napi_value element, DwvData* data) {
  // The transform is linked in before its texts are read, so a failure later in this element
  // leaves a partly filled transform in the list. For example, elements A, B and C end up as the
  // list C, B, A.
  dwv_cluster_record* record = data->cluster_rec.get();
  dwv_xform* xform = DWVLIB_AllocXform();
  if (!dwv_allocated(data, xform, "Memory allocation for DWV xform failed.")) return -1;
  dwv_store(xform->next, dwv_load<dwv_xform>(record->xforms));
  dwv_store(record->xforms, xform);
  const char* description = comn_keys[comn_key::description];
  if (read_xform_text(env, element, data, dwv_keys[dwv_key::searchValue], &xform->search) != 0 ||
      read_xform_text(env, element, data, dwv_keys[dwv_key::replacementValue], &xform->replacement) != 0)
    return -1;
  // The description is optional: it is read only when validate_key finds it on the element.
  if (validate_key(env, element, description, false) &&
      read_xform_text(env, element, data, description, &xform->description) != 0)
    return -1;
  bool use_regex = false;
  const char* regex = dwv_keys[dwv_key::useRegex];
  // The regex switch is converted with the request's strictness; a failure is refused with the
  // copy wording.
  if (get_named_property_to_bool(env, element, regex, &use_regex, strictness_of(data)) != 0)
    return refuse(data, kDwvElementText.copy, regex);
  xform->use_regex = use_regex ? 1 : 0;
  // A fresh key is made for every transform; the request never supplies one.
  DWVENG_CreateGuid(xform->key);
  return 0;
}

// The transforms of object's dwvXforms, if it has them.
int get_xform_input_data_from_array(napi_env env, napi_value object, DwvData* data) {
  const char* key = dwv_keys[dwv_key::dwvXforms];
  napi_value array;
  uint32_t length = 0;
  const int rc = read_request_array(env, object, data, key, Presence::optional, kXformArray, &array, &length);
  // Only a positive result goes on to read the elements; zero or a failure is returned as it is.
  if (rc <= 0) return rc;
  return read_array_elements(env, data, key, array, length, kXformArray,
                             [&](uint32_t, napi_value element) { return read_xform(env, element, data); });
}

// Every transform is logged at error level, in list order, which is the reverse of the request's
// order.
void log_xforms(const dwv_cluster_record& record) {
  for (const dwv_xform* x = dwv_load<dwv_xform>(record.xforms); x != nullptr; x = dwv_load<dwv_xform>(x->next)) {
    VRA_LOG_ERROR("xform:\n");
    VRA_LOG_ERROR("Regex: %s\n", truth(x->use_regex != 0));
    VRA_LOG_ERROR("Search string :%s \n", x->search ? x->search : "");
    VRA_LOG_ERROR("Replace string :%s \n", x->replacement ? x->replacement : "");
    VRA_LOG_ERROR("Description string :%s \n", x->description ? x->description : "");
    char key[DWV_KEY_TEXT_SIZE] = {};
    // The key is logged only when it converts to text.
    if (DWVLIB_GuidToString(x->key, key, sizeof key) == 0) VRA_LOG_ERROR("Key string :%s \n", key);
  }
}

// ---- answers ---------------------------------------------------------------------

void write_cluster_info(JsonText& out, const dwv_cluster_record& record) {
  out.begin_object(dwv_answer_keys[dwv_answer_key::ClusterInfo]);
  create_field_utf8(out, dwv_keys[dwv_key::clusterName], record.name);
  create_field_utf8(out, dwv_keys[dwv_key::clusterfdn], record.dn);
  // Each switch is one bit of flags, tested and turned into text.
  create_string_utf8(out, dwv_keys[dwv_key::dwvFlag], truth(record.flags & DWV_CLUSTER_PAIRING));
  create_string_utf8(out, dwv_keys[dwv_key::afFlag], truth(record.flags & DWV_CLUSTER_AUTO_FAILOVER));
  create_uint32(out, dwv_keys[dwv_key::revision], record.revision);
  out.end_object();
}

void write_peers(JsonText& out, const dwv_cluster_record& record) {
  dwv_write_list(out, dwv_keys[dwv_key::dwvPeers], dwv_load<dwv_peer>(record.peers),
                 [](const dwv_peer& p) { return dwv_load<dwv_peer>(p.next); },
                 [](JsonText& o, const dwv_peer& p) {
                   create_field_utf8(o, dwv_keys[dwv_key::peerClusterName], p.name);
                   create_field_utf8(o, dwv_keys[dwv_key::peerClusterAddress], p.address);
                 });
}

void write_xforms(JsonText& out, const dwv_cluster_record& record) {
  dwv_write_list(out, dwv_keys[dwv_key::dwvXforms], dwv_load<dwv_xform>(record.xforms),
                 [](const dwv_xform& x) { return dwv_load<dwv_xform>(x.next); },
                 [](JsonText& o, const dwv_xform& x) {
                   create_string_utf8(o, dwv_keys[dwv_key::searchValue], x.search);
                   create_string_utf8(o, dwv_keys[dwv_key::replacementValue], x.replacement);
                   if (x.description != nullptr) create_string_utf8(o, comn_keys[comn_key::description], x.description);
                   create_string_utf8(o, dwv_keys[dwv_key::useRegex], truth(x.use_regex != 0));
                 });
}

// Allocates the instance's cluster record with DWVLIB_AllocCluster, asks the link for it with
// message, and hands it to write for the answer.
template <class Write>
void read_cluster(void* raw, const DwvMessage& message, Write write) {
  DwvData* data = dwv_of(raw);
  dwv_read(data, data->cluster_rec, DWVLIB_AllocCluster, "Memory allocation for pxcluster in instance data failed.",
           message, write);
}

}  // namespace

int get_set_clusterinfo_input_data(napi_env env, napi_value request, InstanceData* base) {
  DwvData* data = dwv_of(base);
  // A new record replaces any earlier one before reading begins.
  data->cluster_rec.reset(DWVLIB_AllocCluster());
  if (!dwv_allocated(data, data->cluster_rec.get(), "Memory allocation for Cluster info in instance data failed."))
    return dwv_read_failed(data);
  const char* key = dwv_keys[dwv_key::clusterInfo];
  napi_value info;
  if (read_request_key(env, request, data, key, Presence::required,
                       [&] { return get_named_property_to_object(env, request, key, &info); }, kDwvTexts) < 0)
    return dwv_read_failed(data);
  // The two switches: both must be sent, each a boolean.
  constexpr ReaderTexts kSwitchTexts = {kReaderTexts.missing, kDwvTexts.unreadable};
  // Both switches are required, and each must be a boolean.
  bool pairing = false;
  bool failover = false;
  if (read_typed_key(env, info, data, dwv_keys[dwv_key::dwvFlag], Presence::required, &pairing, kSwitchTexts) < 0 ||
      read_typed_key(env, info, data, dwv_keys[dwv_key::afFlag], Presence::required, &failover, kSwitchTexts) < 0)
    return dwv_read_failed(data);
  dwv_cluster_record& record = *data->cluster_rec;
  // Only the two switch bits change; every other bit keeps the value the fresh record was
  // allocated with. For example, with flags 0, pairing true and failover false, only
  // DWV_CLUSTER_PAIRING ends up set.
  record.flags = failover ? record.flags | DWV_CLUSTER_AUTO_FAILOVER : record.flags & ~DWV_CLUSTER_AUTO_FAILOVER;
  record.flags = pairing ? record.flags | DWV_CLUSTER_PAIRING : record.flags & ~DWV_CLUSTER_PAIRING;
  // Transforms are read after the switches, and the whole list is logged only when reading
  // succeeds.
  if (get_xform_input_data_from_array(env, info, data) != 0) return dwv_read_failed(data);
  log_xforms(record);
  return 0;
}

int get_migrate_input_data(napi_env env, napi_value request, InstanceData* base) {
  DwvData* data = dwv_of(base);
  data->migrate_rec.reset(DWVLIB_AllocMigrateData());
  if (!dwv_allocated(data, data->migrate_rec.get(), "Memory allocation for Migrate in instance data failed."))
    return dwv_read_failed(data);
  dwv_migrate_record& record = *data->migrate_rec;
  struct Name {
    const char* key;
    Presence presence;
    char* field;
  };
  // The resource and source cluster are required; the target cluster and preferred node may be
  // left out. Each is copied into a field of DWV_NAME_SIZE bytes.
  const Name names[] = {
      {comn_keys[comn_key::resourceName], Presence::required, record.resource},
      {dwv_keys[dwv_key::sourceCluster], Presence::required, record.source_cluster},
      {dwv_keys[dwv_key::targetCluster], Presence::optional, record.target_cluster},
      {dwv_keys[dwv_key::preferredNode], Presence::optional, record.preferred_node},
  };
  // The first name that fails stops the reading.
  for (const Name& n : names)
    if (read_name_key(env, request, data, n.key, n.presence, n.field, DWV_NAME_SIZE, kDwvTexts) < 0)
      return dwv_read_failed(data);
  return 0;
}

void dwv_get_cluster_info(napi_env, void* raw) {
  // A single cluster-info message answers three parts in this order: the cluster info, the peers
  // and the transforms.
  read_cluster(raw, kGetClusterInfo, [](JsonText& out, const dwv_cluster_record& record) {
    write_cluster_info(out, record);
    write_peers(out, record);
    write_xforms(out, record);
  });
}

void dwv_get_peer_data(napi_env, void* raw) { read_cluster(raw, kGetPeerData, write_peers); }

// Uses the same message as the cluster info but answers only the pairing switch, under its own
// key.
void dwv_is_enabled(napi_env, void* raw) {
  read_cluster(raw, kGetClusterInfo, [](JsonText& out, const dwv_cluster_record& record) {
    out.begin_object(dwv_answer_keys[dwv_answer_key::DWV_Enabled]);
    create_string_utf8(out, dwv_keys[dwv_key::dwvFlag], truth(record.flags & DWV_CLUSTER_PAIRING));
    out.end_object();
  });
}

void dwv_set_cluster_info(napi_env, void* raw) {
  DwvData* data = dwv_of(raw);
  dwv_work(data, [&] {
    // With no record built, the request only logs and sends nothing.
    if (!data->cluster_rec) {
      VRA_LOG_INFO("No data to set in cluster info.");
      return;
    }
    if (dwv_send(data, kSetClusterInfo, data->cluster_rec.get())) VRA_LOG_INFO("EMSG_SET_CLUSTER_INFO  sucess\n");
  });
}

void dwv_migrate(napi_env, void* raw) {
  DwvData* data = dwv_of(raw);
  dwv_work(data, [&] {
    // The migration record is sent exactly as its reader built it.
    if (dwv_send(data, kMigrate, data->migrate_rec.get())) VRA_LOG_INFO("EMSG_MIGRATE_RESOURCE  sucess\n");
  });
}

/*
 * Reads a resource's pairing flag, replacement scripts, load and unload scripts with their
 * parameters, and preferred clusters from a set request into data->resource_rec, which
 * read_resource_name allocates first for either reader. dwv_set_resource_data sends the resource,
 * then one parameters message per script, lending each script's list in turn to a single
 * ParametersRecord. dwv_get_resource_data asks for the cluster's peers into data->cluster_rec and
 * for the resource. Then write_resource_data builds the answer, asking the service for each
 * script's parameters as it writes. Lists are built in request order, through Tail or, for
 * replacement scripts, through dwv_store.
 */
#include "resources.h"

#include <strings.h>

#include <cstring>

#include "keys.h"
#include "log.h"
#include "text.h"

using namespace dwv_resources;

// Only DWV_RESOURCE_PAIRING changes: a word of nonzero value sets it, a word of value 0 clears it,
// and the other bits stay. An unknown word leaves flags alone and returns
// VRA_ERR_DWV_RESOURCE_FLAG. When several words are given, the last one decides.
int convert_resource_flag_string_to_number(const char* text, uint32_t* flags) {
  const NamedValue* word = find_named_value(kResourceFlags, text);
  if (word == nullptr) return VRA_ERR_DWV_RESOURCE_FLAG;
  *flags = word->value != 0 ? *flags | DWV_RESOURCE_PAIRING : *flags & ~DWV_RESOURCE_PAIRING;
  return 0;
}

namespace {

const char* key(int k) { return dwv_keys[k]; }
const char* comn(int k) { return comn_keys[k]; }

// The script parameters record of one request: the parameters of one
// script at a time. A list the service filled is the record's and goes
// with it; a script's own list, lent to the record for a message, is taken
// back first.
class ParametersRecord {
 public:
  // owns_parameters is true when the service fills the list (answers) and false when scripts lend
  // their own lists (set).
  explicit ParametersRecord(bool owns_parameters) : owns_parameters_(owns_parameters) {}
  ~ParametersRecord() {
    if (record_ == nullptr) return;
    // A lent list is detached through dwv_store before the record is freed, so the script keeps
    // it.
    if (!owns_parameters_) dwv_store<dwv_nvpair>(record_->parameters, nullptr);
    DWVLIB_FreeNVPairForIPC(record_, 1);
  }
  // Not copyable: two copies would each free the same record.
  ParametersRecord(const ParametersRecord&) = delete;
  ParametersRecord& operator=(const ParametersRecord&) = delete;

  // Allocates the record for the resource; false after recording 40017.
  bool allocate(DwvData* data, const char* resource) {
    record_ = DWVLIB_AllocNVPairForIPC();
    if (record_ != nullptr) {
      copy_text(record_->resource, resource);
      return true;
    }
    // set_failure comes first because the log line reads data->description.
    set_failure(data, VRA_ERR_NO_MEMORY, cat::memory_allocation_failure, "",
                "Failed to allocate memory for storing DWV resource script's parameters data");
    VRA_LOG_ERROR("%s of: %s", data->description, resource);
    return false;
  }
  // Null until allocate succeeds.
  dwv_script_params_record* get() const { return record_; }

 private:
  bool owns_parameters_;
  dwv_script_params_record* record_ = nullptr;
};

// Sends a script's parameters message; false after recording the failure.
bool send_parameters(DwvData* data, ParametersRecord& params, const DwvMessage& message, const dwv_script& script,
                     bool load) {
  // A script without a name is sent with an empty name.
  copy_text(params.get()->script, script.name != nullptr ? script.name : "");
  const int32_t result = dwv_message_result(message, params.get(), sizeof(dwv_script_params_record));
  if (result == 0) return true;
  // The message type chooses between get and set in the text, and load chooses between the load
  // and unload lists.
  const bool get = message.type == EMSG_GET_SCRIPT_PARAMS;
  set_failure(data, result, message.index, "", "Failed to %s parameters information of the DWV resource's %s script",
              get ? "get" : "set", load ? "load" : "unload");
  VRA_LOG_ERROR("%s: %s <%s>, error: %d", data->description, params.get()->script, params.get()->resource, result);
  return false;
}

// ---- reading a resource's data ---------------------------------------------------

// A list built in request order: each entry appended at its tail.
template <class Entry>
class Tail {
 public:
  // Starts at the list's end, so appending to a list that already has entries goes after them.
  // Example: with head → A, link_ becomes &A->next.
  explicit Tail(Entry** head) : link_(head) {
    while (*link_ != nullptr) link_ = &(*link_)->next;
  }
  void append(Entry* entry) {
    *link_ = entry;
    // The next append writes into this entry's next link.
    link_ = &entry->next;
  }

 private:
  Entry** link_;
};

// Each element of the required flags array is a word, looked up in kResourceFlags and applied to
// the record's flags in array order.
int read_flags(napi_env env, napi_value object, DwvData* data) {
  const char* flags_key = comn(comn_key::flags);
  napi_value array;
  uint32_t length = 0;
  if (read_request_array(env, object, data, flags_key, Presence::required, kFlagsArray, &array, &length) < 0)
    return -1;
  return read_array_elements(env, data, flags_key, array, length, kFlagsArray, [&](uint32_t, napi_value element) {
    char word[kFlagWordSize] = {};
    size_t copied = 0;
    if (get_named_value_to_string_ext(env, element, flags_key, word, sizeof word, &copied) != 0)
      return refuse(data, kFlagUnreadable, comn(comn_key::requestFlags));
    if (convert_resource_flag_string_to_number(word, &data->resource_rec->flags) == 0) return 0;
    refuse(data, kFlagUnknown, flags_key);
    VRA_LOG_ERROR("%s, error: %d", data->description, data->error_code);
    return -1;
  });
}

// The replacement scripts, in request order (a transform's successor sits
// at an unaligned offset: linked through dwv_store).
int get_rrscripts_input_data(napi_env env, napi_value object, DwvData* data) {
  const char* list_key = key(dwv_key::resourceReplacementScripts);
  napi_value array;
  uint32_t length = 0;
  const int rc =
      read_request_array(env, object, data, list_key, Presence::optional, kReplacementArray, &array, &length);
  if (rc <= 0) return rc;
  // The last script appended. Its next link sits at an unaligned offset, so the link is written
  // through dwv_store rather than by Tail.
  dwv_xform* last = nullptr;
  // Each transform is allocated and linked before its texts are read, so the record holds it even
  // when a read fails.
  return read_array_elements(env, data, list_key, array, length, kReplacementArray, [&](uint32_t, napi_value element) {
    dwv_xform* script = DWVLIB_AllocXform();
    if (!dwv_allocated(data, script, "Failed to allocate memory to store replacement script")) return -1;
    if (last == nullptr) data->resource_rec->replacement_scripts = script;
    else dwv_store(last->next, script);
    last = script;
    const char* description = comn(comn_key::description);
    // Search, replacement and description are each read whole, whatever their length. A missing
    // key fails, since Node-API gives undefined for it, which is not a string.
    if (dwv_read_any_text(env, element, data, key(dwv_key::searchValue), &script->search,
                          replacement_text("Failed to allocate memory to store search string")) != 0 ||
        dwv_read_any_text(env, element, data, key(dwv_key::replacementValue), &script->replacement,
                          replacement_text("Failed to allocate memory to store replace string")) != 0 ||
        dwv_read_any_text(env, element, data, description, &script->description,
                          replacement_text("Failed to allocate memory to store description string")) != 0)
      return -1;
    // An empty description is stored as a single blank.
    if (script->description[0] == '\0') {
      // The empty text is freed and replaced by a two-byte buffer: the blank and its terminator.
      DWVLIB_Free(script->description);
      script->description = static_cast<char*>(DWVLIB_Alloc(2));
      if (!dwv_allocated(data, script->description, "Failed to allocate memory to store description string"))
        return -1;
      copy_text(script->description, 2, " ");
    }
    // useRegex is optional and defaults to false.
    bool use_regex = false;
    if (read_typed_key(env, element, data, key(dwv_key::useRegex), Presence::optional, &use_regex, kSwitchTexts) < 0)
      return -1;
    script->use_regex = use_regex ? 1 : 0;
    return 0;
  });
}

// A script's parameters, in request order.
int read_parameters(napi_env env, napi_value script_object, DwvData* data, dwv_script* script, const char* memory) {
  const char* list_key = key(dwv_key::scriptParameters);
  napi_value array;
  uint32_t length = 0;
  const int rc =
      read_request_array(env, script_object, data, list_key, Presence::optional, kParametersArray, &array, &length);
  if (rc <= 0) return rc;
  // Parameters keep request order, after any the script's list already holds.
  Tail<dwv_nvpair> tail(&script->parameters);
  return read_array_elements(env, data, list_key, array, length, kParametersArray, [&](uint32_t, napi_value element) {
    dwv_nvpair* pair = DWVLIB_AllocNVPair();
    if (!dwv_allocated(data, pair, memory)) return -1;
    tail.append(pair);
    constexpr DwvTextTexts kTexts = script_text("Failed to allocate memory to store received parameter: %s");
    return dwv_read_any_text(env, element, data, comn(comn_key::name), &pair->name, kTexts) != 0 ||
                   dwv_read_any_text(env, element, data, comn(comn_key::value), &pair->value, kTexts) != 0
               ? -1
               : 0;
  });
}

// Per-list settings for read_scripts: the array key, its refusals, and the memory failure texts
// for scripts and their parameters.
struct ScriptList {
  int key;
  const ArrayTexts* texts;
  const char* memory;            // the script's allocation
  const char* parameter_memory;  // a parameter's
};

// The load or unload scripts, in request order, each with a new key.
int read_scripts(napi_env env, napi_value scripts, DwvData* data, dwv_script** head, const ScriptList& list) {
  const char* list_key = key(list.key);
  napi_value array;
  uint32_t length = 0;
  if (read_request_array(env, scripts, data, list_key, Presence::unchecked, *list.texts, &array, &length) < 0)
    return -1;
  Tail<dwv_script> tail(head);
  // Each script is appended before its fields are read.
  return read_array_elements(env, data, list_key, array, length, *list.texts, [&](uint32_t, napi_value element) {
    dwv_script* script = DWVLIB_AllocScriptData();
    if (!dwv_allocated(data, script, list.memory)) return -1;
    tail.append(script);
    constexpr DwvTextTexts kTexts = script_text("Failed to allocate memory to store received: %s");
    if (dwv_read_any_text(env, element, data, comn(comn_key::name), &script->name, kTexts) != 0 ||
        dwv_read_any_text(env, element, data, comn(comn_key::description), &script->description, kTexts) != 0)
      return -1;
    // The key is generated here, not read from the request.
    DWVENG_CreateGuid(script->key);
    // Both switches default to off; each true sets its flag bit.
    for (auto [k, bit] : {std::pair{dwv_key::synchronous, DWV_SCRIPT_SYNCHRONOUS},
                          std::pair{dwv_key::verboseLogging, DWV_SCRIPT_VERBOSE}}) {
      bool on = false;
      if (read_typed_key(env, element, data, key(k), Presence::optional, &on, kSwitchTexts) < 0) return -1;
      if (on) script->flags |= bit;
    }
    if (dwv_read_any_text(env, element, data, key(dwv_key::script), &script->script, kTexts) != 0) return -1;
    // The script's parameters are read last; a failure there fails the script.
    return read_parameters(env, element, data, script, list.parameter_memory);
  });
}

int get_dwvscripts_input_data(napi_env env, napi_value object, DwvData* data) {
  const char* scripts_key = key(dwv_key::dwvScripts);
  // With no dwvScripts key nothing is read, and the record's script lists stay as they are.
  if (!validate_key(env, object, scripts_key, false)) return 0;
  napi_value scripts;
  if (get_named_property_to_object(env, object, scripts_key, &scripts) != 0)
    return refuse(data, kObjectUnreadable, scripts_key);
  static constexpr ScriptList kLoad = {dwv_key::loadScripts, &kLoadArray,
                                       "Failed to allocate memory to store DWV resource load script data",
                                       "Failed to allocate memory to store DWV resource load script parameter"};
  static constexpr ScriptList kUnload = {dwv_key::unloadScripts, &kUnloadArray,
                                         "Failed to allocate memory to store DWV resource unload script data",
                                         "Failed to allocate memory to store DWV resource unload script parameter"};
  dwv_resource_record& record = *data->resource_rec;
  // Load scripts first; unload scripts are not read when the load scripts fail.
  return read_scripts(env, scripts, data, &record.load_scripts, kLoad) != 0 ||
                 read_scripts(env, scripts, data, &record.unload_scripts, kUnload) != 0
             ? -1
             : 0;
}

int get_preferredclusters_input_data(napi_env env, napi_value object, DwvData* data) {
  const char* preferred_key = key(dwv_key::preferredClusters);
  // Without a preferredClusters key nothing is read.
  if (!validate_key(env, object, preferred_key, false)) return 0;
  napi_value preferred;
  if (get_named_property_to_object(env, object, preferred_key, &preferred) != 0)
    return refuse(data, kObjectUnreadable, preferred_key);
  const char* list_key = key(dwv_key::assigned);
  napi_value array;
  uint32_t length = 0;
  if (read_request_array(env, preferred, data, list_key, Presence::unchecked, kAssignedArray, &array, &length) < 0)
    return -1;
  Tail<dwv_preferred_cluster> tail(&data->resource_rec->preferred);
  return read_array_elements(env, data, list_key, array, length, kAssignedArray, [&](uint32_t i, napi_value element) {
    // Each cluster is appended before its name is read.
    dwv_preferred_cluster* cluster = DWVSDK_AllocResourcePeer();
    if (!dwv_allocated(data, cluster, "Failed to allocate memory to store DWV resource's preferred clusters (assigned)"))
      return -1;
    tail.append(cluster);
    // The position is the 0-based array index: the second element gets 1.
    cluster->position = i;
    size_t copied = 0;
    // The name is copied into the cluster's fixed name buffer; a failure is refused with
    // kAssignedUnreadable.
    if (get_named_value_to_string_ext(env, element, list_key, cluster->name, sizeof cluster->name, &copied) != 0)
      return refuse(data, kAssignedUnreadable, list_key);
    return 0;
  });
}

// The resource record and its name: both readers start so.
int read_resource_name(napi_env env, napi_value request, DwvData* data, const char* memory_failure) {
  // reset replaces any record held before; on failure the log adds the ENOMEM error text.
  data->resource_rec.reset(DWVLIB_AllocResource());
  if (data->resource_rec == nullptr) {
    set_failure(data, VRA_ERR_NO_MEMORY, cat::memory_allocation_failure, "", "%s", memory_failure);
    VRA_LOG_ERROR("%s, error: %s", data->description, strerror(ENOMEM));
    return -1;
  }
  // The name goes into the record's name buffer, limited by kResourceNameSize.
  return read_name_key(env, request, data, comn(comn_key::resourceName), Presence::required, data->resource_rec->name,
                       kResourceNameSize, kDwvTexts) < 0
             ? -1
             : 0;
}

// ---- the answer ------------------------------------------------------------------

void write_text(JsonText& out, const char* name, const char* text) { create_string_utf8(out, name, text); }

// One script, its parameters asked of the service; false after recording
// the failure.
bool write_script(JsonText& out, DwvData* data, ParametersRecord& params, const dwv_script& s, bool load) {
  out.begin_object();
  write_text(out, comn(comn_key::name), s.name);
  write_text(out, comn(comn_key::description), s.description);
  out.boolean(key(dwv_key::synchronous), (s.flags & DWV_SCRIPT_SYNCHRONOUS) != 0);
  out.boolean(key(dwv_key::verboseLogging), (s.flags & DWV_SCRIPT_VERBOSE) != 0);
  out.boolean(key(dwv_key::cimEnabled), (s.flags & DWV_SCRIPT_CIM) != 0);
  // The CIM block is written only when the script's CIM flag is set; the address is read through
  // dwv_load.
  if (s.flags & DWV_SCRIPT_CIM) {
    out.begin_object(dwv_answer_keys[dwv_answer_key::cimomInfo]);
    write_text(out, comn(comn_key::ipAddress), dwv_load<char>(s.cimom_address));
    create_uint32(out, comn(comn_key::port), s.cimom_port);
    out.boolean(key(dwv_key::secure), s.secure == DWV_SCRIPT_SECURE);
    write_text(out, comn(comn_key::nameSpace), s.cimom_namespace);
    write_text(out, comn(comn_key::userName), s.cimom_user);
    write_text(out, comn(comn_key::password), s.cimom_password);
    out.end_object();
  }
  write_text(out, key(dwv_key::script), s.script);
  // Each script's parameters are asked of the service, with this script's name in the shared
  // record; a failure stops the whole answer.
  if (!send_parameters(data, params, kGetParameters, s, load)) return false;
  dwv_script_params_record* record = params.get();
  // With no parameters the scriptParameters key is left out.
  if (const dwv_nvpair* first = dwv_load<dwv_nvpair>(record->parameters)) {
    out.begin_array(key(dwv_key::scriptParameters));
    for (const dwv_nvpair* p = first; p != nullptr; p = p->next) {
      out.begin_object();
      write_text(out, comn(comn_key::name), p->name);
      write_text(out, comn(comn_key::value), p->value);
      out.end_object();
    }
    out.end_array();
    DWVLIB_FreeNVPairForIPC(record, 0);
  }
  out.end_object();
  return true;
}

// Length of a script list, 0 for null.
uint32_t count(const dwv_script* s) {
  uint32_t n = 0;
  for (; s != nullptr; s = s->next) ++n;
  return n;
}

// `resourceData`; false after recording a failure (a script's parameters).
bool write_resource_data(JsonText& out, DwvData* data) {
  const dwv_resource_record& r = *data->resource_rec;
  out.begin_object(key(dwv_key::resourceData));
  out.begin_array(comn(comn_key::flags));
  // flags is always a one-element array naming the state of the pairing bit.
  add_string_to_array(out, (r.flags & DWV_RESOURCE_PAIRING) ? "dwv-enabled" : "dwv-disabled");
  out.end_array();
  // Replacement scripts are followed through dwv_load, the reading side of the unaligned next
  // link.
  dwv_write_list(out, key(dwv_key::resourceReplacementScripts), r.replacement_scripts,
                 [](const dwv_xform& x) { return dwv_load<dwv_xform>(x.next); },
                 [](JsonText& o, const dwv_xform& x) {
                   write_text(o, key(dwv_key::searchValue), x.search);
                   write_text(o, key(dwv_key::replacementValue), x.replacement);
                   write_text(o, comn(comn_key::description), x.description);
                   o.boolean(key(dwv_key::useRegex), x.use_regex != 0);
                 });
  out.begin_object(key(dwv_key::dwvScripts));
  const uint32_t loads = count(r.load_scripts);
  const uint32_t unloads = count(r.unload_scripts);
  create_uint32(out, key(dwv_key::loadScriptsCount), loads);
  create_uint32(out, key(dwv_key::unloadScriptsCount), unloads);
  // The parameters record is allocated only when there is a script to ask about, and it owns the
  // lists the service fills.
  if (loads + unloads != 0) {
    ParametersRecord params(true);
    if (!params.allocate(data, r.name)) return false;
    // Load scripts first, then unload; an empty list writes no array, only its count above.
    for (const auto& [list, load] : {std::pair{r.load_scripts, true}, std::pair{r.unload_scripts, false}}) {
      if (list == nullptr) continue;
      out.begin_array(key(load ? dwv_key::loadScripts : dwv_key::unloadScripts));
      for (const dwv_script* s = list; s != nullptr; s = s->next)
        if (!write_script(out, data, params, *s, load)) return false;
      out.end_array();
    }
  }
  out.end_object();
  // Each peer of the cluster: the preferred cluster it is (named as the
  // resource spells it), or unassigned. Preferred clusters that are no peer
  // are not listed.
  out.begin_object(key(dwv_key::preferredClusters));
  // Unassigned names go into their own JSON text, which is closed and appended after the assigned
  // array.
  JsonText unassigned;
  out.begin_array(key(dwv_key::assigned));
  unassigned.begin_array(key(dwv_key::unassigned));
  // With no preferred clusters at all, both arrays stay empty, even though the cluster has peers.
  if (r.preferred != nullptr) {
    for (const dwv_peer* peer = dwv_load<dwv_peer>(data->cluster_rec->peers); peer != nullptr;
         peer = dwv_load<dwv_peer>(peer->next)) {
      const dwv_preferred_cluster* match = r.preferred;
      while (match != nullptr && strncasecmp(match->name, peer->name, DWV_NAME_SIZE) != 0) match = match->next;
      if (match != nullptr) add_field_to_array(out, match->name);
      else add_field_to_array(unassigned, peer->name);
    }
  }
  out.end_array();
  unassigned.end_array();
  // out.value adds the closed unassigned array as the next member of preferredClusters.
  out.value(nullptr, unassigned);
  out.end_object();
  out.end_object();
  return true;
}

}  // namespace

// A get needs only the resource's name.
int get_resourcedata_input_data(napi_env env, napi_value request, InstanceData* base) {
  DwvData* data = dwv_of(base);
  if (read_resource_name(env, request, data, "Failed to allocate memory for storing dwv resource data") != 0)
    return dwv_read_failed(data);
  return 0;
}

int get_set_resourcedata_input_data(napi_env env, napi_value request, InstanceData* base) {
  DwvData* data = dwv_of(base);
  if (read_resource_name(env, request, data, "Failed to allocate memory for storing received dwv resource data") != 0)
    return dwv_read_failed(data);
  const char* data_key = key(dwv_key::resourceData);
  napi_value object;
  // Read in order: the required resourceData object, flags, replacement scripts, load and unload
  // scripts, preferred clusters. The first failure stops the rest.
  if (read_request_key(env, request, data, data_key, Presence::required,
                       [&] { return get_named_property_to_object(env, request, data_key, &object); }, kDataTexts) < 0 ||
      read_flags(env, object, data) != 0 || get_rrscripts_input_data(env, object, data) != 0 ||
      get_dwvscripts_input_data(env, object, data) != 0 || get_preferredclusters_input_data(env, object, data) != 0)
    return dwv_read_failed(data);
  return 0;
}

void dwv_get_resource_data(napi_env, void* raw) {
  DwvData* data = dwv_of(raw);
  dwv_work(data, [&] {
    // cluster_rec receives the peers that write_resource_data matches against the preferred
    // clusters.
    data->cluster_rec.reset(DWVLIB_AllocCluster());
    if (!dwv_allocated(data, data->cluster_rec.get(), "Memory allocation for pxcluster in instance data failed."))
      return;
    // The peers are asked first; the resource is asked even when they
    // could not be had (the request then answers that failure).
    dwv_send(data, kGetPeers, data->cluster_rec.get());
    // error_code is checked as well, because a failed peers send is recorded even when the
    // resource send succeeds.
    if (!dwv_send(data, kGetResource, data->resource_rec.get()) || data->error_code != 0) return;
    dwv_answer(data, [&](JsonText& out) { write_resource_data(out, data); });
  });
}

void dwv_set_resource_data(napi_env, void* raw) {
  DwvData* data = dwv_of(raw);
  dwv_work(data, [&] {
    dwv_resource_record& r = *data->resource_rec;
    // Not owning: each script lends its own parameter list.
    ParametersRecord params(false);
    // The record is needed only when there are scripts.
    if ((r.load_scripts != nullptr || r.unload_scripts != nullptr) && !params.allocate(data, r.name)) return;
    // The resource is sent first; parameters are sent only after it succeeds.
    if (!dwv_send(data, kSetResource, &r)) return;
    VRA_LOG_INFO("Successfully updated the configuration of DWV resource: %s", r.name);
    for (const auto& [list, load] : {std::pair{r.load_scripts, true}, std::pair{r.unload_scripts, false}}) {
      for (const dwv_script* s = list; s != nullptr; s = s->next) {
        // The script's own list, lent to the record for the message.
        dwv_store(params.get()->parameters, s->parameters);
        // The first failed parameters message stops the remaining scripts; the destructor detaches
        // the last lent list.
        if (!send_parameters(data, params, kSetParameters, *s, load)) return;
      }
    }
  });
}

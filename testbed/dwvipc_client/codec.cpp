// The pairing messages: schema rows and the codec. Reference: codec.h.
#include "codec.h"

#include <cstdlib>
#include <cstring>

namespace dwv_codec {

namespace {

// Element count of a field table. Rows built with it follow their table when a field is added;
// rows that give a literal count instead must be kept in step by hand.
template <size_t N>
constexpr size_t count_of(const Field (&)[N]) {
  return N;
}

// A TEXT field is a character array inside the record, so its size is the whole member array; a
// U32 field is always 4 bytes. Both leave the last value at 0.
#define TEXT(name, record, member) {name, FieldKind::text, offsetof(record, member), sizeof(record::member), 0}
#define U32(name, record, member) {name, FieldKind::u32, offsetof(record, member), 4, 0}

// ---- cluster record (messages 0 and 1) ------------------------------------------

const Field kPeerFields[] = {TEXT("name", dwv_peer, name), TEXT("address", dwv_peer, address)};
// An entry row gives the entry's byte size, its fields, its out-of-line texts, the offset of its
// next pointer and its nested lists. A peer has only inline fields, so it has no texts and no
// nested lists.
const Entry kPeer = {sizeof(dwv_peer), kPeerFields, 2, nullptr, 0, offsetof(dwv_peer, next), nullptr, 0};

const Field kXformFields[] = {
    {"useRegex", FieldKind::boolean, offsetof(dwv_xform, use_regex), 4, 0},
    {"key", FieldKind::key, offsetof(dwv_xform, key), DWV_KEY_SIZE, 0},
};
// These texts are pointers to separate strings, unlike the inline TEXT fields. The encoder sends
// each one after the entry's bytes, and the decoder allocates a new string for each.
const TextField kXformTexts[] = {{"search", offsetof(dwv_xform, search)},
                                 {"replacement", offsetof(dwv_xform, replacement)},
                                 {"description", offsetof(dwv_xform, description)}};
const Entry kXform = {sizeof(dwv_xform), kXformFields, 2, kXformTexts, 3, offsetof(dwv_xform, next), nullptr, 0};

// Both flags sit in the same flags word at one offset; the bit in the last value tells them apart.
const Field kClusterFields[] = {
    TEXT("name", dwv_cluster_record, name),
    TEXT("dn", dwv_cluster_record, dn),
    {"pairing", FieldKind::flag, offsetof(dwv_cluster_record, flags), 4, DWV_CLUSTER_PAIRING},
    {"autoFailover", FieldKind::flag, offsetof(dwv_cluster_record, flags), 4, DWV_CLUSTER_AUTO_FAILOVER},
    U32("revision", dwv_cluster_record, revision),
};
// Each list gives the offset of its head pointer in the record and the row that describes its
// entries.
const List kClusterLists[] = {{"peers", offsetof(dwv_cluster_record, peers), false, &kPeer},
                              {"xforms", offsetof(dwv_cluster_record, xforms), false, &kXform}};

// ---- migrate record (message 2) -------------------------------------------------

const Field kMigrateFields[] = {
    TEXT("resource", dwv_migrate_record, resource),
    TEXT("sourceCluster", dwv_migrate_record, source_cluster),
    TEXT("targetCluster", dwv_migrate_record, target_cluster),
    TEXT("preferredNode", dwv_migrate_record, preferred_node),
};

// ---- peer connections record (message 5) ----------------------------------------

const Field kConnectionFields[] = {
    TEXT("cluster", dwv_connection, cluster), TEXT("user", dwv_connection, user),
    TEXT("address", dwv_connection, address), U32("state", dwv_connection, state)};
const Entry kConnection = {sizeof(dwv_connection), kConnectionFields, 4, nullptr, 0, offsetof(dwv_connection, next),
                           nullptr, 0};
const List kConnectionsLists[] = {
    {"connections", offsetof(dwv_peer_connections_record, connections), true, &kConnection}};

// ---- status record (message 6) --------------------------------------------------

const Field kPeerStatusFields[] = {TEXT("name", dwv_peer_status, name), U32("state", dwv_peer_status, state)};
const Entry kPeerStatus = {sizeof(dwv_peer_status), kPeerStatusFields, 2, nullptr, 0, offsetof(dwv_peer_status, next),
                           nullptr, 0};
const Field kResourceStatusFields[] = {TEXT("name", dwv_resource_status, name),
                                       TEXT("location", dwv_resource_status, location),
                                       U32("state", dwv_resource_status, state)};
const Entry kResourceStatus = {sizeof(dwv_resource_status), kResourceStatusFields, 3, nullptr, 0,
                               offsetof(dwv_resource_status, next), nullptr, 0};
const Field kStatusFields[] = {TEXT("name", dwv_status_record, name)};
const List kStatusLists[] = {{"peers", offsetof(dwv_status_record, peers), false, &kPeerStatus},
                             {"resources", offsetof(dwv_status_record, resources), false, &kResourceStatus}};

// ---- monitor rule record (messages 3 and 4) ------------------------------------

#define FLAG(name, record, member, bit) {name, FieldKind::flag, offsetof(record, member), 4, bit}

const Field kMonitorFields[] = {
    U32("maxIndication", dwv_monitor, max_indication),
    U32("looksAlive", dwv_monitor, looks_alive),
    U32("isAlive", dwv_monitor, is_alive),
    FLAG("enabled", dwv_monitor, flags, DWV_MONITOR_ENABLED),
    FLAG("linux", dwv_monitor, flags, DWV_MONITOR_LINUX),
    FLAG("quillan", dwv_monitor, flags, DWV_MONITOR_QUILLAN),
    TEXT("name", dwv_monitor, name),
    {"clusters", FieldKind::slots, offsetof(dwv_monitor, clusters), sizeof(dwv_monitor::clusters),
     DWV_MONITOR_CLUSTERS},
};
const TextField kMonitorTexts[] = {{"optionalParameter", offsetof(dwv_monitor, optional_parameter)}};
const Entry kMonitor = {sizeof(dwv_monitor), kMonitorFields, count_of(kMonitorFields), kMonitorTexts, 1,
                        offsetof(dwv_monitor, next), nullptr, 0};

const Field kRuleFields[] = {
    U32("type", dwv_rule, type),
    TEXT("cluster", dwv_rule, cluster),
    TEXT("monitor", dwv_rule, monitor),
    U32("operation", dwv_rule, operation),
    {"value", FieldKind::i32, offsetof(dwv_rule, monitor_value), 4, 0},
};
const Entry kRule = {sizeof(dwv_rule), kRuleFields, count_of(kRuleFields), nullptr, 0, offsetof(dwv_rule, next),
                     nullptr, 0};
const List kMonitorRuleLists[] = {{"monitors", offsetof(dwv_monitor_rule_record, monitors), true, &kMonitor},
                                  {"rules", offsetof(dwv_monitor_rule_record, rules), true, &kRule}};

// ---- resource record (messages 7 and 12) ----------------------------------------

const Field kPreferredFields[] = {TEXT("name", dwv_preferred_cluster, name),
                                  U32("position", dwv_preferred_cluster, position)};
const Entry kPreferred = {sizeof(dwv_preferred_cluster), kPreferredFields, 2, nullptr, 0,
                          offsetof(dwv_preferred_cluster, next), nullptr, 0};

// A replacement script is a transform whose key is not set.
const Field kReplacementFields[] = {{"useRegex", FieldKind::boolean, offsetof(dwv_xform, use_regex), 4, 0}};
// Uses the transform's size and texts, so a replacement entry has the same layout on the wire as a
// transform. Only the field table differs.
const Entry kReplacement = {sizeof(dwv_xform), kReplacementFields, 1, kXformTexts, 3, offsetof(dwv_xform, next),
                            nullptr, 0};

const TextField kNvPairTexts[] = {{"name", offsetof(dwv_nvpair, name)}, {"value", offsetof(dwv_nvpair, value)}};
// An nvpair has no fixed fields; it carries only its two texts and its next pointer.
const Entry kNvPair = {sizeof(dwv_nvpair), nullptr, 0, kNvPairTexts, 2, offsetof(dwv_nvpair, next), nullptr, 0};

const Field kScriptFields[] = {
    {"key", FieldKind::key, offsetof(dwv_script, key), DWV_KEY_SIZE, 0},
    FLAG("cim", dwv_script, flags, DWV_SCRIPT_CIM),
    FLAG("synchronous", dwv_script, flags, DWV_SCRIPT_SYNCHRONOUS),
    FLAG("verboseLogging", dwv_script, flags, DWV_SCRIPT_VERBOSE),
    {"secure", FieldKind::boolean, offsetof(dwv_script, secure), 4, 0},
    {"cimomPort", FieldKind::u16, offsetof(dwv_script, cimom_port), 2, 0},
};
const TextField kScriptTexts[] = {{"name", offsetof(dwv_script, name)},
                                  {"description", offsetof(dwv_script, description)},
                                  {"cimomAddress", offsetof(dwv_script, cimom_address)},  // unaligned
                                  {"cimomNamespace", offsetof(dwv_script, cimom_namespace)},
                                  {"cimomUser", offsetof(dwv_script, cimom_user)},
                                  {"cimomPassword", offsetof(dwv_script, cimom_password)},
                                  {"script", offsetof(dwv_script, script)}};
const List kScriptLists[] = {{"parameters", offsetof(dwv_script, parameters), true, &kNvPair}};
// The script is the only entry row with a nested list. Encoding and decoding therefore recurse:
// the parameters list follows each script's texts.
const Entry kScript = {sizeof(dwv_script), kScriptFields, count_of(kScriptFields), kScriptTexts, 7,
                       offsetof(dwv_script, next), kScriptLists, 1};

const Field kResourceFields[] = {TEXT("name", dwv_resource_record, name),
                                 FLAG("pairing", dwv_resource_record, flags, DWV_RESOURCE_PAIRING)};
const List kResourceLists[] = {
    {"preferredClusters", offsetof(dwv_resource_record, preferred), true, &kPreferred},
    {"replacementScripts", offsetof(dwv_resource_record, replacement_scripts), true, &kReplacement},
    {"loadScripts", offsetof(dwv_resource_record, load_scripts), true, &kScript},
    {"unloadScripts", offsetof(dwv_resource_record, unload_scripts), true, &kScript}};

// ---- script parameters record (messages 10 and 11) ------------------------------

const Field kScriptParamsFields[] = {TEXT("resource", dwv_script_params_record, resource),
                                     TEXT("script", dwv_script_params_record, script)};
// The nvpair row is used here for a list at record level. Its head is read and written through
// load_pointer and store_pointer, like every other pointer.
const List kScriptParamsLists[] = {{"parameters", offsetof(dwv_script_params_record, parameters), false, &kNvPair}};

#undef TEXT
#undef U32
#undef FLAG

// schema_of scans this table in order, and a type with no row gets null. A get and a set message
// over the same record share its rows, so they encode the same way.
const Schema kSchemas[] = {
    {EMSG_GET_CLUSTER_INFO, "EMSG_GET_CLUSTER_INFO", sizeof(dwv_cluster_record), kClusterFields,
     count_of(kClusterFields), kClusterLists, 2},
    {EMSG_SET_CLUSTER_INFO, "EMSG_SET_CLUSTER_INFO", sizeof(dwv_cluster_record), kClusterFields,
     count_of(kClusterFields), kClusterLists, 2},
    {EMSG_MIGRATE_RESOURCE, "EMSG_MIGRATE_RESOURCE", sizeof(dwv_migrate_record), kMigrateFields,
     count_of(kMigrateFields), nullptr, 0},
    {EMSG_GET_MONITOR_RULES, "EMSG_GET_MONITOR_RULES", sizeof(dwv_monitor_rule_record), nullptr, 0,
     kMonitorRuleLists, 2},
    {EMSG_SET_MONITOR_RULES, "EMSG_SET_MONITOR_RULES", sizeof(dwv_monitor_rule_record), nullptr, 0,
     kMonitorRuleLists, 2},
    {EMSG_GET_CONNECTIONS, "EMSG_GET_CONNECTIONS", sizeof(dwv_peer_connections_record), nullptr, 0,
     kConnectionsLists, 1},
    {EMSG_GET_STATUS, "EMSG_GET_STATUS", sizeof(dwv_status_record), kStatusFields, count_of(kStatusFields),
     kStatusLists, 2},
    {EMSG_GET_RESOURCE, "EMSG_GET_RESOURCE", sizeof(dwv_resource_record), kResourceFields, count_of(kResourceFields),
     kResourceLists, 4},
    {EMSG_GET_SCRIPT_PARAMS, "EMSG_GET_SCRIPT_PARAMS", sizeof(dwv_script_params_record), kScriptParamsFields,
     count_of(kScriptParamsFields), kScriptParamsLists, 1},
    {EMSG_SET_SCRIPT_PARAMS, "EMSG_SET_SCRIPT_PARAMS", sizeof(dwv_script_params_record), kScriptParamsFields,
     count_of(kScriptParamsFields), kScriptParamsLists, 1},
    {EMSG_SET_RESOURCE, "EMSG_SET_RESOURCE", sizeof(dwv_resource_record), kResourceFields, count_of(kResourceFields),
     kResourceLists, 4},
};

// The default allocator behind kHeap, built on the C heap; the context is unused.
void* heap_alloc(void*, size_t size) { return calloc(1, size); }
void heap_release(void*, void* block) { free(block); }

// ---- encoding -------------------------------------------------------------------

void patch_u32(std::vector<uint8_t>& out, size_t at, uint32_t value) {
  // Writes little-endian into bytes that already exist, so at + 4 must not pass out.size(). The
  // matching reader is Reader::u32.
  for (int i = 0; i < 4; ++i) out[at + i] = uint8_t(value >> (8 * i));
}

void put_u32(std::vector<uint8_t>& out, uint32_t value) {
  // Appends a zeroed slot and then fills it. Callers use this to reserve a count or length that is
  // patched later.
  out.resize(out.size() + 4);
  patch_u32(out, out.size() - 4, value);
}

struct Writer {
  std::vector<uint8_t>& out;
  size_t limit;
  // Full means past the limit, not at it. A message of exactly kHeaderSize + kMaxBody bytes still
  // encodes.
  bool full() const { return out.size() > limit; }

  // Bytes of a record or entry with its pointers zeroed.
  void bytes(const void* base, uint32_t size, const TextField* texts, size_t text_count, const List* lists,
             size_t list_count, const uint32_t* next) {
    // Pointer bytes are zeroed in the copy, so no address from this process goes on the wire. The
    // decoder sets those slots itself in any case.
    const size_t at = out.size();
    const auto* p = static_cast<const uint8_t*>(base);
    out.insert(out.end(), p, p + size);
    for (size_t i = 0; i < text_count; ++i) memset(&out[at + texts[i].offset], 0, sizeof(void*));
    for (size_t i = 0; i < list_count; ++i) memset(&out[at + lists[i].offset], 0, sizeof(void*));
    if (next != nullptr) memset(&out[at + *next], 0, sizeof(void*));
  }

  void lists(const void* base, const List* lists, size_t count) {
    // Stops at the first list that filled the buffer. Heads are read with load_pointer, so an
    // unaligned head field works too.
    for (size_t i = 0; i < count && !full(); ++i) list(lists[i], load_pointer(base, lists[i].offset));
  }

  void list(const List& list, const void* entry) {
    const Entry& e = *list.entry;
    // The count goes out as 0 first and is patched after the walk, because a linked list's length
    // is known only once it has been walked.
    const size_t count_at = out.size();
    put_u32(out, 0);
    uint32_t count = 0;
    // A list that links back into itself never reaches null. Its entries keep being written until
    // full() ends the loop, and encode then answers false.
    for (; entry != nullptr && !full(); entry = load_pointer(entry, e.next_offset), ++count) {
      bytes(entry, e.size, e.texts, e.text_count, e.lists, e.list_count, &e.next_offset);
      for (size_t t = 0; t < e.text_count; ++t) {
        const char* text = static_cast<const char*>(load_pointer(entry, e.texts[t].offset));
        if (text == nullptr) {
          // A null text is sent as kNullText in place of a length, so the decoder gets back a null
          // pointer rather than an empty string.
          put_u32(out, kNullText);
          continue;
        }
        // The scan stops at limit + 1 bytes. Texts are sent without their terminating zero; the
        // decoder adds it back.
        const size_t length = strnlen(text, limit + 1);
        put_u32(out, uint32_t(length));
        if (length > limit) return;  // full(): the caller gives up
        out.insert(out.end(), text, text + length);
      }
      // The entry's nested lists follow its texts, in row order, before the next entry begins.
      lists(entry, e.lists, e.list_count);
    }
    // When the buffer is full the count stays 0, because encode throws the whole message away.
    if (!full()) patch_u32(out, count_at, count);
  }
};

// ---- decoding -------------------------------------------------------------------

struct Reader {
  const uint8_t* p;
  const uint8_t* end;
  const Allocator& allocator;

  size_t left() const { return size_t(end - p); }

  // Little-endian, the same order patch_u32 writes. On fewer than 4 bytes it fails without moving
  // p.
  bool u32(uint32_t& value) {
    if (left() < 4) return false;
    value = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    p += 4;
    return true;
  }

  // The lists of a record or entry whose heads are null; each entry is
  // linked as soon as it exists, so that a refusal releases it with the rest.
  Status lists(void* base, const List* lists, size_t count) {
    for (size_t i = 0; i < count; ++i)
      if (Status s = list(base, lists[i]); s != kOk) return s;
    return kOk;
  }

  Status list(void* base, const List& list) {
    const Entry& e = *list.entry;
    uint32_t count;
    if (!u32(count)) return kBadCount;
    // The smallest size one entry can have on the wire. Example: a 40-byte entry with two texts
    // and no lists needs at least 48 bytes, so with 100 bytes left any count above 2 is refused
    // before anything is allocated.
    const size_t least = e.size + 4 * (e.text_count + e.list_count);  // one entry, empty texts and lists
    if (count > left() / least) return kBadCount;
    void* tail = nullptr;
    for (uint32_t n = 0; n < count; ++n) {
      // Texts of earlier entries use up bytes, so the room left is checked again for each entry.
      if (left() < e.size) return kBadCount;
      void* entry = allocator.alloc(allocator.context, e.size);
      if (entry == nullptr) return kNoMemory;
      // The copied pointer bytes come from the wire. They are set to null before the entry is
      // linked, so a release never follows them.
      memcpy(entry, p, e.size);
      p += e.size;
      for (size_t t = 0; t < e.text_count; ++t) store_pointer(entry, e.texts[t].offset, nullptr);
      for (size_t l = 0; l < e.list_count; ++l) store_pointer(entry, e.lists[l].offset, nullptr);
      store_pointer(entry, e.next_offset, nullptr);
      // The first entry becomes the head at list.offset in the parent. Each later one hangs off
      // the previous entry's next pointer, which keeps the wire order.
      if (tail == nullptr) store_pointer(base, list.offset, entry);
      else store_pointer(tail, e.next_offset, entry);
      tail = entry;
      for (size_t t = 0; t < e.text_count; ++t)
        if (Status s = text(entry, e.texts[t].offset); s != kOk) return s;
      if (Status s = lists(entry, e.lists, e.list_count); s != kOk) return s;
    }
    return kOk;
  }

  Status text(void* entry, uint32_t offset) {
    uint32_t length;
    if (!u32(length)) return kBadText;
    // A null text leaves the slot null and allocates nothing.
    if (length == kNullText) return kOk;
    // A text with a zero inside is refused, because as a C string it would be cut short. A length
    // past the remaining bytes is refused too.
    if (length > left() || memchr(p, 0, length) != nullptr) return kBadText;
    auto* text = static_cast<char*>(allocator.alloc(allocator.context, size_t(length) + 1));
    if (text == nullptr) return kNoMemory;
    memcpy(text, p, length);
    text[length] = 0;
    p += length;
    store_pointer(entry, offset, text);
    return kOk;
  }
};

}  // namespace

const Allocator kHeap = {heap_alloc, heap_release, nullptr};

const Schema* schema_of(uint32_t type) {
  for (const Schema& schema : kSchemas)
    if (schema.type == type) return &schema;
  return nullptr;
}

void* load_pointer(const void* base, uint32_t offset) {
  void* value;
  memcpy(&value, static_cast<const uint8_t*>(base) + offset, sizeof value);
  return value;
}

void store_pointer(void* base, uint32_t offset, void* value) {
  memcpy(static_cast<uint8_t*>(base) + offset, &value, sizeof value);
}

Status read_header(const uint8_t* data, size_t size, Header& header) {
  if (size < kHeaderSize) return kShortHeader;
  // The reader covers exactly the 16 header bytes and never allocates. After the size check, none
  // of the four reads can fail.
  Reader reader{data, data + kHeaderSize, kHeap};
  uint32_t result;
  reader.u32(header.magic);
  reader.u32(header.type);
  reader.u32(result);
  reader.u32(header.length);
  // The result travels as an unsigned word and is read back as signed, so negative results keep
  // their value.
  header.result = int32_t(result);
  // All four fields are stored before any check, so header is filled in even when the answer is
  // kBadMagic or kTooLarge.
  if (header.magic != kMagic) return kBadMagic;
  // The client sizes its body buffer from this length, so the cap at kMaxBody also caps that
  // allocation.
  if (header.length > kMaxBody) return kTooLarge;
  return kOk;
}

Status decode_body(const Schema& schema, const uint8_t* body, size_t length, void* record,
                   const Allocator& allocator) {
  if (length > kMaxBody) return kTooLarge;
  // A body shorter than the fixed record is refused. Any bytes after the record are its lists.
  if (length < schema.size) return kShortRecord;
  memcpy(record, body, schema.size);
  // List heads are set to null first. A release after a failure then frees only what this decode
  // linked.
  for (size_t i = 0; i < schema.list_count; ++i) store_pointer(record, schema.lists[i].offset, nullptr);
  Reader reader{body + schema.size, body + length, allocator};
  Status status = reader.lists(record, schema.lists, schema.list_count);
  // Bytes left over after the last list make the body fail, and what was built is released like
  // any other failure.
  if (status == kOk && reader.left() != 0) status = kTrailing;
  if (status != kOk) release_lists(schema, record, allocator);
  return status;
}

Status decode(const uint8_t* data, size_t size, Header& header, void* record, bool& has_record,
              const Allocator& allocator) {
  has_record = false;
  if (Status s = read_header(data, size, header); s != kOk) return s;
  const Schema* schema = schema_of(header.type);
  if (schema == nullptr) return kUnknownType;
  // read_header has already made sure size is at least kHeaderSize, so this subtraction cannot
  // wrap. The header's length must match the bytes given exactly.
  if (header.length != size - kHeaderSize) return kBadLength;
  // A header-only message is valid and has no record; has_record stays false.
  if (header.length == 0) return kOk;
  Status status = decode_body(*schema, data + kHeaderSize, header.length, record, allocator);
  // has_record is set only when the whole body decoded. On a failure, decode_body has already
  // released its lists.
  has_record = status == kOk;
  return status;
}

bool encode(uint32_t type, int32_t result, const void* record, std::vector<uint8_t>& out) {
  const Schema* schema = schema_of(type);
  out.clear();
  put_u32(out, kMagic);
  put_u32(out, type);
  put_u32(out, uint32_t(result));
  // The body length is written as 0 here and patched at byte 12, the fourth word, once the body is
  // complete.
  put_u32(out, 0);
  // A null record gives a header-only message and true. A record of a type that has no schema
  // gives false.
  if (record == nullptr || schema == nullptr) return record == nullptr;
  // The limit counts header and body together, so full() matches a body longer than kMaxBody.
  Writer writer{out, kHeaderSize + kMaxBody};
  // The top-level record has no out-of-line texts and no next pointer; only its list heads are
  // zeroed.
  writer.bytes(record, schema->size, nullptr, 0, schema->lists, schema->list_count, nullptr);
  writer.lists(record, schema->lists, schema->list_count);
  if (writer.full()) return false;
  patch_u32(out, 12, uint32_t(out.size() - kHeaderSize));
  return true;
}

void release_entries(const Entry& e, void* entry, bool chain, const Allocator& allocator) {
  while (entry != nullptr) {
    // The next pointer is read before the entry is freed, because the entry can't be read after
    // the release.
    void* next = load_pointer(entry, e.next_offset);
    // Each text slot goes to the allocator's release, including null ones.
    for (size_t t = 0; t < e.text_count; ++t) allocator.release(allocator.context, load_pointer(entry, e.texts[t].offset));
    for (size_t l = 0; l < e.list_count; ++l)
      release_entries(*e.lists[l].entry, load_pointer(entry, e.lists[l].offset), true, allocator);
    allocator.release(allocator.context, entry);
    // With chain false only this entry and what it owns are released; the entries after it stay
    // linked.
    entry = chain ? next : nullptr;
  }
}

void release_lists(const Schema& schema, void* record, const Allocator& allocator) {
  for (size_t i = 0; i < schema.list_count; ++i) {
    release_entries(*schema.lists[i].entry, load_pointer(record, schema.lists[i].offset), true, allocator);
    // The head is reset to null, so the record keeps no freed pointer and releasing it again frees
    // nothing.
    store_pointer(record, schema.lists[i].offset, nullptr);
  }
}

}  // namespace dwv_codec

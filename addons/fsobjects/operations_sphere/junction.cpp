// ResolveJunction: where a junction's target lives.
//
// A junction is a symbolic link whose target names no place directly:
//   /../junction/<management context>/0x<32 hex digits of the volume GUID>[/<subdirectory>]
// The work reads the link (as the add-on's own file-system user: the
// caller's identity is only validated), parses it, asks the VLDB through
// its client library where the volume lives, and answers one target per
// entry of the VLDB's answer, in its order: the server, the volume and the
// subdirectory (from its '\' on: the first '/' of the subdirectory is
// written as '\').
//
// The library's buffers are read within their capacity whether or not the
// library terminated them, and at most as many entries as buffers were
// given are followed, whatever count the library answers. Every path that
// connected disconnects.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

#include "binding.h"
#include "convert.h"
#include "keys.h"
#include "log.h"
#include "owned.h"
#include "rows.h"

namespace {

constexpr const char* kJunctionPrefix = "/../junction";
constexpr size_t kPrefixLength = 12;
constexpr size_t kLinkLimit = 529;       // bytes of link data a junction can have
constexpr size_t kShortestJunction = 14;  // the prefix, its '/' and one more byte
constexpr size_t kNonProductLength = 22;  // from here a foreign link is a foreign junction
constexpr size_t kGuidDigits = 32;


// What the link says: the management context, the volume GUID and the
// subdirectory ("" when the link has none), pointing into the link data.
struct Junction {
  std::string_view context;
  uint8_t guid[16];
  const char* subdirectory = "";
};

// A failure of the link or its data, logged with the path and the data.
void link_failure(OperationsData* d, int32_t code, int index, const char* link, const char* description) {
  set_failure(d, code, index, "", "%s", description);
  VRA_LOG_ERROR("%s for: %s <%s>, error: %d", description, d->path, link, code);
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "0x" and 32 hexadecimal digits (of either case) within the text's length;
// byte i of the GUID is pair i. What follows the digits is not read.
bool convert_utf8string_to_guid(const char* text, size_t length, uint8_t* guid) {
  if (length < 2 + kGuidDigits || text[0] != '0' || text[1] != 'x') return false;
  for (size_t i = 0; i < 16; ++i) {
    const int high = hex_value(text[2 + 2 * i]);
    const int low = hex_value(text[3 + 2 * i]);
    if (high < 0 || low < 0) return false;
    guid[i] = static_cast<uint8_t>(high << 4 | low);
  }
  return true;
}

// The link data (terminated, length bytes) parsed into *out; the
// subdirectory's first '/' is turned into '\' in place. false with the
// failure recorded.
bool parse_junction(OperationsData* d, char* link, size_t length, Junction* out) {
  if (length < kShortestJunction) {
    link_failure(d, FF_ERR_LINK_DATA, cat::invalid_junction_link_data, link, "Invalid junction link data read");
    return false;
  }
  if (memcmp(link, kJunctionPrefix, kPrefixLength) != 0 || link[kPrefixLength] == '_') {
    if (length >= kNonProductLength)
      link_failure(d, FF_ERR_NON_PRODUCT, cat::non_pvf_junction_link_data, link,
                   "Junction target points to non-VRA server/volume configuration");
    else
      link_failure(d, FF_ERR_LINK_DATA, cat::invalid_non_pvf_junction_link_data, link,
                   "Invalid non-PVF junction link data read");
    return false;
  }
  if (link[kPrefixLength] != '/') {
    link_failure(d, FF_ERR_SYNTAX, cat::improper_junction_syntax, link,
                 "Imporper junction syntax in the link data read");
    return false;
  }
  char* context = link + kPrefixLength + 1;
  char* context_end = strchr(context, '/');
  if (context_end == nullptr) {
    link_failure(d, FF_ERR_INCOMPLETE, cat::incomplete_junction_syntax, link,
                 "Incomplete junction syntax in the link data read");
    return false;
  }
  char* guid = context_end + 1;
  if (char* subdirectory = strchr(guid, '/')) {
    *subdirectory = '\\';
    out->subdirectory = subdirectory;
  }
  if (!convert_utf8string_to_guid(guid, static_cast<size_t>(link + length - guid), out->guid)) {
    link_failure(d, FF_ERR_GUID, cat::failed_to_convert_guid_string, link,
                 "Failed to convert GUID in string format to binary format");
    return false;
  }
  out->context = std::string_view(context, static_cast<size_t>(context_end - context));
  return true;
}

// The link's data into link (kLinkLimit + 2 bytes, terminated): one byte
// more than a junction can have is read, so that a longer link is refused
// rather than cut. Its length, or -1 with the failure recorded.
ssize_t read_junction_link(OperationsData* d, char (&link)[kLinkLimit + 2]) {
  const ssize_t length = readlink(d->path, link, kLinkLimit + 1);
  if (length < 0) {
    const int error = errno;
    if (error == EINVAL || error == ENOENT)
      set_failure(d, FF_ERR_NOT_JUNCTION, cat::file_not_a_junction, "", "Specified path is not a junction to resolve");
    else
      set_failure(d, FF_ERR_READ_LINK, cat::failed_to_read_link, d->operation_name,
                  "Failed to read contents of the path (link)");
    VRA_LOG_ERROR("%s: %s, error: %d", d->description, d->path, error);
    return -1;
  }
  link[length] = '\0';
  if (static_cast<size_t>(length) > kLinkLimit) {
    link_failure(d, FF_ERR_LINK_DATA, cat::invalid_junction_link_data, link, "Invalid junction link data read");
    return -1;
  }
  return length;
}

// A name the library wrote into a buffer of units UTF-16 units, read only
// within the buffer (it may hold no terminator), as owned UTF-8 text.
Owned<char> name_of(const uint16_t* buffer, size_t units) {
  const size_t n = static_cast<size_t>(std::find(buffer, buffer + units, uint16_t{0}) - buffer);
  Owned<uint16_t> terminated(static_cast<uint16_t*>(malloc((n + 1) * sizeof(uint16_t))));
  Owned<char> utf8(static_cast<char*>(malloc(3 * n + 1)));
  if (!terminated || !utf8) return nullptr;
  memcpy(terminated.get(), buffer, n * sizeof(uint16_t));
  terminated.get()[n] = 0;
  convert_unicode_to_utf8(terminated.get(), utf8.get());
  return utf8;
}

// One target of the answer; the list owns its targets through `next`.
struct JunctionTarget;
struct TargetDeleter {
  void operator()(JunctionTarget* target) const;
};
using OwnedTarget = std::unique_ptr<JunctionTarget, TargetDeleter>;

struct JunctionTarget {
  Owned<char> server;
  Owned<char> volume;
  Owned<char> subdirectory;
  OwnedTarget next;
};

void TargetDeleter::operator()(JunctionTarget* target) const {
  // iteratively, so that a long list does not recurse
  while (target != nullptr) {
    JunctionTarget* next = target->next.release();
    target->~JunctionTarget();
    free(target);
    target = next;
  }
}

struct TargetList {
  uint8_t count = 0;
  OwnedTarget first;
  JunctionTarget* last = nullptr;
};

void no_memory(OperationsData* d, const char* description) {
  const int error = errno;
  set_failure(d, VRA_ERR_NO_MEMORY, cat::memory_allocation_failure, "", "%s", description);
  VRA_LOG_ERROR("%s: %s, error: %d", description, strerror(error), VRA_ERR_NO_MEMORY);
}

// Appends one target built from entry i of the lookup; false (the target
// released, the failure recorded) when memory ran out.
bool append_target(OperationsData* d, TargetList& list, const uint16_t* server, const uint16_t* volume,
                   const char* subdirectory) {
  void* raw = malloc(sizeof(JunctionTarget));
  if (raw == nullptr) return no_memory(d, "Failed to allocate memory to store junction target details"), false;
  OwnedTarget target(new (raw) JunctionTarget{});
  if (!(target->server = name_of(server, VLDB_SERVER_NAME_UNITS)))
    return no_memory(d, "Failed to allocate memory to store junction target server name"), false;
  if (!(target->volume = name_of(volume, VLDB_VOLUME_NAME_UNITS)))
    return no_memory(d, "Failed to allocate memory to store junction target volume name"), false;
  if (!(target->subdirectory = Owned<char>(strdup(subdirectory))))
    return no_memory(d, "Failed to allocate memory to store junction target subdirectory path"), false;
  JunctionTarget* added = target.get();
  if (list.last == nullptr)
    list.first = std::move(target);
  else
    list.last->next = std::move(target);
  list.last = added;
  ++list.count;
  return true;
}

// The answer: the count, then the targets in the VLDB's order.
void write_targets(OperationsData* d, const TargetList& list) {
  if (write_json_text(d->answer, [&](JsonText& out) {
        create_uint32(out, comn_keys[comn_key::count], list.count);
        out.begin_array(operations_keys[operations_key::jrhTargets]);
        for (const JunctionTarget* t = list.first.get(); t != nullptr; t = t->next.get()) {
          out.begin_object();
          create_string_utf8(out, operations_keys[operations_key::server], t->server.get());
          create_string_utf8(out, operations_keys[operations_key::volume], t->volume.get());
          create_string_utf8(out, operations_keys[operations_key::subdirectory], t->subdirectory.get());
          out.end_object();
        }
        out.end_array();
      }))
    return;
  record_failure(d, VRA_ERR_NO_MEMORY, cat::memory_allocation_failure, "",
                 "Failed to copy JRH targets list into return object");
}

}  // namespace

// A target as write_targets writes it.
constexpr Field ff_junction_target[] = {
    field::text(operations_keys[operations_key::server]),
    field::text(operations_keys[operations_key::volume]),
    field::text(operations_keys[operations_key::subdirectory]),
};

namespace {

// Connected: the lookup and the targets. The caller disconnects.
void look_up(OperationsData* d, VLDB_HANDLE handle, const Junction& junction, TargetList& list) {
  uint16_t servers[VLDB_LOOKUP_CAPACITY][VLDB_SERVER_NAME_UNITS] = {};
  uint16_t volumes[VLDB_LOOKUP_CAPACITY][VLDB_VOLUME_NAME_UNITS] = {};
  uint16_t* server_buffers[VLDB_LOOKUP_CAPACITY];
  uint16_t* volume_buffers[VLDB_LOOKUP_CAPACITY];
  for (size_t i = 0; i < VLDB_LOOKUP_CAPACITY; ++i) {
    server_buffers[i] = servers[i];
    volume_buffers[i] = volumes[i];
  }
  uint64_t count = VLDB_LOOKUP_CAPACITY;
  if (const int32_t status = VLDB_LookupVolume(handle, junction.guid, &count, server_buffers, volume_buffers)) {
    set_failure(d, FF_ERR_LOOKUP, cat::failed_to_lookup_volume_guid, "",
                "Failed to lookup volume GUID in VLDB for junction resolution");
    VRA_LOG_ERROR("%s: %s, error: %d", d->description, d->path, status);
    return;
  }
  // never past the buffers given, whatever the library answers
  const size_t entries = static_cast<size_t>(std::min<uint64_t>(count, VLDB_LOOKUP_CAPACITY));
  for (size_t i = 0; i < entries; ++i)
    if (!append_target(d, list, servers[i], volumes[i], junction.subdirectory)) return;
}

}  // namespace

int get_resolve_junction_data(napi_env env, napi_value request, InstanceData* base) {
  auto* d = static_cast<OperationsData*>(base);
  if (ff_read_path_and_name_space(env, request, d, d->path, &d->name_space) == 0) return 0;
  VRA_LOG_ERROR("Failed to get data for resolving junction.");
  return -1;
}

void ff_resolve_junction(napi_env, void* raw) {
  OperationsData* d = operations_of(raw);
  uint32_t uid = 0;
  if (!find_caller(d, d->dn, &uid)) return;
  char link[kLinkLimit + 2];
  const ssize_t length = read_junction_link(d, link);
  Junction junction;
  if (length < 0 || !parse_junction(d, link, static_cast<size_t>(length), &junction)) return;

  const size_t units = 2 * (junction.context.size() + 1);
  Owned<uint16_t> context(static_cast<uint16_t*>(malloc(units * sizeof(uint16_t))));
  Owned<char> context_text(strndup(junction.context.data(), junction.context.size()));
  if (!context || !context_text ||
      convert_utf8_to_unicode(context_text.get(), context.get(), units * sizeof(uint16_t)) < 0) {
    link_failure(d, FF_ERR_CONTEXT, cat::failed_to_convert_utf8, link,
                 "Failed to convert management context in string format to unicode format");
    return;
  }
  // A library file that could not be opened leaves the entry points unset.
  if (VLDB_Connect == nullptr || VLDB_LookupVolume == nullptr || VLDB_Disconnect == nullptr) {
    record_failure(d, FF_ERR_NO_VLRPC, cat::failed_to_load_vlrpc_library, "",
                   "VLRPC library might not be available to resolve the JRH junction");
    return;
  }
  const uint16_t empty[1] = {0};
  VLDB_HANDLE handle = nullptr;
  if (const int32_t status = VLDB_Connect(context.get(), &handle, empty, empty)) {
    set_failure(d, FF_ERR_CONNECT, cat::failed_to_connect_to_vldb_server, "",
                "Failed to connect to VLDB server to lookup volume GUID for junction resolution");
    VRA_LOG_ERROR("%s: %s, error: %d", d->description, d->path, status);
    return;
  }
  TargetList list;
  look_up(d, handle, junction, list);
  VLDB_Disconnect(handle);
  if (d->error_code == 0) write_targets(d, list);
}

// Stand-in of the PVF kernel module behind /dev/zapi, served in process: the
// testbed's shim hands it every request record read from the device.
//
// Volumes are the tmpfs mounts that testbed/run makes from the fixture's
// volumes/ folder (the mount table lists them under their names); objects are
// the real files and folders in them, ZIDs their inode numbers, a volume ID is
// derived from the volume's name. The file-system metadata (attribute bits,
// owner and other identities, trustees, inherited rights mask, directory
// quota) is kept in the extended attribute trusted.vra of each object, seeded
// from the fixture's volumes.json when the module starts in a sandbox.
//
// Metadata changes: zModifyInfo(ByName) applies the attribute bits under the
// record's change mask (0x1), the owner (0x40), the directory quota
// (0x2000000; the no-quota value removes it), the inherited rights mask
// (0x8000000) and trustee entries (0x10000000), merged by identity: a known
// identity's rights are replaced, a new one appended; zDeleteTrustee(Ex)
// removes one. The trustee area of an information record is filled only for
// the trustee list (0x200000) and the effective rights of all trustees
// (0x800000): one entry per identity holding rights on the object or above
// it, with its effective rights.
//
// Effective rights of an identity: the rights of the object's entries for it,
// its security equivalences (state/users.json) and the public trustee; with
// none of them listed, those of the parent, filtered by the object's
// inherited rights mask (0x1FF when it has none); a supervisor has all
// rights. A caller (the user id of the root key) without any right on an
// object is refused (kNoRights) the trustee and rights queries, every
// change and the listing of a folder.
//
// Deleted (salvageable) entries live in the hidden folder .salvage at the
// root of their volume, open to root only and left out of every live listing
// and path: each is a real file or folder there named by its inode number
// (its ZID, kept when it is recovered), its metadata holding "deletion":
// {"parent": the ZID of the folder it was deleted from, live or deleted,
// "name", "time", "deletor": {"guid"} or {"sid"}}. A deleted folder holds no
// live entries; the deleted entries whose parent is its ZID are its contents.
// They are seeded from the "deleted" lists of volumes.json (nested lists for
// deleted folders). zEnumerate with entry kind 3 steps through the deleted
// entries of a folder by ZID, the cookie being the last ZID returned, from a
// snapshot the key takes at its first step (an entry recovered or purged
// since is passed over); zZIDOpen with the deleted-object bit opens
// one by ZID from the key of the folder that holds it. zZIDRename2 with the
// deleted-object bit recovers one to a full path (its parent must be a live
// folder and the name free: kNotFound, kNameTaken), keeping its ZID; the
// deleted entries it held become those of the recovered folder. zZIDDelete2
// with that bit purges one, a deleted folder with all it holds. Both are
// refused (kNoRights) to a caller without any right on the folder the entry
// was deleted from.
//
// Keys form a table per root key (the user id given to zRootKey); a closed or
// unknown key fails with kBadKey. A folder key reads its folder once, at its
// first enumeration or wildcard step, and takes the next entry from that
// sorted snapshot at every step. Every request is journaled (journal/zapi.jsonl)
// and the number of open keys is kept in state/zapi.json ("openKeys"). The
// module does its disk work as root and gives the calling thread its
// file-system user id back afterwards.
//
// The parts: objects.cpp (volumes, objects, their metadata and information
// records), rights.cpp (identities and effective rights), deleted.cpp
// (deleted entries), changes.cpp (metadata changes) and quota.cpp (the quota
// attributes); model.h declares what they share. This file keeps the keys,
// the seeding and the requests.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "codecs.h"
#include "model.h"
#include "quota.h"

namespace {

using namespace zapi_model;

constexpr const char* kLibrary = "zapi";
constexpr uint32_t kEnumerateDeleted = 3;
constexpr int64_t kBadKey = 20011;
constexpr int64_t kUnsupported = 20020;
constexpr int64_t kNoRights = 20026;

// ---- the request record --------------------------------------------------------

struct Record {
  zapi_request* r;
  uint32_t u32(size_t offset) const {
    uint32_t v;
    memcpy(&v, reinterpret_cast<const uint8_t*>(r) + offset, sizeof v);
    return v;
  }
  uint64_t u64(size_t offset) const {
    uint64_t v;
    memcpy(&v, reinterpret_cast<const uint8_t*>(r) + offset, sizeof v);
    return v;
  }
  void put64(size_t offset, uint64_t v) { memcpy(reinterpret_cast<uint8_t*>(r) + offset, &v, sizeof v); }
};

// A name of a request: UTF-8 or UTF-16 units, up to a terminator or the
// buffer's end. nullopt for UTF-16 that is no text (a lone surrogate): such a
// name is journaled as null and names nothing.
std::optional<std::string> decode_name(const void* data, uint64_t length, bool utf8) {
  if (data == nullptr || length == 0) return std::string();
  if (utf8) return std::string(static_cast<const char*>(data), strnlen(static_cast<const char*>(data), length));
  std::vector<uint16_t> units(length / 2);
  memcpy(units.data(), data, 2 * units.size());
  return testbed::utf16_to_utf8(units.data(), std::find(units.begin(), units.end(), 0) - units.begin());
}

json text_arg(const std::optional<std::string>& text) { return text ? json(*text) : json(); }

// ---- keys -------------------------------------------------------------------------

// A folder's live entries by inode number, as they were when a key first
// read them: the steps of an enumeration or a wildcard read through that key
// look the next entry up here instead of reading the folder again. An entry
// removed since is passed over.
using Snapshot = std::vector<std::pair<uint64_t, std::string>>;

struct KeyEntry {
  uint32_t uid;
  bool root;
  Object object;
  uint64_t wild_cursor = 0;
  std::shared_ptr<const Snapshot> snapshot;
  // The deleted entries of the folder by ZID, as they were at the key's
  // first step through them; one recovered or purged since is passed over.
  std::shared_ptr<const std::vector<uint64_t>> deleted_snapshot;

  const Snapshot& entries_of_folder() {
    if (!snapshot) snapshot = std::make_shared<const Snapshot>(entries(object));
    return *snapshot;
  }
};

// Whether `name` matches `pattern` (* any run of characters, ? one); case-blind
// when `fold`.
bool wildcard(const char* pattern, const char* name, bool fold) {
  for (; *pattern; ++pattern, ++name) {
    if (*pattern == '*') {
      for (const char* n = name;; ++n) {
        if (wildcard(pattern + 1, n, fold)) return true;
        if (!*n) return false;
      }
    }
    if (!*name) return false;
    if (*pattern != '?' && (fold ? tolower(static_cast<unsigned char>(*pattern)) != tolower(static_cast<unsigned char>(*name))
                                 : *pattern != *name))
      return false;
  }
  return *name == 0;
}

// The first entry after `after` (by inode number) that passes `wanted` and
// still exists, its information filled in; kNotFound past the last one. A
// caller without any right on the folder is refused its first step.
template <class Wanted>
int64_t next_entry(KeyEntry& entry, uint64_t after, uint8_t* record, uint64_t size, uint32_t version, json& args,
                   uint64_t* found, Wanted wanted) {
  if (!entry.snapshot && !caller_may(entry.uid, entry.object)) return kNoRights;
  const Snapshot& all = entry.entries_of_folder();
  auto it = std::upper_bound(all.begin(), all.end(), after,
                             [](uint64_t ino, const std::pair<uint64_t, std::string>& e) { return ino < e.first; });
  for (; it != all.end(); ++it) {
    if (!wanted(it->second)) continue;
    const int64_t status = fill_info(child(entry.object, it->second), record, size, version);
    if (status == kNotFound) continue;  // removed since the snapshot
    args["name"] = it->second;
    if (status == 0) *found = it->first;
    return status;
  }
  return kNotFound;
}

std::mutex keys_mutex;
std::unordered_map<uint64_t, KeyEntry> keys;
uint64_t next_key = 1;

uint64_t add_key(KeyEntry entry) {
  uint64_t key = (uint64_t{entry.uid} << 32) | (next_key++ & 0xFFFFFFFF);
  keys.emplace(key, std::move(entry));
  return key;
}

void publish_open_keys() {
  const size_t n = keys.size();
  testbed::with_state(kLibrary, [&](json& state) { state["openKeys"] = n; });
}

// The fixture's metadata, applied once per sandbox.
void seed_metadata() {
  const char* sandbox = getenv("VRA_SANDBOX");
  if (sandbox == nullptr) return;
  const std::string lock = std::string(sandbox) + "/.zapi-seeded";
  int fd = open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  flock(fd, LOCK_EX);
  struct stat st;
  if (fstat(fd, &st) == 0 && st.st_size == 0) {
    std::ifstream in(std::string(sandbox) + "/volumes.json");
    json volumes = in ? json::parse(in, nullptr, false) : json::object();
    if (volumes.is_object()) {
      for (auto& [volume, objects] : volumes.items()) {
        auto mount = find_volume(volume);
        if (!mount || !objects.is_object()) continue;
        for (auto& [path, meta] : objects.items()) {
          std::string full = path.empty() || path == "/" ? mount->second : mount->second + "/" + path;
          if (path.empty() || path == "/") zapi_quota::seed(full, meta);
          json live = meta;
          live.erase("deleted");
          write_metadata(full, live);
          struct stat at;
          if (meta.contains("deleted") && lstat(full.c_str(), &at) == 0)
            seed_deleted(mount->second, at.st_ino, meta["deleted"]);
        }
      }
    }
    ssize_t ignored = write(fd, "seeded\n", 7);
    (void)ignored;
  }
  flock(fd, LOCK_UN);
  close(fd);
}

struct AsRoot {
  uid_t previous = static_cast<uid_t>(setfsuid(0));
  ~AsRoot() { setfsuid(previous); }
};

// ---- requests ---------------------------------------------------------------------

// One request as its handler sees it: the record, the entry of the key it acts
// on (none for zRootKey) and the arguments journaled with it.
struct Request {
  Record rec;
  json& args;
  KeyEntry* entry = nullptr;

  zapi_request* r() const { return rec.r; }
  uint8_t* bytes() const { return reinterpret_cast<uint8_t*>(rec.r); }
  uint8_t* buffer1() const { return reinterpret_cast<uint8_t*>(rec.r->buffer1); }
  // Where a relative path starts: the key's object, nothing for a root key.
  const Object* base() const { return entry->root ? nullptr : &entry->object; }
  // A new key for `o`, returned in the record.
  void open_key(const Object& o) const {
    rec.r->key = add_key({entry->uid, false, o});
    publish_open_keys();
  }
};

bool names_volume(const std::string& volume, const uint8_t* id) {
  uint8_t own[16];
  volume_id(volume, own);
  return memcmp(own, id, sizeof own) == 0;
}

// The information record of `o`; the trustee and rights areas only for a
// caller with a right on it.
int64_t info_of(const Request& q, const Object& o, uint64_t mask, uint32_t version) {
  if ((mask & (kMaskTrustees | kMaskEffectiveRights)) && !caller_may(q.entry->uid, o)) return kNoRights;
  return fill_info(o, q.buffer1(), q.r()->length1, version, mask);
}

int64_t z_root_key(Request& q) {
  const uint32_t uid = q.rec.u32(80);
  q.args["uid"] = uid;
  q.r()->key = add_key({uid, true, {}});
  publish_open_keys();
  return 0;
}

int64_t z_close(Request& q) {
  keys.erase(q.r()->key);
  publish_open_keys();
  return 0;
}

int64_t z_open(Request& q) {
  const uint32_t ns = q.rec.u32(112);
  const auto path = decode_name(reinterpret_cast<void*>(q.r()->buffer1), q.r()->length1, ns & ZNS_UTF8);
  q.args["nameSpace"] = ns;
  q.args["path"] = text_arg(path);
  q.args["rights"] = q.rec.u32(120);
  auto o = path ? resolve(*path, q.base()) : std::nullopt;
  if (!o) return kNotFound;
  q.open_key(*o);
  return 0;
}

int64_t z_get_info(Request& q) {
  if (q.entry->root) return kUnsupported;
  const uint64_t mask = q.rec.u64(96);
  q.args["mask"] = mask;
  return info_of(q, q.entry->object, mask, q.rec.u32(112));
}

// What zGetInfoByName and zModifyInfoByName act on: the object the name in
// buffer 2 names, from the key's folder; the key's own object when the
// request carries one buffer only.
std::optional<Object> named_object(Request& q) {
  const uint32_t ns = q.rec.u32(112);
  const auto path = decode_name(reinterpret_cast<void*>(q.r()->buffer2), q.r()->length2, ns & ZNS_UTF8);
  q.args["nameSpace"] = ns;
  q.args["path"] = text_arg(path);
  q.args["mask"] = q.rec.u64(96);
  if (!path) return std::nullopt;
  if (q.r()->buffer_count >= 2) return resolve(*path, q.base());
  return q.base() ? std::optional<Object>(*q.base()) : std::nullopt;
}

int64_t z_get_info_by_name(Request& q) {
  const auto o = named_object(q);
  if (!o) return kNotFound;
  return info_of(q, *o, q.rec.u64(96), q.rec.u32(120));
}

int64_t z_modify_info_by_name(Request& q) {
  const auto o = named_object(q);
  if (!o) return kNotFound;
  if (!caller_may(q.entry->uid, *o)) return kNoRights;
  return modify_info(*o, q.rec.u64(96), q.buffer1(), q.r()->length1, q.args);
}

int64_t z_modify_info(Request& q) {
  if (q.entry->root) return kUnsupported;
  const uint64_t mask = q.rec.u64(96);
  q.args["mask"] = mask;
  if (!caller_may(q.entry->uid, q.entry->object)) return kNoRights;
  return modify_info(q.entry->object, mask, q.buffer1(), q.r()->length1, q.args);
}

int64_t z_delete_trustee(Request& q) {
  if (q.entry->root) return kUnsupported;
  const bool sid = q.rec.u32(112) != 0;
  const uint8_t* identity = q.bytes() + 116;
  q.args["identity"] = identity_of(identity_json(identity, sid));
  if (!caller_may(q.entry->uid, q.entry->object)) return kNoRights;
  return delete_trustee(q.entry->object, identity, sid);
}

int64_t z_get_effective_rights(Request& q) {
  if (q.entry->root) return kUnsupported;
  const bool sid = q.rec.u32(80) != 0;
  const std::string id = identity_of(identity_json(q.bytes() + 84, sid));
  q.args["identity"] = id;
  const std::vector<Level> levels = levels_of(q.entry->object);
  if (effective_rights(levels, identity_of_uid(q.entry->uid)) == 0) return kNoRights;
  const uint32_t rights = effective_rights(levels, id);
  memcpy(q.bytes() + 152, &rights, sizeof rights);
  q.args["rights"] = rights;
  return 0;
}

// The next deleted entry of the key's folder after ZID `cookie`.
int64_t enumerate_deleted(Request& q, uint64_t cookie) {
  KeyEntry& entry = *q.entry;
  if (!entry.deleted_snapshot) {
    if (!caller_may(entry.uid, entry.object)) return kNoRights;
    entry.deleted_snapshot =
        std::make_shared<const std::vector<uint64_t>>(deleted_entries(entry.object, zid_of(entry.object)));
  }
  const std::vector<uint64_t>& held = *entry.deleted_snapshot;
  for (auto at = std::upper_bound(held.begin(), held.end(), cookie); at != held.end(); ++at) {
    const uint64_t zid = *at;
    const int64_t status =
        fill_info(deleted_object(entry.object, zid), q.buffer1(), q.r()->length1, q.rec.u32(112), q.rec.u64(96));
    if (status == kNotFound) continue;  // purged or recovered meanwhile
    q.args["zid"] = zid;
    if (status == 0) q.rec.put64(128, zid);
    return status;
  }
  return kNotFound;
}

int64_t z_enumerate(Request& q) {
  const uint64_t cookie = q.rec.u64(128);
  const uint32_t which = q.rec.u32(120);
  q.args["cookie"] = cookie;
  q.args["entries"] = which;
  if (q.entry->root) return kNotFound;
  if (which == kEnumerateDeleted) return enumerate_deleted(q, cookie);
  if (which != 0) return kNotFound;
  uint64_t found = 0;
  const int64_t status = next_entry(*q.entry, cookie, q.buffer1(), q.r()->length1, q.rec.u32(112), q.args, &found,
                                    [](const std::string&) { return true; });
  if (status == 0) q.rec.put64(128, found);
  return status;
}

// From the key of the folder that holds the object: a deleted entry of that
// folder with the deleted-object bit, else one of its live entries.
int64_t z_zid_open(Request& q) {
  const uint32_t ns = q.rec.u32(112);
  const uint64_t zid = q.rec.u64(136);
  q.args["nameSpace"] = ns;
  q.args["zid"] = zid;
  q.args["rights"] = q.rec.u32(152);
  const KeyEntry& entry = *q.entry;
  if (entry.root) return kUnsupported;
  if ((q.rec.u32(92) & 0x10) && !names_volume(entry.object.volume, q.bytes() + 120)) return kNotFound;
  std::optional<Object> found;
  if (ns & ZNS_DELETED) {
    if (const auto o = deleted_by_zid(entry.object, zid);
        o && metadata(o->full())["deletion"].value("parent", 0ull) == zid_of(entry.object))
      found = o;
  } else {
    for (const auto& [ino, name] : entries(entry.object))
      if (ino == zid) found = child(entry.object, name);
  }
  if (!found) return kNotFound;
  q.open_key(*found);
  return 0;
}

int64_t z_wild_read(Request& q) {
  const uint32_t format = q.rec.u32(116);
  const uint32_t ns = q.rec.u32(120);
  const auto pattern = q.r()->buffer_count >= 2 ? decode_name(reinterpret_cast<void*>(q.r()->buffer2), q.r()->length2,
                                                              format == ZAPI_CHARFMT_UTF8)
                                                : std::string("*");
  q.args["pattern"] = text_arg(pattern);
  if (q.entry->root) return kUnsupported;
  if (!pattern) return kNotFound;
  const bool fold = ns != ZNS_UNIX;
  return next_entry(*q.entry, q.entry->wild_cursor, q.buffer1(), q.r()->length1, q.rec.u32(112), q.args,
                    &q.entry->wild_cursor,
                    [&](const std::string& name) { return wildcard(pattern->c_str(), name.c_str(), fold); });
}

int64_t z_wild_rewind(Request& q) {
  q.entry->wild_cursor = 0;
  return 0;
}

// Recovery and purging of deleted entries, by ZID from any key of the
// caller; the volume is the one the path names (recovery) or the one the
// volume ID names (purging). What both read of the record, journaled.
struct ZidTarget {
  uint32_t ns;
  uint64_t zid;
  bool id_given;       // the volume ID at 120 is set
  const uint8_t* id;
};

ZidTarget zid_target(Request& q) {
  const ZidTarget t{q.rec.u32(112), q.rec.u64(136), (q.rec.u32(92) & 0x10) != 0, q.bytes() + 120};
  q.args["nameSpace"] = t.ns;
  q.args["zid"] = t.zid;
  return t;
}

// The deleted entry of ZID `zid` in `volume`, when the caller may act on it.
int64_t deleted_target(const Request& q, const std::optional<Object>& volume, uint64_t zid,
                       std::optional<Object>& deleted) {
  if (!volume) return kNotFound;
  deleted = deleted_by_zid(*volume, zid);
  if (!deleted) return kNotFound;
  return caller_may(q.entry->uid, *deleted) ? 0 : kNoRights;
}

int64_t z_zid_rename(Request& q) {
  const ZidTarget t = zid_target(q);
  if (!(q.rec.u32(92) & ZNS_DELETED)) return kUnsupported;  // the deleted-object bit, in the flags
  const auto path = decode_name(reinterpret_cast<void*>(q.r()->buffer1), q.r()->length1, t.ns & ZNS_UTF8);
  q.args["path"] = text_arg(path);
  if (!path) return kNotFound;
  const size_t colon = path->find(':');
  if (colon == std::string::npos) return kNotFound;
  std::optional<Object> volume;
  if (auto v = find_volume(path->substr(0, colon))) volume = Object{v->first, v->second, ""};
  if (volume && t.id_given && !names_volume(volume->volume, t.id)) return kNotFound;
  std::optional<Object> deleted;
  if (const int64_t status = deleted_target(q, volume, t.zid, deleted)) return status;
  if (const int64_t status = recover_deleted(*deleted, *path)) return status;
  // keys follow the object they opened into the live tree
  const std::optional<Object> now = live_by_zid(*volume, t.zid);
  for (auto& [k, e] : keys)
    if (now && !e.root && e.object.mount_dir == deleted->mount_dir && e.object.relative == deleted->relative) {
      e.object = *now;
      e.snapshot.reset();
      e.deleted_snapshot.reset();
    }
  return 0;
}

int64_t z_zid_delete(Request& q) {
  const ZidTarget t = zid_target(q);
  if (!(t.ns & ZNS_DELETED)) return kUnsupported;  // the deleted-object bit, in the name space
  if (!t.id_given) return zERR_BAD_PARAMETER;
  std::optional<Object> deleted;
  if (const int64_t status = deleted_target(q, volume_by_id(t.id), t.zid, deleted)) return status;
  purge_deleted(*deleted, t.zid);
  return 0;
}

// The functions served, with their journal names; every other one is
// unsupported. All but zRootKey act on an open key.
enum class Takes { key, no_key };

struct Function {
  int64_t function;
  const char* name;
  int64_t (*handler)(Request&);
  Takes takes = Takes::key;
};

constexpr Function kFunctions[] = {
    {ZAPI_ROOT_KEY, "zRootKey", z_root_key, Takes::no_key},
    {ZAPI_CLOSE, "zClose", z_close},
    {ZAPI_OPEN, "zOpen", z_open},
    {ZAPI_GET_INFO, "zGetInfo", z_get_info},
    {ZAPI_GET_INFO_BY_NAME, "zGetInfoByName", z_get_info_by_name},
    {ZAPI_ENUMERATE, "zEnumerate", z_enumerate},
    {ZAPI_ZID_OPEN, "zZIDOpen", z_zid_open},
    {ZAPI_WILD_READ, "zWildRead", z_wild_read},
    {ZAPI_WILD_REWIND, "zWildRewind", z_wild_rewind},
    {ZAPI_MODIFY_INFO, "zModifyInfo", z_modify_info},
    {ZAPI_MODIFY_INFO_BY_NAME, "zModifyInfoByName", z_modify_info_by_name},
    {ZAPI_DELETE_TRUSTEE, "zDeleteTrustee", z_delete_trustee},
    {ZAPI_GET_EFFECTIVE_RIGHTS, "zGetEffectiveRights", z_get_effective_rights},
    {ZAPI_ZID_RENAME, "zZIDRename2", z_zid_rename},
    {ZAPI_ZID_DELETE, "zZIDDelete2", z_zid_delete},
};

const Function* function_row(int64_t function) {
  for (const Function& row : kFunctions)
    if (row.function == function) return &row;
  return nullptr;
}

const char* function_name(int64_t function) {
  const Function* row = function_row(function);
  return row ? row->name : "unsupported";
}

// An unknown key fails before an unsupported function.
int64_t serve(Record rec, int64_t function, json& args) {
  const uint64_t key = rec.r->key;
  args["key"] = key;
  std::lock_guard<std::mutex> guard(keys_mutex);
  const Function* row = function_row(function);
  Request q{rec, args};
  if (!row || row->takes == Takes::key) {
    auto it = keys.find(key);
    if (it == keys.end()) return kBadKey;
    q.entry = &it->second;
  }
  return row ? row->handler(q) : kUnsupported;
}

}  // namespace

// The shim's entry: serves one request record; the pread64 result (a status
// number, 0 for success).
void zapi_ensure_seeded() {
  static std::once_flag seeded;
  std::call_once(seeded, [] {
    AsRoot root;
    seed_metadata();
  });
}

extern "C" TESTBED_EXPORT int64_t testbed_zapi_serve(void* record, int64_t function) {
  zapi_ensure_seeded();
  AsRoot root;
  json args = json::object();
  testbed::Call call(kLibrary, function_name(function), json::object());
  int64_t status;
  if (auto injected = call.injected()) {
    status = *injected;
  } else {
    status = serve(Record{static_cast<zapi_request*>(record)}, function, args);
  }
  args["function"] = function;
  args["size"] = static_cast<zapi_request*>(record)->length1;  // of buffer 1: the record of the information calls
  call.set_args(std::move(args));
  return call.finish(static_cast<int32_t>(status));
}

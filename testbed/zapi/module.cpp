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
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "codecs.h"
#include "platform/pvf_device.h"
#include "quota.h"
#include "testbed.h"

namespace {

using testbed::guid_text;
using testbed::json;
using testbed::pack_sid;
using testbed::parse_guid;
using testbed::sid_text;

constexpr const char* kLibrary = "zapi";
constexpr const char* kMetaAttribute = "trusted.vra";
constexpr const char* kDeletedFolder = ".salvage";
constexpr uint32_t kEnumerateDeleted = 3;
constexpr int64_t kBadKey = 20011;
constexpr int64_t kUnsupported = 20020;
constexpr int64_t kNotFound = zERR_NAME_NOT_FOUND_IN_DIRECTORY;
constexpr int64_t kNoRights = 20026;
constexpr int64_t kNoSuchTrustee = 20409;
constexpr int64_t kNameTaken = 20401;
constexpr uint32_t kAllRights = 0x1FB;
constexpr uint32_t kDefaultIrm = 0x1FF;
constexpr uint64_t kMaskTrustees = 0x200000;
constexpr uint64_t kMaskEffectiveRights = 0x800000;
constexpr uint64_t kModifyAttributes = 0x1;
constexpr uint64_t kModifyOwner = 0x40;
constexpr uint64_t kModifyQuota = 0x2000000;
constexpr uint64_t kModifyIrm = 0x8000000;
constexpr uint64_t kModifyTrustees = 0x10000000;
const char* const kPublicGuid = "02000000-0000-0000-0000-000000000000";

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

// ---- volumes and objects ---------------------------------------------------------

struct Object {
  std::string volume;     // as the mount table names it
  std::string mount_dir;
  std::string relative;   // "" for the volume's root, else "a/b"
  std::string full() const { return relative.empty() ? mount_dir : mount_dir + "/" + relative; }
  std::string name() const {
    if (relative.empty()) return volume;
    size_t slash = relative.rfind('/');
    return slash == std::string::npos ? relative : relative.substr(slash + 1);
  }
};

std::optional<std::pair<std::string, std::string>> find_volume(const std::string& name) {
  std::ifstream mounts("/proc/self/mounts");
  std::string source, dir, type, rest;
  while (mounts >> source >> dir >> type && std::getline(mounts, rest))
    if (type == "tmpfs" && strcasecmp(source.c_str(), name.c_str()) == 0) return std::pair{source, dir};
  return std::nullopt;
}

// "VOL:/a\b" (absolute) or "a/b" relative to `base`; ".." is refused.
std::optional<Object> resolve(const std::string& path, const Object* base) {
  Object o;
  std::string rest;
  size_t colon = path.find(':');
  if (colon != std::string::npos) {
    auto volume = find_volume(path.substr(0, colon));
    if (!volume) return std::nullopt;
    o.volume = volume->first;
    o.mount_dir = volume->second;
    rest = path.substr(colon + 1);
  } else {
    if (base == nullptr) return std::nullopt;
    o = *base;
    rest = path;
  }
  std::replace(rest.begin(), rest.end(), '\\', '/');
  std::stringstream parts(rest);
  std::string part;
  while (std::getline(parts, part, '/')) {
    if (part.empty() || part == ".") continue;
    if (part == ".." || part == kDeletedFolder) return std::nullopt;
    o.relative = o.relative.empty() ? part : o.relative + "/" + part;
  }
  struct stat st;
  if (lstat(o.full().c_str(), &st) != 0) return std::nullopt;
  return o;
}

void volume_id(const std::string& volume, uint8_t* out) {
  uint64_t h1 = 1469598103934665603ull, h2 = 1099511628211ull * 31;
  for (char c : volume) {
    const auto u = static_cast<uint8_t>(toupper(static_cast<unsigned char>(c)));
    h1 = (h1 ^ u) * 1099511628211ull;
    h2 = (h2 ^ u) * 14695981039346656037ull;
  }
  memcpy(out, &h1, 8);
  memcpy(out + 8, &h2, 8);
}

// The metadata as JSON text, in trusted.vra and, past kChunk bytes, in
// trusted.vra.1, trusted.vra.2, ... (an extended attribute holds at most
// 64 KiB).
constexpr size_t kChunk = 60000;

std::string chunk_name(size_t i) { return i == 0 ? kMetaAttribute : std::string(kMetaAttribute) + "." + std::to_string(i); }

json metadata(const std::string& path) {
  std::string text;
  std::vector<char> buffer(65536);
  for (size_t i = 0;; ++i) {
    ssize_t n = lgetxattr(path.c_str(), chunk_name(i).c_str(), buffer.data(), buffer.size());
    if (n <= 0) break;
    text.append(buffer.data(), static_cast<size_t>(n));
    if (static_cast<size_t>(n) < kChunk) break;
  }
  if (text.empty()) return json::object();
  json meta = json::parse(text, nullptr, false);
  return meta.is_object() ? meta : json::object();
}

void write_metadata(const std::string& path, const json& meta) {
  const std::string text = meta.dump();
  size_t i = 0;
  for (size_t at = 0; at < text.size() || i == 0; at += kChunk, ++i)
    lsetxattr(path.c_str(), chunk_name(i).c_str(), text.data() + at, std::min(kChunk, text.size() - at), 0);
  while (lremovexattr(path.c_str(), chunk_name(i).c_str()) == 0) ++i;
}

// An identity of the metadata: {"guid": ...} or {"sid": ...}; true for a SID.
bool put_identity(const json& who, uint8_t* guid_field, uint8_t* sid_field) {
  if (!who.is_object()) return false;
  if (who.contains("sid") && who["sid"].is_string()) {
    if (sid_field) pack_sid(who["sid"].get<std::string>(), sid_field);
    return true;
  }
  if (who.contains("guid") && who["guid"].is_string() && guid_field) parse_guid(who["guid"].get<std::string>(), guid_field);
  return false;
}

std::string lower(std::string t) {
  for (char& c : t) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return t;
}

// Identities compared and stored as text: "g:<32 hex digits>" or "s:S-...".
// The comparable form of a metadata identity; "" when it names none.
std::string identity_of(const json& who) {
  if (!who.is_object()) return {};
  if (auto v = who.find("sid"); v != who.end() && v->is_string()) return "s:" + lower(v->get<std::string>());
  uint8_t g[16];
  if (auto v = who.find("guid"); v != who.end() && v->is_string() && parse_guid(v->get<std::string>(), g))
    return "g:" + guid_text(g);
  return {};
}

// An identity of a record: 68-byte SID when `sid`, else a 16-byte GUID.
json identity_json(const uint8_t* at, bool sid) {
  return sid ? json{{"sid", sid_text(at)}} : json{{"guid", guid_text(at)}};
}

// The identity, its security equivalences and the public trustee; *all when
// the identity is a supervisor.
std::vector<std::string> identity_set(const std::string& identity, bool* all) {
  std::vector<std::string> set{identity, identity_of(json{{"guid", kPublicGuid}})};
  *all = false;
  testbed::view_state("users", [&](const json& state) {
    auto list = state.find("users");
    if (list == state.end() || !list->is_array()) return;
    for (const json& u : *list) {
      if (!u.is_object()) continue;
      if (identity_of(json{{"guid", u.value("guid", "")}}) != identity &&
          (!u.contains("sid") || identity_of(json{{"sid", u.value("sid", "")}}) != identity))
        continue;
      *all = u.value("supervisor", false);
      if (auto e = u.find("securityEquivalence"); e != u.end() && e->is_array())
        for (const json& g : *e)
          if (g.is_string()) set.push_back(identity_of(json{{"guid", g}}));
      return;
    }
  });
  return set;
}

// The identity of the user a root key belongs to ("" for an unknown user id).
std::string identity_of_uid(uint32_t uid) {
  std::string identity;
  testbed::view_state("users", [&](const json& state) {
    auto list = state.find("users");
    if (list == state.end() || !list->is_array()) return;
    for (const json& u : *list)
      if (u.is_object() && u.value("uid", UINT64_MAX) == uid) {
        identity = identity_of(json{{"guid", u.value("guid", "")}});
        return;
      }
  });
  return identity;
}

uint64_t used_below(const std::string& dir) {
  uint64_t total = 0;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, "..") || !strcmp(e->d_name, kDeletedFolder)) continue;
      std::string p = dir + "/" + e->d_name;
      struct stat st;
      if (lstat(p.c_str(), &st) != 0) continue;
      total += S_ISDIR(st.st_mode) ? used_below(p) : static_cast<uint64_t>(st.st_size);
    }
    closedir(d);
  }
  return total;
}

// The rights that an object and the folders above it grant: per level, from
// the volume's root down, each identity's rights and the inherited rights
// mask.
struct Level {
  std::unordered_map<std::string, uint32_t> rights;
  std::vector<std::string> order;  // identities as listed
  uint32_t irm;
};

std::vector<Level> levels_of(const Object& o) {
  std::vector<std::string> relatives{""};
  std::stringstream parts(o.relative);
  std::string part, at;
  while (std::getline(parts, part, '/')) relatives.push_back(at = at.empty() ? part : at + "/" + part);
  if (o.relative.empty()) relatives.resize(1);
  std::vector<Level> levels;
  for (const std::string& rel : relatives) {
    Object l = o;
    l.relative = rel;
    const json meta = metadata(l.full());
    Level level{{}, {}, meta.value("inheritedRightsMask", kDefaultIrm)};
    if (auto t = meta.find("trustees"); t != meta.end() && t->is_array())
      for (const json& entry : *t) {
        const std::string id = identity_of(entry);
        if (id.empty()) continue;
        auto [it, added] = level.rights.emplace(id, 0u);
        if (added) level.order.push_back(id);
        it->second |= entry.value("rights", 0u);
      }
    levels.push_back(std::move(level));
  }
  return levels;
}

uint32_t effective_rights(const std::vector<Level>& levels, const std::string& identity) {
  bool all = false;
  const std::vector<std::string> set = identity_set(identity, &all);
  if (all) return kAllRights;
  uint32_t rights = 0;
  for (const Level& level : levels) {
    bool listed = false;
    uint32_t own = 0;
    for (const std::string& id : set)
      if (auto it = level.rights.find(id); it != level.rights.end()) {
        listed = true;
        own |= it->second;
      }
    rights = listed ? own : rights & level.irm;
  }
  return rights;
}

std::optional<Object> rights_holder(const Object& o);

// Whether the user of a root key holds any right on the object; a deleted
// entry is judged by the live folder it was deleted from.
bool caller_may(uint32_t uid, const Object& o) {
  const std::string store = std::string(kDeletedFolder) + "/";
  if (o.relative.compare(0, store.size(), store) == 0) {
    const std::optional<Object> holder = rights_holder(o);
    return holder && caller_may(uid, *holder);
  }
  return effective_rights(levels_of(o), identity_of_uid(uid)) != 0;
}

template <class T>
void put(uint8_t* record, size_t offset, T value) {
  memcpy(record + offset, &value, sizeof value);
}

// Fills the information record for an object; 20004 when it does not fit.
// The trustee area holds the object's trustees for kMaskTrustees, the
// effective rights of every identity with rights on the object or above it
// for kMaskEffectiveRights, and nothing otherwise.
int64_t fill_info(const Object& o, uint8_t* record, uint64_t size, uint32_t version, uint64_t mask = 0) {
  struct stat st;
  if (lstat(o.full().c_str(), &st) != 0) return kNotFound;
  const json meta = metadata(o.full());
  json trustees = json::array();
  if (mask & kMaskTrustees) {
    if (meta.contains("trustees") && meta["trustees"].is_array()) trustees = meta["trustees"];
  } else if (mask & kMaskEffectiveRights) {
    const std::vector<Level> levels = levels_of(o);
    std::unordered_set<std::string> seen;
    for (auto level = levels.rbegin(); level != levels.rend(); ++level)
      for (const std::string& id : level->order) {
        if (!seen.insert(id).second) continue;
        json entry = id[0] == 's' ? json{{"sid", id.substr(2)}} : json{{"guid", id.substr(2)}};
        entry["rights"] = effective_rights(levels, id);
        trustees.push_back(std::move(entry));
      }
  }
  const json deletion = meta.value("deletion", json::object());
  const std::string text = deletion.is_object() && deletion.contains("name") && deletion["name"].is_string()
                               ? deletion["name"].get<std::string>()
                               : o.name();
  // a name that is not UTF-8 is left empty
  std::vector<uint16_t> name = testbed::utf8_to_utf16(text.c_str()).value_or(std::vector<uint16_t>());
  name.push_back(0);
  const size_t name_at = ZINFO_TRUSTEES_AT + ZINFO_TRUSTEE_SIZE * trustees.size();
  const size_t table_at = (name_at + 2 * name.size() + 3) & ~size_t{3};
  const size_t total = table_at + 4;
  if (record == nullptr || size < total) return zERR_BUFFER_TOO_SMALL;

  int64_t preset_quota, preset_used;  // the caller's "no quota" preset survives
  memcpy(&preset_quota, record + ZINFO_QUOTA_AT, 8);
  memcpy(&preset_used, record + ZINFO_QUOTA_USED_AT, 8);
  memset(record, 0, total);
  put<uint32_t>(record, ZINFO_VERSION_AT, version);
  put<uint32_t>(record, ZINFO_VARIABLE_AREA_AT, ZINFO_TRUSTEES_AT);
  uint8_t forms = 0;
  if (put_identity(meta.value("owner", json()), record + ZINFO_OWNER_AT, record + ZINFO_OWNER_SID_AT)) forms |= 0x1;
  if (put_identity(meta.value("modifier", json()), record + ZINFO_MODIFIER_AT, record + ZINFO_MODIFIER_SID_AT)) forms |= 0x2;
  if (put_identity(meta.value("archiver", json()), record + ZINFO_ARCHIVER_AT, record + ZINFO_ARCHIVER_SID_AT)) forms |= 0x8;
  if (deletion.is_object() && !deletion.empty()) {
    if (put_identity(deletion.value("deletor", json()), record + ZINFO_DELETOR_AT, record + ZINFO_DELETOR_SID_AT))
      forms |= 0x10;
    put<uint64_t>(record, ZINFO_DELETED_TIME_AT, deletion.value("time", 0ull));
  }
  record[ZINFO_IDENTITY_FORMS_AT] = forms;
  put<uint64_t>(record, ZINFO_ZID_AT, st.st_ino);
  const bool directory = S_ISDIR(st.st_mode);
  put<uint64_t>(record, ZINFO_SIZE_AT, directory ? 0 : static_cast<uint64_t>(st.st_size));
  volume_id(o.volume, record + ZINFO_VOLUME_ID_AT);
  uint32_t attributes = meta.value("attributes", 0u);
  if (directory) attributes |= ZATTR_DIRECTORY;
  if (S_ISLNK(st.st_mode)) attributes |= ZATTR_MAY_BE_JUNCTION;
  put<uint32_t>(record, ZINFO_ATTRIBUTES_AT, attributes);
  put<uint32_t>(record, ZINFO_NAME_AT, static_cast<uint32_t>(name_at));
  put<uint32_t>(record, ZINFO_NAME_COUNT_AT, 1);
  put<uint32_t>(record, ZINFO_NAME_TABLE_AT, static_cast<uint32_t>(table_at));
  put<uint64_t>(record, ZINFO_CREATED_AT, static_cast<uint64_t>(st.st_ctim.tv_sec));
  put<uint64_t>(record, ZINFO_ARCHIVED_AT, meta.value("archived", 0ull));
  put<uint64_t>(record, ZINFO_MODIFIED_AT, static_cast<uint64_t>(st.st_mtim.tv_sec));
  put<uint64_t>(record, ZINFO_ACCESSED_AT, static_cast<uint64_t>(st.st_atim.tv_sec));
  if (meta.contains("quota") && meta["quota"].is_number_integer()) {
    put<int64_t>(record, ZINFO_QUOTA_AT, meta["quota"].get<int64_t>());
    put<int64_t>(record, ZINFO_QUOTA_USED_AT, static_cast<int64_t>(used_below(o.full())));
  } else {
    put<int64_t>(record, ZINFO_QUOTA_AT, preset_quota);
    put<int64_t>(record, ZINFO_QUOTA_USED_AT, preset_used);
  }
  put<uint32_t>(record, ZINFO_INHERITED_RIGHTS_AT, meta.value("inheritedRightsMask", 0x1FFu));
  put<uint32_t>(record, ZINFO_TRUSTEE_COUNT_AT, static_cast<uint32_t>(trustees.size()));
  put<uint32_t>(record, ZINFO_TRUSTEES_OFFSET_AT, ZINFO_TRUSTEES_AT);
  for (size_t i = 0; i < trustees.size(); ++i) {
    uint8_t* entry = record + ZINFO_TRUSTEES_AT + ZINFO_TRUSTEE_SIZE * i;
    const bool sid = put_identity(trustees[i], entry, entry);
    put<uint32_t>(entry, 68, sid ? 1 : 0);
    put<uint32_t>(entry, 72, trustees[i].value("rights", 0u));
  }
  memcpy(record + name_at, name.data(), 2 * name.size());
  put<uint32_t>(record, table_at, static_cast<uint32_t>(name_at));
  return 0;
}

// The live entries of a folder, by inode number.
std::vector<std::pair<uint64_t, std::string>> entries(const Object& dir) {
  std::vector<std::pair<uint64_t, std::string>> out;
  if (DIR* d = opendir(dir.full().c_str())) {
    while (dirent* e = readdir(d))
      if (strcmp(e->d_name, ".") && strcmp(e->d_name, "..") && !(dir.relative.empty() && !strcmp(e->d_name, kDeletedFolder)))
        out.emplace_back(e->d_ino, e->d_name);
    closedir(d);
  }
  std::sort(out.begin(), out.end());
  return out;
}

Object child(const Object& dir, const std::string& name) {
  Object o = dir;
  o.relative = dir.relative.empty() ? name : dir.relative + "/" + name;
  return o;
}

// ---- deleted entries ---------------------------------------------------------

uint64_t zid_of(const Object& o) {
  struct stat st;
  return lstat(o.full().c_str(), &st) == 0 ? st.st_ino : 0;
}

Object deleted_object(const Object& any, uint64_t zid) {
  Object o = any;
  o.relative = std::string(kDeletedFolder) + "/" + std::to_string(zid);
  return o;
}

// The deleted entries whose parent is `parent_zid`, by ZID.
std::vector<uint64_t> deleted_entries(const Object& any, uint64_t parent_zid) {
  std::vector<uint64_t> out;
  const std::string store = any.mount_dir + "/" + kDeletedFolder;
  if (DIR* d = opendir(store.c_str())) {
    while (dirent* e = readdir(d)) {
      if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, "..")) continue;
      const json deletion = metadata(store + "/" + e->d_name).value("deletion", json::object());
      if (deletion.is_object() && deletion.value("parent", 0ull) == parent_zid) out.push_back(e->d_ino);
    }
    closedir(d);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// The live folder of ZID `zid` at or below `dir` (the store left out).
std::optional<Object> live_by_zid(const Object& dir, uint64_t zid) {
  if (zid_of(dir) == zid) return dir;
  for (const auto& [ino, name] : entries(dir)) {
    const Object c = child(dir, name);
    struct stat st;
    if (lstat(c.full().c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
    if (auto found = live_by_zid(c, zid)) return found;
  }
  return std::nullopt;
}

// Where a deleted entry takes its rights from: the live folder it, or the
// outermost deleted folder holding it, was deleted from; a live object is
// its own.
std::optional<Object> rights_holder(const Object& o) {
  Object at = o;
  for (int depth = 0; depth < 4096; ++depth) {
    const json deletion = metadata(at.full()).value("deletion", json::object());
    if (!deletion.is_object() || deletion.empty()) return at;
    const uint64_t parent = deletion.value("parent", 0ull);
    const Object up = deleted_object(at, parent);
    struct stat st;
    if (lstat(up.full().c_str(), &st) == 0) {
      at = up;
      continue;
    }
    Object volume_root = at;
    volume_root.relative.clear();
    return live_by_zid(volume_root, parent);
  }
  return std::nullopt;
}

// Creates the deleted entries of a "deleted" list of volumes.json under the
// folder of ZID `parent`: files with their "content", folders (attribute
// 0x10 or a nested "deleted" list) holding their own deleted entries.
void seed_deleted(const std::string& mount_dir, uint64_t parent, const json& list) {
  if (!list.is_array()) return;
  const std::string store = mount_dir + "/" + kDeletedFolder;
  if (mkdir(store.c_str(), 0700) != 0 && errno != EEXIST) return;
  for (const json& item : list) {
    if (!item.is_object() || !item.contains("name") || !item["name"].is_string()) continue;
    const bool folder = (item.value("attributes", 0u) & ZATTR_DIRECTORY) || item.contains("deleted");
    const std::string scratch = store + "/.new";
    if (folder) {
      if (mkdir(scratch.c_str(), 0755) != 0) continue;
    } else {
      int fd = open(scratch.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
      if (fd < 0) continue;
      const std::string content = item.value("content", "");
      const ssize_t written = write(fd, content.data(), content.size());
      close(fd);
      if (written != static_cast<ssize_t>(content.size())) {
        unlink(scratch.c_str());
        continue;
      }
    }
    struct stat st;
    if (lstat(scratch.c_str(), &st) != 0) continue;
    const std::string placed = store + "/" + std::to_string(st.st_ino);
    if (rename(scratch.c_str(), placed.c_str()) != 0) continue;
    json meta = json::object();
    for (const char* kept : {"attributes", "owner", "trustees"})
      if (item.contains(kept)) meta[kept] = item[kept];
    meta["deletion"] = {{"parent", parent},
                        {"name", item["name"]},
                        {"time", item.value("deletedTime", 0ull)},
                        {"deletor", item.value("deletor", json::object())}};
    write_metadata(placed, meta);
    if (folder) seed_deleted(mount_dir, st.st_ino, item.value("deleted", json::array()));
  }
}

// The volume whose ID is `id`, as a volume's root object.
std::optional<Object> volume_by_id(const uint8_t* id) {
  std::ifstream mounts("/proc/self/mounts");
  std::string source, dir, type, rest;
  while (mounts >> source >> dir >> type && std::getline(mounts, rest)) {
    if (type != "tmpfs") continue;
    uint8_t own[16];
    volume_id(source, own);
    if (memcmp(own, id, sizeof own) == 0) return Object{source, dir, ""};
  }
  return std::nullopt;
}

// The deleted entry of ZID `zid` in the volume of `any`, when there is one.
std::optional<Object> deleted_by_zid(const Object& any, uint64_t zid) {
  const Object o = deleted_object(any, zid);
  const json deletion = metadata(o.full()).value("deletion", json::object());
  if (!deletion.is_object() || deletion.empty() || zid_of(o) != zid) return std::nullopt;
  return o;
}

// Recovers a deleted entry to `path` (a full path of its volume).
int64_t recover_deleted(const Object& deleted, const std::string& path) {
  std::string rest = path.substr(path.find(':') + 1);
  std::replace(rest.begin(), rest.end(), '\\', '/');
  while (!rest.empty() && rest.back() == '/') rest.pop_back();
  const size_t slash = rest.rfind('/');
  const std::string name = slash == std::string::npos ? rest : rest.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") return zERR_BAD_PARAMETER;
  const auto parent = resolve(path.substr(0, path.find(':') + 1) + (slash == std::string::npos ? "" : rest.substr(0, slash)), nullptr);
  struct stat st;
  if (!parent || parent->mount_dir != deleted.mount_dir || lstat(parent->full().c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    return kNotFound;
  const Object target = child(*parent, name);
  if (renameat2(AT_FDCWD, deleted.full().c_str(), AT_FDCWD, target.full().c_str(), RENAME_NOREPLACE) != 0)
    return errno == EEXIST ? kNameTaken : kNotFound;
  json meta = metadata(target.full());
  meta.erase("deletion");
  write_metadata(target.full(), meta);
  return 0;
}

// Purges a deleted entry and, for a folder, every deleted entry it holds.
void purge_deleted(const Object& deleted, uint64_t zid) {
  for (uint64_t held : deleted_entries(deleted, zid)) purge_deleted(deleted_object(deleted, held), held);
  std::error_code ignored;
  std::filesystem::remove_all(deleted.full(), ignored);
}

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

// ---- changes ------------------------------------------------------------------------

template <class T>
T get(const uint8_t* record, size_t offset) {
  T v;
  memcpy(&v, record + offset, sizeof v);
  return v;
}

// Applies the changes `mask` selects from an information record.
int64_t modify_info(const Object& o, uint64_t mask, const uint8_t* record, uint64_t size, json& args) {
  if (record == nullptr || size < ZINFO_SIZE) return zERR_BAD_PARAMETER;
  json meta = metadata(o.full());
  if (mask & kModifyAttributes) {
    const uint32_t changed = get<uint32_t>(record, ZINFO_ATTRIBUTE_MASK_AT);
    const uint32_t old = meta.value("attributes", 0u);
    meta["attributes"] = (old & ~changed) | (get<uint32_t>(record, ZINFO_ATTRIBUTES_AT) & changed);
    args["changeMask"] = changed;
  }
  if (mask & kModifyOwner)
    meta["owner"] = record[ZINFO_IDENTITY_FORMS_AT] & 0x1 ? identity_json(record + ZINFO_OWNER_SID_AT, true)
                                                          : identity_json(record + ZINFO_OWNER_AT, false);
  if (mask & kModifyQuota) {
    const int64_t quota = get<int64_t>(record, ZINFO_QUOTA_AT);
    if (quota == ZINFO_NO_QUOTA) meta.erase("quota");
    else meta["quota"] = quota;
  }
  if (mask & kModifyIrm) meta["inheritedRightsMask"] = get<uint32_t>(record, ZINFO_INHERITED_RIGHTS_AT);
  if (mask & kModifyTrustees) {
    const uint32_t count = get<uint32_t>(record, ZINFO_TRUSTEE_COUNT_AT);
    const uint32_t at = get<uint32_t>(record, ZINFO_TRUSTEES_OFFSET_AT);
    if (at < ZINFO_TRUSTEES_AT || at + uint64_t{count} * ZINFO_TRUSTEE_SIZE > size) return zERR_BAD_PARAMETER;
    json& trustees = meta["trustees"];
    if (!trustees.is_array()) trustees = json::array();
    std::unordered_map<std::string, size_t> index;
    for (size_t i = 0; i < trustees.size(); ++i) index.emplace(identity_of(trustees[i]), i);
    for (uint32_t i = 0; i < count; ++i) {
      const uint8_t* e = record + at + ZINFO_TRUSTEE_SIZE * i;
      json entry = identity_json(e, get<uint32_t>(e, 68) == 1);
      entry["rights"] = get<uint32_t>(e, 72);
      auto [it, added] = index.emplace(identity_of(entry), trustees.size());
      if (added) trustees.push_back(std::move(entry));
      else trustees[it->second]["rights"] = entry["rights"];
    }
    args["trustees"] = count;
  }
  write_metadata(o.full(), meta);
  return 0;
}

int64_t delete_trustee(const Object& o, const uint8_t* identity, bool sid) {
  json meta = metadata(o.full());
  const std::string id = identity_of(identity_json(identity, sid));
  json& trustees = meta["trustees"];
  if (!trustees.is_array()) return kNoSuchTrustee;
  for (auto it = trustees.begin(); it != trustees.end(); ++it)
    if (identity_of(*it) == id) {
      trustees.erase(it);
      write_metadata(o.full(), meta);
      return 0;
    }
  return kNoSuchTrustee;
}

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

// The quota attributes of the stand-in file system. On a server the PVF
// file system exposes each volume's user quotas as extended attributes of
// the volume's mount point; tmpfs accepts none of their names, so the
// testbed's shim hands listxattr, getxattr and setxattr on a stand-in
// volume's mount point to this module (testbed_quota_xattr), and every other
// path to the C library.
//
// The module keeps the attributes with the volume root's metadata: the
// value of attribute N in the root's extended attribute "trusted.vra.q.N",
// the names, in listing order, NUL-separated in "trusted.vra.qnames". Its
// own "trusted.vra" is never listed, so a volume without quota attributes
// lists nothing. Seeded from the root's "quotaAttributes" in volumes.json:
//   [{"name": "quillan.userquota2.0",
//     "entries": [{"guid": "..." | "sid": "S-1-5-...", "quota": n, "used": n}]},
//    {"name": "x.userquota.y", "entries": [{"guid", "quota", "used"}]},
//    {"name": "...", "hex": "raw value in hex"}]
// (quota and used take a number or its decimal text). A value written to
// "quillan.userquota2.0" is merged into the stored one by identity (GUID
// for type 0, SID for the others): a known user's quota is replaced, a new
// user appended with the used space written, and the no-limit quota removes
// the user. Other attributes are stored as written.
//
// Every call is journaled (journal/zapi.jsonl: "listxattr", "getxattr",
// "setxattr" with path and name); a fault's "result" on one of these names
// is an errno: the call fails with it.
#include <sys/fsuid.h>
#include <sys/xattr.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "codecs.h"
#include "platform/pvf_quota.h"
#include "quota.h"
#include "testbed.h"

namespace {

using testbed::json;

constexpr const char* kLibrary = "zapi";
constexpr const char* kNamesAttribute = "trusted.vra.qnames";
constexpr const char* kValuePrefix = "trusted.vra.q.";

std::string value_attribute(const std::string& name) { return kValuePrefix + name; }

std::vector<std::string> names_of(const std::string& root) {
  std::vector<std::string> names;
  ssize_t n = lgetxattr(root.c_str(), kNamesAttribute, nullptr, 0);
  if (n <= 0) return names;
  std::string buffer(static_cast<size_t>(n), '\0');
  n = lgetxattr(root.c_str(), kNamesAttribute, buffer.data(), buffer.size());
  if (n <= 0) return names;
  buffer.resize(static_cast<size_t>(n));
  for (size_t start = 0; start < buffer.size();) {
    size_t end = buffer.find('\0', start);
    if (end == std::string::npos) end = buffer.size();
    if (end > start) names.push_back(buffer.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

int store_names(const std::string& root, const std::vector<std::string>& names) {
  std::string buffer;
  for (const std::string& n : names) buffer += n + '\0';
  return lsetxattr(root.c_str(), kNamesAttribute, buffer.data(), buffer.size(), 0);
}

bool read_value(const std::string& root, const std::string& name, std::string& out) {
  ssize_t n = lgetxattr(root.c_str(), value_attribute(name).c_str(), nullptr, 0);
  if (n < 0) return false;
  out.assign(static_cast<size_t>(n), '\0');
  n = lgetxattr(root.c_str(), value_attribute(name).c_str(), out.data(), out.size());
  if (n < 0) return false;
  out.resize(static_cast<size_t>(n));
  return true;
}

int store_value(const std::string& root, const std::string& name, const void* value, size_t size) {
  if (lsetxattr(root.c_str(), value_attribute(name).c_str(), value, size, 0) != 0) return -1;
  std::vector<std::string> names = names_of(root);
  for (const std::string& n : names)
    if (n == name) return 0;
  names.push_back(name);
  return store_names(root, names);
}

// ---- values ---------------------------------------------------------------------

int64_t wide(const json& o, const char* key) {
  auto v = o.find(key);
  if (v == o.end()) return 0;
  if (v->is_string()) return strtoll(v->get<std::string>().c_str(), nullptr, 10);
  return v->is_number() ? v->get<int64_t>() : 0;
}

// "S-1-5-21-a-b-c-rid" in the identity library's SID block: the packed SID,
// then its length.
void encode_sid_block(const std::string& text, pvf_sid_block& out) {
  static_assert(sizeof out.sid == testbed::kSidPackedSize);
  memset(&out, 0, sizeof out);
  out.value = static_cast<uint32_t>(testbed::pack_sid(text, out.sid));
}

std::string encode_entries(const std::string& name, const json& entries) {
  const bool guid_layout = name.find(PVF_QUOTA_GUID_LAYOUT_MARK) != std::string::npos;
  pvf_quota_header header = {};
  header.count = entries.is_array() ? static_cast<int32_t>(entries.size()) : 0;
  std::string value(reinterpret_cast<const char*>(&header), sizeof header);
  for (const json& e : entries.is_array() ? entries : json::array()) {
    if (guid_layout) {
      pvf_quota_guid_entry entry = {};
      testbed::parse_guid(e.value("guid", ""), entry.guid);
      entry.quota = wide(e, "quota");
      entry.used = wide(e, "used");
      value.append(reinterpret_cast<const char*>(&entry), sizeof entry);
    } else {
      pvf_quota_entry entry = {};
      if (e.contains("sid")) {
        entry.type = PVF_QUOTA_BY_SID;
        encode_sid_block(e.value("sid", ""), entry.identity.sid);
      } else {
        entry.type = PVF_QUOTA_BY_GUID;
        testbed::parse_guid(e.value("guid", ""), entry.identity.guid);
      }
      entry.quota = wide(e, "quota");
      entry.used = wide(e, "used");
      value.append(reinterpret_cast<const char*>(&entry), sizeof entry);
    }
  }
  return value;
}

std::string decode_hex(const std::string& hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

// The whole entries a value holds, as its header counts them.
std::vector<pvf_quota_entry> entries_of(const std::string& value) {
  std::vector<pvf_quota_entry> entries;
  if (value.size() < sizeof(pvf_quota_header)) return entries;
  pvf_quota_header header;
  memcpy(&header, value.data(), sizeof header);
  const size_t held = (value.size() - sizeof header) / sizeof(pvf_quota_entry);
  const size_t count = header.count < 0 ? 0 : std::min<size_t>(static_cast<size_t>(header.count), held);
  for (size_t i = 0; i < count; ++i) {
    pvf_quota_entry e;
    memcpy(&e, value.data() + sizeof header + i * sizeof e, sizeof e);
    entries.push_back(e);
  }
  return entries;
}

bool same_user(const pvf_quota_entry& a, const pvf_quota_entry& b) {
  if ((a.type == PVF_QUOTA_BY_GUID) != (b.type == PVF_QUOTA_BY_GUID)) return false;
  if (a.type == PVF_QUOTA_BY_GUID) return memcmp(a.identity.guid, b.identity.guid, sizeof a.identity.guid) == 0;
  return memcmp(a.identity.sid.sid, b.identity.sid.sid, sizeof a.identity.sid.sid) == 0;
}

// The stored value with the written entries merged in.
std::string merge(const std::string& stored, const std::string& written) {
  std::vector<pvf_quota_entry> entries = entries_of(stored);
  for (const pvf_quota_entry& w : entries_of(written)) {
    auto it = std::find_if(entries.begin(), entries.end(), [&](const pvf_quota_entry& e) { return same_user(e, w); });
    if (w.quota == PVF_QUOTA_NO_LIMIT) {
      if (it != entries.end()) entries.erase(it);
    } else if (it != entries.end()) {
      it->quota = w.quota;
    } else {
      entries.push_back(w);
    }
  }
  pvf_quota_header header = {};
  if (stored.size() >= sizeof header) memcpy(&header, stored.data(), sizeof header);
  header.count = static_cast<int32_t>(entries.size());
  std::string out(reinterpret_cast<const char*>(&header), sizeof header);
  for (const pvf_quota_entry& e : entries) out.append(reinterpret_cast<const char*>(&e), sizeof e);
  return out;
}

// ---- the calls --------------------------------------------------------------------

// The mount directory of the stand-in volume whose root `path` is.
bool is_volume_root(const char* path, std::string& root) {
  if (path == nullptr) return false;
  std::string p(path);
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  std::ifstream mounts("/proc/self/mounts");
  std::string source, dir, type, rest;
  while (mounts >> source >> dir >> type && std::getline(mounts, rest))
    if (type == "tmpfs" && dir == p && dir.rfind("/media/pvf/", 0) == 0) {
      root = dir;
      return true;
    }
  return false;
}

ssize_t list(const std::string& root, char* out, size_t size) {
  std::string buffer;
  for (const std::string& n : names_of(root)) buffer += n + '\0';
  if (size == 0) return static_cast<ssize_t>(buffer.size());
  if (buffer.size() > size) {
    errno = ERANGE;
    return -1;
  }
  memcpy(out, buffer.data(), buffer.size());
  return static_cast<ssize_t>(buffer.size());
}

ssize_t get(const std::string& root, const std::string& name, void* out, size_t size) {
  std::string value;
  bool listed = false;
  for (const std::string& n : names_of(root)) listed = listed || n == name;
  if (!listed || !read_value(root, name, value)) {
    errno = ENODATA;
    return -1;
  }
  if (size == 0) return static_cast<ssize_t>(value.size());
  if (value.size() > size) {
    errno = ERANGE;
    return -1;
  }
  memcpy(out, value.data(), value.size());
  return static_cast<ssize_t>(value.size());
}

ssize_t set(const std::string& root, const std::string& name, const void* value, size_t size) {
  std::string written(static_cast<const char*>(value), size);
  if (name == PVF_QUOTA_SET_ATTRIBUTE) {
    std::string stored;
    read_value(root, name, stored);
    written = merge(stored, written);
  }
  return store_value(root, name, written.data(), written.size());
}

struct AsRoot {
  uid_t previous = static_cast<uid_t>(setfsuid(0));
  ~AsRoot() { setfsuid(previous); }
};

}  // namespace

namespace zapi_quota {

void seed(const std::string& root, json& meta) {
  auto it = meta.find("quotaAttributes");
  if (it == meta.end()) return;
  if (it->is_array())
    for (const json& a : *it) {
      if (!a.is_object()) continue;
      const std::string name = a.value("name", "");
      const std::string value =
          a.contains("hex") ? decode_hex(a.value("hex", "")) : encode_entries(name, a.value("entries", json::array()));
      store_value(root, name, value.data(), value.size());
    }
  meta.erase(it);
}

}  // namespace zapi_quota

// The shim's entry for the three calls (op 'l', 'g', 's'): *handled is 0
// when the path is not a stand-in volume's mount point (the C library then
// serves the call); otherwise the call's result, errno set on failure.
extern "C" TESTBED_EXPORT ssize_t testbed_quota_xattr(int op, const char* path, const char* name, void* value,
                                                      size_t size, int* handled) {
  std::string root;
  *handled = is_volume_root(path, root) ? 1 : 0;
  if (!*handled) return 0;
  zapi_ensure_seeded();
  AsRoot as_root;
  const char* entry = op == 'l' ? "listxattr" : op == 'g' ? "getxattr" : "setxattr";
  json args = {{"path", root}};
  if (op != 'l') args["name"] = name != nullptr ? name : "";
  if (op != 's') args["size"] = size;
  testbed::Call call(kLibrary, entry, args);
  ssize_t result;
  int error = 0;
  if (auto injected = call.injected()) {
    result = -1;
    error = *injected;
  } else {
    errno = 0;
    result = op == 'l'   ? list(root, static_cast<char*>(value), size)
             : op == 'g' ? get(root, name != nullptr ? name : "", value, size)
                         : set(root, name != nullptr ? name : "", value, size);
    if (result < 0) error = errno;
  }
  if (result < 0) {
    args["errno"] = error;
    call.set_args(std::move(args));
  }
  call.finish(static_cast<int32_t>(result));
  errno = error;
  return result;
}

// The /dev/zapi stand-in's volumes, objects, metadata and information records (see module.cpp).
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <unordered_set>

#include "codecs.h"
#include "model.h"

namespace zapi_model {

using testbed::pack_sid;
using testbed::parse_guid;

namespace {

// The trusted attribute namespace can only be read and written with administrative privilege,
// which is why the module does its disk work as root.
constexpr const char* kMetaAttribute = "trusted.vra";

// The metadata as JSON text, in trusted.vra and, past kChunk bytes, in
// trusted.vra.1, trusted.vra.2, ... (an extended attribute holds at most
// 64 KiB).
constexpr size_t kChunk = 60000;

// Chunk 0 is the bare attribute name and chunk 2 is "trusted.vra.2".
std::string chunk_name(size_t i) { return i == 0 ? kMetaAttribute : std::string(kMetaAttribute) + "." + std::to_string(i); }

// An identity of the metadata: {"guid": ...} or {"sid": ...}; true for a SID.
bool put_identity(const json& who, uint8_t* guid_field, uint8_t* sid_field) {
  // A SID takes precedence over a GUID when both keys are present. The target fields may be null,
  // and a field is left untouched when there is no usable identity, so the caller must zero it
  // first. The result is false both for a GUID and for no identity.
  if (!who.is_object()) return false;
  if (who.contains("sid") && who["sid"].is_string()) {
    if (sid_field) pack_sid(who["sid"].get<std::string>(), sid_field);
    return true;
  }
  if (who.contains("guid") && who["guid"].is_string() && guid_field) parse_guid(who["guid"].get<std::string>(), guid_field);
  return false;
}

// Sums file sizes below a folder, recursing into subfolders and skipping the deleted-entries
// folder at any depth. lstat counts a link's own size, and unreadable entries count nothing. For
// example, files of 100 and 50 bytes plus a subfolder holding 25 give 175.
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

template <class T>
void put(uint8_t* record, size_t offset, T value) {
  memcpy(record + offset, &value, sizeof value);
}

}  // namespace

// The first tmpfs line whose source matches the name case-blind wins. The pair holds the source as
// the mount table spells it, then the mount directory.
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
  // A colon makes the path absolute. The text before it is looked up as a volume name, and the
  // rest is taken from that volume's root.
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
  // Backslashes and slashes are treated alike, so "VOL:\a\\b/./c" yields relative "a/b/c".
  std::replace(rest.begin(), rest.end(), '\\', '/');
  std::stringstream parts(rest);
  std::string part;
  while (std::getline(parts, part, '/')) {
    if (part.empty() || part == ".") continue;
    // Both names are refused at any depth, so a path can neither climb out of its volume nor reach
    // the deleted entries.
    if (part == ".." || part == kDeletedFolder) return std::nullopt;
    o.relative = o.relative.empty() ? part : o.relative + "/" + part;
  }
  struct stat st;
  // The object must exist. lstat lets a symbolic link resolve to itself rather than its target.
  if (lstat(o.full().c_str(), &st) != 0) return std::nullopt;
  return o;
}

void volume_id(const std::string& volume, uint8_t* out) {
  // Two 64-bit xor-multiply hashes with different seeds and multipliers are run over the
  // upper-cased name. "vol1" and "VOL1" therefore get the same 16-byte ID, matching find_volume's
  // case-blind lookup.
  uint64_t h1 = 1469598103934665603ull, h2 = 1099511628211ull * 31;
  for (char c : volume) {
    const auto u = static_cast<uint8_t>(toupper(static_cast<unsigned char>(c)));
    h1 = (h1 ^ u) * 1099511628211ull;
    h2 = (h2 ^ u) * 14695981039346656037ull;
  }
  memcpy(out, &h1, 8);
  memcpy(out + 8, &h2, 8);
}

json metadata(const std::string& path) {
  std::string text;
  std::vector<char> buffer(65536);
  // Reading stops at the first chunk that is absent or empty, or shorter than kChunk. A text of
  // exactly 120000 bytes reads chunks 0 and 1, then finds chunk 2 absent.
  for (size_t i = 0;; ++i) {
    ssize_t n = lgetxattr(path.c_str(), chunk_name(i).c_str(), buffer.data(), buffer.size());
    if (n <= 0) break;
    text.append(buffer.data(), static_cast<size_t>(n));
    if (static_cast<size_t>(n) < kChunk) break;
  }
  // A missing attribute, or text that is not a JSON object, yields an empty object.
  if (text.empty()) return json::object();
  json meta = json::parse(text, nullptr, false);
  return meta.is_object() ? meta : json::object();
}

void write_metadata(const std::string& path, const json& meta) {
  const std::string text = meta.dump();
  size_t i = 0;
  // The i == 0 condition writes at least one chunk. A 130000-byte text becomes chunks of 60000,
  // 60000 and 10000 bytes, leaving i at 3.
  for (size_t at = 0; at < text.size() || i == 0; at += kChunk, ++i)
    lsetxattr(path.c_str(), chunk_name(i).c_str(), text.data() + at, std::min(kChunk, text.size() - at), 0);
  while (lremovexattr(path.c_str(), chunk_name(i).c_str()) == 0) ++i;
}

// Fills the information record for an object; 20004 when it does not fit.
// The trustee area holds the object's trustees for kMaskTrustees, the
// effective rights of every identity with rights on the object or above it
// for kMaskEffectiveRights, and nothing otherwise.
int64_t fill_info(const Object& o, uint8_t* record, uint64_t size, uint32_t version, uint64_t mask) {
  struct stat st;
  // A vanished object yields kNotFound, which the enumerations take as removed since their
  // snapshot.
  if (lstat(o.full().c_str(), &st) != 0) return kNotFound;
  const json meta = metadata(o.full());
  json trustees = json::array();
  // When both mask bits are set, the stored trustee list is used and effective rights are not
  // computed.
  if (mask & kMaskTrustees) {
    if (meta.contains("trustees") && meta["trustees"].is_array()) trustees = meta["trustees"];
  } else if (mask & kMaskEffectiveRights) {
    const std::vector<Level> levels = levels_of(o);
    std::unordered_set<std::string> seen;
    // Levels are walked from the last back. Each identity is reported once, at its first
    // appearance in that walk, with its rights computed over all levels. Identities starting with
    // 's' become SID entries and others become GUID entries, with the two-character prefix
    // dropped.
    for (auto level = levels.rbegin(); level != levels.rend(); ++level)
      for (const std::string& id : level->order) {
        if (!seen.insert(id).second) continue;
        json entry = id[0] == 's' ? json{{"sid", id.substr(2)}} : json{{"guid", id.substr(2)}};
        entry["rights"] = effective_rights(levels, id);
        trustees.push_back(std::move(entry));
      }
  }
  const json deletion = meta.value("deletion", json::object());
  // A deleted entry is named on disk by its inode number, so its recorded name is reported
  // instead.
  const std::string text = deletion.is_object() && deletion.contains("name") && deletion["name"].is_string()
                               ? deletion["name"].get<std::string>()
                               : o.name();
  // a name that is not UTF-8 is left empty
  std::vector<uint16_t> name = testbed::utf8_to_utf16(text.c_str()).value_or(std::vector<uint16_t>());
  name.push_back(0);
  const size_t name_at = ZINFO_TRUSTEES_AT + ZINFO_TRUSTEE_SIZE * trustees.size();
  // Layout: trustee entries, then the UTF-16 name, then a 4-byte-aligned name table. With name_at
  // 1000 and "ab" (3 units, 6 bytes), table_at is (1009 & ~3) = 1008 and total is 1012.
  const size_t table_at = (name_at + 2 * name.size() + 3) & ~size_t{3};
  const size_t total = table_at + 4;
  // Checked before anything is written, so a record that is too small (or null) is left as the
  // caller gave it.
  if (record == nullptr || size < total) return zERR_BUFFER_TOO_SMALL;

  int64_t preset_quota, preset_used;  // the caller's "no quota" preset survives
  // These are read before the memset below clears them.
  memcpy(&preset_quota, record + ZINFO_QUOTA_AT, 8);
  memcpy(&preset_used, record + ZINFO_QUOTA_USED_AT, 8);
  memset(record, 0, total);
  put<uint32_t>(record, ZINFO_VERSION_AT, version);
  put<uint32_t>(record, ZINFO_VARIABLE_AREA_AT, ZINFO_TRUSTEES_AT);
  // Bits 0x1, 0x2, 0x8 and 0x10 mark which of the owner, modifier, archiver and deletor were
  // written in SID form.
  uint8_t forms = 0;
  if (put_identity(meta.value("owner", json()), record + ZINFO_OWNER_AT, record + ZINFO_OWNER_SID_AT)) forms |= 0x1;
  if (put_identity(meta.value("modifier", json()), record + ZINFO_MODIFIER_AT, record + ZINFO_MODIFIER_SID_AT)) forms |= 0x2;
  if (put_identity(meta.value("archiver", json()), record + ZINFO_ARCHIVER_AT, record + ZINFO_ARCHIVER_SID_AT)) forms |= 0x8;
  // For live objects, the deletor and deletion time stay zero.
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
  // The directory bit comes from the file type as well as the stored bits, and a symbolic link is
  // flagged as a possible junction.
  uint32_t attributes = meta.value("attributes", 0u);
  if (directory) attributes |= ZATTR_DIRECTORY;
  if (S_ISLNK(st.st_mode)) attributes |= ZATTR_MAY_BE_JUNCTION;
  put<uint32_t>(record, ZINFO_ATTRIBUTES_AT, attributes);
  put<uint32_t>(record, ZINFO_NAME_AT, static_cast<uint32_t>(name_at));
  put<uint32_t>(record, ZINFO_NAME_COUNT_AT, 1);
  put<uint32_t>(record, ZINFO_NAME_TABLE_AT, static_cast<uint32_t>(table_at));
  // The status-change time stands in for the creation time.
  put<uint64_t>(record, ZINFO_CREATED_AT, static_cast<uint64_t>(st.st_ctim.tv_sec));
  put<uint64_t>(record, ZINFO_ARCHIVED_AT, meta.value("archived", 0ull));
  put<uint64_t>(record, ZINFO_MODIFIED_AT, static_cast<uint64_t>(st.st_mtim.tv_sec));
  put<uint64_t>(record, ZINFO_ACCESSED_AT, static_cast<uint64_t>(st.st_atim.tv_sec));
  if (meta.contains("quota") && meta["quota"].is_number_integer()) {
    put<int64_t>(record, ZINFO_QUOTA_AT, meta["quota"].get<int64_t>());
    // Usage is recomputed by walking the whole folder on every call that finds a stored quota.
    put<int64_t>(record, ZINFO_QUOTA_USED_AT, static_cast<int64_t>(used_below(o.full())));
  } else {
    put<int64_t>(record, ZINFO_QUOTA_AT, preset_quota);
    put<int64_t>(record, ZINFO_QUOTA_USED_AT, preset_used);
  }
  put<uint32_t>(record, ZINFO_INHERITED_RIGHTS_AT, meta.value("inheritedRightsMask", 0x1FFu));
  put<uint32_t>(record, ZINFO_TRUSTEE_COUNT_AT, static_cast<uint32_t>(trustees.size()));
  put<uint32_t>(record, ZINFO_TRUSTEES_OFFSET_AT, ZINFO_TRUSTEES_AT);
  for (size_t i = 0; i < trustees.size(); ++i) {
    // Each entry holds its GUID or SID at its start, a SID flag at offset 68 and the rights at
    // offset 72.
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
  // Sorting by inode number lets next_entry find the entry after a cookie with upper_bound.
  std::sort(out.begin(), out.end());
  return out;
}

Object child(const Object& dir, const std::string& name) {
  // The entry's existence is not checked here; fill_info's lstat reports kNotFound for a missing
  // one.
  Object o = dir;
  o.relative = dir.relative.empty() ? name : dir.relative + "/" + name;
  return o;
}

}  // namespace zapi_model

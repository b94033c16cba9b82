// The /dev/zapi stand-in's deleted (salvageable) entries (see module.cpp).
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "model.h"

namespace zapi_model {

namespace {

constexpr int64_t kNameTaken = 20401;

}  // namespace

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

}  // namespace zapi_model

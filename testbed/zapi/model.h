// What the parts of the /dev/zapi stand-in share (see module.cpp).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/pvf_device.h"
#include "testbed.h"

namespace zapi_model {

using testbed::json;

constexpr const char* kDeletedFolder = ".salvage";
constexpr int64_t kNotFound = zERR_NAME_NOT_FOUND_IN_DIRECTORY;
constexpr uint64_t kMaskTrustees = 0x200000;
constexpr uint64_t kMaskEffectiveRights = 0x800000;

// ---- volumes, objects and their metadata (objects.cpp) ---------------------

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

// The mount table's name and folder of a volume.
std::optional<std::pair<std::string, std::string>> find_volume(const std::string& name);
std::optional<Object> resolve(const std::string& path, const Object* base);
void volume_id(const std::string& volume, uint8_t* out);
json metadata(const std::string& path);
void write_metadata(const std::string& path, const json& meta);
int64_t fill_info(const Object& o, uint8_t* record, uint64_t size, uint32_t version, uint64_t mask = 0);
std::vector<std::pair<uint64_t, std::string>> entries(const Object& dir);
Object child(const Object& dir, const std::string& name);

// ---- identities and rights (rights.cpp) ------------------------------------

std::string identity_of(const json& who);
json identity_json(const uint8_t* at, bool sid);
std::string identity_of_uid(uint32_t uid);

// The rights that an object and the folders above it grant: per level, from
// the volume's root down, each identity's rights and the inherited rights
// mask.
struct Level {
  std::unordered_map<std::string, uint32_t> rights;
  std::vector<std::string> order;  // identities as listed
  uint32_t irm;
};

std::vector<Level> levels_of(const Object& o);
uint32_t effective_rights(const std::vector<Level>& levels, const std::string& identity);
bool caller_may(uint32_t uid, const Object& o);

// ---- deleted entries (deleted.cpp) -----------------------------------------

uint64_t zid_of(const Object& o);
Object deleted_object(const Object& any, uint64_t zid);
std::vector<uint64_t> deleted_entries(const Object& any, uint64_t parent_zid);
std::optional<Object> live_by_zid(const Object& dir, uint64_t zid);
std::optional<Object> rights_holder(const Object& o);
void seed_deleted(const std::string& mount_dir, uint64_t parent, const json& list);
std::optional<Object> volume_by_id(const uint8_t* id);
std::optional<Object> deleted_by_zid(const Object& any, uint64_t zid);
int64_t recover_deleted(const Object& deleted, const std::string& path);
void purge_deleted(const Object& deleted, uint64_t zid);

// ---- metadata changes (changes.cpp) ----------------------------------------

int64_t modify_info(const Object& o, uint64_t mask, const uint8_t* record, uint64_t size, json& args);
int64_t delete_trustee(const Object& o, const uint8_t* identity, bool sid);

}  // namespace zapi_model

// What the volume-manager stand-in's models (devices.cpp, partitions.cpp,
// pools.cpp, snapshots.cpp) share: reading fields of the state, filling record fields,
// lists allocated with malloc for the caller to free, and the one shape of a
// request about a named object.
#pragma once

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

#include "codecs.h"
#include "platform/hrpt.h"
#include "testbed.h"

namespace hrpt_model {

using testbed::json;
constexpr const char* kLibrary = "hrpt";
constexpr int32_t kNoSuchObject = 23301;    // no device, partition or snapshot of that name
constexpr int32_t kDeviceHasRaid = 23302;   // the partition is a RAID member
constexpr int32_t kObjectExists = 23337;
constexpr int32_t kHasPool = 23350;         // the partition belongs to a pool
constexpr int32_t kPoolNotActive = 23357;   // the pool is deactivated or in maintenance
constexpr int32_t kVolumeNotFound = 20801;  // no (deleted) volume to list
constexpr int32_t kInvalidArgument = -22;

template <class T>
T number(const json& o, const char* key) {
  auto v = o.find(key);
  return v != o.end() && v->is_number() ? v->get<T>() : T{};
}

inline std::string text(const json& o, const char* key) {
  auto v = o.find(key);
  return v != o.end() && v->is_string() ? v->get<std::string>() : std::string();
}

// A text argument as journaled: null stays null.
inline json arg(const char* s) { return s ? json(s) : json(nullptr); }

template <size_t N>
void put(char (&field)[N], const std::string& value) {
  snprintf(field, N, "%s", value.c_str());
}

// A name as the library fills its field: terminated only when shorter than
// the field, so that a name of the field's full length is given whole.
inline void put_whole(char* field, size_t size, const std::string& value) {
  const size_t n = value.size() < size ? value.size() : size;
  memcpy(field, value.data(), n);
  memset(field + n, 0, size - n);
}

// A name field of a record the caller filled: at most its size, terminated or not.
template <size_t N>
std::string field(const char (&value)[N]) {
  return std::string(value, strnlen(value, N));
}

// A GUID text of the state into a record field (left as it was when the text
// is no GUID).
using testbed::parse_guid;

// Runs use(list) on the array under key in the current state (empty when
// there is none), without copying it. use must not read the state again.
template <class Use>
void view_list(const char* key, Use use) {
  testbed::view_state(kLibrary, [&](const json& state) {
    static const json none = json::array();
    auto list = state.find(key);
    use(list != state.end() && list->is_array() ? *list : none);
  });
}

// A copy of the array under key in the state (empty when there is none).
inline json state_list(const char* key) {
  json copy;
  view_list(key, [&](const json& list) { copy = list; });
  return copy;
}

inline json* find_named(json& list, const char* name) {
  if (!list.is_array() || name == nullptr) return nullptr;
  for (json& o : list)
    if (o.is_object() && text(o, "name") == name) return &o;
  return nullptr;
}

inline const json* find_named(const json& list, const char* name) {
  return find_named(const_cast<json&>(list), name);
}

// Records built from the array under a key of the state, kept until the
// state changes: a listing called again and again on the same state costs a
// copy, not a walk of the JSON.
template <class Record>
struct ListCache {
  std::mutex mutex;
  uint64_t version = 0;  // of the state the records were built from; 0: none
  std::vector<Record> records;
};

// A malloc'ed copy of the records of the array under key, built by fill.
template <class Record, class Fill>
Record* cached_list(ListCache<Record>& cache, const char* key, int32_t* count, Fill fill) {
  static_assert(std::is_trivially_copyable_v<Record>);
  Record* list = nullptr;
  testbed::view_state(kLibrary, [&](const json& state, uint64_t version) {
    std::lock_guard<std::mutex> lock(cache.mutex);
    if (cache.version != version) {
      auto items = state.find(key);
      const size_t n = items != state.end() && items->is_array() ? items->size() : 0;
      cache.records.assign(n, Record{});
      for (size_t i = 0; i < n; ++i) fill((*items)[i], cache.records[i]);
      cache.version = version;
    }
    const size_t n = cache.records.size();
    list = static_cast<Record*>(calloc(n ? n : 1, sizeof(Record)));
    if (list != nullptr && n != 0) memcpy(list, cache.records.data(), n * sizeof(Record));
    *count = static_cast<int32_t>(n);
  });
  return list;
}

// A malloc'ed array of records, one per item for which keep(item) holds.
template <class Record, class Fill, class Keep>
Record* make_list(const json& items, int32_t* count, Fill fill, Keep keep) {
  const size_t n = items.is_array() ? items.size() : 0;
  auto* list = static_cast<Record*>(calloc(n ? n : 1, sizeof(Record)));
  size_t out = 0;
  for (size_t i = 0; i < n; ++i)
    if (keep(items[i])) fill(items[i], list[out++]);
  *count = static_cast<int32_t>(out);
  return list;
}

template <class Record, class Fill>
Record* make_list(const json& items, int32_t* count, Fill fill) {
  return make_list<Record>(items, count, fill, [](const json&) { return true; });
}

// A request: journaled, its fault applied, otherwise serve() gives the result.
template <class Serve>
int32_t serve(const char* entry, json args, Serve serve) {
  testbed::Call call(kLibrary, entry, std::move(args));
  if (auto injected = call.injected()) return call.finish(*injected);
  return call.finish(serve());
}

// A device record from the state.
void fill_device(const json& d, hrpt_device_record& r);

// A partition record from the state; device names the device it lies on.
void fill_partition(const json& p, const std::string& device, hrpt_partition_record& r);

// The plain records of the state's pools that have a segment on the named
// device (pools.cpp), malloc'ed.
hrpt_pool_record* pools_on_device(const json& state, const std::string& device, int32_t* count);

}  // namespace hrpt_model

// What the spheres of the fsobjects add-on share: the request's path and
// name space, keys of the file system closed on every path, fields of
// information records, and the names of the identities those records hold.
#pragma once

#include <node_api.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "owned.h"
#include "reader.h"
#include "records.h"
#include "sphere.h"
#include "zapi.h"

constexpr size_t FF_PATH_SIZE = 4096;        // a path of at most 4095 bytes
constexpr size_t FF_OBJECT_CLASS_SIZE = 65;  // the identity library's object class holds at most 64 bytes

constexpr int32_t FF_ERR_NAME_SPACE = 20700;
constexpr const char* FF_UNKNOWN_USER = "[Unknown user]";
constexpr const char* FF_PUBLIC_TRUSTEE = "[Public]";
constexpr const char* FF_EVERYONE = "Everyone";
constexpr const char* FF_EVERYONE_SID = "S-1-1-0";

// The wording of the two reader failures in this add-on.
inline constexpr ReaderTexts ff_reader_texts = {"The data received doesn't contain '%s'", "Failed to extract/convert '%s'"};

// Records a reader's failure and logs its description; returns -1.
int ff_refuse(InstanceData* d, int code, int index, const char* args, const char* format, const char* key);

// The request's `path` (required; refused when longer than 4095 bytes, never
// cut) and its optional `nameSpace` ("long", "dos", "mac", "unix" in any
// case; default long names) as the name-space value. 0, or -1 after
// recording the failure.
int ff_read_path_and_name_space(napi_env env, napi_value request, InstanceData* d, char* path, uint32_t* name_space);
// The optional `nameSpace` alone, as above.
int ff_read_name_space(napi_env env, napi_value request, InstanceData* d, uint32_t* name_space);

// A field of an information record.
template <class T>
T get_at(const uint8_t* record, size_t offset) {
  T v;
  memcpy(&v, record + offset, sizeof v);
  return v;
}

template <class T>
void put_at(uint8_t* record, size_t offset, T v) {
  memcpy(record + offset, &v, sizeof v);
}

// An entry's name as UTF-8 of at most 767 bytes: the file system's records
// are read with zinfo_entry_name.
constexpr size_t FF_NAME_SIZE = ZINFO_NAME_LIMIT + 1;

// A key of the file system, closed when the scope ends.
struct ZKey {
  Key_t key = 0;
  bool open = false;
  ZKey() = default;
  ZKey(const ZKey&) = delete;
  ZKey& operator=(const ZKey&) = delete;
  ~ZKey() {
    if (open) zClose(key);
  }
};

// A name the identity library (or the fixed identities) gave an identity.
struct Name {
  Owned<char> fdn;
  char object_class[FF_OBJECT_CLASS_SIZE];
};

// The name of an identity held by GUID or, with by_sid, by SID: 0, or the
// identity library's code. The fixed identities ("[Supervisor]", "[Public]",
// "Everyone") are named without asking; a user the library does not know is
// "[Unknown user]"; a SID that names no user and is no domain SID fails
// (VRU_ERR_SID_UNRESOLVED).
int32_t get_fdn(const uint8_t* guid, const uint8_t* sid, bool by_sid, Name* out);

// ---- lists of names in requests --------------------------------------------------

constexpr size_t FF_LIST_TEXT_SIZE = 64;  // each name of a list: at most 63 bytes

enum : int32_t {
  FF_ERR_ARRAY_LENGTH = 40022,
  FF_ERR_ELEMENT = 40023,
};

struct NamedBit {
  uint64_t bit;
  const char* name;
};

// How one list of names is read: its catalogue rows and what an unknown
// name answers.
struct NameList {
  int length_index;
  int element_index;
  int unknown_index;
  int32_t unknown_code;
  const char* unknown_text;
  std::span<const NamedBit> table;
};

// The row whose name equals name in any case, or null.
const NamedBit* find_name(std::span<const NamedBit> table, const char* name);

// The array under `key` of `object`: 0 with the array, or -1 after recording
// the failure (absent, unreadable, not an array).
int read_array(napi_env env, napi_value object, InstanceData* d, const char* key, int length_index, napi_value* array,
               uint32_t* length);

// A list of names under `key` into their bits (each name at most 63 bytes,
// refused when longer); the last name read is kept in last (when given).
int read_name_list(napi_env env, napi_value object, InstanceData* d, const char* key, const NameList& list,
                   uint64_t* bits, char* last = nullptr);

// What the spheres of the fsobjects add-on share: the request's path and
// name space, keys of the file system closed on every path, fields of
// information records, and the names of the identities those records hold.
#pragma once

#include <node_api.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "owned.h"
#include "reader.h"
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

// The VLDB client library /opt/tarvik/lib64/libvlrpc.so: where a volume named
// by its GUID lives. Shared by the add-ons (which bind it by path) and the
// testbed's stand-in. Every entry point returns a 32-bit status, 0 for
// success.
#pragma once

#include <cstdint>

constexpr const char* VLRPC_LIBRARY_PATH = "/opt/tarvik/lib64/libvlrpc.so";

// A connection to the VLDB, opaque to the caller.
typedef void* VLDB_HANDLE;

constexpr uint64_t VLDB_LOOKUP_CAPACITY = 16;   // entries a lookup can fill
constexpr size_t VLDB_SERVER_NAME_UNITS = 257;  // UTF-16 units of a server-name buffer
constexpr size_t VLDB_VOLUME_NAME_UNITS = 32;   // UTF-16 units of a volume-name buffer

// Entry points in the order the add-on keeps them: X(result, name, parameters).
//   VLDB_Disconnect(handle)
//   VLDB_LookupVolume(handle, 16-byte volume GUID, in/out count (in: the
//       capacity of both arrays), server-name buffers, volume-name buffers)
//   VLDB_Connect(management context (UTF-16), out handle, two UTF-16 texts
//       passed empty)
#define VLRPC_ENTRY_POINTS(X)                                                                               \
  X(int32_t, VLDB_Disconnect, (VLDB_HANDLE handle))                                                        \
  X(int32_t, VLDB_LookupVolume, (VLDB_HANDLE handle, const uint8_t* guid, uint64_t* count, uint16_t** servers, \
                                 uint16_t** volumes))                                                      \
  X(int32_t, VLDB_Connect, (const uint16_t* context, VLDB_HANDLE* handle, const uint16_t* user,            \
                            const uint16_t* password))

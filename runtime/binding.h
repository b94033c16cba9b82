// The management libraries the add-ons do not link: each is opened by name at
// run time and its entry points are stored in global function pointers that
// carry the entry points' own names, so that the code calls HRPT_GetPoolInfo(...)
// as if it were linked. A library's flag tells whether it is bound; an entry
// point that the library lacks stays null and must not be called.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <span>

#include "platform/cifsmgmtclient.h"
#include "platform/dwv.h"
#include "platform/hrpt.h"
#include "platform/jrhapi.h"
#include "platform/qlmsdk.h"
#include "platform/vlrpc.h"

#define VRA_DECLARE_ENTRY_POINT(result, name, params) extern result(*name) params;
HRPT_ENTRY_POINTS(VRA_DECLARE_ENTRY_POINT)
QLMSDK_ENTRY_POINTS(VRA_DECLARE_ENTRY_POINT)
CIFSMGMTCLIENT_ENTRY_POINTS(VRA_DECLARE_ENTRY_POINT)
VLRPC_ENTRY_POINTS(VRA_DECLARE_ENTRY_POINT)
DWVLIB_ENTRY_POINTS(VRA_DECLARE_ENTRY_POINT)
DWVENG_ENTRY_POINTS(VRA_DECLARE_ENTRY_POINT)
DWVIPC_CLIENT_ENTRY_POINTS(VRA_DECLARE_ENTRY_POINT)
JRHAPI_ENTRY_POINTS(VRA_DECLARE_ENTRY_POINT)
#undef VRA_DECLARE_ENTRY_POINT

struct BindingRow {
  const char* name;
  void** slot;  // the global pointer that receives the entry point
};

// One row per entry point of the library's list, in its order.
#define VRA_ENTRY_POINT_ONE(result, name, params) +1
extern const BindingRow hrpt_functions[0 HRPT_ENTRY_POINTS(VRA_ENTRY_POINT_ONE)];
extern const BindingRow qlmsdk_functions[0 QLMSDK_ENTRY_POINTS(VRA_ENTRY_POINT_ONE)];
extern const BindingRow cifsmgmtclient_functions[0 CIFSMGMTCLIENT_ENTRY_POINTS(VRA_ENTRY_POINT_ONE)];
extern const BindingRow dwvlib_functions[0 DWVLIB_ENTRY_POINTS(VRA_ENTRY_POINT_ONE)];
extern const BindingRow dwveng_functions[0 DWVENG_ENTRY_POINTS(VRA_ENTRY_POINT_ONE)];
extern const BindingRow dwvipc_client_functions[0 DWVIPC_CLIENT_ENTRY_POINTS(VRA_ENTRY_POINT_ONE)];
extern const BindingRow jrhapiFuncPtrs[0 JRHAPI_ENTRY_POINTS(VRA_ENTRY_POINT_ONE)];

// 1 once the library could be opened (also when some entry points were not
// found), else 0. Read them with acquire order before calling entry points.
extern std::atomic<uint8_t> is_hrpt_loaded;
extern std::atomic<uint8_t> is_qlmsdk_loaded;
extern std::atomic<uint8_t> is_cifsmgmtclient_loaded;

// Opens the library file by name and binds rows; flag becomes 1 when the
// library opened (and, with require_all, every entry point was found), else 0.
// loaded_message ("%s": the file) is logged at info level on success.
void bind_entry_points(const char* file, std::span<const BindingRow> rows, std::atomic<uint8_t>& flag,
                       const char* loaded_message, bool require_all);

// Bind the library and set its flag. Safe to call from several threads.
void load_hrpt_functions();
void load_qlmsdk_functions();
void load_cifsmgmtclient_functions();

// How open_entry_points logs its failures: open_failed takes the file and
// the loader's error text, missing the entry point (less its first
// name_prefix bytes), the file and the loader's error text.
struct LibraryTexts {
  const char* open_failed;
  const char* missing;
  size_t name_prefix = 0;
};

// Opens the library file by name with the dlopen mode and binds every row,
// in order, all or nothing: the handle, or null when the file cannot be
// opened (logged at info level) or an entry point is missing (logged at
// error level; the library is closed again and the rows cleared). The
// caller holds the binding mutex (binding_lock).
// *opened (when given) tells a file that opened from one that did not.
void* open_entry_points(const char* file, int mode, std::span<const BindingRow> rows, const LibraryTexts& texts,
                        bool* opened = nullptr);
// The mutex every binding holds: contexts of one process bind one at a time.
std::mutex& binding_lock();

// Code of a management library that is not available.
constexpr int VRA_ERR_LIBRARY = 40030;

// The VLDB client library, bound by path on the JS thread before a request
// that needs it while it is not bound yet. Its three entry points are kept
// in vlrpcFuncPtrs (VLDB_Disconnect, VLDB_LookupVolume, VLDB_Connect: the
// globals of those names) and its handle in vlrpcLibHandle.
//
// A library file that cannot be opened counts as bound: the flag is set and
// the entry points stay null, so that the operations that do not call them
// go on (a caller checks the entry point before calling it). A file that
// opens but lacks an entry point is closed again and the flag stays clear:
// the next request tries again.
extern const BindingRow vlrpcFuncPtrs[0 VLRPC_ENTRY_POINTS(VRA_ENTRY_POINT_ONE)];
#undef VRA_ENTRY_POINT_ONE
extern const char* const VLRPC_Disconnect_Symbol;
extern const char* const VLRPC_Connect_Symbol;
extern const char* const VLRPC_LookupVolume_Symbol;
extern void* vlrpcLibHandle;
extern std::atomic<uint8_t> are_vlrpc_sharedlibs_loaded;

// Opens the library and looks the entry points up; 0, or -1 when one is
// missing (the library is then closed and its handle cleared).
int InitVlrpcFuncPtrs();
// Closes the library and clears its entry points.
void DeInitVlrpcFuncPtrs();
// Binds the library unless it is bound; 0 once bound, else -1.
int load_pvf_vlrpc_shared_libraries_functions();

/*
 * Defines the global entry-point pointers, null until bound, and for each library a row table
 * pairing every entry point's name with its pointer, then fills them through dlopen and dlsym.
 * bind_entry_points keeps whatever symbols it finds and sets the library's flag. open_entry_points
 * binds all or nothing and returns the handle. Both work under binding_mutex, held by
 * bind_entry_points itself and by the caller of open_entry_points. The VLDB client library is
 * bound on its own, with three named symbols, and its flag is set once it counts as bound.
 */
#include "binding.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <span>

#include "log.h"

// Each list entry becomes a function pointer that carries the entry point's own name and starts
// null.
#define VRA_DEFINE_ENTRY_POINT(result, name, params) result(*name) params = nullptr;
HRPT_ENTRY_POINTS(VRA_DEFINE_ENTRY_POINT)
QLMSDK_ENTRY_POINTS(VRA_DEFINE_ENTRY_POINT)
CIFSMGMTCLIENT_ENTRY_POINTS(VRA_DEFINE_ENTRY_POINT)
VLRPC_ENTRY_POINTS(VRA_DEFINE_ENTRY_POINT)
DWVLIB_ENTRY_POINTS(VRA_DEFINE_ENTRY_POINT)
DWVENG_ENTRY_POINTS(VRA_DEFINE_ENTRY_POINT)
DWVIPC_CLIENT_ENTRY_POINTS(VRA_DEFINE_ENTRY_POINT)
JRHAPI_ENTRY_POINTS(VRA_DEFINE_ENTRY_POINT)
#undef VRA_DEFINE_ENTRY_POINT

#define VRA_BINDING_ROW(result, name, params) {#name, reinterpret_cast<void**>(&name)},
const BindingRow hrpt_functions[] = {HRPT_ENTRY_POINTS(VRA_BINDING_ROW)};
const BindingRow qlmsdk_functions[] = {QLMSDK_ENTRY_POINTS(VRA_BINDING_ROW)};
const BindingRow cifsmgmtclient_functions[] = {CIFSMGMTCLIENT_ENTRY_POINTS(VRA_BINDING_ROW)};
const BindingRow vlrpcFuncPtrs[] = {VLRPC_ENTRY_POINTS(VRA_BINDING_ROW)};
const BindingRow dwvlib_functions[] = {DWVLIB_ENTRY_POINTS(VRA_BINDING_ROW)};
const BindingRow dwveng_functions[] = {DWVENG_ENTRY_POINTS(VRA_BINDING_ROW)};
const BindingRow dwvipc_client_functions[] = {DWVIPC_CLIENT_ENTRY_POINTS(VRA_BINDING_ROW)};
const BindingRow jrhapiFuncPtrs[] = {JRHAPI_ENTRY_POINTS(VRA_BINDING_ROW)};
#undef VRA_BINDING_ROW

std::atomic<uint8_t> is_hrpt_loaded{0};
std::atomic<uint8_t> is_qlmsdk_loaded{0};
std::atomic<uint8_t> is_cifsmgmtclient_loaded{0};

namespace {
std::mutex binding_mutex;  // one binding at a time
}  // namespace

std::mutex& binding_lock() { return binding_mutex; }

void* open_entry_points(const char* file, int mode, std::span<const BindingRow> rows, const LibraryTexts& texts,
                        bool* opened) {
  // Clears any stale loader error, so the dlerror after dlopen reports this open only.
  dlerror();
  void* handle = dlopen(file, mode);
  if (opened != nullptr) *opened = handle != nullptr;
  if (handle == nullptr) {
    const char* error = dlerror();
    VRA_LOG_INFO(texts.open_failed, file, error ? error : "");
    return nullptr;
  }
  for (const BindingRow& row : rows) {
    dlerror();
    *row.slot = dlsym(handle, row.name);
    const char* error = dlerror();
    // A symbol that resolves to null counts as missing too.
    if (error == nullptr && *row.slot != nullptr) continue;
    // The prefix is clamped to the name's length so the offset stays inside the string: prefix 5
    // on "HRPT_Open" logs "Open".
    VRA_LOG_ERROR(texts.missing, row.name + std::min(texts.name_prefix, strlen(row.name)), file, error ? error : "");
    // Every row is cleared, including those bound earlier in the loop, before the library is
    // closed, so no pointer into it survives.
    for (const BindingRow& bound : rows) *bound.slot = nullptr;
    dlclose(handle);
    return nullptr;
  }
  return handle;
}

void bind_entry_points(const char* file, std::span<const BindingRow> rows, std::atomic<uint8_t>& flag,
                       const char* loaded_message, bool require_all) {
  std::lock_guard<std::mutex> guard(binding_mutex);
  dlerror();
  // RTLD_LAZY: functions are resolved at their first call, not at open.
  void* handle = dlopen(file, RTLD_LAZY);
  if (handle == nullptr) {
    const char* error = dlerror();
    VRA_LOG_INFO("Failed to load %s library due to error: %s", file, error ? error : "");
    flag.store(0, std::memory_order_release);
    return;
  }
  VRA_LOG_INFO(loaded_message, file);
  bool complete = true;
  // Unlike open_entry_points, a missing symbol does not stop the loop: it is logged, and its slot
  // keeps what dlsym answered.
  for (const BindingRow& row : rows) {
    dlerror();
    *row.slot = dlsym(handle, row.name);
    if (const char* error = dlerror()) {
      VRA_LOG_ERROR("Failed to load %s function from %s library due to error: %s", row.name, file, error);
      complete = false;
    }
  }
  // Release order pairs with the acquire readers of the flag, so a thread that sees 1 also sees
  // the stored pointers.
  flag.store(complete || !require_all ? 1 : 0, std::memory_order_release);
}

// All three loaders pass require_all false, so their flag is 1 whenever the file opens, even with
// symbols missing.
void load_hrpt_functions() {
  bind_entry_points("libhrpt.so", hrpt_functions, is_hrpt_loaded, "Successfully loaded %s", false);
}

void load_qlmsdk_functions() {
  bind_entry_points("libqlmsdk.so", qlmsdk_functions, is_qlmsdk_loaded, "Successfully loaded %s", false);
}

void load_cifsmgmtclient_functions() {
  bind_entry_points("libcifsmgmtclient.so", cifsmgmtclient_functions, is_cifsmgmtclient_loaded,
                    "Successfully loaded library: %s", false);
}

const char* const VLRPC_Disconnect_Symbol = "VLDB_Disconnect";
const char* const VLRPC_Connect_Symbol = "VLDB_Connect";
const char* const VLRPC_LookupVolume_Symbol = "VLDB_LookupVolume";
void* vlrpcLibHandle = nullptr;
std::atomic<uint8_t> are_vlrpc_sharedlibs_loaded{0};

namespace {

void** vlrpc_slot(const char* symbol) {
  for (const BindingRow& row : vlrpcFuncPtrs)
    if (strcmp(row.name, symbol) == 0) return row.slot;
  return nullptr;
}

void clear_vlrpc_entry_points() {
  for (const BindingRow& row : vlrpcFuncPtrs) *row.slot = nullptr;
}

}  // namespace

int InitVlrpcFuncPtrs() {
  dlerror();
  // A library that cannot be opened returns 0 and counts as bound, leaving the entry points null.
  vlrpcLibHandle = dlopen(VLRPC_LIBRARY_PATH, RTLD_LAZY);
  if (vlrpcLibHandle == nullptr) {
    VRA_LOG_ERROR("Could not load vlrpc library");
    return 0;
  }
  // Each symbol looked up here must name a row of vlrpcFuncPtrs, because the slot found is written
  // through directly.
  for (const char* symbol : {VLRPC_Disconnect_Symbol, VLRPC_Connect_Symbol, VLRPC_LookupVolume_Symbol}) {
    dlerror();
    void* address = dlsym(vlrpcLibHandle, symbol);
    if (dlerror() != nullptr || address == nullptr) {
      VRA_LOG_ERROR("Failed to load %s function from library: %s, error: %d", symbol, VLRPC_LIBRARY_PATH, -1);
      // Clears the symbols already stored and closes the library, so that a later request retries
      // from scratch.
      DeInitVlrpcFuncPtrs();
      return -1;
    }
    *vlrpc_slot(symbol) = address;
  }
  return 0;
}

void DeInitVlrpcFuncPtrs() {
  clear_vlrpc_entry_points();
  if (vlrpcLibHandle != nullptr) dlclose(vlrpcLibHandle);
  vlrpcLibHandle = nullptr;
}

int load_pvf_vlrpc_shared_libraries_functions() {
  std::lock_guard<std::mutex> guard(binding_mutex);  // contexts of one process bind one at a time
  // Checked under the mutex, so two contexts racing here bind the library only once.
  if (are_vlrpc_sharedlibs_loaded.load(std::memory_order_acquire)) return 0;
  if (InitVlrpcFuncPtrs() != 0) {
    VRA_LOG_ERROR("Failed to load VLRPC library: %s", VLRPC_LIBRARY_PATH);
    return -1;
  }
  VRA_LOG_INFO("Successfully loaded PVF (VLRPC) library");
  // Set only after InitVlrpcFuncPtrs returns 0, which includes a file that would not open, but not
  // a missing symbol.
  are_vlrpc_sharedlibs_loaded.store(1, std::memory_order_release);
  return 0;
}

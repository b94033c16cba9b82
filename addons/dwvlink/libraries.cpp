/*
 * Opens the three pairing libraries in kLibraries order and binds each one's entry-point rows,
 * under the shared binding lock. A failure closes the libraries already opened, clears their slots
 * and returns -1. Success publishes are_dwv_sharedlibs_loaded with release ordering.
 */
#include "libraries.h"

#include <dlfcn.h>

#include <mutex>
#include <span>

#include "binding.h"
#include "log.h"

std::atomic<uint8_t> are_dwv_sharedlibs_loaded{0};

namespace {

// Pins dwvlib_functions at 56 rows, so adding or removing a binding row without updating this
// count fails the build.
static_assert(std::size(dwvlib_functions) == 56);

struct PairingLibrary {
  const char* file;
  int mode;
  std::span<const BindingRow> rows;
};
constexpr PairingLibrary kLibraries[] = {
    {"libdwvlib.so", RTLD_NOW | RTLD_GLOBAL, dwvlib_functions},
    {"libdwveng.so", RTLD_NOW, dwveng_functions},
    {"libdwvipc_client.so", RTLD_NOW, dwvipc_client_functions},
};
constexpr LibraryTexts kTexts = {"Failed to load %s library due to error: %s",
                                 "Failed to load %s function from library: %s, error: %s"};

void* handles[std::size(kLibraries)];

}  // namespace

int load_dwv_shared_libraries_functions() {
  std::lock_guard<std::mutex> guard(binding_lock());
  // The flag is checked under the lock, so concurrent callers bind the libraries only once.
  if (are_dwv_sharedlibs_loaded.load(std::memory_order_acquire)) return 0;
  for (size_t i = 0; i < std::size(kLibraries); ++i) {
    handles[i] = open_entry_points(kLibraries[i].file, kLibraries[i].mode, kLibraries[i].rows, kTexts);
    if (handles[i] != nullptr) continue;
    VRA_LOG_INFO("Failed to load library: %s", kLibraries[i].file);
    // The libraries bound before this one are closed again, last first.
    while (i-- > 0) {
      for (const BindingRow& row : kLibraries[i].rows) *row.slot = nullptr;
      dlclose(handles[i]);
      handles[i] = nullptr;
    }
    return -1;
  }
  VRA_LOG_INFO("Successfully loaded DWV libraries");
  // The release store comes after every slot is set, so a reader that loads the flag with acquire
  // sees all bound functions.
  are_dwv_sharedlibs_loaded.store(1, std::memory_order_release);
  return 0;
}

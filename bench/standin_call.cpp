// What one stand-in call costs when it changes nothing and no fault applies:
// the testbed's share of every library call that a benchmark makes.
//   standin_call <calls>     (inside testbed/run)
// Prints {"<entry point>": nanoseconds per call, ...} as one JSON line.
#include <dlfcn.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "platform/hrpt.h"
#include "platform/vru.h"

namespace {

// A null library or a missing symbol prints the name and exits with status 1, so every pointer
// returned is callable.
template <class Fn>
Fn entry(void* library, const char* name) {
  void* address = library != nullptr ? dlsym(library, name) : nullptr;
  if (address == nullptr) {
    fprintf(stderr, "standin_call: %s not found\n", name);
    exit(1);
  }
  return reinterpret_cast<Fn>(address);
}

// Untimed warm-up runs calls/10 + 1 times, then calls runs are timed and the total divided by
// calls; for 100000 that is 10001 warm-up calls and 100000 timed.
double nanoseconds_per_call(long calls, const std::function<void()>& call) {
  for (long i = 0; i < calls / 10 + 1; ++i) call();  // warm-up: first parse, allocator
  const auto t0 = std::chrono::steady_clock::now();
  for (long i = 0; i < calls; ++i) call();
  return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count() / calls;
}

}  // namespace

int main(int argc, char** argv) {
  // Defaults to 100000 calls when no count is given.
  const long calls = argc > 1 ? atol(argv[1]) : 100000;
  void* hrpt = dlopen("libhrpt.so", RTLD_NOW);
  void* vru = dlopen("libvru.so.0", RTLD_NOW);
  auto open = entry<int32_t (*)(int32_t, void*)>(hrpt, "HRPT_Open");
  auto sector_size = entry<int32_t (*)(const char*, uint32_t*)>(hrpt, "HRPT_GetSectorSize");
  auto device_list = entry<int32_t (*)(hrpt_device_record**, int32_t*, uint32_t)>(hrpt, "HRPT_GetDeviceListAndMetadata");
  auto by_name = entry<decltype(&vrulib_get_userinfo_from_name)>(vru, "vrulib_get_userinfo_from_name");

  const double open_ns = nanoseconds_per_call(calls, [&] {
    hrpt_handle_t handle = 0;
    open(0, &handle);
  });
  const double sector_ns = nanoseconds_per_call(calls, [&] {
    uint32_t size = 0;
    sector_size("sdb", &size);
  });
  const double list_ns = nanoseconds_per_call(calls, [&] {
    // The list is freed inside the timed call, so free's cost counts and memory stays flat across
    // iterations.
    hrpt_device_record* list = nullptr;
    int32_t count = 0;
    device_list(&list, &count, 0);
    free(list);
  });
  const double user_ns = nanoseconds_per_call(calls, [&] {
    int32_t type = 0, reserved = 0;
    uint8_t guid[VRU_GUID_SIZE], sid[VRU_SID_SIZE];
    uint32_t uid = 0;
    // The user lookup gets the same fixed name on every call, so each measurement repeats one
    // identical request.
    by_name("cn=jdoe,ou=staff,o=tarvik", &type, guid, sid, &uid, &reserved);
  });
  // %.0f rounds each average to whole nanoseconds in the single JSON line.
  printf("{\"HRPT_Open\": %.0f, \"HRPT_GetSectorSize\": %.0f, \"HRPT_GetDeviceListAndMetadata\": %.0f, "
         "\"vrulib_get_userinfo_from_name\": %.0f}\n",
         open_ns, sector_ns, list_ns, user_ns);
  return 0;
}

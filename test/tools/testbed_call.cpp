// Test-only program, run inside testbed/run: one platform call that no
// add-on makes for the testbed's own tests. Prints one JSON line.
//
//   testbed_call count qlmsdk|cifsmgmtclient|vtxclient [null]
//       the library's count of this node's resources or of its connections
//       (with `null`: a null out-pointer): {"pid", "result", "count"}
//   testbed_call reboot restart|power-off OUTSIDE
//       reboot() with RB_AUTOBOOT or RB_POWER_OFF, made only when this
//       process's PID namespace (/proc/self/ns/pid) is not OUTSIDE, the link
//       as the caller read it outside the sandbox: otherwise it refuses
//       (status 3) and calls nothing. Inside the sandbox's PID namespace the
//       kernel ends the namespace instead of the machine; when the call
//       returns (no CAP_SYS_BOOT, say): {"result", "errno"}.
#include <dlfcn.h>
#include <sys/reboot.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

int usage() {
  fprintf(stderr,
          "usage: testbed_call count qlmsdk|cifsmgmtclient|vtxclient [null]\n"
          "       testbed_call reboot restart|power-off OUTSIDE-PID-NAMESPACE\n");
  return 2;
}

void* entry(const char* file, const char* name) {
  void* library = dlopen(file, RTLD_NOW);
  void* address = library != nullptr ? dlsym(library, name) : nullptr;
  if (address == nullptr) fprintf(stderr, "testbed_call: %s of %s not found: %s\n", name, file, dlerror());
  return address;
}

int count(const std::string& library, bool null) {
  int32_t result = 0;
  uint32_t n = 0;
  if (library == "qlmsdk") {
    auto fn = reinterpret_cast<int32_t (*)(int32_t*, uint8_t*)>(entry("libqlmsdk.so", "QLM_MyNodeResourcesCount"));
    if (fn == nullptr) return 1;
    int32_t pid = getpid();
    uint8_t n8 = 0;
    result = fn(&pid, null ? nullptr : &n8);
    n = n8;
  } else if (library == "cifsmgmtclient" || library == "vtxclient") {
    const bool cifs = library == "cifsmgmtclient";
    auto fn = reinterpret_cast<int32_t (*)(uint32_t*)>(cifs ? entry("libcifsmgmtclient.so", "CIFSLIB_GetConnectionsCount")
                                                             : entry("libvtxclient.so.0", "VtxlibGetConnectionsCount"));
    if (fn == nullptr) return 1;
    result = fn(null ? nullptr : &n);
  } else {
    return usage();
  }
  printf("{\"pid\": %d, \"result\": %d, \"count\": %u}\n", static_cast<int>(getpid()), result, n);
  return 0;
}

int reboot_in_sandbox(const std::string& action, const char* outside) {
  const int command = action == "restart" ? RB_AUTOBOOT : action == "power-off" ? RB_POWER_OFF : 0;
  if (command == 0) return usage();
  char inside[PATH_MAX] = "";
  const ssize_t n = readlink("/proc/self/ns/pid", inside, sizeof inside - 1);
  if (n <= 0 || strncmp(outside, "pid:[", 5) != 0 || strcmp(inside, outside) == 0) {
    fprintf(stderr, "testbed_call: refused: PID namespace '%s' is the one outside ('%s')\n", inside, outside);
    return 3;
  }
  sync();
  const int result = reboot(command);
  const int error = errno;
  const char* name = strerrorname_np(error);
  printf("{\"result\": %d, \"errno\": \"%s\"}\n", result, name != nullptr ? name : "?");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && strcmp(argv[1], "count") == 0 && (argc == 3 || (argc == 4 && strcmp(argv[3], "null") == 0)))
    return count(argv[2], argc == 4);
  if (argc == 4 && strcmp(argv[1], "reboot") == 0) return reboot_in_sandbox(argv[2], argv[3]);
  return usage();
}

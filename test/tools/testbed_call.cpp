// Test-only program, run inside testbed/run: one platform call that no
// add-on makes for the testbed's own tests. Prints one JSON line.
//
//   testbed_call count qlmsdk|cifsmgmtclient|vtxclient [null]
//       the library's count of this node's resources or of its connections
//       (with `null`: a null out-pointer): {"pid", "result", "count"}
//   testbed_call vtx config [null]
//       the file-protocol client's settings block (552 bytes, in hex; with
//       `null`: a null block): {"result", "block"}
//   testbed_call vtx security [WHAT]
//       the security details (WHAT, default 1), asked twice: {"result",
//       "record" (524 bytes in hex), "same" (both calls handed out the same
//       record)}
//   testbed_call vtx set NUMBER VALUE | pvf LEVEL | con LEVEL
//                    | encrypt WORD GRACE | mfa WORD GRACE | cipher WORD
//       one change: {"result"}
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
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int usage() {
  fprintf(stderr,
          "usage: testbed_call count qlmsdk|cifsmgmtclient|vtxclient [null]\n"
          "       testbed_call vtx config [null] | security [WHAT] | set NUMBER VALUE | pvf LEVEL | con LEVEL\n"
          "                        | encrypt WORD GRACE | mfa WORD GRACE | cipher WORD\n"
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

std::string hex(const unsigned char* bytes, size_t size) {
  std::string text;
  for (size_t i = 0; i < size; ++i) {
    char two[3];
    snprintf(two, sizeof two, "%02x", bytes[i]);
    text += two;
  }
  return text;
}

// The file-protocol client's settings calls, on raw bytes of the documented
// sizes (this program does not include the library's header).
int vtx(int argc, char** argv) {
  constexpr const char* kFile = "libvtxclient.so.0";
  const std::string what = argc > 0 ? argv[0] : "";
  int32_t result = 0;
  if (what == "config" && (argc == 1 || (argc == 2 && strcmp(argv[1], "null") == 0))) {
    auto fn = reinterpret_cast<int32_t (*)(void*)>(entry(kFile, "VtxlibGetServerConfig"));
    if (fn == nullptr) return 1;
    alignas(8) unsigned char block[552];
    memset(block, 0xee, sizeof block);
    result = fn(argc == 2 ? nullptr : block);
    printf("{\"result\": %d, \"block\": \"%s\"}\n", result, hex(block, sizeof block).c_str());
  } else if (what == "security" && argc <= 2) {
    auto fn = reinterpret_cast<int32_t (*)(void**, int32_t)>(entry(kFile, "VtxlibGetSecurityDetails"));
    if (fn == nullptr) return 1;
    const int32_t which = argc == 2 ? static_cast<int32_t>(strtol(argv[1], nullptr, 10)) : 1;
    void* first = nullptr;
    void* second = nullptr;
    result = fn(&first, which);
    if (result == 0) result = fn(&second, which);
    const std::string record = first != nullptr ? hex(static_cast<unsigned char*>(first), 524) : "";
    printf("{\"result\": %d, \"record\": \"%s\", \"same\": %s}\n", result, record.c_str(),
           first != nullptr && first == second ? "true" : "false");
  } else if (argc == 3 && what == "set") {
    auto fn = reinterpret_cast<int32_t (*)(int32_t, const char*)>(entry(kFile, "VtxlibSetServerConfig"));
    if (fn == nullptr) return 1;
    result = fn(static_cast<int32_t>(strtol(argv[1], nullptr, 10)), argv[2]);
    printf("{\"result\": %d}\n", result);
  } else if (argc == 2 && (what == "pvf" || what == "con" || what == "cipher")) {
    const char* name = what == "pvf" ? "VtxlibSetVtx2PvfLogLevel"
                       : what == "con" ? "VtxlibSetVtxconLoglevel"
                                       : "VtxlibChangeVtxServerCipherStrength";
    auto fn = reinterpret_cast<int32_t (*)(const char*)>(entry(kFile, name));
    if (fn == nullptr) return 1;
    result = fn(argv[1]);
    printf("{\"result\": %d}\n", result);
  } else if (argc == 3 && (what == "encrypt" || what == "mfa")) {
    auto fn = reinterpret_cast<int32_t (*)(const char*, uint32_t)>(
        entry(kFile, what == "encrypt" ? "VtxlibChangeVtxServerEncryptSetting" : "VtxlibChangeVtxServerMFASetting"));
    if (fn == nullptr) return 1;
    result = fn(argv[1], static_cast<uint32_t>(strtoul(argv[2], nullptr, 10)));
    printf("{\"result\": %d}\n", result);
  } else {
    return usage();
  }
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
  if (argc >= 3 && strcmp(argv[1], "vtx") == 0) return vtx(argc - 2, argv + 2);
  if (argc == 4 && strcmp(argv[1], "reboot") == 0) return reboot_in_sandbox(argv[2], argv[3]);
  return usage();
}

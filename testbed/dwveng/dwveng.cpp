// Stand-in of the pairing engine libdwveng.so. No state; faults apply as to
// any stand-in (state/dwveng.json "faults").
// Served: DWVENG_CreateGuid(key) writes 16 fresh random bytes (getrandom)
// into key and journals their text ({"key": "xxxxxxxx-..."}); a faulted call
// leaves the key as it was and journals the injected result.
#include <sys/random.h>

#include <cstring>

#include "codecs.h"
#include "platform/dwv.h"
#include "testbed.h"

namespace {

constexpr const char* kLibrary = "dwveng";

}  // namespace

extern "C" TESTBED_EXPORT void DWVENG_CreateGuid(uint8_t* key) {
  testbed::Call call(kLibrary, "DWVENG_CreateGuid", testbed::json::object());
  if (auto injected = call.injected()) {
    call.finish(*injected);
    return;
  }
  uint8_t fresh[DWV_KEY_SIZE];
  size_t got = 0;
  while (got < sizeof fresh) {
    const ssize_t n = getrandom(fresh + got, sizeof fresh - got, 0);
    if (n > 0) got += size_t(n);
  }
  memcpy(key, fresh, sizeof fresh);
  call.set_args({{"key", testbed::guid_text(key)}});
  call.finish(0);
}

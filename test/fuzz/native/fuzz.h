// What the parsers' fuzz targets share: no log line leaves the process (the
// parsers log their refusals to syslog), and a broken property ends the run
// with the input that broke it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "log.h"

#define FUZZ_CHECK(condition)                                                        \
  do {                                                                               \
    if (!(condition)) {                                                              \
      fprintf(stderr, "%s:%d: property broken: %s\n", __FILE__, __LINE__, #condition); \
      abort();                                                                       \
    }                                                                                \
  } while (0)

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vra_rest_log_level.store(0);
  return 0;
}

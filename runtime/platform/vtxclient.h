// The file-protocol client library libvtxclient.so.0 (linked): the
// file-protocol server's connections and settings. Shared by the add-ons and
// the testbed's stand-in.
#pragma once

#include <cstdint>

// Entry points of libvtxclient.so.0: X(result, name, parameters). Each
// returns 0 on success, else the library's own code.
#define VTXCLIENT_ENTRY_POINTS(X) \
  X(int32_t, VtxlibGetConnectionsCount, (uint32_t * count))

#define VRA_VTXCLIENT_DECLARE(result, name, params) extern "C" result name params;
VTXCLIENT_ENTRY_POINTS(VRA_VTXCLIENT_DECLARE)
#undef VRA_VTXCLIENT_DECLARE

// Every entry point of the binding list; vtxclient.cpp serves some for real.
#include "platform/vtxclient.h"
#include "stubs.h"

TESTBED_STUB("vtxclient")
VTXCLIENT_ENTRY_POINTS(TESTBED_STUB_ENTRY)

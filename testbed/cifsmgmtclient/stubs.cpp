// Every entry point of the binding table; cifsmgmtclient.cpp serves some for
// real.
#include "platform/cifsmgmtclient.h"
#include "stubs.h"

TESTBED_STUB("cifsmgmtclient")
CIFSMGMTCLIENT_ENTRY_POINTS(TESTBED_STUB_ENTRY)

// Every entry point of the binding table; jrhapi.cpp serves some for real.
#include "platform/jrhapi.h"
#include "stubs.h"

TESTBED_STUB("jrhapi")
JRHAPI_ENTRY_POINTS(TESTBED_STUB_ENTRY)

// The stand-in file system's quota attributes (see quota.cpp), shared with
// the module's seeding.
#pragma once

#include <string>

#include "testbed.h"

namespace zapi_quota {

// Writes the "quotaAttributes" of a volume root's fixture metadata as the
// root's quota attributes and takes them out of the metadata.
void seed(const std::string& root, testbed::json& meta);

}  // namespace zapi_quota

// The fixture's metadata, applied once per process (and once per sandbox).
void zapi_ensure_seeded();

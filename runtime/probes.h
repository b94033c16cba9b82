// Probes of the file-system service.
#pragma once

#include <atomic>
#include <cstdint>

// Set once the metadata-listing switch has been applied.
extern std::atomic<uint8_t> is_list_xattr_qn_metadata_enabled;

// The raw wait status of "systemctl -q is-active tarvik-pvf.service", as
// system() would give it: 0 means the file-system service is running, an
// exit code c gives c << 8, a systemctl that cannot be found 127 << 8, and -1
// a command that could not be started at all.
//
// probe_pvf_service() runs the command now. Start-up and the metadata switch
// use it.
int probe_pvf_service();

// The request path's answer: a probe result shared by every thread of the
// process and at most VRA_SERVICE_PROBE_MS old (default 1000; read once when
// the add-on is loaded). The first call probes; later calls within the
// window answer from the last probe; one probe runs at a time, and callers
// that arrive while it runs wait for it and take its answer. With a window
// of 0 every call probes.
int is_pvf_service_active();

// Runs the file-system console command that enables listing the metadata
// extended attributes.
void enable_list_xattr_qn_metadata();

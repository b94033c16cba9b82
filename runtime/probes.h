// Probes of the file-system service.
#pragma once

#include <atomic>
#include <cstdint>

#include "sphere.h"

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

// A service's configuration file says whether the service is installed and
// configured on this server: the first line that reads
// SERVICE_CONFIGURED="<value> decides, and passes when the value is "yes" in
// any case. What a failed check answers, by outcome: its code (0: the
// system's error number), catalogue row (cat::none for none) and
// description (each area words them its own way):
//   not_installed   the file is missing
//   not_configured  the first SERVICE_CONFIGURED line is not "yes"
//   no_status       no such line
//   read_failed     the file could not be read ("%s": strerror)
//   open_failed     the file could not be opened ("%s, %s": path, strerror;
//                   the path is the failure's args)
struct ServiceCheckFailure {
  int code;
  int index;
  const char* description;
};
struct ServiceConfiguration {
  const char* file;
  const char* configured;  // logged at info level when the check passes
  ServiceCheckFailure not_installed;
  ServiceCheckFailure not_configured;
  ServiceCheckFailure no_status;
  ServiceCheckFailure read_failed;
  ServiceCheckFailure open_failed;
};

// Whether the service is installed and configured. Returns 0, or -1 after
// recording the failure in data. Lines are read whole, up to 511 bytes at a
// time; the rest of a longer line is not taken for a line of its own.
int check_service_configuration(InstanceData* data, const ServiceConfiguration& service);

// The file-system service's configuration file.
constexpr const char* VRA_PVF_CONFIG_FILE = "/etc/sysconfig/tarvik/pvf";

// The descriptions a failed check of the file-system service answers (each
// area words them its own way; no catalogue row):
//   not_installed   41361, the file is missing
//   not_configured  41362, the first SERVICE_CONFIGURED line is not "yes"
//   no_status       41362, no such line
//   read_failed     errno, the file could not be read ("%s": strerror)
//   open_failed     errno, the file could not be opened ("%s, %s": path, strerror)
struct PvfConfigTexts {
  const char* not_installed;
  const char* not_configured;
  const char* no_status;
  const char* read_failed;
  const char* open_failed;
};

enum : int {
  VRA_ERR_PVF_NOT_INSTALLED = 41361,
  VRA_ERR_PVF_NOT_CONFIGURED = 41362,
};

// Whether the file-system service is installed and configured.
int check_for_pvf_service_running_status(InstanceData* data, const PvfConfigTexts& texts);

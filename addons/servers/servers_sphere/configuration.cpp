// Operation 101, GetConfigurationDetails: what the server is.
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "catalogue.h"
#include "servers_sphere.h"
#include "text.h"

namespace {

// The files are read in the order the work function lists them, and the first that fails ends the
// work, so later files are then not read.
constexpr const char* kOsRelease = "/etc/os-release";
constexpr const char* kProductRelease = "/etc/tarvik-release";
constexpr const char* kCpuInfo = "/proc/cpuinfo";

struct FileCloser {
  void operator()(FILE* file) const { fclose(file); }
};

// Reads path a line at a time (lines of up to Size - 1 bytes; a longer one
// is passed over) until take(line) returns true: 0, or -1 after recording
// why not (the file could not be opened or read, or it ended first; the
// path as args).
template <size_t Size, class Take>
int scan_file(ServersData* d, const char* path, Take take) {
  // The "e" mode opens the file close-on-exec, and the unique_ptr closes it on every return from
  // the loop, failures included.
  std::unique_ptr<FILE, FileCloser> file(fopen(path, "re"));
  if (!file) {
    const int error = errno;
    return record_failure(d, error, cat::failed_to_open, path, "Failed to open file: %s, error: %s", path,
                          strerror(error));
  }
  // Size is a template parameter so the cpuinfo scan gets its 8192-byte buffer while the release
  // files use 2048.
  char line[Size];
  for (;;) {
    bool too_long = false;
    const int rc = read_line(file.get(), line, Size, &too_long);
    if (rc < 0) {
      const int error = errno;
      return record_failure(d, error, cat::failed_to_read, path, "Failed to read from file: %s, error: %s", path,
                            strerror(error));
    }
    // Reaching end of file before take accepted a line is a failure with the server's own code,
    // not errno; for example, an os-release file without a VERSION line ends here.
    if (rc == 0)
      return record_failure(d, SERVERS_ERR_NO_DATA_IN_FILE, cat::no_required_data_in_file, path,
                            "Couldn't find required data in file: %s", path);
    // A too-long line is skipped whole; read_line has already consumed its tail, so the next call
    // starts on a fresh line.
    if (!too_long && take(line)) return 0;
  }
}

// The domain: the text after the first "." of the first canonical name
// that has one; none leaves it empty. 0, or -1 after recording the lookup's
// failure.
int read_domain_name(ServersData* d) {
  struct addrinfo hints = {};
  hints.ai_family = AF_INET;
  hints.ai_flags = AI_CANONNAME;
  struct addrinfo* found = nullptr;
  // AI_CANONNAME asks for the canonical name, and AF_INET limits the results to IPv4.
  const int rc = getaddrinfo(d->host_name, nullptr, &hints, &found);
  if (rc != 0) {
    // rc is a getaddrinfo code, not errno, so it is worded through gai_strerror and passed to
    // set_failure as it is.
    VRA_LOG_ERROR("Failed to read address information of the server: %s", gai_strerror(rc));
    set_failure(d, rc, cat::failed_to_read_address_info, "", "Failed to read address information of the server");
    return -1;
  }
  for (const struct addrinfo* a = found; a != nullptr; a = a->ai_next) {
    const char* dot = a->ai_canonname != nullptr ? strchr(a->ai_canonname, '.') : nullptr;
    if (dot == nullptr) continue;
    // For "db1.example.org" the domain is "example.org"; a domain that would not fit leaves
    // domain_name untouched, and the loop still stops at the first dotted name.
    if (strlen(dot + 1) < sizeof d->domain_name) copy_text(d->domain_name, sizeof d->domain_name, dot + 1);
    break;
  }
  // found is only freed on this path because it is only filled when getaddrinfo returns 0.
  freeaddrinfo(found);
  return 0;
}

}  // namespace

void servers_get_configuration_details(napi_env, void* raw) {
  ServersData* d = servers_of(raw);
  work_for_supervisor(d, d->dn, [&] {
    // gethostname may leave a truncated name without a terminator; when no '\0' lies within the
    // buffer, the name is dropped instead of being read past its end.
    if (gethostname(d->host_name, sizeof d->host_name) != 0 || memchr(d->host_name, '\0', sizeof d->host_name) == nullptr)
      d->host_name[0] = '\0';
    if (read_domain_name(d) != 0) return;
    // Value-initialised so that has_name and has_version start false and os_release_line can track
    // both values across lines.
    OsRelease release = {};
    if (scan_file<SERVER_LINE_SIZE>(d, kOsRelease, [&](const char* line) { return os_release_line(line, &release); }) != 0)
      return;
    copy_text(d->os_name, sizeof d->os_name, release.name);
    copy_text(d->os_version, sizeof d->os_version, release.version);
    if (scan_file<SERVER_LINE_SIZE>(d, kProductRelease,
                                    [&](const char* line) { return product_version_line(line, d->product_version); }) != 0)
      return;
    // cpuinfo_flags_line returns true on the first flags line, so the first processor's flags
    // alone decide the machine type.
    bool hypervisor = false;
    if (scan_file<SERVER_CPUINFO_LINE_SIZE>(d, kCpuInfo,
                                            [&](const char* line) { return cpuinfo_flags_line(line, &hypervisor); }) != 0)
      return;
    copy_text(d->machine_type, sizeof d->machine_type, hypervisor ? "VM" : "Physical");
  });
}

void servers_convert_configdetails_to_json(napi_env env, InstanceData* base, napi_value result) {
  auto* d = static_cast<ServersData*>(base);
  servers_answer_object(env, result, servers_keys[servers_key::configurationDetails],
                        "Failed to create napi object to store server's configuration details",
                        "Failed to copy configuration details into server-config-details object", [&](napi_value o) {
                          create_field_utf8(env, o, servers_keys[servers_key::hostName], d->host_name);
                          create_field_utf8(env, o, servers_keys[servers_key::domainName], d->domain_name);
                          create_field_utf8(env, o, servers_keys[servers_key::osName], d->os_name);
                          create_field_utf8(env, o, servers_keys[servers_key::osVersion], d->os_version);
                          create_field_utf8(env, o, servers_keys[servers_key::vraVersion], d->product_version);
                          create_field_utf8(env, o, servers_keys[servers_key::machineType], d->machine_type);
                        });
}

#include "probes.h"

#include <fcntl.h>
#include <spawn.h>
#include <strings.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "catalogue.h"
#include "log.h"

std::atomic<uint8_t> is_list_xattr_qn_metadata_enabled{0};

namespace {

using Clock = std::chrono::steady_clock;

constexpr long kDefaultWindowMs = 1000;

// VRA_SERVICE_PROBE_MS: a whole number of milliseconds; anything else (or
// nothing) is the default.
Clock::duration read_window() {
  const char* text = getenv("VRA_SERVICE_PROBE_MS");
  if (text == nullptr || *text == '\0') return std::chrono::milliseconds(kDefaultWindowMs);
  char* end = nullptr;
  errno = 0;
  const long long ms = strtoll(text, &end, 10);
  if (errno != 0 || *end != '\0' || ms < 0 || ms > 24LL * 3600 * 1000)
    return std::chrono::milliseconds(kDefaultWindowMs);
  return std::chrono::milliseconds(ms);
}

const Clock::duration probe_window = read_window();

// Runs argv[0], found on PATH as the shell would find it, without a shell:
// standard input from /dev/null, standard output and error shared, no other
// descriptor, default signal dispositions and an empty signal mask. The
// answer is what system() gives for the same command.
int run_command(char* const argv[]) {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  if (posix_spawn_file_actions_init(&actions) != 0) return -1;
  if (posix_spawnattr_init(&attributes) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return -1;
  }
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  int rc = posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (rc == 0) rc = posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
  if (rc == 0) rc = posix_spawnattr_setsigmask(&attributes, &none);
  if (rc == 0) rc = posix_spawnattr_setsigdefault(&attributes, &all);
  if (rc == 0) rc = posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = -1;
  if (rc == 0) rc = posix_spawnp(&pid, argv[0], &actions, &attributes, argv, environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  // What the shell answers when it cannot run the command: 127 when it is
  // not found, 126 when it is found but cannot be run. Anything else means
  // no process could be made, where system() answers -1.
  if (rc == ENOENT || rc == ENOTDIR) return 127 << 8;
  if (rc == EACCES || rc == ENOEXEC || rc == EPERM) return 126 << 8;
  if (rc != 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return status;
}

// The shared probe result of the request path.
std::mutex probe_mutex;
std::condition_variable probe_finished;
bool probe_running = false;
bool have_result = false;
uint64_t probes_finished = 0;
int last_status = 0;
Clock::time_point last_started;

}  // namespace

int probe_pvf_service() {
  char program[] = "systemctl", quiet[] = "-q", query[] = "is-active", unit[] = "tarvik-pvf.service";
  char* const argv[] = {program, quiet, query, unit, nullptr};
  return run_command(argv);
}

int is_pvf_service_active() {
  if (probe_window == Clock::duration::zero()) return probe_pvf_service();
  std::unique_lock<std::mutex> lock(probe_mutex);
  // A result counts from the moment its probe started.
  if (have_result && Clock::now() - last_started < probe_window) return last_status;
  if (probe_running) {
    const uint64_t seen = probes_finished;
    probe_finished.wait(lock, [&] { return probes_finished != seen; });
    return last_status;
  }
  probe_running = true;
  const Clock::time_point started = Clock::now();
  lock.unlock();
  const int status = probe_pvf_service();
  lock.lock();
  last_status = status;
  last_started = started;
  have_result = true;
  probe_running = false;
  ++probes_finished;
  probe_finished.notify_all();
  return status;
}

void enable_list_xattr_qn_metadata() {
  int status = system("/sbin/pvf  /ListXattrQNmetadata");
  if (status != 0) VRA_LOG_ERROR("Failed to execute command using system function: %d.", status);
}

int check_service_configuration(InstanceData* data, const ServiceConfiguration& service) {
  // The code a failure answers: its own, or the system's error number.
  const auto fail = [&](const ServiceCheckFailure& f, int error, const char* args, auto... values) {
    set_failure(data, f.code != 0 ? f.code : error, f.index, args, f.description, values...);
  };
  FILE* file = fopen(service.file, "re");
  if (file == nullptr) {
    const int error = errno;
    if (error == ENOENT) {
      fail(service.not_installed, error, "");
      VRA_LOG_INFO("%s", data->description);
    } else {
      fail(service.open_failed, error, service.file, service.file, strerror(error));
      VRA_LOG_ERROR("%s", data->description);
    }
    return -1;
  }
  char line[512];
  char value[512];
  bool line_start = true;
  int rc = 1;  // no decision yet
  errno = 0;
  while (rc == 1 && fgets(line, sizeof line, file) != nullptr) {
    const bool whole_line_start = line_start;
    line_start = strchr(line, '\n') != nullptr;
    if (!whole_line_start || sscanf(line, "SERVICE_CONFIGURED=\"%511[^\"]", value) != 1) continue;
    if (strcasecmp(value, "yes") == 0) {
      VRA_LOG_INFO("%s", service.configured);
      rc = 0;
    } else {
      fail(service.not_configured, 0, "");
      VRA_LOG_ERROR("%s", data->description);
      rc = -1;
    }
  }
  if (rc == 1) {
    if (ferror(file)) {
      const int error = errno != 0 ? errno : EIO;
      fail(service.read_failed, error, "", strerror(error));
    } else {
      fail(service.no_status, 0, "");
    }
    VRA_LOG_ERROR("%s", data->description);
    rc = -1;
  }
  fclose(file);
  return rc;
}

int check_for_pvf_service_running_status(InstanceData* data, const PvfConfigTexts& texts) {
  const ServiceConfiguration pvf = {
      .file = VRA_PVF_CONFIG_FILE,
      .configured = "PVF is installed and configured on this server",
      .not_installed = {VRA_ERR_PVF_NOT_INSTALLED, cat::none, texts.not_installed},
      .not_configured = {VRA_ERR_PVF_NOT_CONFIGURED, cat::none, texts.not_configured},
      .no_status = {VRA_ERR_PVF_NOT_CONFIGURED, cat::none, texts.no_status},
      .read_failed = {0, cat::none, texts.read_failed},
      .open_failed = {0, cat::none, texts.open_failed},
  };
  return check_service_configuration(data, pvf);
}

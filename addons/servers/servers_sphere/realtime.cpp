// Operation 102, GetRealTimeData: the server's figures of the moment, each
// kind only when the request names it.
#include <libproc2/pids.h>
#include <sys/statvfs.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>

#include "catalogue.h"
#include "servers_sphere.h"
#include "text.h"

namespace {

// lscpu is run by absolute path, so PATH plays no part in which program runs.
constexpr const char* kLscpu = "/usr/bin/lscpu";
constexpr const char* kProcStat = "/proc/stat";

struct PipeCloser {
  void operator()(FILE* pipe) const { pclose(pipe); }
};
struct FileCloser {
  void operator()(FILE* file) const { fclose(file); }
};

// lscpu's processor counts and frequencies: 0, or -1 after recording why not.
int get_cpu_data(ServersData* d) {
  // The executable bit is checked before popen so that a missing or non-executable binary gets its
  // own failure tag.
  if (access(kLscpu, X_OK) != 0) {
    const int error = errno;
    return record_failure(d, error, cat::failed_to_access, kLscpu,
                          "Cannot access with executable permission: %s, error: %s", kLscpu, strerror(error));
  }
  // popen runs the command through the shell; "e" makes the pipe close-on-exec, and PipeCloser's
  // pclose waits for the child on every return.
  std::unique_ptr<FILE, PipeCloser> output(popen(kLscpu, "re"));
  if (!output) {
    const int error = errno;
    return record_failure(d, error, cat::failed_to_execute_command, "lscpu",
                          "Failed to execute lscpu command, error: %s", strerror(error));
  }
  char line[SERVER_LINE_SIZE];
  for (;;) {
    bool too_long = false;
    const int rc = read_line(output.get(), line, sizeof line, &too_long);
    if (rc < 0) {
      const int error = errno;
      return record_failure(d, error, cat::failed_to_read_command_output, "lscpu",
                            "Failed to read lscpu output, error: %s", strerror(error));
    }
    // End of output is success whatever lines were seen: a figure lscpu did not print keeps the
    // value already in d->cpu.
    if (rc == 0) return 0;
    // Too-long lines are skipped, and lscpu_line passes over unknown keys and values that do not
    // fit, so no single line can fail the run.
    if (!too_long) lscpu_line(line, &d->cpu);
  }
}

// The processes of the process table by state: 0, or -1.
int get_tasks_data(ServersData* d) {
  // Only the state is fetched, and PIDS_FETCH_TASKS_ONLY yields processes without their threads.
  enum pids_item items[] = {PIDS_STATE};
  struct pids_info* info = nullptr;
  // This failure returns -1 without recording anything; the work function records it with
  // SERVERS_ERR_COLLECTOR.
  if (procps_pids_new(&info, items, 1) < 0) return -1;
  struct pids_stack* stack;
  while ((stack = procps_pids_get(info, PIDS_FETCH_TASKS_ONLY)) != nullptr) {
    ++d->tasks_total;
    // Each process adds one to tasks_total and one to exactly one state count; any state other
    // than R, T, t or Z, such as S, D or I, counts as sleeping.
    switch (PIDS_VAL(0, s_ch, stack, info)) {
      case 'R': ++d->tasks_running; break;
      case 'T':
      case 't': ++d->tasks_stopped; break;
      case 'Z': ++d->tasks_zombie; break;
      default: ++d->tasks_sleeping; break;
    }
  }
  procps_pids_unref(&info);
  return 0;
}

// The processor counters' first line, for the sample of iteration: 0, or
// -1 after recording why not.
int read_cpu_times(ServersData* d, FILE* stat, unsigned short iteration, CpuTimes* times) {
  char line[SERVER_LINE_SIZE];
  bool too_long = false;
  const int rc = read_line(stat, line, sizeof line, &too_long);
  if (rc < 0) {
    const int error = errno;
    return record_failure(d, error, cat::failed_to_read_command_output, kProcStat,
                          "Failed to read %s output, iteration: %hu, error: %s", kProcStat, iteration,
                          strerror(error));
  }
  // A missing or overlong first line counts as zero counters, so both cases reach the short-line
  // failure below with count 0.
  const int count = rc == 0 || too_long ? 0 : cpu_times_line(line, times);
  // Fewer than ten counters is refused with SERVERS_ERR_COLLECTOR rather than errno, because no
  // system call failed.
  if (count < 10)
    return record_failure(d, SERVERS_ERR_COLLECTOR, cat::failed_to_read_command_output, kProcStat,
                          "Failed to read all CPU usage time values from %s output, iteration: %hu, count: %d",
                          kProcStat, iteration, count);
  return 0;
}

// The processors' utilisation over one second: 0, or -1 after recording
// why not.
int get_cpu_utilization(ServersData* d) {
  // The file is opened once and rewound for the second sample; reading /proc/stat again from its
  // start yields the kernel's counters of that moment.
  std::unique_ptr<FILE, FileCloser> stat(fopen(kProcStat, "re"));
  if (!stat) {
    const int error = errno;
    return record_failure(d, error, cat::failed_to_open, kProcStat,
                          "Failed to open %s to compute cpu utilization, error: %s", kProcStat, strerror(error));
  }
  CpuTimes first = {}, second = {};
  if (read_cpu_times(d, stat.get(), 1, &first) != 0) return -1;
  // The one-second sleep blocks this worker thread; the two samples bracket it, and
  // cpu_utilisation takes the non-idle share of the difference.
  sleep(1);
  rewind(stat.get());
  if (read_cpu_times(d, stat.get(), 2, &second) != 0) return -1;
  // cpu_utilisation yields 0 when no time passed between the samples.
  d->utilisation = cpu_utilisation(first, second);
  return 0;
}

// Storage needs sysinfo as well, because its swap figures come from sysinfo while its disk figures
// come from statvfs.
constexpr uint32_t kNeedsSysinfo = kRtStorage | kRtRam | kRtLoadAverages | kRtUptime;

}  // namespace

void servers_get_realtime_data(napi_env, void* raw) {
  ServersData* d = servers_of(raw);
  work_for_supervisor(d, d->dn, [&] {
    const uint32_t wanted = d->requested;
    // The CPU figures come first; their failure ends the work before any other kind is collected.
    if ((wanted & kRtCpu) != 0 && get_cpu_data(d) != 0) {
      // The collector's own failure is logged; the answer names the
      // collector, with the collector's args (what it could not run).
      char args[sizeof d->args];
      // The collector's args are copied out of d->args, so the text handed to set_failure does not
      // alias the record's own field.
      copy_text(args, sizeof args, d->args);
      set_failure(d, SERVERS_ERR_COLLECTOR, cat::failed_to_read_sys_info, args,
                  "Failed to get CPU read system information of the server");
      return;
    }
    if ((wanted & kNeedsSysinfo) != 0) {
      struct sysinfo info = {};
      if (sysinfo(&info) != 0) {
        const int error = errno;
        record_failure(d, error, cat::failed_to_read_sys_info, "", "Failed to read system information of the server");
        return;
      }
      // mem_unit scales every sysinfo size, and the uint64_t casts come before the multiplication:
      // with totalram 4,000,000, freeram 1,000,000 and mem_unit 1024, memory_used is 3,072,000,000
      // bytes.
      const uint64_t unit = info.mem_unit;
      if ((wanted & kRtRam) != 0) {
        d->memory_used = (static_cast<uint64_t>(info.totalram) - info.freeram) * unit;
        d->memory_free = static_cast<uint64_t>(info.freeram) * unit;
      }
      if ((wanted & kRtStorage) != 0) {
        struct statvfs fs = {};
        if (statvfs("/", &fs) != 0) {
          const int error = errno;
          record_failure(d, error, cat::failed_to_get_fs_stats, "", "Failed to get filesystem statistics");
          return;
        }
        // Used space is f_blocks minus f_bavail, not minus f_bfree, so the blocks reserved for
        // root count as used; each count is scaled by f_frsize, the unit statvfs counts blocks in.
        d->disk_used = (static_cast<uint64_t>(fs.f_blocks) - fs.f_bavail) * fs.f_frsize;
        d->disk_free = static_cast<uint64_t>(fs.f_bavail) * fs.f_frsize;
        d->swap_used = (static_cast<uint64_t>(info.totalswap) - info.freeswap) * unit;
        d->swap_free = static_cast<uint64_t>(info.freeswap) * unit;
      }
      if ((wanted & kRtLoadAverages) != 0)
        for (int i = 0; i < 3; ++i) d->loads[i] = static_cast<float>(info.loads[i]) / 65536.0f;
      // The boot time is in seconds since the epoch: the current time minus the uptime in seconds.
      if ((wanted & kRtUptime) != 0) d->boot_time = static_cast<int64_t>(time(nullptr)) - info.uptime;
    }
    // get_cpu_utilization records its own failures, so this line only stops the work.
    if ((wanted & kRtCpuUtilisation) != 0 && get_cpu_utilization(d) != 0) return;
    // get_tasks_data records nothing itself, so its failure is recorded here as the collector's.
    if ((wanted & kRtTasks) != 0 && get_tasks_data(d) != 0)
      record_failure(d, SERVERS_ERR_COLLECTOR, cat::failed_to_read_sys_info, "",
                     "Failed to get CPU read system information of the server");
  });
}

void servers_convert_realtimedata_to_json(napi_env env, InstanceData* base, napi_value result) {
  auto* d = static_cast<ServersData*>(base);
  const uint32_t wanted = d->requested;
  servers_answer_object(
      env, result, servers_keys[servers_key::realTimeData],
      "Failed to create napi object to store server's real-time data",
      "Failed to copy real-time data into server-real-time-data object", [&](napi_value o) {
        // part writes a nested object under key only when its bit was requested, so the answer
        // carries exactly the kinds asked for.
        auto part = [&](uint32_t bit, auto key, auto fill) {
          if ((wanted & bit) == 0) return;
          servers_answer_object(env, o, servers_keys[key], "Failed to create napi object to store server's data",
                                "Failed to copy server's data into real-time-data object", fill);
        };
        part(kRtCpu, servers_key::cpu, [&](napi_value c) {
          create_uint32(env, c, servers_keys[servers_key::totalProcessors], d->cpu.processors);
          create_uint32(env, c, servers_keys[servers_key::threadsPerCore], d->cpu.threads_per_core);
          create_uint32(env, c, servers_keys[servers_key::coresPerSocket], d->cpu.cores_per_socket);
          // frequency_scaling is never collected, so this is always 0; the two frequencies go out
          // as lscpu printed them.
          create_double(env, c, servers_keys[servers_key::frequencyScalingPercentage], d->frequency_scaling);
          create_double(env, c, servers_keys[servers_key::minFrequencyInGHz], d->cpu.min_mhz);
          create_double(env, c, servers_keys[servers_key::maxFrequencyInGHz], d->cpu.max_mhz);
        });
        part(kRtRam, servers_key::ram, [&](napi_value r) {
          create_double(env, r, servers_keys[servers_key::memoryUsedInBytes], static_cast<double>(d->memory_used));
          create_double(env, r, servers_keys[servers_key::memoryFreeInBytes], static_cast<double>(d->memory_free));
        });
        part(kRtStorage, servers_key::storage, [&](napi_value s) {
          create_double(env, s, servers_keys[servers_key::diskSpaceUsedInBytes], static_cast<double>(d->disk_used));
          create_double(env, s, servers_keys[servers_key::diskSpaceFreeInBytes], static_cast<double>(d->disk_free));
          create_double(env, s, servers_keys[servers_key::swapSpaceUsedInBytes], static_cast<double>(d->swap_used));
          create_double(env, s, servers_keys[servers_key::swapSpaceFreeInBytes], static_cast<double>(d->swap_free));
        });
        part(kRtTasks, servers_key::tasks, [&](napi_value t) {
          create_uint32(env, t, servers_keys[servers_key::total], d->tasks_total);
          create_uint32(env, t, servers_keys[servers_key::running], d->tasks_running);
          create_uint32(env, t, servers_keys[servers_key::sleeping], d->tasks_sleeping);
          create_uint32(env, t, servers_keys[servers_key::stopped], d->tasks_stopped);
          create_uint32(env, t, servers_keys[servers_key::zombie], d->tasks_zombie);
        });
        if ((wanted & kRtCpuUtilisation) != 0)
          create_double(env, o, servers_keys[servers_key::cpuUtilizationInPercentage], d->utilisation);
        if ((wanted & kRtLoadAverages) != 0) {
          napi_value loads;
          // If the array cannot be made, the load averages are left out; an element whose value
          // cannot be made stays unset among the three slots.
          if (napi_create_array_with_length(env, 3, &loads) == napi_ok) {
            for (uint32_t i = 0; i < 3; ++i) {
              napi_value value;
              if (napi_create_double(env, d->loads[i], &value) == napi_ok) napi_set_element(env, loads, i, value);
            }
            set_named_value(env, o, servers_keys[servers_key::loadAverages], loads);
          }
        }
        if ((wanted & kRtUptime) != 0)
          create_int64(env, o, servers_keys[servers_key::uptimeSinceEpochInSeconds], d->boot_time);
      });
}

#include "testbed.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>

namespace testbed {
namespace {

std::string sandbox_folder(const char* folder) {
  const char* sandbox = getenv("VRA_SANDBOX");
  return sandbox == nullptr ? std::string() : std::string(sandbox) + "/" + folder;
}

void lock_file(int fd, int operation) {
  while (flock(fd, operation) != 0 && errno == EINTR) {
  }
}

std::string read_file(int fd, off_t size_hint) {
  std::string text;
  text.reserve(static_cast<size_t>(size_hint > 0 ? size_hint : 0));
  char buf[65536];
  lseek(fd, 0, SEEK_SET);
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
  return text;
}

void write_file(int fd, const std::string& text) {
  if (ftruncate(fd, 0) != 0) return;
  lseek(fd, 0, SEEK_SET);
  for (size_t done = 0; done < text.size();) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

// Opens a file of a sandbox folder, making the folder when it is missing.
int open_in_folder(const std::string& folder, const std::string& path, int flags) {
  int fd = open(path.c_str(), flags | O_CLOEXEC, 0644);
  if (fd < 0 && errno == ENOENT && (flags & O_CREAT)) {
    mkdir(folder.c_str(), 0755);
    fd = open(path.c_str(), flags | O_CLOEXEC, 0644);
  }
  return fd;
}

int64_t nanoseconds(const timespec& t) { return int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec; }

// What tells one version of a state file from the next without reading it.
struct Stamp {
  bool present = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  int64_t modified = 0;  // ns
  int64_t changed = 0;   // ns; also moves when a writer puts the old mtime back
  bool whole_seconds = false;

  static Stamp of(const struct stat& st) {
    return {true,
            st.st_dev,
            st.st_ino,
            st.st_size,
            nanoseconds(st.st_mtim),
            nanoseconds(st.st_ctim),
            st.st_mtim.tv_nsec == 0 && st.st_ctim.tv_nsec == 0};
  }
  bool operator==(const Stamp& o) const {
    return present == o.present && device == o.device && inode == o.inode && size == o.size &&
           modified == o.modified && changed == o.changed;
  }
};

// Whether a later write is bound to change the stamp of a file read at
// read_at (ns, real time). File time stamps come from a clock that advances
// in ticks of a few milliseconds (whole seconds on some file systems): a
// second write within the tick of the last one can leave inode, size and
// time stamps as they were. Once the last change lies further back than a
// tick, any later change gets a later time stamp. Until then the file is read
// again at every use (and parsed again only when its bytes differ).
bool settled(const Stamp& stamp, int64_t read_at) {
  if (!stamp.present) return true;
  const int64_t settle = stamp.whole_seconds ? 2'000'000'000 : 50'000'000;
  return read_at - std::max(stamp.modified, stamp.changed) > settle;
}

int64_t monotonic_us() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t{t.tv_sec} * 1'000'000 + t.tv_nsec / 1000;
}

int64_t now_ns() {
  timespec t;
  clock_gettime(CLOCK_REALTIME, &t);
  return nanoseconds(t);
}

// Versions of the states, unique in the process.
uint64_t next_version() {
  static std::atomic<uint64_t> last{0};
  return ++last;
}

// One library's state as this process knows it.
struct Library {
  explicit Library(const char* name)
      : state_folder(sandbox_folder("state")), journal_folder(sandbox_folder("journal")) {
    if (!state_folder.empty()) state_path = state_folder + "/" + name + ".json";
    if (!journal_folder.empty()) journal_path = journal_folder + "/" + name + ".jsonl";
  }

  std::string state_folder, state_path;      // empty without a sandbox
  std::string journal_folder, journal_path;  // empty without a sandbox
  std::mutex mutex;                          // the members below
  json state = json::object();
  std::string text;  // the bytes `state` was parsed from
  bool loaded = false;
  uint64_t version = 0;        // of `state`, see next_version()
  Stamp stamp;                // of the file when `text` was read
  bool stamp_settled = false;  // see settled()
  // Calls counted in this process and not yet added to the state's "calls".
  std::map<std::string, int64_t, std::less<>> unsaved;

  void adopt(std::string bytes, const Stamp& read_stamp, int64_t read_at) {
    if (!loaded || bytes != text) {
      json parsed = bytes.empty() ? json::object() : json::parse(bytes, nullptr, false);
      if (parsed.is_discarded() || !parsed.is_object()) parsed = json::object();
      state = std::move(parsed);
      text = std::move(bytes);
      version = next_version();
    }
    stamp = read_stamp;
    stamp_settled = settled(read_stamp, read_at);
    loaded = true;
  }

  // The file's stamp as it is now. Taken before the mutex, so that threads
  // do not wait on each other's system calls: a change made after it is the
  // next call's to see.
  Stamp current_stamp() const {
    struct stat st;
    return !state_path.empty() && stat(state_path.c_str(), &st) == 0 ? Stamp::of(st) : Stamp{};
  }

  // Brings `state` up to date with the file whose stamp is `now` (mutex
  // held); the file is read, under a shared lock, only when it has to be.
  void refresh(const Stamp& now) {
    if (loaded && (state_path.empty() || (stamp_settled && now == stamp))) return;
    if (!now.present) return adopt({}, now, 0);
    const int fd = open(state_path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return adopt({}, Stamp{}, 0);
    lock_file(fd, LOCK_SH);
    read_locked(fd);
    close(fd);  // and with it the shared lock
  }

  // Reads the file that the caller holds locked (mutex held), unless its
  // stamp shows that `state` is up to date.
  void refresh_locked(int fd) {
    struct stat st;
    if (loaded && stamp_settled && fstat(fd, &st) == 0 && Stamp::of(st) == stamp) return;
    read_locked(fd);
  }

  void read_locked(int fd) {
    struct stat st;
    std::string bytes = read_file(fd, fstat(fd, &st) == 0 ? st.st_size : 0);
    const bool stamped = fstat(fd, &st) == 0;
    const int64_t read_at = now_ns();
    adopt(std::move(bytes), stamped ? Stamp::of(st) : Stamp{}, stamped ? read_at : 0);
  }

  // Runs change on the state under the file's exclusive lock (mutex held),
  // and writes the state back when change changed it.
  template <class Change>
  void update(Change&& change) {
    int fd = state_path.empty() ? -1 : open_in_folder(state_folder, state_path, O_RDWR | O_CREAT);
    if (fd < 0) {
      refresh(current_stamp());
      change(state);
      version = next_version();
      return;
    }
    lock_file(fd, LOCK_EX);
    refresh_locked(fd);
    json next = state;
    change(next);
    if (next != state) {
      std::string bytes = next.dump(2) + "\n";
      write_file(fd, bytes);
      struct stat st;
      const bool stamped = fstat(fd, &st) == 0;
      state = std::move(next);
      text = std::move(bytes);
      version = next_version();
      stamp = stamped ? Stamp::of(st) : Stamp{};
      stamp_settled = stamped && settled(stamp, now_ns());
      loaded = true;
    }
    close(fd);
  }

  // The calls counted in memory for entry, handed over to the caller.
  int64_t take_unsaved(std::string_view entry) {
    auto it = unsaved.find(entry);
    if (it == unsaved.end()) return 0;
    const int64_t n = it->second;
    unsaved.erase(it);
    return n;
  }

  void count_in_memory(const char* entry) {
    auto it = unsaved.find(std::string_view(entry));
    if (it == unsaved.end()) it = unsaved.emplace(entry, 0).first;
    ++it->second;
  }

  // Adds the calls counted in memory to the state's "calls".
  void save_counts() {
    std::lock_guard<std::mutex> lock(mutex);
    if (unsaved.empty() || state_path.empty()) return;
    update([&](json& next) {
      json& calls = next["calls"];
      if (!calls.is_object()) calls = json::object();
      for (const auto& [entry, n] : unsaved) {
        json& count = calls[entry];
        count = (count.is_number_integer() ? count.get<int64_t>() : 0) + n;
      }
    });
    unsaved.clear();
  }
};

// The libraries of this process. When the process ends, the calls counted in
// memory are added to the state files.
class Registry {
 public:
  Registry() = default;
  Registry(const Registry&) = delete;
  Registry& operator=(const Registry&) = delete;
  ~Registry() {
    for (auto& [name, library] : libraries_) library->save_counts();
  }

  Library& get(const char* name) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = libraries_.find(std::string_view(name));
    if (it == libraries_.end()) it = libraries_.emplace(name, std::make_unique<Library>(name)).first;
    return *it->second;
  }

 private:
  std::mutex mutex_;
  std::map<std::string, std::unique_ptr<Library>, std::less<>> libraries_;
};

Registry& registry() {
  static Registry libraries;
  return libraries;
}

// The library of a name. The stand-ins name their library with a constant,
// so each thread remembers the last few names it used by address and asks
// the registry (and its mutex) only for a name it has not seen.
Library& library(const char* name) {
  thread_local std::array<std::pair<const char*, Library*>, 8> recent{};
  for (const auto& [seen, lib] : recent)
    if (seen == name) return *lib;
  Library& lib = registry().get(name);
  std::move_backward(recent.begin(), recent.end() - 1, recent.end());
  recent[0] = {name, &lib};
  return lib;
}

// A fixture switches the journals off with journal/OFF (read once).
bool journal_on() {
  static const bool on = [] {
    const std::string folder = sandbox_folder("journal");
    struct stat st;
    return folder.empty() || stat((folder + "/OFF").c_str(), &st) != 0;
  }();
  return on;
}

// The fault of an entry point: its own, else the library's "*" fault, which
// stands for every entry point that has none of its own.
const json* fault_of(const json& state, const char* entry) {
  auto faults = state.find("faults");
  if (faults == state.end() || !faults->is_object()) return nullptr;
  auto fault = faults->find(entry);
  if (fault == faults->end()) fault = faults->find("*");
  if (fault == faults->end() || !fault->is_object()) return nullptr;
  return &*fault;
}

std::optional<int64_t> number(const json& fault, const char* key) {
  auto v = fault.find(key);
  if (v == fault.end() || !v->is_number_integer()) return std::nullopt;
  return v->get<int64_t>();
}

std::atomic<pid_t> hrpt_lock_holder{0};

}  // namespace

void with_state(const char* name, const std::function<void(json&)>& fn) {
  Library& lib = library(name);
  std::lock_guard<std::mutex> lock(lib.mutex);
  lib.update(fn);
}

void view_state(const char* name, const std::function<void(const json&)>& fn) {
  Library& lib = library(name);
  const Stamp now = lib.current_stamp();
  std::lock_guard<std::mutex> lock(lib.mutex);
  lib.refresh(now);
  fn(lib.state);
}

void view_state(const char* name, const std::function<void(const json&, uint64_t version)>& fn) {
  Library& lib = library(name);
  const Stamp now = lib.current_stamp();
  std::lock_guard<std::mutex> lock(lib.mutex);
  lib.refresh(now);
  fn(lib.state, lib.version);
}

json read_state(const char* library) {
  json copy;
  view_state(library, [&](const json& state) { copy = state; });
  return copy;
}

uint32_t state_count(const char* library, const char* key) {
  uint64_t value = 0;
  view_state(library, [&](const json& state) {
    if (auto v = state.find(key); v != state.end() && v->is_number_unsigned()) value = v->get<uint64_t>();
  });
  return static_cast<uint32_t>(std::min<uint64_t>(value, UINT32_MAX));
}

Call::Call(const char* library, const char* entry, json args)
    : library_(library),
      entry_(entry),
      args_(std::move(args)),
      locked_(hrpt_lock_held_by_this_thread()),
      start_us_(monotonic_us()) {
  Library& lib = testbed::library(library);
  const Stamp now = lib.current_stamp();
  int64_t delay_ms = 0;
  {
    std::lock_guard<std::mutex> lock(lib.mutex);
    lib.refresh(now);
    const json* fault = fault_of(lib.state, entry);
    int64_t count = 0;
    if (fault != nullptr && fault->contains("call")) {
      // The fault names a call number: the count must hold across processes.
      lib.update([&](json& next) {
        json& calls = next["calls"];
        if (!calls.is_object()) calls = json::object();
        json& n = calls[entry];
        count = (n.is_number_integer() ? n.get<int64_t>() : 0) + lib.take_unsaved(entry) + 1;
        n = count;
      });
      fault = fault_of(lib.state, entry);
    } else if (journal_on()) {
      lib.count_in_memory(entry);
    }
    if (fault != nullptr && !(fault->contains("call") && number(*fault, "call") != count)) {
      delay_ms = number(*fault, "delayMs").value_or(0);
      if (auto result = number(*fault, "result")) injected_ = static_cast<int32_t>(*result);
    }
  }
  if (delay_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
}

int32_t Call::finish(int32_t result) {
  if (!journal_on()) return result;
  Library& lib = library(library_);
  if (lib.journal_path.empty()) return result;
  json line = {{"call", entry_},     {"args", args_},     {"result", result},
               {"thread", gettid()}, {"locked", locked_}, {"injected", injected_.has_value()},
               {"start", start_us_}, {"end", monotonic_us()}};
  std::string text = line.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
  int fd = open_in_folder(lib.journal_folder, lib.journal_path, O_WRONLY | O_APPEND | O_CREAT);
  if (fd >= 0) {
    ssize_t ignored = write(fd, text.data(), text.size());
    (void)ignored;
    close(fd);
  }
  return result;
}

int32_t unimplemented(const char* library, const char* entry) {
  return Call(library, entry, json::object()).finish(kUnimplemented);
}

bool hrpt_lock_held_by_this_thread() { return hrpt_lock_holder.load() == gettid(); }

bool hrpt_lock_held_by_another_thread() {
  pid_t holder = hrpt_lock_holder.load();
  return holder != 0 && holder != gettid();
}

void set_hrpt_lock_holder(bool held_by_this_thread) {
  if (held_by_this_thread) hrpt_lock_holder.store(gettid());
  else {
    pid_t self = gettid();
    hrpt_lock_holder.compare_exchange_strong(self, 0);
  }
}

}  // namespace testbed

// What every stand-in library shares: its state file, its call journal and
// its fault and delay table, all in the sandbox of testbed/run.
//
//   $VRA_SANDBOX/state/<library>.json     the stand-in's state (seeded by the
//                                         fixture, changed by calls)
//   $VRA_SANDBOX/journal/<library>.jsonl  one JSON line per call:
//       {"call": entry point, "args": {...}, "result": code,
//        "thread": thread id, "locked": inside the volume-manager lock,
//        "injected": whether the result is a fault's,
//        "start", "end": when the call began (before its delay) and
//        finished, in microseconds of the monotonic clock, which every
//        process of the sandbox shares: two calls overlapped when each
//        began before the other ended}
//   Texts of the arguments that are not UTF-8 are journaled with U+FFFD in
//   place of the bytes that are not.
//
// Faults and delays sit in the state under "faults":
//   {"faults": {"HRPT_Lock": {"result": 23001, "call": 2, "delayMs": 50}}}
// "result" is returned instead of the call's own answer; "call" (1-based)
// limits the fault to that call of the entry point, counted over every
// process of the sandbox (without it: every call); "delayMs" makes the call
// wait first. A fault under "*" applies to every entry point of the library
// that has no fault of its own: {"*": {"call": 0}} counts every call in the
// state (so that a later fault can name any call by number) and fails none.
//
// Cost: a process parses a state file once and again only when the file has
// changed; a call that changes nothing writes nothing. Calls are counted in
// memory and added to the state's "calls" when the process exits, so the
// counts hold across processes; an entry point whose fault names a call
// number is counted in the state itself, at each call, under the file lock.
// A fixture that holds journal/OFF switches the libraries' journals off, and
// with them the counting of calls that no fault names by number (benchmarks
// do; the stub commands keep their journals). Faults and delays still apply.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#define TESTBED_EXPORT __attribute__((visibility("default")))

namespace testbed {

using json = nlohmann::json;

// Answer of an entry point that no caller uses.
constexpr int32_t kUnimplemented = -1;

// Runs fn on the library's state under a lock that holds across threads and
// processes, and writes the state back when fn changed it.
TESTBED_EXPORT void with_state(const char* library, const std::function<void(json&)>& fn);
// Runs fn on the library's current state, without copying it. fn must not
// use the same library's state again (the library's lock is held).
TESTBED_EXPORT void view_state(const char* library, const std::function<void(const json&)>& fn);
// The same, with the state's version: a number that changes whenever the
// state does, and only then, so that what is derived from a state can be
// kept until its version changes.
TESTBED_EXPORT void view_state(const char* library, const std::function<void(const json&, uint64_t version)>& fn);
// A copy of the library's current state.
TESTBED_EXPORT json read_state(const char* library);
// The non-negative integer under key at the top of the library's state, cut
// to 32 bits; 0 when there is none (absent, or not such a number).
TESTBED_EXPORT uint32_t state_count(const char* library, const char* key);

// One call of an entry point. The constructor counts the call and applies its
// delay; injected() is the fault's result for this call, if any. finish()
// journals the call with its result and returns the result: call it before
// the entry point returns, on every path.
class TESTBED_EXPORT Call {
 public:
  Call(const char* library, const char* entry, json args);
  std::optional<int32_t> injected() const { return injected_; }
  // Arguments known only once the call has been decoded.
  void set_args(json args) { args_ = std::move(args); }
  int32_t finish(int32_t result);

 private:
  const char* library_;
  const char* entry_;
  json args_;
  bool locked_;
  std::optional<int32_t> injected_;
  int64_t start_us_;  // monotonic clock
};

// Journals a call of an entry point that no caller uses and answers kUnimplemented.
TESTBED_EXPORT int32_t unimplemented(const char* library, const char* entry);

// The volume-manager lock as the stand-ins see it (process-wide).
TESTBED_EXPORT bool hrpt_lock_held_by_this_thread();
TESTBED_EXPORT bool hrpt_lock_held_by_another_thread();
TESTBED_EXPORT void set_hrpt_lock_holder(bool held_by_this_thread);

}  // namespace testbed

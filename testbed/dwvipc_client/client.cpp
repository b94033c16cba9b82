// Stand-in of the pairing IPC client libdwvipc_client.so. State
// (state/dwvipc_client.json, may be absent): {"receiveTimeoutMs": 5000} and
// the usual "faults", which apply to DWVIPC_Send and DWVIPC_SendEx as to any
// entry point.
// Served: DWVIPC_Send(type, record, size) and DWVIPC_SendEx(type, record,
// size, flags, reserved, context, timeout) (journaled with all their
// arguments) send the record as one message (codec.h) to the pairing
// service on $VRA_SANDBOX/run/dwv.sock (testbed/dwvservice/service.cpp), one
// connection per message, wait for the reply at most receiveTimeoutMs and
// answer the service's result. A reply that carries a record (the service
// fills messages 0, 3, 5, 6, 7 and 10; it applies 1, 2, 4, 11 and 12 and
// answers them without one) is written into the caller's record: its fixed
// fields, and its lists built afresh with the support library's DWVLIB_Alloc
// (entries, and texts of length + 1 bytes), found with dlsym at call time
// (the caller opened libdwvlib.so with RTLD_GLOBAL); the script parameters
// record's list goes into its unaligned parameters field. A list the
// caller's record already held is not released (for message 10 the caller
// releases the previous script's list with DWVLIB_FreeNVPairForIPC(record,
// 0) before the next message).
// The client's own failures:
//   61001 kNoService      nothing accepts on the socket
//   61002 kTimeout        no whole reply within receiveTimeoutMs
//   61003 kDropped        the connection closed before the whole reply
//   61004 kUndecodable    the reply is no message, or not of the type sent
//   61005 kNoMemory       DWVLIB_Alloc answered null (what was built is released)
//   61006 kBadRecord      unknown type, null record, or a size that is not the type's record's
//   61007 kTooLarge       the record does not fit a message (a list looping on itself)
//   61008 kNoSupportLibrary  DWVLIB_Alloc or DWVLIB_Free is not loaded
#include <dlfcn.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "codec.h"
#include "platform/dwv.h"
#include "testbed.h"

namespace {

using testbed::json;
using Clock = std::chrono::steady_clock;

constexpr const char* kLibrary = "dwvipc_client";

constexpr int32_t kNoService = 61001, kTimeout = 61002, kDropped = 61003, kUndecodable = 61004, kNoMemory = 61005,
                  kBadRecord = 61006, kTooLarge = 61007, kNoSupportLibrary = 61008;

class Socket {
 public:
  Socket() : fd_(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {}
  ~Socket() {
    if (fd_ >= 0) close(fd_);
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

bool connect_to_service(const Socket& s) {
  const char* sandbox = getenv("VRA_SANDBOX");
  if (sandbox == nullptr || s.fd() < 0) return false;
  const std::string path = std::string(sandbox) + "/run/dwv.sock";
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return connect(s.fd(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

bool send_all(const Socket& s, const std::vector<uint8_t>& bytes) {
  for (size_t sent = 0; sent < bytes.size();) {
    const ssize_t n = send(s.fd(), bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += size_t(n);
  }
  return true;
}

// size bytes by the deadline: 0, kTimeout or kDropped.
int32_t receive(const Socket& s, uint8_t* into, size_t size, Clock::time_point deadline) {
  for (size_t got = 0; got < size;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return kTimeout;
    pollfd p{s.fd(), POLLIN, 0};
    const int ready = poll(&p, 1, int(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) return kTimeout;
    const ssize_t n = recv(s.fd(), into + got, size - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return kDropped;
    got += size_t(n);
  }
  return 0;
}

int64_t receive_timeout_ms() {
  int64_t ms = 5000;
  testbed::view_state(kLibrary, [&](const json& state) {
    if (auto v = state.find("receiveTimeoutMs"); v != state.end() && v->is_number_integer()) ms = v->get<int64_t>();
  });
  return ms;
}

// The support library's allocators, as the decoding's allocator table.
struct SupportLibrary {
  void* (*alloc)(uint32_t);
  void (*release)(void*);
};
void* support_alloc(void* context, size_t size) {
  return size > UINT32_MAX ? nullptr : static_cast<SupportLibrary*>(context)->alloc(uint32_t(size));
}
void support_release(void* context, void* block) { static_cast<SupportLibrary*>(context)->release(block); }

// The reply's record into the caller's: fixed fields and fresh lists.
int32_t take_record(const dwv_codec::Schema& schema, const uint8_t* body, size_t length, void* record) {
  SupportLibrary library{reinterpret_cast<void* (*)(uint32_t)>(dlsym(RTLD_DEFAULT, "DWVLIB_Alloc")),
                         reinterpret_cast<void (*)(void*)>(dlsym(RTLD_DEFAULT, "DWVLIB_Free"))};
  if (library.alloc == nullptr || library.release == nullptr) return kNoSupportLibrary;
  const dwv_codec::Allocator allocator{support_alloc, support_release, &library};
  std::vector<uint8_t> decoded(schema.size);
  const dwv_codec::Status status = dwv_codec::decode_body(schema, body, length, decoded.data(), allocator);
  if (status == dwv_codec::kNoMemory) return kNoMemory;
  if (status != dwv_codec::kOk) return kUndecodable;
  auto* out = static_cast<uint8_t*>(record);
  for (size_t i = 0; i < schema.field_count; ++i)
    memcpy(out + schema.fields[i].offset, decoded.data() + schema.fields[i].offset, schema.fields[i].size);
  for (size_t i = 0; i < schema.list_count; ++i)
    memcpy(out + schema.lists[i].offset, decoded.data() + schema.lists[i].offset, sizeof(void*));
  return 0;
}

int32_t exchange(uint32_t type, void* record, uint32_t size) {
  const dwv_codec::Schema* schema = dwv_codec::schema_of(type);
  if (schema == nullptr || record == nullptr || size != schema->size) return kBadRecord;
  std::vector<uint8_t> message;
  if (!dwv_codec::encode(type, 0, record, message)) return kTooLarge;
  Socket s;
  if (!connect_to_service(s)) return kNoService;
  const auto deadline = Clock::now() + std::chrono::milliseconds(receive_timeout_ms());
  if (!send_all(s, message)) return kDropped;
  uint8_t head[dwv_codec::kHeaderSize];
  if (int32_t failed = receive(s, head, sizeof head, deadline)) return failed;
  dwv_codec::Header header;
  if (dwv_codec::read_header(head, sizeof head, header) != dwv_codec::kOk || header.type != type)
    return kUndecodable;
  std::vector<uint8_t> body(header.length);
  if (int32_t failed = receive(s, body.data(), body.size(), deadline)) return failed;
  if (!body.empty())
    if (int32_t failed = take_record(*schema, body.data(), body.size(), record)) return failed;
  return header.result;
}

int32_t send_message(const char* entry, json args, uint32_t type, void* record, uint32_t size) {
  testbed::Call call(kLibrary, entry, std::move(args));
  if (auto injected = call.injected()) return call.finish(*injected);
  return call.finish(exchange(type, record, size));
}

}  // namespace

extern "C" {

TESTBED_EXPORT int32_t DWVIPC_Send(uint32_t type, void* record, uint32_t size) {
  return send_message("DWVIPC_Send", {{"type", type}, {"size", size}}, type, record, size);
}

TESTBED_EXPORT int32_t DWVIPC_SendEx(uint32_t type, void* record, uint32_t size, uint32_t flags, uint32_t reserved,
                                     uint32_t context, int32_t timeout) {
  return send_message("DWVIPC_SendEx",
                      {{"type", type},
                       {"size", size},
                       {"flags", flags},
                       {"reserved", reserved},
                       {"context", context},
                       {"timeout", timeout}},
                      type, record, size);
}

}  // extern "C"

// The event log walked over any bytes: nothing outside them is read (the
// input is copied to an allocation of exactly its size), every text of a
// visited entry lies inside the bytes, a node name holds at most 256
// characters, and a walk that succeeds visits exactly the count.
#include <cstring>
#include <memory>

#include "fuzz.h"
#include "qlm_records.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::unique_ptr<char[]> bytes(new char[size]);
  if (size > 0) memcpy(bytes.get(), data, size);
  const char* begin = bytes.get();
  const auto inside = [&](const std::optional<std::string_view>& text) {
    return !text || (text->data() >= begin && text->data() + text->size() <= begin + size);
  };
  uint32_t count = 0;
  std::string_view cookie;
  size_t visited = 0;
  const QlmRecordStatus status =
      qlm_event_log_walk(bytes.get(), size, &count, &cookie, [&](const QlmEventLogView& view) {
        FUZZ_CHECK(inside(view.node) && inside(view.resource) && inside(view.description));
        FUZZ_CHECK(!view.node || view.node->size() <= QLM_EVENT_NODE_NAME_MAX);
        ++visited;
      });
  if (status == QlmRecordStatus::ok) {
    FUZZ_CHECK(visited == count);
    FUZZ_CHECK(cookie.size() <= 64 && cookie.data() == begin + 8);
  } else {
    FUZZ_CHECK(status == QlmRecordStatus::malformed);
  }
  return 0;
}

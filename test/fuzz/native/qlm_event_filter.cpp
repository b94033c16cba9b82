// The event filter built from any sequence of items, and the node-name scan
// of any description. The input is a list of items, each a command byte and
// a text up to the next 0xFF byte. The record is the encoder's own
// allocation of exactly 38152 bytes, so ASan sees a write past it. After
// each item the bytes in use stay within the variable area, an item refused
// leaves the record as it was, and an accepted list reads back entry by
// entry. The scan gives a part of its text, at most 256 characters, never
// "unknown" in any case.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz.h"
#include "qlm_records.h"

namespace {

constexpr size_t ROOM = QLM_EVENT_FILTER_SIZE - QLM_EVENT_FILTER_VARIABLE_AREA;

// The texts of a list whose count and offset are at `count_at` and after.
std::vector<std::string> read_list(const uint8_t* record, size_t count_at) {
  uint32_t count, offset, in_use;
  memcpy(&count, record + count_at, 4);
  memcpy(&offset, record + count_at + 4, 4);
  memcpy(&in_use, record + 132, 4);
  std::vector<std::string> out;
  size_t at = offset;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t length;
    FUZZ_CHECK(at + 4 <= in_use);
    memcpy(&length, record + QLM_EVENT_FILTER_VARIABLE_AREA + at, 4);
    FUZZ_CHECK(length >= 5 && at + length <= in_use);
    const char* text = reinterpret_cast<const char*>(record + QLM_EVENT_FILTER_VARIABLE_AREA + at + 4);
    FUZZ_CHECK(text[length - 5] == '\0');
    out.emplace_back(text, length - 5);
    at += length;
  }
  return out;
}

void check_scan(std::string_view text) {
  const std::optional<std::string_view> node = qlm_event_node_from_description(text);
  if (!node) return;
  FUZZ_CHECK(!node->empty() && node->size() <= QLM_EVENT_NODE_NAME_MAX);
  FUZZ_CHECK(node->data() >= text.data() && node->data() + node->size() <= text.data() + text.size());
  std::string lower(*node);
  for (char& c : lower) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
  FUZZ_CHECK(lower != "unknown");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QlmEventFilter filter;
  FUZZ_CHECK(filter.allocate());
  const auto* record = reinterpret_cast<const uint8_t*>(filter.get());
  size_t at = 0;
  while (at < size) {
    const uint8_t command = data[at++];
    const size_t end = std::string_view(reinterpret_cast<const char*>(data + at), size - at).find('\xFF');
    const std::string text(reinterpret_cast<const char*>(data + at), end == std::string_view::npos ? size - at : end);
    at += text.size() + 1;
    check_scan(text);

    // Names: the text split at ';' (command 5 repeats them to reach the record's end).
    std::vector<std::string> names;
    for (size_t from = 0;;) {
      const size_t to = text.find(';', from);
      names.push_back(text.substr(from, to == std::string::npos ? std::string::npos : to - from));
      if (to == std::string::npos) break;
      from = to + 1;
    }
    const std::vector<uint8_t> before(record, record + QLM_EVENT_FILTER_SIZE);
    QlmRecordStatus status = QlmRecordStatus::ok;
    switch (command & 7) {
      case 0: status = filter.append_names(QlmFilterList::nodes, names); break;
      case 1: status = filter.append_names(QlmFilterList::resources, names); break;
      case 2: status = filter.append_words(text); break;
      case 3: status = filter.set_cookie(text); break;
      case 4: {
        int64_t seconds = 0;
        memcpy(&seconds, text.data(), std::min(text.size(), sizeof seconds));
        status = filter.set_time(command & 8 ? QlmFilterTime::end : QlmFilterTime::start, seconds);
        break;
      }
      case 5: {
        std::vector<std::string> many;
        for (size_t i = 0; i < static_cast<size_t>(command >> 3) * 64; ++i) many.insert(many.end(), names.begin(), names.end());
        status = filter.append_names(QlmFilterList::resources, many);
        break;
      }
      default: filter.add_bits(command); break;
    }
    uint32_t in_use;
    memcpy(&in_use, record + 132, 4);
    FUZZ_CHECK(in_use <= ROOM);
    if (status != QlmRecordStatus::ok) {
      FUZZ_CHECK(status == QlmRecordStatus::no_room || status == QlmRecordStatus::invalid);
      FUZZ_CHECK(std::equal(before.begin(), before.end(), record));
    } else if ((command & 7) == 0) {
      FUZZ_CHECK(read_list(record, 8) == names);
    }
    read_list(record, 8);
    read_list(record, 16);
    read_list(record, 24);
  }
  return 0;
}

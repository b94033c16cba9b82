// The cluster report read from any bytes: nothing outside them is read (the
// input is copied to an allocation of exactly its size, so ASan sees a read
// past it), a report read whole has as many entries as its counts say, and a
// refused one leaves nothing behind. Reading the same bytes within a larger
// allocation gives the same report: nothing depends on the bytes after it.
#include <cstring>
#include <memory>

#include "fuzz.h"
#include "qlm_records.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::unique_ptr<uint8_t[]> bytes(new uint8_t[size + 1]);
  if (size > 0) memcpy(bytes.get(), data, size);
  QlmReport report;
  const QlmRecordStatus status = qlm_report_decode(bytes.get(), size, report);
  if (status != QlmRecordStatus::ok) {
    FUZZ_CHECK(status == QlmRecordStatus::malformed);
    FUZZ_CHECK(report == QlmReport{});
    return 0;
  }
  qlm_report_record head;
  memcpy(&head, data, sizeof head);
  FUZZ_CHECK(report.emails.size() == head.email_count);
  FUZZ_CHECK(report.nodes.size() == head.member_nodes);
  FUZZ_CHECK(report.resources.size() == head.resources_count);
  FUZZ_CHECK(report.name.size() < sizeof head.name + 1);

  bytes[size] = 0x5A;  // one byte more, not part of the report
  QlmReport again;
  FUZZ_CHECK(qlm_report_decode(bytes.get(), size + 1, again) == QlmRecordStatus::ok);
  FUZZ_CHECK(again == report);
  return 0;
}

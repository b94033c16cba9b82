// The pairing messages of the testbed's IPC client and service, decoded
// from any bytes: a refusal, or a record whose lists and texts all came
// from inside the message (ASan sees any read past it and any leak).
// Encoding what was decoded and decoding that again gives the same record:
// the two encodings, which hold every byte and text of a record, are equal.
#include <vector>

#include "codec.h"
#include "fuzz.h"

static_assert(sizeof(dwv_migrate_record) >= sizeof(dwv_resource_record) &&
              sizeof(dwv_migrate_record) >= sizeof(dwv_script_params_record) &&
              sizeof(dwv_migrate_record) >= sizeof(dwv_cluster_record));

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  dwv_codec::Header header;
  uint8_t first[sizeof(dwv_migrate_record)], second[sizeof(dwv_migrate_record)];  // the largest record
  bool has_record = false;
  if (dwv_codec::decode(data, size, header, first, has_record, dwv_codec::kHeap) != dwv_codec::kOk) return 0;
  const dwv_codec::Schema* schema = dwv_codec::schema_of(header.type);
  FUZZ_CHECK(schema != nullptr && schema->size <= sizeof first);
  if (!has_record) return 0;

  std::vector<uint8_t> once, twice;
  FUZZ_CHECK(dwv_codec::encode(header.type, header.result, first, once));
  bool again = false;
  FUZZ_CHECK(dwv_codec::decode(once.data(), once.size(), header, second, again, dwv_codec::kHeap) == dwv_codec::kOk);
  FUZZ_CHECK(again);
  FUZZ_CHECK(dwv_codec::encode(header.type, header.result, second, twice));
  FUZZ_CHECK(once == twice);
  FUZZ_CHECK(once.size() == size);  // the same bytes but for pointers
  dwv_codec::release_lists(*schema, first, dwv_codec::kHeap);
  dwv_codec::release_lists(*schema, second, dwv_codec::kHeap);
  return 0;
}

// Memory that a library or a C allocation hands over: released with free().
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>

struct FreeDeleter {
  void operator()(void* p) const { free(p); }
};

template <class T>
using Owned = std::unique_ptr<T, FreeDeleter>;

// A library's array of records that point to lists of their own: on reset
// and at the end, release(record) frees what each record points to, then
// the array is freed.
template <class Record, void (*release)(Record&)>
class OwnedRecords {
 public:
  OwnedRecords() = default;
  OwnedRecords(const OwnedRecords&) = delete;
  OwnedRecords& operator=(const OwnedRecords&) = delete;
  ~OwnedRecords() { reset(nullptr, 0); }

  void reset(Record* records, int32_t count) {
    for (int32_t i = 0; records_ != nullptr && i < count_; ++i) release(records_[i]);
    free(records_);
    records_ = records;
    count_ = records != nullptr ? std::max(count, 0) : 0;
  }
  // Hands the array and what it points to over to another owner.
  void move_to(OwnedRecords& other) {
    if (&other == this) return;
    other.reset(records_, count_);
    records_ = nullptr;
    count_ = 0;
  }
  Record* get() const { return records_; }
  int32_t count() const { return count_; }

 private:
  Record* records_ = nullptr;
  int32_t count_ = 0;
};
